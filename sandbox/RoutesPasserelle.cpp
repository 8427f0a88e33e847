// The maker's gateway: sessions, the pricing page and the retrieval address.
#include "sandbox/Erreur.h"
#include "sandbox/Etat.h"
#include "sandbox/PagePrix.h"
#include "sandbox/Routes.h"

#include <QString>
#include <algorithm>
#include <array>

namespace Sandbox {

namespace {

// The passerelle parameter must equal one of these exactly, including case, for a session to open.
constexpr std::array MarquesConnues = {"olka", "trun", "pavesc"};

// The content type of the XML replies built in UTF-8.
constexpr char TypeXmlUtf8[] = "application/xml; charset=utf-8";

// The gateway words a refusal as a page of its own: XML for the program, HTML for
// the user's browser.
class RefusPasserelle : public Erreur
{
public:
    // The raison remains the exception's message. The page and its type are what ecrireCorps
    // writes as the body in place of Erreur's own body.
    RefusPasserelle(const std::string& raison, int statut, std::string page, const char* type)
        : Erreur(raison, statut), m_page(std::move(page)), m_type(type)
    {
    }

protected:
    void ecrireCorps(Reponse& res) const override { res.set_content(m_page, m_type); }

private:
    std::string m_page;
    const char* m_type;
};

// The status defaults to 200, so a refused session request still answers 200 with an Erreur
// element; only an unknown session uses 404. The raison is escaped for XML.
RefusPasserelle refusXml(const std::string& raison, int statut = 200)
{
    return {raison, statut,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Configurateur><Erreur>" + echapperXml(raison) +
                "</Erreur></Configurateur>",
            TypeXmlUtf8};
}

// Who reads the answer to a request that names a session.
enum class Lecteur
{
    Navigateur,
    Programme
};

// A missing jeton is looked up as an empty string. An unknown token gets a 404 worded for the
// reader: XML for the program, an HTML page for the browser.
Session sessionDemandee(const Etat& etat, const Parametres& p, Lecteur lecteur)
{
    if (std::optional<Session> session = etat.session(valeur(p, "jeton").value_or("")))
        return *std::move(session);
    if (lecteur == Lecteur::Programme)
        throw refusXml("Session inconnue", 404);
    throw RefusPasserelle("Session inconnue", 404,
                          PagePrix::erreur("Session inconnue",
                                           "Ce lien de chiffrage n'est pas ou plus valable. "
                                           "Relancez le chiffrage depuis le configurateur."),
                          TypeHtml);
}

void repondrePage(Reponse& res, int statut, const std::string& page)
{
    res.status = statut;
    res.set_content(page, TypeHtml);
}

// Only 1 to 6 ASCII digits are accepted, so the largest value is 999999 and stoi cannot overflow.
// Signs, spaces, an empty text or an absent key give nullopt.
std::optional<int> entier(const Parametres& p, const std::string& cle)
{
    const auto texte = valeur(p, cle);
    if (!texte || texte->empty() || texte->size() > 6 ||
        !std::all_of(texte->begin(), texte->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(*texte);
}

std::string origine(const Requete& req, const Options& options)
{
    const std::string schema = options.certificatTls.empty() ? "http://" : "https://";
    const std::string hote = req.entete("Host");
    if (!hote.empty())
        return schema + hote;
    return schema + options.hote + ":" + std::to_string(req.portLocal);
}

// Checks run in order: an account with that email, its password, a known brand, and, when jeton
// names a quote to update, that this record exists. The first failure answers with an XML refusal
// carrying status 200.
void ouvrirSession(const Requete& req, Reponse& res, Etat& etat, const Options& options)
{
    const Parametres p = lireParametres(req.requeteBrute());
    const std::string email = valeur(p, "email").value_or("");
    const std::string marque = valeur(p, "passerelle").value_or("");
    const std::string devis = valeur(p, "jeton").value_or("");
    const auto compte = std::find_if(options.utilisateurs.begin(), options.utilisateurs.end(),
                                     [&email](const Compte& c) { return c.email == email; });
    if (compte == options.utilisateurs.end())
        throw refusXml("Utilisateur inconnu : " + email);
    if (compte->motDePasse != valeur(p, "mdp").value_or(""))
        throw refusXml("Mot de passe incorrect pour " + email);
    if (std::find(MarquesConnues.begin(), MarquesConnues.end(), marque) == MarquesConnues.end())
        throw refusXml("Passerelle inconnue : " + marque);
    if (!devis.empty() && !etat.record(devis))
        throw refusXml("Devis inconnu : " + devis);
    // A new session holds a random token, the brand, the email and the record being updated. Its
    // recordId stays empty until a quote is stored.
    const Session session{etat.aleatoireHex(16), marque, email, devis, {}};
    etat.ouvrirSession(session);
    const std::string base = echapperXml(origine(req, options));
    res.status = 200;
    res.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Configurateur><Jeton>" + session.jeton +
                        "</Jeton><UrlConnexion>" + base + "/chiffrage?jeton=" + session.jeton +
                        "</UrlConnexion><UrlRecuperation>" + base + "/recuperation?jeton=" + session.jeton +
                        "</UrlRecuperation></Configurateur>",
                    TypeXmlUtf8);
}

// The form is filled from the session's current record when it is stored and not empty. Otherwise
// it starts from the first catalogue product with that product's default sizes.
void afficherChiffrage(const Requete& req, Reponse& res, const Etat& etat)
{
    const Session session = sessionDemandee(etat, lireParametres(req.requeteBrute()), Lecteur::Navigateur);
    const std::string& misAJour = session.recordCourant();
    Catalogue::Saisie saisie;
    if (const Record record = etat.record(misAJour); record && !record->empty()) {
        saisie = Catalogue::saisieDepuisRecord(*record);
    } else {
        const Catalogue::Produit& premier = Catalogue::produits().front();
        saisie.produit = premier.code;
        saisie.largeur = premier.largeurDefaut;
        saisie.hauteur = premier.hauteurDefaut;
    }
    repondrePage(res, 200, PagePrix::formulaire(session.jeton, session.marque, saisie, misAJour, {}));
}

// repere is trimmed and kept only when something remains. A repeated options value is kept once,
// in the order it was first seen.
Catalogue::Saisie saisieDuFormulaire(const Parametres& p)
{
    Catalogue::Saisie saisie;
    saisie.produit = valeur(p, "produit").value_or("");
    saisie.largeur = entier(p, "largeur");
    saisie.hauteur = entier(p, "hauteur");
    saisie.quantite = entier(p, "quantite");
    const std::string repere =
        QString::fromStdString(valeur(p, "repere").value_or("")).trimmed().toStdString();
    if (!repere.empty())
        saisie.repere = repere;
    for (auto [it, fin] = p.equal_range("options"); it != fin; ++it)
        if (std::find(saisie.options.begin(), saisie.options.end(), it->second) == saisie.options.end())
            saisie.options.push_back(it->second);
    return saisie;
}

// The form comes in the body, and the token is read from it too. An invalid entry answers 400 with
// the form shown again beside its problems, and nothing is stored.
void enregistrerChiffrage(const Requete& req, Reponse& res, Etat& etat, const Options& options)
{
    const Parametres p = lireParametres(req.corps);
    const Catalogue::Saisie saisie = saisieDuFormulaire(p);
    const Session session = sessionDemandee(etat, p, Lecteur::Navigateur);
    const std::string misAJour = session.recordCourant();
    if (const auto problemes = Catalogue::verifier(saisie); !problemes.empty()) {
        repondrePage(res, 400,
                     PagePrix::formulaire(session.jeton, session.marque, saisie, misAJour, problemes));
        return;
    }
    // An update keeps the session's record id; a new quote takes the next number, so a
    // prochainRecord of 42 gives id "42".
    const std::string id = misAJour.empty() ? std::to_string(etat.prochainRecord()) : misAJour;
    // Drawing takes a while; the state is not held meanwhile.
    etat.enregistrerChiffrage(session.jeton, id,
                              Catalogue::construireRecord(id, saisie, false, options.formatImage));
    // The price shown is computed again from the entry, for the confirmation page only.
    repondrePage(res, 200, PagePrix::confirmation(session.marque, id, saisie, Catalogue::chiffrer(saisie)));
}

// The program's retrieval answers in ISO-8859-1. Project is the session's recordId, which is empty
// until a quote is stored.
void recuperer(const Requete& req, Reponse& res, const Etat& etat)
{
    const Session session = sessionDemandee(etat, lireParametres(req.requeteBrute()), Lecteur::Programme);
    const QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Configurateur><Jeton>%1</Jeton>"
                       "<Passerelle>%2</Passerelle><Project>%3</Project></Configurateur>")
            .arg(QString::fromStdString(echapperXml(session.jeton)),
                 QString::fromStdString(echapperXml(session.marque)),
                 QString::fromStdString(echapperXml(session.recordId)));
    res.status = 200;
    res.set_content(xml.toLatin1().toStdString(), "application/xml; charset=ISO-8859-1");
}

} // namespace

// A HEAD request to any of these takes the GET route, and other methods answer 405.
void ajouterRoutesPasserelle(Routes& routes, Etat& etat, const Options& options)
{
    routes.ajouter(R"(/index\.php/Services/jeton)",
                   {{"GET", [&etat, &options](const Requete& req, Reponse& res) {
                         ouvrirSession(req, res, etat, options);
                     }}});
    routes.ajouter("/chiffrage",
                   {{"GET", [&etat](const Requete& req, Reponse& res) { afficherChiffrage(req, res, etat); }},
                    {"POST", [&etat, &options](const Requete& req, Reponse& res) {
                         enregistrerChiffrage(req, res, etat, options);
                     }}});
    routes.ajouter("/recuperation",
                   {{"GET", [&etat](const Requete& req, Reponse& res) { recuperer(req, res, etat); }}});
}

} // namespace Sandbox
