// The control API: what tests and demos use to script the sandbox.
#include "sandbox/Erreur.h"
#include "sandbox/Etat.h"
#include "sandbox/JsonBrut.h"
#include "sandbox/Routes.h"
#include "sandbox/Scenario.h"
#include "sandbox/Surcharges.h"

namespace Sandbox {

namespace {

// The body of every control reply that has nothing more to report.
const std::string Ok = "{\"ok\":true}";

// Reads an optional pixel size from the query; when it is absent, defaut is returned. A value is
// accepted only if it lies from 1 to 4000 and is written exactly as to_string writes it, so "012",
// "+5", "5px" and "4001" all throw.
int pixels(const Parametres& p, const char* cle, int defaut)
{
    const auto texte = valeur(p, cle);
    if (!texte)
        return defaut;
    const int v = std::atoi(texte->c_str());
    if (v < 1 || v > 4000 || std::to_string(v) != *texte)
        throw Erreur(std::string(cle) + " must be a number of pixels from 1 to 4000");
    return v;
}

// Stores the body as record id (the first capture), with its image markers replaced by a picture
// of the asked format and size. The query parameter image overrides options.formatImage, and
// largeur and hauteur default to TailleImageDefaut.
void ecrireRecord(const Requete& req, Reponse& res, Etat& etat, const Options& options)
{
    const std::string& id = req.groupes.at(1);
    const Parametres p = lireParametres(req.requeteBrute());
    Images::Format format = options.formatImage;
    if (const auto nom = valeur(p, "image")) {
        const auto lu = Images::lireFormat(*nom);
        if (!lu)
            throw Erreur("image must be png, jpeg or bmp");
        format = *lu;
    }
    const Images::Taille taille{pixels(p, "largeur", TailleImageDefaut.largeur),
                                pixels(p, "hauteur", TailleImageDefaut.hauteur)};
    std::string record = remplacerImage(req.corps, format, taille);
    // The size is taken before the move and counts the record after the replacement, not the body
    // as sent.
    const size_t octets = record.size();
    etat.ecrireRecord(id, std::move(record));
    repondreJson(res, 200,
                 "{\"ok\":true,\"id\":" + JsonBrut::chaine(id) + ",\"bytes\":" + std::to_string(octets) +
                     "}");
}

void lireRecord(const Requete& req, Reponse& res, const Etat& etat)
{
    const std::string& id = req.groupes.at(1);
    // An id absent from the state answers 404; a present record is sent back as stored.
    Record record = etat.record(id);
    if (!record)
        throw Erreur("no record " + id, 404);
    repondreJson(res, 200, std::move(record));
}

void effacerRecord(const Requete& req, Reponse& res, Etat& etat)
{
    // A false result means nothing was stored under that id.
    if (!etat.effacerRecord(req.groupes.at(1)))
        throw Erreur("no such record", 404);
    repondreJson(res, 200, Ok);
}

// Parses the body as JSON and passes it to lireSurcharge, which may throw. The reply carries the
// count that surcharges.ajouter returns.
void ajouterSurcharge(const Requete& req, Reponse& res, Surcharges& surcharges)
{
    rapidjson::Document doc;
    doc.Parse(req.corps.c_str(), req.corps.size());
    if (doc.HasParseError())
        throw Erreur(JsonBrut::erreur(doc));
    const size_t nombre = surcharges.ajouter(lireSurcharge(doc));
    repondreJson(res, 200, "{\"ok\":true,\"overrides\":" + std::to_string(nombre) + "}");
}

// Builds the JSON array by hand, escaping every string through JsonBrut::chaine. When corps.size()
// is 1, only "[" has been written, so the first object takes no comma.
std::string sessionsJson(const Etat& etat)
{
    std::string corps = "[";
    for (const Session& s : etat.sessions()) {
        corps += (corps.size() == 1 ? "" : ",") + std::string("{\"token\":") + JsonBrut::chaine(s.jeton) +
                 ",\"brand\":" + JsonBrut::chaine(s.marque) + ",\"email\":" + JsonBrut::chaine(s.email) +
                 ",\"updatedRecordId\":" + JsonBrut::chaine(s.recordMisAJour) +
                 ",\"recordId\":" + JsonBrut::chaine(s.recordId) + "}";
    }
    return corps + "]";
}

} // namespace

// Every pattern goes through ajouter, so each one answers 405 to the methods it does not list.
void ajouterRoutesControle(Routes& routes, Etat& etat, Surcharges& surcharges, const Options& options)
{
    // Before the record's own pattern, which would take the code's paths too.
    routes.ajouter("/_sandbox/records/(.+)/errorCode", {{"PUT",
                                                         [&etat](const Requete& req, Reponse& res) {
                                                             // The body is stored as the record's error code
                                                             // exactly as sent; its content is not checked here.
                                                             etat.ecrireCodeErreur(req.groupes.at(1),
                                                                                   req.corps);
                                                             repondreJson(res, 200, Ok);
                                                         }},
                                                        {"DELETE", [&etat](const Requete& req, Reponse& res) {
                                                             etat.effacerCodeErreur(req.groupes.at(1));
                                                             repondreJson(res, 200, Ok);
                                                         }}});
    // (.+) also matches slashes, so "/_sandbox/records/a/b" stores the record "a/b".
    routes.ajouter(
        "/_sandbox/records/(.+)",
        {{"PUT",
          [&etat, &options](const Requete& req, Reponse& res) { ecrireRecord(req, res, etat, options); }},
         {"GET", [&etat](const Requete& req, Reponse& res) { lireRecord(req, res, etat); }},
         {"DELETE", [&etat](const Requete& req, Reponse& res) { effacerRecord(req, res, etat); }}});
    // Each POST adds one override; DELETE empties the list.
    routes.ajouter("/_sandbox/overrides",
                   {{"POST", [&surcharges](const Requete& req,
                                           Reponse& res) { ajouterSurcharge(req, res, surcharges); }},
                    {"DELETE", [&surcharges](const Requete&, Reponse& res) {
                         surcharges.vider();
                         repondreJson(res, 200, Ok);
                     }}});
    routes.ajouter("/_sandbox/reset", {{"POST", [&etat, &surcharges](const Requete&, Reponse& res) {
                                            // A reset clears both the state and the overrides, so
                                            // a test starts from nothing.
                                            etat.remettreAZero();
                                            surcharges.remettreAZero();
                                            repondreJson(res, 200, Ok);
                                        }}});
    routes.ajouter(
        "/_sandbox/log",
        {{"GET", [&etat](const Requete&, Reponse& res) { repondreJson(res, 200, etat.journal()); }},
         {"DELETE", [&etat](const Requete&, Reponse& res) {
              etat.viderJournal();
              repondreJson(res, 200, Ok);
          }}});
    // Lists the open sessions with their tokens, so tests can open the pricing page without going
    // through the gateway.
    routes.ajouter("/_sandbox/sessions", {{"GET", [&etat](const Requete&, Reponse& res) {
                                               repondreJson(res, 200, sessionsJson(etat));
                                           }}});
}

} // namespace Sandbox
