// The quotation platform: records, their check, and orders.
#include "sandbox/Erreur.h"
#include "sandbox/Etat.h"
#include "sandbox/JsonBrut.h"
#include "sandbox/Routes.h"

#include <QByteArray>
#include <cctype>

namespace Sandbox {

namespace {

// The platform words its failures {"errorCode":"…","message":"…"}.
class ErreurPlateforme : public Erreur
{
public:
    using Erreur::Erreur;

protected:
    // The reply keeps the status the error was thrown with. The message is escaped through
    // JsonBrut::chaine, and code() derives the errorCode from that status.
    void ecrireCorps(Reponse& res) const override
    {
        repondreJson(res, statut(),
                     std::string("{\"errorCode\":\"") + code() +
                         "\",\"message\":" + JsonBrut::chaine(what()) + "}");
    }

private:
    const char* code() const
    {
        // Any status other than 401, 403 or 404 is named BAD_REQUEST.
        switch (statut()) {
        case 401:
            return "UNAUTHORIZED";
        case 403:
            return "FORBIDDEN";
        case 404:
            return "NOT_FOUND";
        default:
            return "BAD_REQUEST";
        }
    }
};

// An ASCII prefix test that ignores case, so "basic abc" matches "Basic ". Each char is cast to
// unsigned char before tolower, since tolower is undefined for negative values.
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

// A parse error and a wrong top-level type are both thrown as ErreurPlateforme, so they reach the
// client in the platform's JSON form.
rapidjson::Document lireCorpsJson(const Requete& req, rapidjson::Type attendu, const char* sinon)
{
    rapidjson::Document doc;
    doc.Parse(req.corps.c_str(), req.corps.size());
    if (doc.HasParseError())
        throw ErreurPlateforme(JsonBrut::erreur(doc));
    if (doc.GetType() != attendu)
        throw ErreurPlateforme(sinon);
    return doc;
}

void lireRecord(const Requete& req, Reponse& res, Etat& etat)
{
    const std::string& id = req.groupes.at(1);
    // Every read sets a fresh random session cookie, before the record is even looked up.
    res.set_header("Set-Cookie", "quelt_session=" + etat.aleatoireHex(16) + "; Path=/");
    Record record = etat.record(id);
    if (!record)
        throw ErreurPlateforme("no quotation record " + id, 404);
    repondreJson(res, 200, std::move(record));
}

// Ids are read from each element with texteSimple, and each element is echoed back as written.
// codes is indexed in step with the array, so codesVerification must return one entry per id, each
// already JSON text, because it is inserted without quoting.
void verifierRecords(const Requete& req, Reponse& res, const Etat& etat)
{
    const rapidjson::Document doc =
        lireCorpsJson(req, rapidjson::kArrayType, "a JSON array of record ids expected");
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

// The body is only checked to be a JSON object. Each call takes the next order number, for example
// "CDE-7".
void creerCommande(const Requete& req, Reponse& res, Etat& etat)
{
    lireCorpsJson(req, rapidjson::kObjectType, "a JSON object expected");
    repondreJson(res, 200, "{\"reference\":\"CDE-" + std::to_string(etat.prochaineCommande()) + "\"}");
}

} // namespace

// The account is checked before the key, so a request missing both gets SansCompte, and so a 401.
Acces acces(const Requete& req, const Options& options)
{
    if (req.nombreEntetes("Authorization") != 1)
        return Acces::SansCompte;
    const std::string autorisation = req.entete("Authorization");
    if (!commenceSansCasse(autorisation, "Basic "))
        return Acces::SansCompte;
    // substr(6) skips "Basic " in any case, and trimmed drops surrounding whitespace. Decoding
    // stops on any invalid base64, and the result must equal "email:password" exactly.
    const auto decode = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(autorisation.substr(6)).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decode || decode.decoded.toStdString() != options.service.email + ":" + options.service.motDePasse)
        return Acces::SansCompte;
    // The key must come once: a client that adds it on every request without
    // clearing its headers sends it twice.
    if (req.nombreEntetes("Rodid-Issuer") != 1 || req.entete("Rodid-Issuer") != options.cle)
        return Acces::SansCle;
    return Acces::Accorde;
}

// Only the 401 carries WWW-Authenticate; the 403 carries no extra header.
void exigerAcces(Acces acces)
{
    switch (acces) {
    case Acces::Accorde:
        return;
    case Acces::SansCompte:
        throw ErreurPlateforme("Basic credentials of the service account expected", 401,
                               {{"WWW-Authenticate", "Basic realm=\"quelt\""}});
    case Acces::SansCle:
        throw ErreurPlateforme("one Rodid-Issuer header with the issuer key expected", 403);
    }
}

void ajouterRoutesPlateforme(Routes& routes, Etat& etat)
{
    // The id is every character after the prefix, slashes included.
    routes.ajouter(R"(/api/v2\.0/quotation-records/(.+))",
                   {{"GET", [&etat](const Requete& req, Reponse& res) { lireRecord(req, res, etat); }}});
    routes.ajouter(
        R"(/api/v1\.1/createorderprocess/checkquotationrecords)",
        {{"POST", [&etat](const Requete& req, Reponse& res) { verifierRecords(req, res, etat); }}});
    routes.ajouter(R"(/api/v1\.1/createorderprocess/createorder)",
                   {{"POST", [&etat](const Requete& req, Reponse& res) { creerCommande(req, res, etat); }}});
}

} // namespace Sandbox
