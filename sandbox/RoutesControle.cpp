// The control API: what tests and demos use to script the sandbox.
#include "sandbox/Etat.h"
#include "sandbox/JsonBrut.h"
#include "sandbox/Routes.h"
#include "sandbox/Scenario.h"
#include "sandbox/Surcharges.h"

namespace Sandbox {

namespace {

const std::string Records = "/_sandbox/records/";
const std::string SuffixeCode = "/errorCode";
const std::string Ok = "{\"ok\":true}";

void ecrireRecord(const Requete& req, Reponse& res, Etat& etat, const Options& options, const std::string& id)
{
    const Parametres p = lireParametres(req.requeteBrute());
    Images::Format format = options.formatImage;
    Images::Taille taille = TailleImageDefaut;
    if (const auto nom = valeur(p, "image")) {
        const auto lu = Images::lireFormat(*nom);
        if (!lu) {
            repondreErreur(res, 400, "image must be png, jpeg or bmp");
            return;
        }
        format = *lu;
    }
    for (const auto& [cle, cible] :
         {std::pair{"largeur", &taille.largeur}, std::pair{"hauteur", &taille.hauteur}}) {
        if (const auto texte = valeur(p, cle)) {
            const int v = std::atoi(texte->c_str());
            if (v < 1 || v > 4000 || std::to_string(v) != *texte) {
                repondreErreur(res, 400, std::string(cle) + " must be a number of pixels from 1 to 4000");
                return;
            }
            *cible = v;
        }
    }
    std::string record = remplacerImage(req.corps, format, taille);
    const size_t octets = record.size();
    etat.ecrireRecord(id, std::move(record));
    repondreJson(res, 200,
                 "{\"ok\":true,\"id\":" + JsonBrut::chaine(id) + ",\"bytes\":" + std::to_string(octets) +
                     "}");
}

void controleRecord(const Requete& req, Reponse& res, Etat& etat, const Options& options,
                    const std::string& id)
{
    if (req.methode == "PUT") {
        ecrireRecord(req, res, etat, options, id);
    } else if (req.methode == "GET") {
        if (Record record = etat.record(id))
            repondreJson(res, 200, std::move(record));
        else
            repondreErreur(res, 404, "no record " + id);
    } else if (req.methode == "DELETE") {
        const bool present = etat.effacerRecord(id);
        repondreJson(res, present ? 200 : 404, present ? Ok : "{\"error\":\"no such record\"}");
    } else {
        repondreErreur(res, 405, "use PUT, GET or DELETE");
    }
}

void controleCodeErreur(const Requete& req, Reponse& res, Etat& etat, const std::string& id)
{
    if (req.methode == "PUT") {
        etat.ecrireCodeErreur(id, req.corps);
        repondreJson(res, 200, Ok);
    } else if (req.methode == "DELETE") {
        etat.effacerCodeErreur(id);
        repondreJson(res, 200, Ok);
    } else {
        repondreErreur(res, 405, "use PUT or DELETE");
    }
}

void controleRecords(const Requete& req, Reponse& res, Etat& etat, const Options& options)
{
    const std::string id = req.chemin.substr(Records.size());
    if (id.size() > SuffixeCode.size() && id.ends_with(SuffixeCode))
        controleCodeErreur(req, res, etat, id.substr(0, id.size() - SuffixeCode.size()));
    else
        controleRecord(req, res, etat, options, id);
}

void controleSurcharges(const Requete& req, Reponse& res, Surcharges& surcharges)
{
    if (req.methode == "DELETE") {
        surcharges.vider();
        repondreJson(res, 200, Ok);
        return;
    }
    if (req.methode != "POST") {
        repondreErreur(res, 405, "use POST or DELETE");
        return;
    }
    rapidjson::Document doc;
    doc.Parse(req.corps.c_str(), req.corps.size());
    if (doc.HasParseError()) {
        repondreErreur(res, 400, JsonBrut::erreur(doc));
        return;
    }
    std::string erreur;
    auto surcharge = lireSurcharge(doc, erreur);
    if (!surcharge) {
        repondreErreur(res, 400, erreur);
        return;
    }
    const size_t nombre = surcharges.ajouter(std::move(*surcharge));
    repondreJson(res, 200, "{\"ok\":true,\"overrides\":" + std::to_string(nombre) + "}");
}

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

void ajouterRoutesControle(TableRoutes& table, Etat& etat, Surcharges& surcharges, const Options& options)
{
    table.prefixe("", Records, [&etat, &options](const Requete& req, Reponse& res) {
        controleRecords(req, res, etat, options);
    });
    table.exact("", "/_sandbox/overrides", [&surcharges](const Requete& req, Reponse& res) {
        controleSurcharges(req, res, surcharges);
    });
    table.exact("POST", "/_sandbox/reset", [&etat, &surcharges](const Requete&, Reponse& res) {
        etat.remettreAZero();
        surcharges.remettreAZero();
        repondreJson(res, 200, Ok);
    });
    table.exact("GET", "/_sandbox/log",
                [&etat](const Requete&, Reponse& res) { repondreJson(res, 200, etat.journal()); });
    table.exact("DELETE", "/_sandbox/log", [&etat](const Requete&, Reponse& res) {
        etat.viderJournal();
        repondreJson(res, 200, Ok);
    });
    table.exact("GET", "/_sandbox/sessions",
                [&etat](const Requete&, Reponse& res) { repondreJson(res, 200, sessionsJson(etat)); });
}

} // namespace Sandbox
