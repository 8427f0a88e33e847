// The quotation platform: records, their check, and orders.
#include "sandbox/Etat.h"
#include "sandbox/JsonBrut.h"
#include "sandbox/Routes.h"

#include <QByteArray>
#include <cctype>

namespace Sandbox {

namespace {

const std::string Records = "/api/v2.0/quotation-records/";

void repondreErreurPlateforme(Reponse& res, int statut, const char* code, const std::string& message)
{
    repondreJson(res, statut,
                 std::string("{\"errorCode\":\"") + code + "\",\"message\":" + JsonBrut::chaine(message) +
                     "}");
}

bool commenceSansCasse(const std::string& texte, const std::string& prefixe)
{
    if (texte.size() < prefixe.size())
        return false;
    for (size_t i = 0; i < prefixe.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(texte[i])) !=
            std::tolower(static_cast<unsigned char>(prefixe[i])))
            return false;
    return true;
}

void lireRecord(const Requete& req, Reponse& res, Etat& etat)
{
    const std::string id = req.chemin.substr(Records.size());
    res.set_header("Set-Cookie", "quelt_session=" + etat.aleatoireHex(16) + "; Path=/");
    if (Record record = etat.record(id))
        repondreJson(res, 200, std::move(record));
    else
        repondreErreurPlateforme(res, 404, "NOT_FOUND", "no quotation record " + id);
}

void verifierRecords(const Requete& req, Reponse& res, const Etat& etat)
{
    rapidjson::Document doc;
    doc.Parse(req.corps.c_str(), req.corps.size());
    if (doc.HasParseError() || !doc.IsArray()) {
        repondreErreurPlateforme(res, 400, "BAD_REQUEST",
                                 doc.HasParseError() ? JsonBrut::erreur(doc)
                                                     : "a JSON array of record ids expected");
        return;
    }
    std::vector<std::string> ids;
    for (const rapidjson::Value& element : doc.GetArray())
        ids.push_back(JsonBrut::texteSimple(element));
    const std::vector<std::string> codes = etat.codesVerification(ids);
    std::string corps = "[";
    size_t rang = 0;
    for (const rapidjson::Value& element : doc.GetArray()) {
        corps += (rang == 0 ? "" : ",") + std::string("{\"quotationRecordId\":") + JsonBrut::ecrire(element) +
                 ",\"errorCode\":" + codes[rang] + "}";
        ++rang;
    }
    repondreJson(res, 200, corps + "]");
}

void creerCommande(const Requete& req, Reponse& res, Etat& etat)
{
    rapidjson::Document doc;
    doc.Parse(req.corps.c_str(), req.corps.size());
    if (doc.HasParseError() || !doc.IsObject()) {
        repondreErreurPlateforme(res, 400, "BAD_REQUEST",
                                 doc.HasParseError() ? JsonBrut::erreur(doc) : "a JSON object expected");
        return;
    }
    repondreJson(res, 200, "{\"reference\":\"CDE-" + std::to_string(etat.prochaineCommande()) + "\"}");
}

} // namespace

int controleAcces(const Requete& req, const Options& options)
{
    if (req.nombreEntetes("Authorization") != 1)
        return 401;
    const std::string autorisation = req.entete("Authorization");
    if (!commenceSansCasse(autorisation, "Basic "))
        return 401;
    const auto decode = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(autorisation.substr(6)).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decode || decode.decoded.toStdString() != options.service.email + ":" + options.service.motDePasse)
        return 401;
    // The key must come once: a client that adds it on every request without
    // clearing its headers sends it twice.
    if (req.nombreEntetes("Rodid-Issuer") != 1 || req.entete("Rodid-Issuer") != options.cle)
        return 403;
    return 0;
}

void refuserAcces(int statut, Reponse& res)
{
    if (statut == 401) {
        res.set_header("WWW-Authenticate", "Basic realm=\"quelt\"");
        repondreErreurPlateforme(res, 401, "UNAUTHORIZED",
                                 "Basic credentials of the service account expected");
    } else {
        repondreErreurPlateforme(res, 403, "FORBIDDEN",
                                 "one Rodid-Issuer header with the issuer key expected");
    }
}

void ajouterRoutesPlateforme(TableRoutes& table, Etat& etat)
{
    table.prefixe("GET", Records, [&etat](const Requete& req, Reponse& res) { lireRecord(req, res, etat); });
    table.exact("POST", "/api/v1.1/createorderprocess/checkquotationrecords",
                [&etat](const Requete& req, Reponse& res) { verifierRecords(req, res, etat); });
    table.exact("POST", "/api/v1.1/createorderprocess/createorder",
                [&etat](const Requete& req, Reponse& res) { creerCommande(req, res, etat); });
}

} // namespace Sandbox
