// The maker's gateway: sessions, the pricing page and the retrieval address.
#include "sandbox/Etat.h"
#include "sandbox/PagePrix.h"
#include "sandbox/Routes.h"

#include <QString>
#include <algorithm>
#include <array>

namespace Sandbox {

namespace {

constexpr std::array MarquesConnues = {"olka", "trun", "pavesc"};

constexpr char TypeXmlUtf8[] = "application/xml; charset=utf-8";

std::string refus(const std::string& raison)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Configurateur><Erreur>" + echapperXml(raison) +
           "</Erreur></Configurateur>";
}

void repondrePage(Reponse& res, int statut, const std::string& page)
{
    res.status = statut;
    res.set_content(page, TypeHtml);
}

std::optional<int> entier(const Parametres& p, const std::string& cle)
{
    const auto texte = valeur(p, cle);
    if (!texte || texte->empty() || texte->size() > 6 ||
        !std::all_of(texte->begin(), texte->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(*texte);
}

void repondreSessionInconnue(Reponse& res)
{
    repondrePage(res, 404,
                 PagePrix::erreur("Session inconnue", "Ce lien de chiffrage n'est pas ou plus valable. "
                                                      "Relancez le chiffrage depuis le configurateur."));
}

std::string jetonDemande(const Parametres& p)
{
    return valeur(p, "jeton").value_or("");
}

std::string origine(const Requete& req, const Options& options)
{
    const std::string schema = options.certificatTls.empty() ? "http://" : "https://";
    const std::string hote = req.entete("Host");
    if (!hote.empty())
        return schema + hote;
    return schema + options.hote + ":" + std::to_string(req.portLocal);
}

void ouvrirSession(const Requete& req, Reponse& res, Etat& etat, const Options& options)
{
    const Parametres p = lireParametres(req.requeteBrute());
    const std::string email = valeur(p, "email").value_or("");
    const std::string motDePasse = valeur(p, "mdp").value_or("");
    const std::string marque = valeur(p, "passerelle").value_or("");
    const std::string devis = jetonDemande(p);
    res.status = 200;

    const auto compte = std::find_if(options.utilisateurs.begin(), options.utilisateurs.end(),
                                     [&email](const Compte& c) { return c.email == email; });
    if (compte == options.utilisateurs.end()) {
        res.set_content(refus("Utilisateur inconnu : " + email), TypeXmlUtf8);
        return;
    }
    if (compte->motDePasse != motDePasse) {
        res.set_content(refus("Mot de passe incorrect pour " + email), TypeXmlUtf8);
        return;
    }
    if (std::find(MarquesConnues.begin(), MarquesConnues.end(), marque) == MarquesConnues.end()) {
        res.set_content(refus("Passerelle inconnue : " + marque), TypeXmlUtf8);
        return;
    }
    const Session session{etat.aleatoireHex(16), marque, email, devis, {}};
    if (!etat.ouvrirSession(session)) {
        res.set_content(refus("Devis inconnu : " + devis), TypeXmlUtf8);
        return;
    }
    const std::string base = echapperXml(origine(req, options));
    res.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Configurateur><Jeton>" + session.jeton +
                        "</Jeton><UrlConnexion>" + base + "/chiffrage?jeton=" + session.jeton +
                        "</UrlConnexion><UrlRecuperation>" + base + "/recuperation?jeton=" + session.jeton +
                        "</UrlRecuperation></Configurateur>",
                    TypeXmlUtf8);
}

void afficherChiffrage(const Requete& req, Reponse& res, const Etat& etat)
{
    const std::optional<Session> session = etat.session(jetonDemande(lireParametres(req.requeteBrute())));
    if (!session) {
        repondreSessionInconnue(res);
        return;
    }
    const std::string& misAJour = session->recordCourant();
    Catalogue::Saisie saisie;
    if (const Record record = etat.record(misAJour); record && !record->empty()) {
        saisie = Catalogue::saisieDepuisRecord(*record);
    } else {
        const Catalogue::Produit& premier = Catalogue::produits().front();
        saisie.produit = premier.code;
        saisie.largeur = premier.largeurDefaut;
        saisie.hauteur = premier.hauteurDefaut;
    }
    repondrePage(res, 200, PagePrix::formulaire(session->jeton, session->marque, saisie, misAJour, {}));
}

void enregistrerChiffrage(const Requete& req, Reponse& res, Etat& etat, const Options& options)
{
    const Parametres p = lireParametres(req.corps);
    const std::string jeton = jetonDemande(p);

    Catalogue::Saisie saisie;
    saisie.produit = valeur(p, "produit").value_or("");
    saisie.largeur = entier(p, "largeur").value_or(Catalogue::Illisible);
    saisie.hauteur = entier(p, "hauteur").value_or(Catalogue::Illisible);
    saisie.quantite = entier(p, "quantite").value_or(Catalogue::Illisible);
    const std::string repere =
        QString::fromStdString(valeur(p, "repere").value_or("")).trimmed().toStdString();
    if (!repere.empty())
        saisie.repere = repere;
    for (auto [it, fin] = p.equal_range("options"); it != fin; ++it)
        if (std::find(saisie.options.begin(), saisie.options.end(), it->second) == saisie.options.end())
            saisie.options.push_back(it->second);

    const std::optional<Session> session = etat.session(jeton);
    if (!session) {
        repondreSessionInconnue(res);
        return;
    }
    const std::string misAJour = session->recordCourant();
    if (const auto problemes = Catalogue::verifier(saisie); !problemes.empty()) {
        repondrePage(res, 400,
                     PagePrix::formulaire(session->jeton, session->marque, saisie, misAJour, problemes));
        return;
    }

    const std::string id = misAJour.empty() ? std::to_string(etat.prochainRecord()) : misAJour;
    // Drawing takes a while; the state is not held meanwhile.
    etat.enregistrerChiffrage(jeton, id, Catalogue::construireRecord(id, saisie, false, options.formatImage));
    repondrePage(res, 200, PagePrix::confirmation(session->marque, id, saisie, Catalogue::chiffrer(saisie)));
}

void recuperer(const Requete& req, Reponse& res, const Etat& etat)
{
    const std::optional<Session> session = etat.session(jetonDemande(lireParametres(req.requeteBrute())));
    if (!session) {
        res.status = 404;
        res.set_content(refus("Session inconnue"), TypeXmlUtf8);
        return;
    }
    const QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Configurateur><Jeton>%1</Jeton>"
                       "<Passerelle>%2</Passerelle><Project>%3</Project></Configurateur>")
            .arg(QString::fromStdString(echapperXml(session->jeton)),
                 QString::fromStdString(echapperXml(session->marque)),
                 QString::fromStdString(echapperXml(session->recordId)));
    res.status = 200;
    res.set_content(xml.toLatin1().toStdString(), "application/xml; charset=ISO-8859-1");
}

} // namespace

void ajouterRoutesPasserelle(TableRoutes& table, Etat& etat, const Options& options)
{
    table.exact("GET", "/index.php/Services/jeton", [&etat, &options](const Requete& req, Reponse& res) {
        ouvrirSession(req, res, etat, options);
    });
    // GET first: a request of another method is told Allow: GET.
    table.exact("GET", "/chiffrage",
                [&etat](const Requete& req, Reponse& res) { afficherChiffrage(req, res, etat); });
    table.exact("POST", "/chiffrage", [&etat, &options](const Requete& req, Reponse& res) {
        enregistrerChiffrage(req, res, etat, options);
    });
    table.exact("GET", "/recuperation",
                [&etat](const Requete& req, Reponse& res) { recuperer(req, res, etat); });
}

} // namespace Sandbox
