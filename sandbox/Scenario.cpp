/*
 * Loads a scenario from a JSON file: records by id, their error codes and the overrides. Every
 * "@IMAGE@" in a record is replaced by a picture drawn in base64. Records and error codes keep
 * their raw text from the file through JsonBrut::membresBruts. The parsed document checks the
 * shape and supplies the images and overrides sections. Any Erreur raised while reading is thrown
 * again with the file's path in front.
 */
#include "sandbox/Scenario.h"

#include "sandbox/Erreur.h"
#include "sandbox/JsonBrut.h"

#include <fstream>
#include <sstream>

namespace Sandbox {

namespace {

const std::string Marqueur = "@IMAGE@";

struct Image
{
    Images::Format format;
    Images::Taille taille;
};

std::string lireFichier(const std::string& chemin)
{
    // The file is read in binary, so its bytes reach the parser unchanged.
    std::ifstream fichier(chemin, std::ios::binary);
    if (!fichier)
        throw Erreur("cannot read scenario file " + chemin);
    std::ostringstream contenu;
    contenu << fichier.rdbuf();
    return contenu.str();
}

// A member that must be an object when it is there.
const rapidjson::Value* objet(const rapidjson::Value& doc, const char* nom)
{
    // An absent member gives nullptr; a member that is present but not an object throws.
    const auto m = doc.FindMember(nom);
    if (m == doc.MemberEnd())
        return nullptr;
    if (!m->value.IsObject())
        throw Erreur(std::string("\"") + nom + "\" is not an object");
    return &m->value;
}

// The picture "images" asks for in record id: {"format", "largeur", "hauteur"}, each
// with its default.
Image lireImage(const std::string& id, const rapidjson::Value& v, Images::Format formatDefaut)
{
    // A member that is left out keeps its default. The format must be a string that lireFormat
    // knows, and the sizes must be ints from 1 to 4000. {"largeur": 800} gives the default format
    // at 800 by the default height.
    if (!v.IsObject())
        throw Erreur("wrong picture for " + id);
    Image image{formatDefaut, TailleImageDefaut};
    if (const auto f = v.FindMember("format"); f != v.MemberEnd()) {
        const auto nom = JsonBrut::texte(f->value);
        const auto format = nom ? Images::lireFormat(*nom) : std::nullopt;
        if (!format)
            throw Erreur("wrong picture format for " + id);
        image.format = *format;
    }
    // Each pair writes through its pointer into image.taille, so one check serves both sizes.
    for (auto [nom, cible] :
         {std::pair{"largeur", &image.taille.largeur}, std::pair{"hauteur", &image.taille.hauteur}}) {
        const auto m = v.FindMember(nom);
        if (m == v.MemberEnd())
            continue;
        if (!m->value.IsInt() || m->value.GetInt() < 1 || m->value.GetInt() > 4000)
            throw Erreur("wrong picture for " + id);
        *cible = m->value.GetInt();
    }
    return image;
}

std::map<std::string, std::string> lireRecords(const std::string& texte, const rapidjson::Value& records,
                                               const rapidjson::Value* images, Images::Format formatDefaut)
{
    // Records keep their exact source text; a record given as a string is that
    // string's content, so a scenario can hold a record that is not even JSON.
    const auto bruts = JsonBrut::membresBruts(texte, "records");
    std::map<std::string, std::string> lus;
    for (const auto& membre : records.GetObject()) {
        const std::string id = membre.name.GetString();
        // A string value stores its decoded content. Any other value stores its raw text from
        // bruts, exactly as written in the file.
        const std::string record = JsonBrut::texte(membre.value).value_or(bruts.at(id));
        Image image{formatDefaut, TailleImageDefaut};
        // A record with no entry in images is drawn with the default format and size.
        if (images != nullptr)
            if (const auto img = images->FindMember(id.c_str()); img != images->MemberEnd())
                image = lireImage(id, img->value, formatDefaut);
        lus[id] = remplacerImage(record, image.format, image.taille);
    }
    return lus;
}

// Each element goes through lireSurcharge. A failure names its index counted from 0, so a bad
// third element reads "override 2: …".
std::vector<Surcharge> lireSurcharges(const rapidjson::Value& v)
{
    if (!v.IsArray())
        throw Erreur("\"overrides\" is not an array");
    std::vector<Surcharge> surcharges;
    for (const rapidjson::Value& element : v.GetArray()) {
        try {
            surcharges.push_back(lireSurcharge(element));
        } catch (const Erreur& e) {
            throw Erreur("override " + std::to_string(surcharges.size()) + ": " + e.what());
        }
    }
    return surcharges;
}

Scenario lireScenario(const std::string& texte, Images::Format formatDefaut)
{
    rapidjson::Document doc;
    doc.Parse(texte.c_str(), texte.size());
    if (doc.HasParseError())
        throw Erreur(JsonBrut::erreur(doc));
    // Each section is optional; objet makes records, images and errorCodes throw when present but
    // not objects.
    if (!doc.IsObject())
        throw Erreur("the top level is not an object");
    Scenario scenario;
    const rapidjson::Value* images = objet(doc, "images");
    if (const rapidjson::Value* records = objet(doc, "records"))
        scenario.records = lireRecords(texte, *records, images, formatDefaut);
    if (objet(doc, "errorCodes") != nullptr)
        scenario.codesErreur = JsonBrut::membresBruts(texte, "errorCodes");
    if (const auto m = doc.FindMember("overrides"); m != doc.MemberEnd())
        scenario.surcharges = lireSurcharges(m->value);
    return scenario;
}

} // namespace

// A text with no marker comes back unchanged and nothing is drawn. Otherwise one picture is drawn
// and reused for every marker. The search resumes after the inserted text, so each marker in the
// original text is replaced once.
std::string remplacerImage(std::string texte, Images::Format format, Images::Taille taille)
{
    if (texte.find(Marqueur) == std::string::npos)
        return texte;
    const std::string image = Images::dessinerBase64(Images::Dessin::Fenetre, {}, taille, format);
    for (auto pos = texte.find(Marqueur); pos != std::string::npos;
         pos = texte.find(Marqueur, pos + image.size()))
        texte.replace(pos, Marqueur.size(), image);
    return texte;
}

Scenario chargerScenario(const std::string& chemin, Images::Format formatDefaut)
{
    // A file that cannot be read already names its path, so it is thrown outside the try.
    const std::string texte = lireFichier(chemin);
    try {
        return lireScenario(texte, formatDefaut);
    } catch (const Erreur& e) {
        throw Erreur("scenario " + chemin + ": " + e.what());
    }
}

} // namespace Sandbox
