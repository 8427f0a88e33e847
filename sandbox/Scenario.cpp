#include "sandbox/Scenario.h"

#include "sandbox/JsonBrut.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Sandbox {

namespace {

const std::string Marqueur = "@IMAGE@";

std::optional<Images::Taille> lireTaille(const rapidjson::Value& v)
{
    const auto dimension = [&v](const char* nom, int defaut) -> std::optional<int> {
        const auto m = v.FindMember(nom);
        if (m == v.MemberEnd())
            return defaut;
        if (!m->value.IsInt() || m->value.GetInt() < 1 || m->value.GetInt() > 4000)
            return std::nullopt;
        return m->value.GetInt();
    };
    const auto l = dimension("largeur", TailleImageDefaut.largeur);
    const auto h = dimension("hauteur", TailleImageDefaut.hauteur);
    if (!l || !h)
        return std::nullopt;
    return Images::Taille{*l, *h};
}

} // namespace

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
    std::ifstream fichier(chemin, std::ios::binary);
    if (!fichier)
        throw std::runtime_error("cannot read scenario file " + chemin);
    std::ostringstream contenu;
    contenu << fichier.rdbuf();
    const std::string texte = contenu.str();

    rapidjson::Document doc;
    doc.Parse(texte.c_str(), texte.size());
    if (doc.HasParseError())
        throw std::runtime_error("scenario " + chemin + ": " + JsonBrut::erreur(doc));
    if (!doc.IsObject())
        throw std::runtime_error("scenario " + chemin + ": the top level is not an object");
    const auto objet = [&doc, &chemin](const char* nom) -> const rapidjson::Value* {
        const auto m = doc.FindMember(nom);
        if (m == doc.MemberEnd())
            return nullptr;
        if (!m->value.IsObject())
            throw std::runtime_error("scenario " + chemin + ": \"" + nom + "\" is not an object");
        return &m->value;
    };

    Scenario scenario;
    const rapidjson::Value* images = objet("images");
    if (const rapidjson::Value* records = objet("records")) {
        // Records keep their exact source text; a record given as a string is that
        // string's content, so a scenario can hold a record that is not even JSON.
        const auto bruts = JsonBrut::membresBruts(texte, "records");
        for (const auto& membre : records->GetObject()) {
            const std::string id = membre.name.GetString();
            std::string record;
            if (!JsonBrut::lireTexte(membre.value, record))
                record = bruts.at(id);
            Images::Format format = formatDefaut;
            Images::Taille taille = TailleImageDefaut;
            if (images != nullptr) {
                if (const auto img = images->FindMember(id.c_str()); img != images->MemberEnd()) {
                    const auto f =
                        img->value.IsObject() ? img->value.FindMember("format") : img->value.MemberEnd();
                    std::string nomFormat;
                    if (f != img->value.MemberEnd()) {
                        const auto lu = JsonBrut::lireTexte(f->value, nomFormat)
                                            ? Images::lireFormat(nomFormat)
                                            : std::nullopt;
                        if (!lu) {
                            throw std::runtime_error("scenario " + chemin + ": wrong picture format for " +
                                                     id);
                        }
                        format = *lu;
                    }
                    const auto t = img->value.IsObject() ? lireTaille(img->value) : std::nullopt;
                    if (!t)
                        throw std::runtime_error("scenario " + chemin + ": wrong picture for " + id);
                    taille = *t;
                }
            }
            scenario.records[id] = remplacerImage(record, format, taille);
        }
    }
    if (objet("errorCodes") != nullptr)
        scenario.codesErreur = JsonBrut::membresBruts(texte, "errorCodes");
    if (const auto m = doc.FindMember("overrides"); m != doc.MemberEnd()) {
        if (!m->value.IsArray())
            throw std::runtime_error("scenario " + chemin + ": \"overrides\" is not an array");
        int rang = 0;
        for (const rapidjson::Value& v : m->value.GetArray()) {
            std::string erreur;
            auto s = lireSurcharge(v, erreur);
            if (!s) {
                throw std::runtime_error("scenario " + chemin + ", override " + std::to_string(rang) + ": " +
                                         erreur);
            }
            scenario.surcharges.push_back(std::move(*s));
            ++rang;
        }
    }
    return scenario;
}

} // namespace Sandbox
