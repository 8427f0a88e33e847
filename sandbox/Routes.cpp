/*
 * Registers handlers with an httplib server so that each pattern answers all six methods in
 * Methodes: the listed methods go to their handlers, and every other method gets a 405 that names
 * the allowed ones. terminer adds a catch-all 404 for a pattern. inscrire wraps each handler so
 * that it first builds a Requete from the httplib request, then runs through the envelope when
 * there is one. GET and OPTIONS take no body. POST, PUT, PATCH and DELETE read theirs through a
 * content reader in lireCorps, which caps it at CorpsMax bytes. Refusals are thrown as Erreur with
 * their status and headers.
 */
#include "sandbox/Routes.h"

#include "sandbox/Erreur.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace Sandbox {

namespace {

// inscrire registers only these six names, and ajouter and terminer fill in every one of them for
// a pattern.
constexpr std::array Methodes = {"GET", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};
// 1 << 30 bytes (1 GiB) is the largest body accepted, whether it is announced in Content-Length or
// counted while reading.
constexpr std::uint64_t CorpsMax = std::uint64_t{1} << 30;

// httplib's own reading refuses a form body over 8 KiB, a limit fixed when the library
// was built; through a content reader the body comes whatever its type.
std::string lireCorps(const httplib::Request& http, const httplib::ContentReader& lecteur, const Reponse& res)
{
    // The announced length sizes the reservation and lets an oversized body be refused before any
    // byte is read. A body longer than announced is still stopped by the counting below.
    const auto annonce = http.get_header_value<std::uint64_t>("Content-Length");
    bool tropLong = annonce > CorpsMax;
    std::string corps;
    if (!tropLong)
        corps.reserve(static_cast<size_t>(annonce));
    std::uint64_t recus = 0;
    // Each chunk adds to recus. Once the total passes CorpsMax the lambda returns false, which
    // stops the reader, and tropLong stays set so that the 413 is thrown rather than the read
    // error.
    const auto compter = [&tropLong, &recus](size_t n) {
        recus += n;
        tropLong = recus > CorpsMax;
        return !tropLong;
    };
    // httplib split a multipart body into parts the sandbox never looked at, and
    // left the body empty.
    size_t parties = 0;
    // Parts are only counted, and one past httplib's file-count limit makes the reader stop. Their
    // bytes go through ignorer, so a multipart request always yields an empty body.
    const auto partie = [&parties](const httplib::MultipartFormData&) {
        return ++parties <= CPPHTTPLIB_MULTIPART_FORM_DATA_FILE_MAX_COUNT;
    };
    const auto ignorer = [&compter](const char*, size_t n) { return compter(n); };
    const auto garder = [&compter, &corps](const char* octets, size_t n) {
        if (!compter(n))
            return false;
        corps.append(octets, n);
        return true;
    };
    // Nothing is read when the announced length is already too long. A false from lecteur means a
    // callback refused or the read itself failed.
    const bool lu = !tropLong && (http.is_multipart_form_data() ? lecteur(partie, ignorer) : lecteur(garder));
    // The rest of the body is still on its way: the connection cannot carry another request.
    if (tropLong)
        throw Erreur("request body over " + std::to_string(CorpsMax) + " bytes", 413,
                     {{"Connection", "close"}});
    // A positive status already set on the response by httplib is kept; otherwise the error is a
    // 400.
    if (!lu)
        throw Erreur("cannot read the request body", res.status > 0 ? res.status : 400);
    return corps;
}

// groupes keeps the match results in order, so groupes[0] is the whole path and groupes[1] the
// first capture that handlers read with at(1).
Requete requete(const httplib::Request& http, std::string corps)
{
    std::vector<std::string> groupes;
    for (const auto& groupe : http.matches)
        groupes.push_back(groupe.str());
    return {.methode = http.method,
            .cible = http.target,
            .chemin = http.path,
            .entetes = http.headers,
            .corps = std::move(corps),
            .portLocal = http.local_port,
            .groupes = std::move(groupes)};
}

// joindre({"PUT", "GET", "DELETE"}, ", ", " or ") == "PUT, GET or DELETE"
std::string joindre(const std::vector<std::string>& noms, const char* separateur, const char* dernier)
{
    // With a single name the result is that name alone; with no names it is empty.
    std::string texte;
    for (size_t i = 0; i < noms.size(); ++i)
        texte += (i == 0 ? "" : i + 1 == noms.size() ? dernier : separateur) + noms[i];
    return texte;
}

} // namespace

Routes::Routes(httplib::Server& serveur, Enveloppe enveloppe)
    : m_serveur(serveur), m_enveloppe(std::move(enveloppe))
{
}

// The 405 message and the Allow value are built once and shared by every refused method. For
// {"GET", "POST"} they are "use GET or POST" and "GET, POST".
void Routes::ajouter(const std::string& motif, std::vector<Methode> methodes)
{
    std::vector<std::string> noms;
    for (Methode& methode : methodes) {
        noms.emplace_back(methode.nom);
        inscrire(methode.nom, motif, std::move(methode.gestionnaire));
    }
    const auto refuser = [message = "use " + joindre(noms, ", ", " or "),
                          allow = joindre(noms, ", ", ", ")](const Requete&, Reponse&) {
        throw Erreur(message, 405, {{"Allow", allow}});
    };
    for (const char* methode : Methodes)
        if (std::find(noms.begin(), noms.end(), methode) == noms.end())
            inscrire(methode, motif, refuser);
}

void Routes::terminer(const std::string& motif)
{
    // Every method gets the same 404 handler, which names the method and path that were asked for.
    for (const char* methode : Methodes)
        inscrire(methode, motif, [](const Requete& req, Reponse&) {
            throw Erreur("no such endpoint: " + req.methode + " " + req.chemin, 404);
        });
}

// A method name outside the six falls through every branch, and nothing is registered for it.
void Routes::inscrire(const std::string& methode, const std::string& motif, Gestionnaire gestionnaire)
{
    // Routes only registers: the handlers outlive it.
    const auto servir = [enveloppe = m_enveloppe, gestionnaire = std::move(gestionnaire)](const Requete& req,
                                                                                          Reponse& res) {
        // An empty envelope means the handler is called directly.
        if (enveloppe)
            enveloppe(req, res, gestionnaire);
        else
            gestionnaire(req, res);
    };
    const auto sansCorps = [servir](const httplib::Request& http, Reponse& res) {
        servir(requete(http, {}), res);
    };
    // The body is read before servir runs, so a 413 or a read error is thrown before the envelope
    // ever sees the request.
    const auto avecCorps = [servir](const httplib::Request& http, Reponse& res,
                                    const httplib::ContentReader& lecteur) {
        servir(requete(http, lireCorps(http, lecteur, res)), res);
    };
    if (methode == "GET")
        m_serveur.Get(motif, sansCorps);
    else if (methode == "OPTIONS")
        m_serveur.Options(motif, sansCorps);
    else if (methode == "POST")
        m_serveur.Post(motif, avecCorps);
    else if (methode == "PUT")
        m_serveur.Put(motif, avecCorps);
    else if (methode == "PATCH")
        m_serveur.Patch(motif, avecCorps);
    else if (methode == "DELETE")
        m_serveur.Delete(motif, avecCorps);
}

} // namespace Sandbox
