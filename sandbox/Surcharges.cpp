#include "sandbox/Surcharges.h"

#include "sandbox/JsonBrut.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace Sandbox {

namespace {

// Pieces of a body written per call of a content provider: a stop is noticed between
// two of them.
constexpr size_t Bloc = 64 * 1024;

// Announced on top of what a cut answer sends.
constexpr size_t Manque = 65536;

std::optional<Surcharge::Action> lireAction(const std::string& nom)
{
    if (nom == "none")
        return Surcharge::Action::Aucune;
    if (nom == "stall")
        return Surcharge::Action::Blocage;
    if (nom == "reset")
        return Surcharge::Action::Coupure;
    if (nom == "redirect")
        return Surcharge::Action::Redirection;
    if (nom == "trickle")
        return Surcharge::Action::Filet;
    return std::nullopt;
}

// An answer body and the blanks after it, produced from any offset as httplib asks,
// so that the blanks never sit in memory.
class Contenu
{
public:
    Contenu(std::string corps, std::uint64_t blancs, const SignalArret& arret)
        : m_corps(std::make_shared<const std::string>(std::move(corps))), m_blancs(blancs), m_arret(&arret)
    {
    }

    size_t taille() const { return m_corps->size() + static_cast<size_t>(m_blancs); }

    // Writes n bytes from debut; false when the peer or the sandbox is gone.
    bool ecrire(size_t debut, size_t n, httplib::DataSink& sink) const
    {
        static const std::string Blancs(Bloc, ' ');
        while (n > 0) {
            if (m_arret->donne())
                return false;
            const bool dansCorps = debut < m_corps->size();
            const char* octets = dansCorps ? m_corps->data() + debut : Blancs.data();
            const size_t morceau = std::min(n, dansCorps ? m_corps->size() - debut : Blancs.size());
            if (!sink.write(octets, morceau))
                return false;
            debut += morceau;
            n -= morceau;
        }
        return true;
    }

private:
    std::shared_ptr<const std::string> m_corps;
    std::uint64_t m_blancs;
    const SignalArret* m_arret;
};

// Announces more than is sent, then makes the provider fail: httplib gives up on the
// connection with the body cut short.
void couper(Reponse& res, int statut, const Contenu& contenu)
{
    res.status = statut;
    const size_t envoye = contenu.taille();
    const std::string type =
        res.get_header_value("Content-Type").empty() ? TypeJson : res.get_header_value("Content-Type");
    res.set_content_provider(
        envoye + Manque, type, [contenu, envoye](size_t debut, size_t, httplib::DataSink& sink) {
            return debut < envoye && contenu.ecrire(debut, std::min(envoye - debut, Bloc), sink);
        });
}

// Like set_content, which replaces any Content-Type already set.
void fournir(Reponse& res, const std::string& type, httplib::ContentProvider fournisseur, size_t taille)
{
    res.headers.erase("Content-Type");
    res.set_content_provider(taille, type, std::move(fournisseur));
}

} // namespace

std::optional<Surcharge> lireSurcharge(const rapidjson::Value& valeur, std::string& erreur)
{
    if (!valeur.IsObject()) {
        erreur = "an override is a JSON object";
        return std::nullopt;
    }
    Surcharge s;
    bool methode = false;
    bool chemin = false;
    for (const auto& membre : valeur.GetObject()) {
        const std::string nom(membre.name.GetString(), membre.name.GetStringLength());
        const rapidjson::Value& v = membre.value;
        bool bon = true;
        if (nom == "method") {
            bon = methode = JsonBrut::lireTexte(v, s.methode);
            std::transform(s.methode.begin(), s.methode.end(), s.methode.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        } else if (nom == "path") {
            bon = chemin = JsonBrut::lireTexte(v, s.chemin) && s.chemin.rfind('/', 0) == 0;
        } else if (nom == "status") {
            bon = v.IsInt() && v.GetInt() >= 100 && v.GetInt() <= 599;
            if (bon)
                s.statut = v.GetInt();
        } else if (nom == "body") {
            // A JSON value other than a string is sent as its JSON text.
            if (!JsonBrut::lireTexte(v, s.corps))
                s.corps = JsonBrut::ecrire(v);
        } else if (nom == "contentType") {
            bon = s.typeContenuDonne = JsonBrut::lireTexte(v, s.typeContenu);
        } else if (nom == "headers") {
            bon = v.IsObject();
            if (bon) {
                for (const auto& entete : v.GetObject()) {
                    std::string texte;
                    if (!JsonBrut::lireTexte(entete.value, texte)) {
                        bon = false;
                        break;
                    }
                    s.entetes.emplace_back(entete.name.GetString(), texte);
                }
            }
        } else if (nom == "delayMs") {
            bon = v.IsInt() && v.GetInt() >= 0;
            if (bon)
                s.delaiMs = std::min(v.GetInt(), DelaiMaxMs);
        } else if (nom == "action") {
            std::string texte;
            const auto action = JsonBrut::lireTexte(v, texte) ? lireAction(texte) : std::nullopt;
            bon = action.has_value();
            if (bon)
                s.action = *action;
        } else if (nom == "location") {
            bon = JsonBrut::lireTexte(v, s.adresse);
        } else if (nom == "times") {
            bon = v.IsInt() && (v.GetInt() == -1 || v.GetInt() > 0);
            if (bon)
                s.fois = v.GetInt();
        } else if (nom == "skipAuth") {
            bon = v.IsBool();
            if (bon)
                s.sansAuthentification = v.GetBool();
        } else if (nom == "chunkBytes") {
            bon = v.IsInt() && v.GetInt() >= 1;
            if (bon)
                s.morceauOctets = v.GetInt();
        } else if (nom == "intervalMs") {
            bon = v.IsInt() && v.GetInt() >= 0;
            if (bon)
                s.intervalleMs = std::min(v.GetInt(), DelaiMaxMs);
        } else if (nom == "padBytes") {
            bon = v.IsUint64() && v.GetUint64() <= BlancsMax;
            if (bon)
                s.blancs = v.GetUint64();
        } else {
            erreur = "unknown override member \"" + nom + "\"";
            return std::nullopt;
        }
        if (!bon) {
            erreur = "wrong value for override member \"" + nom + "\"";
            return std::nullopt;
        }
    }
    if (!methode || !chemin) {
        erreur = "an override needs \"method\" and \"path\" (starting with /)";
        return std::nullopt;
    }
    if (s.action == Surcharge::Action::Redirection && s.adresse.empty()) {
        erreur = "a redirect override needs \"location\"";
        return std::nullopt;
    }
    return s;
}

void SignalArret::donner()
{
    {
        // Under the lock, or a waiter between its test and its sleep would miss it.
        std::lock_guard verrou(m_mutex);
        m_donne = true;
    }
    m_reveil.notify_all();
}

bool SignalArret::attendre(std::chrono::milliseconds duree) const
{
    std::unique_lock verrou(m_mutex);
    return !m_reveil.wait_for(verrou, duree, [this] { return m_donne.load(); });
}

Surcharges::Surcharges(std::vector<Surcharge> deDepart, const SignalArret& arret)
    : m_deDepart(std::move(deDepart)), m_arret(arret), m_liste(m_deDepart)
{
}

void Surcharges::remettreAZero()
{
    std::lock_guard verrou(m_mutex);
    m_liste = m_deDepart;
}

void Surcharges::vider()
{
    std::lock_guard verrou(m_mutex);
    m_liste.clear();
}

size_t Surcharges::ajouter(Surcharge surcharge)
{
    std::lock_guard verrou(m_mutex);
    m_liste.push_back(std::move(surcharge));
    return m_liste.size();
}

std::optional<Surcharge> Surcharges::prendre(const Requete& req, Acces acces)
{
    const std::string brut = req.cheminBrut();
    std::lock_guard verrou(m_mutex);
    const auto it = std::find_if(m_liste.rbegin(), m_liste.rend(), [&](const Surcharge& s) {
        return s.methode == req.methode && (s.chemin == req.chemin || s.chemin == brut);
    });
    if (it == m_liste.rend() || (acces == Acces::Refuse && !it->sansAuthentification))
        return std::nullopt;
    Surcharge surcharge = *it;
    if (it->fois > 0 && --it->fois == 0)
        m_liste.erase(std::next(it).base());
    return surcharge;
}

void Surcharges::repondre(const Surcharge& s, Reponse& res) const
{
    int delai = s.delaiMs;
    if (s.action == Surcharge::Action::Blocage && delai == 0)
        delai = DelaiMaxMs;
    if (delai > 0 && !m_arret.attendre(std::chrono::milliseconds(delai))) {
        couper(res, 503, Contenu({}, 0, m_arret));
        return;
    }
    for (const auto& [nom, valeur] : s.entetes)
        res.set_header(nom, valeur);
    switch (s.action) {
    case Surcharge::Action::Redirection:
        res.status = s.statut.value_or(302);
        res.set_header("Location", s.adresse);
        break;
    case Surcharge::Action::Coupure:
        if (s.typeContenuDonne)
            res.set_header("Content-Type", s.typeContenu);
        couper(res, s.statut.value_or(200),
               Contenu(s.corps.empty() ? std::string("{\"id\":4711,\"product\":{\"name\":\"Fen") : s.corps,
                       s.blancs, m_arret));
        return;
    case Surcharge::Action::Aucune:
    case Surcharge::Action::Blocage:
    case Surcharge::Action::Filet:
        res.status = s.statut.value_or(200);
        break;
    }
    const Contenu contenu(s.corps, s.blancs, m_arret);
    if (contenu.taille() == 0) {
        if (s.typeContenuDonne)
            res.set_header("Content-Type", s.typeContenu);
    } else if (s.action == Surcharge::Action::Filet) {
        const auto morceau = static_cast<size_t>(s.morceauOctets);
        const std::chrono::milliseconds intervalle(s.intervalleMs);
        const SignalArret& arret = m_arret;
        fournir(
            res, s.typeContenu,
            [contenu, morceau, intervalle, &arret](size_t debut, size_t reste, httplib::DataSink& sink) {
                // The headers and the first piece go at once, each next piece after a pause.
                if (debut > 0 && !arret.attendre(intervalle))
                    return false;
                return contenu.ecrire(debut, std::min(reste, morceau), sink);
            },
            contenu.taille());
    } else if (s.blancs > 0) {
        fournir(
            res, s.typeContenu,
            [contenu](size_t debut, size_t reste, httplib::DataSink& sink) {
                return contenu.ecrire(debut, std::min(reste, Bloc), sink);
            },
            contenu.taille());
    } else {
        res.set_content(s.corps, s.typeContenu);
    }
}

} // namespace Sandbox
