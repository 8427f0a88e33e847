/*
 * Turns override objects into Surcharge values and serves them in place of real answers.
 * lireSurcharge checks each member through a table of readers. Surcharges keeps the list under a
 * mutex: prendre picks the newest match and counts it as used, and repondre scripts the answer (a
 * delay, a redirect, a cut connection or a slow trickle). Contenu produces the body and its
 * trailing blanks on demand, so large padding is never held in memory. Every wait and every write
 * checks the shared SignalArret, so a stop ends answers that are still in progress.
 */
#include "sandbox/Surcharges.h"

#include "sandbox/Erreur.h"
#include "sandbox/JsonBrut.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <memory>

namespace Sandbox {

namespace {

// Pieces of a body written per call of a content provider: a stop is noticed between
// two of them.
constexpr size_t Bloc = 64 * 1024;

// Announced on top of what a cut answer sends.
constexpr size_t Manque = 65536;

// Any other name gives no action, and the "action" reader then refuses the member.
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
    // The body sits behind a shared pointer, so each copy captured by a content provider shares
    // one string. Only a pointer to the signal is kept, so the signal must outlive every provider.
    Contenu(std::string corps, std::uint64_t blancs, const SignalArret& arret)
        : m_corps(std::make_shared<const std::string>(std::move(corps))), m_blancs(blancs), m_arret(&arret)
    {
    }

    size_t taille() const { return m_corps->size() + static_cast<size_t>(m_blancs); }

    // Writes n bytes from debut; false when the peer or the sandbox is gone.
    bool ecrire(size_t debut, size_t n, httplib::DataSink& sink) const
    {
        // One block of spaces, made once and reused for every blank piece.
        static const std::string Blancs(Bloc, ' ');
        while (n > 0) {
            // Checked before each piece, so a stop is noticed at most one piece later.
            if (m_arret->donne())
                return false;
            // Body bytes are written up to the body's end and blanks after it. For example, with a
            // 10-byte body, debut 8 and n 100, the first piece is 2 body bytes and the next is 98
            // blanks.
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
    // The announced length is the real content plus Manque. For example, a 100-byte body with no
    // blanks is announced as 65636 bytes.
    res.status = statut;
    const size_t envoye = contenu.taille();
    const std::string type =
        res.get_header_value("Content-Type").empty() ? TypeJson : res.get_header_value("Content-Type");
    res.set_content_provider(
        envoye + Manque, type, [contenu, envoye](size_t debut, size_t, httplib::DataSink& sink) {
            // The provider fails once debut reaches the real size, or when a write fails, and
            // httplib then drops the connection. Pieces are capped at Bloc.
            return debut < envoye && contenu.ecrire(debut, std::min(envoye - debut, Bloc), sink);
        });
}

// One member of an override object: its value read as the member needs it, or
// refused with its name.
struct Membre
{
    // nom is kept only for the refusal message. valeur refers into the parsed document, so a
    // Membre must not outlive it.
    std::string nom;
    const rapidjson::Value& valeur;

    [[noreturn]] void refuser() const { throw Erreur("wrong value for override member \"" + nom + "\""); }
    std::string texte() const
    {
        // An empty result means the value is not usable as text, and the member is refused.
        const auto t = JsonBrut::texte(valeur);
        if (!t)
            refuser();
        return *t;
    }
    int entier(int min, int max = std::numeric_limits<int>::max()) const
    {
        // Refuses anything that is not a JSON int or lies outside [min, max].
        if (!valeur.IsInt() || valeur.GetInt() < min || valeur.GetInt() > max)
            refuser();
        return valeur.GetInt();
    }
};

using LecteurMembre = void (*)(const Membre&, Surcharge&);

// std::less<> allows lookup without building a key. Each reader fills one field, or refuses its
// member by throwing.
const std::map<std::string, LecteurMembre, std::less<>> LecteursMembres = {
    {"method",
     [](const Membre& m, Surcharge& s) {
         s.methode = m.texte();
         // Uppercased so that prendre compares it exactly with the request's method, whatever case
         // the scenario used.
         std::transform(s.methode.begin(), s.methode.end(), s.methode.begin(),
                        [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
     }},
    {"path",
     [](const Membre& m, Surcharge& s) {
         s.chemin = m.texte();
         if (!s.chemin.starts_with('/'))
             m.refuser();
     }},
    {"status", [](const Membre& m, Surcharge& s) { s.statut = m.entier(100, 599); }},
    // A JSON value other than a string is sent as its JSON text.
    {"body", [](const Membre& m, Surcharge& s) { s.corps = JsonBrut::texteSimple(m.valeur); }},
    {"contentType",
     [](const Membre& m, Surcharge& s) {
         s.typeContenu = m.texte();
         s.typeContenuDonne = true;
     }},
    {"headers",
     [](const Membre& m, Surcharge& s) {
         if (!m.valeur.IsObject())
             m.refuser();
         for (const auto& entete : m.valeur.GetObject())
             s.entetes.emplace_back(entete.name.GetString(), Membre{m.nom, entete.value}.texte());
     }},
    {"delayMs", [](const Membre& m, Surcharge& s) { s.delaiMs = std::min(m.entier(0), DelaiMaxMs); }},
    {"action",
     [](const Membre& m, Surcharge& s) {
         const auto action = lireAction(m.texte());
         if (!action)
             m.refuser();
         s.action = *action;
     }},
    {"location", [](const Membre& m, Surcharge& s) { s.adresse = m.texte(); }},
    {"times",
     [](const Membre& m, Surcharge& s) {
         // Only -1 (no limit) or a count from 1 up is accepted. Zero would never answer, so it is
         // refused.
         s.fois = m.entier(-1);
         if (s.fois == 0)
             m.refuser();
     }},
    {"skipAuth",
     [](const Membre& m, Surcharge& s) {
         if (!m.valeur.IsBool())
             m.refuser();
         s.sansAuthentification = m.valeur.GetBool();
     }},
    {"chunkBytes", [](const Membre& m, Surcharge& s) { s.morceauOctets = m.entier(1); }},
    {"intervalMs", [](const Membre& m, Surcharge& s) { s.intervalleMs = std::min(m.entier(0), DelaiMaxMs); }},
    {"padBytes",
     [](const Membre& m, Surcharge& s) {
         // Capped at BlancsMax, which is 2 GiB. Larger values, and anything that is not an
         // unsigned 64-bit integer, are refused.
         if (!m.valeur.IsUint64() || m.valeur.GetUint64() > BlancsMax)
             m.refuser();
         s.blancs = m.valeur.GetUint64();
     }},
};

// Like set_content, which replaces any Content-Type already set.
void fournir(Reponse& res, const std::string& type, httplib::ContentProvider fournisseur, size_t taille)
{
    res.headers.erase("Content-Type");
    res.set_content_provider(taille, type, std::move(fournisseur));
}

// The scripted body: at once, a few bytes at a time, or made as it goes with its blanks.
void envoyerCorps(const Surcharge& s, Reponse& res, const SignalArret& arret)
{
    // The body and its blanks are checked together: with padBytes alone, the answer still has a
    // streamed body.
    const Contenu contenu(s.corps, s.blancs, arret);
    // An empty answer gets a Content-Type only when the scenario gave one.
    if (contenu.taille() == 0) {
        if (s.typeContenuDonne)
            res.set_header("Content-Type", s.typeContenu);
    } else if (s.action == Surcharge::Action::Filet) {
        const auto morceau = static_cast<size_t>(s.morceauOctets);
        const std::chrono::milliseconds intervalle(s.intervalleMs);
        // For example, a 10-byte body with chunkBytes 3 and intervalMs 1000 goes out as 3, 3, 3
        // and 1 bytes at 0, 1, 2 and 3 seconds. A stop during a pause ends the answer.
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
        // Padding without a trickle streams in Bloc pieces, so the blanks are never built in
        // memory.
        fournir(
            res, s.typeContenu,
            [contenu](size_t debut, size_t reste, httplib::DataSink& sink) {
                return contenu.ecrire(debut, std::min(reste, Bloc), sink);
            },
            contenu.taille());
    } else {
        // A plain body with no padding is set at once.
        res.set_content(s.corps, s.typeContenu);
    }
}

} // namespace

Surcharge lireSurcharge(const rapidjson::Value& valeur)
{
    if (!valeur.IsObject())
        throw Erreur("an override is a JSON object");
    Surcharge s;
    // Members are read in document order, and a repeated member overwrites the earlier one
    // (headers append instead). Any unknown member refuses the whole override.
    for (const auto& membre : valeur.GetObject()) {
        const Membre m{std::string(membre.name.GetString(), membre.name.GetStringLength()), membre.value};
        const auto lecteur = LecteursMembres.find(m.nom);
        if (lecteur == LecteursMembres.end())
            throw Erreur("unknown override member \"" + m.nom + "\"");
        lecteur->second(m, s);
    }
    // Checked after the loop, so the order of members does not matter. The path reader has already
    // refused a path without a leading slash.
    if (!valeur.HasMember("method") || !valeur.HasMember("path"))
        throw Erreur("an override needs \"method\" and \"path\" (starting with /)");
    // Also after the loop, as "location" may come after "action".
    if (s.action == Surcharge::Action::Redirection && s.adresse.empty())
        throw Erreur("a redirect override needs \"location\"");
    return s;
}

void SignalArret::donner()
{
    {
        // Under the lock, or a waiter between its test and its sleep would miss it.
        std::lock_guard verrou(m_mutex);
        m_donne = true;
    }
    // Notifies after the lock is released, so the woken waiters do not block on it at once.
    m_reveil.notify_all();
}

bool SignalArret::attendre(std::chrono::milliseconds duree) const
{
    std::unique_lock verrou(m_mutex);
    // wait_for returns the predicate's value. It is true when a stop was given, even if given
    // before the call, and false on a plain time-out. The negation gives true for "waited the full
    // time".
    return !m_reveil.wait_for(verrou, duree, [this] { return m_donne.load(); });
}

// m_liste is built from m_deDepart, which works only because m_deDepart is declared first.
Surcharges::Surcharges(std::vector<Surcharge> deDepart, const SignalArret& arret)
    : m_deDepart(std::move(deDepart)), m_arret(arret), m_liste(m_deDepart)
{
}

void Surcharges::remettreAZero()
{
    std::lock_guard verrou(m_mutex);
    // Brings back the starting overrides with their full "times" counts, and drops any added
    // since.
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
    // Computed before taking the lock, which then covers only the search.
    const std::string brut = req.cheminBrut();
    std::lock_guard verrou(m_mutex);
    // Searches from the newest. A match is either the decoded path or the raw path, with the query
    // never part of it.
    const auto it = std::find_if(m_liste.rbegin(), m_liste.rend(), [&](const Surcharge& s) {
        return s.methode == req.methode && (s.chemin == req.chemin || s.chemin == brut);
    });
    // Only the newest match is considered. If access is refused and that match does not skip
    // authentication, no older match is tried and the request goes on to its handler.
    if (it == m_liste.rend() || (acces != Acces::Accorde && !it->sansAuthentification))
        return std::nullopt;
    // A copy is returned, so the list may change, or lose this entry, while the answer is sent.
    Surcharge surcharge = *it;
    // With a limit, the count drops and the override is removed when it reaches 0. -1 never
    // changes. The reverse iterator is turned into the forward one of the same element before
    // erasing.
    if (it->fois > 0 && --it->fois == 0)
        m_liste.erase(std::next(it).base());
    return surcharge;
}

void Surcharges::repondre(const Surcharge& s, Reponse& res) const
{
    int delai = s.delaiMs;
    // A stall without a delay waits for the maximum.
    if (s.action == Surcharge::Action::Blocage && delai == 0)
        delai = DelaiMaxMs;
    // A stop during the wait ends the answer at once, as a cut 503 with no body.
    if (delai > 0 && !m_arret.attendre(std::chrono::milliseconds(delai))) {
        couper(res, 503, Contenu({}, 0, m_arret));
        return;
    }
    // Scripted headers are set before the action's own, so the action's headers come after them.
    for (const auto& [nom, valeur] : s.entetes)
        res.set_header(nom, valeur);
    switch (s.action) {
    case Surcharge::Action::Redirection:
        res.status = s.statut.value_or(302);
        res.set_header("Location", s.adresse);
        break;
    case Surcharge::Action::Coupure:
        // couper keeps a Content-Type already set and falls back to JSON otherwise.
        if (s.typeContenuDonne)
            res.set_header("Content-Type", s.typeContenu);
        // With no scripted body, a built-in partial JSON body is sent before the cut.
        couper(res, s.statut.value_or(200),
               Contenu(s.corps.empty() ? std::string("{\"id\":4711,\"product\":{\"name\":\"Fen") : s.corps,
                       s.blancs, m_arret));
        // Returns here, as couper has already set the body, which envoyerCorps would replace.
        return;
    case Surcharge::Action::Aucune:
    case Surcharge::Action::Blocage:
    case Surcharge::Action::Filet:
        res.status = s.statut.value_or(200);
        break;
    }
    envoyerCorps(s, res, m_arret);
}

} // namespace Sandbox
