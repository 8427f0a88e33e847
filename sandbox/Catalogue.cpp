/*
 * Holds the fixed product and option lists, checks a filled-in quote against them, prices it in
 * cents, and turns it into a record JSON with a drawn picture; it also reads such a record back
 * into a quote. Every lookup is a linear search over the two static lists, which live for the
 * whole program, so the pointers handed out stay valid. verifier must find no problem before
 * chiffrer or construireRecord run, since both dereference the product lookup and call value() on
 * the number fields. saisieDepuisRecord goes the other way and matches products and options by
 * displayed name, because the record carries names, not codes.
 */
#include "sandbox/Catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace Sandbox::Catalogue {

// Built once, on the first call, as a function-local static. Fields follow Produit: for the first
// entry, a base price of 48500 cents at 1200 × 1350 mm and an eco-participation of 625 cents per
// unit. The order matters, because saisieDepuisRecord takes front() as its default product.
const std::vector<Produit>& produits()
{
    static const std::vector<Produit> liste = {
        {"fenetre-pvc",
         "Fenêtre PVC",
         Images::Dessin::Fenetre,
         48500,
         1200,
         1350,
         625,
         {"Fenêtre PVC 2 vantaux, dormant 70 mm", "Double vitrage 4/20/4 argon, Uw 1,3 W/m².K",
          "Classement AEV A*3 E*7B V*A2"},
         {}},
        {"porte-fenetre-alu",
         "Porte-fenêtre aluminium",
         Images::Dessin::PorteFenetre,
         129000,
         1400,
         2150,
         980,
         {"Porte-fenêtre aluminium 2 vantaux à rupture de pont thermique",
          "Soubassement panneau isolant 24 mm"},
         {"Seuil PMR aluminium 20 mm"}},
        {"porte-entree-acier",
         "Porte d'entrée acier",
         Images::Dessin::Porte,
         164000,
         900,
         2150,
         740,
         {"Porte d'entrée acier isolée 48 mm, serrure 5 points", "Oculus en vitrage feuilleté sablé"},
         {"Pose en rénovation sur dormant existant"}},
        {"volet-roulant",
         "Volet roulant électrique",
         Images::Dessin::Volet,
         42000,
         1200,
         1350,
         std::nullopt,
         {"Volet roulant à lames aluminium 39 mm, coffre intérieur", "Moteur filaire avec inverseur"},
         {"Garantie moteur 7 ans"}},
    };
    return liste;
}

// The order of this list is the order in which chosen options appear in the record, because
// optionsChoisies walks this list and not the user's codes.
const std::vector<Option>& options()
{
    static const std::vector<Option> liste = {
        {"oscillo", "Ouverture oscillo-battante",
         "Ouverture à la française et en soufflet sur le vantail principal", 6800},
        {"feuillete", "Vitrage feuilleté 44.2", "Vitrage retardateur d'effraction côté extérieur", 12400},
        {"croisillons", "Croisillons laiton incorporés", "Croisillons de 10 mm intégrés au double vitrage",
         5200},
        {"bois", "Teinte chêne doré deux faces", "Film décoratif plaxé intérieur et extérieur", 9600},
    };
    return liste;
}

namespace {

// Compares the member picked by the member pointer with the value, exactly and case-sensitively,
// and returns the first match or nullptr. The pointer points into the static list.
template <typename T, typename Champ>
const T* chercher(const std::vector<T>& liste, Champ champ, const std::string& valeur)
{
    const auto it = std::find_if(liste.begin(), liste.end(), [&](const T& t) { return t.*champ == valeur; });
    return it == liste.end() ? nullptr : &*it;
}

bool contient(const std::vector<std::string>& liste, const std::string& valeur)
{
    return std::find(liste.begin(), liste.end(), valeur) != liste.end();
}

using Ecrivain = rapidjson::Writer<rapidjson::StringBuffer>;

// Passes the length explicitly, so the writer does not have to measure the string.
void texte(Ecrivain& e, const std::string& s)
{
    e.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
}

// RawValue copies the text unchecked as a number, so callers pass only montant output or digits
// that estEntier has accepted.
void nombreBrut(Ecrivain& e, const std::string& s)
{
    e.RawValue(s.data(), s.size(), rapidjson::kNumberType);
}

// Writes {"label", "value", "unit": "mm"}; saisieDepuisRecord reads the dimension back from
// "value".
void dimension(Ecrivain& e, const char* libelle, int valeur)
{
    e.StartObject();
    e.Key("label");
    e.String(libelle);
    e.Key("value");
    e.Int(valeur);
    e.Key("unit");
    e.String("mm");
    e.EndObject();
}

// Accepts only ASCII digits, at most 18 of them, so the value stays below the largest signed
// 64-bit integer.
bool estEntier(const std::string& s)
{
    return !s.empty() && s.size() < 19 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void textes(Ecrivain& e, const std::vector<std::string>& liste)
{
    e.StartArray();
    for (const std::string& t : liste)
        texte(e, t);
    e.EndArray();
}

// The chosen options, in the catalogue's order.
std::vector<const Option*> optionsChoisies(const Saisie& saisie)
{
    // Because the loop walks the catalogue, a code given twice counts once and an unknown code
    // adds nothing.
    std::vector<const Option*> choisies;
    for (const Option& option : options())
        if (contient(saisie.options, option.code))
            choisies.push_back(&option);
    return choisies;
}

// The saisie must have passed verifier, because value() throws std::bad_optional_access on an
// empty field. Option names and option descriptions go into two parallel arrays in the same order.
void ecrireProduit(Ecrivain& e, const Produit& produit, const Saisie& saisie)
{
    const std::vector<const Option*> choisies = optionsChoisies(saisie);
    e.StartObject();
    e.Key("name");
    texte(e, produit.nom);
    e.Key("quantity");
    e.Int(saisie.quantite.value());
    e.Key("descriptions");
    textes(e, produit.descriptions);
    e.Key("dimension1");
    dimension(e, "Largeur", saisie.largeur.value());
    e.Key("dimension2");
    dimension(e, "Hauteur", saisie.hauteur.value());
    e.Key("options");
    e.StartArray();
    for (const Option* option : choisies) {
        e.StartObject();
        e.Key("name");
        texte(e, option->nom);
        e.EndObject();
    }
    e.EndArray();
    e.Key("optionDescriptions");
    e.StartArray();
    for (const Option* option : choisies)
        texte(e, option->description);
    e.EndArray();
    e.Key("informations");
    textes(e, produit.informations);
    e.EndObject();
}

// Amounts are written as numbers with two decimals: 56004 cents becomes 560.04. ecoTax is null for
// a product with no eco-participation, such as the shutter.
void ecrirePrix(Ecrivain& e, const Prix& prix)
{
    e.StartObject();
    e.Key("totalPurchaseBasePrice");
    nombreBrut(e, montant(prix.totalBase));
    e.Key("totalPurchasePrice");
    nombreBrut(e, montant(prix.totalAchat));
    e.Key("ecoTax");
    if (prix.ecoTaxe)
        nombreBrut(e, montant(*prix.ecoTaxe));
    else
        e.Null();
    e.EndObject();
}

} // namespace

const Produit* produitParCode(const std::string& code)
{
    return chercher(produits(), &Produit::code, code);
}
// Used when a record is read back, because records hold names rather than codes.
const Produit* produitParNom(const std::string& nom)
{
    return chercher(produits(), &Produit::nom, nom);
}
const Option* optionParCode(const std::string& code)
{
    return chercher(options(), &Option::code, code);
}
const Option* optionParNom(const std::string& nom)
{
    return chercher(options(), &Option::nom, nom);
}

// Collects every problem in page order: product, width, height, quantity, then one entry for each
// unknown option code, so "options" can appear more than once. An empty optional counts as out of
// range.
std::vector<Probleme> verifier(const Saisie& saisie)
{
    std::vector<Probleme> problemes;
    if (produitParCode(saisie.produit) == nullptr)
        problemes.push_back({"produit", "Choisissez un produit de la liste."});
    const auto horsLimites = [](std::optional<int> mm) {
        return !mm || *mm < DimensionMin || *mm > DimensionMax;
    };
    // Gives, for example, "La largeur doit être un nombre entier de 300 à 4000 mm."
    const std::string limites = " doit être un nombre entier de " + std::to_string(DimensionMin) + " à " +
                                std::to_string(DimensionMax) + " mm.";
    if (horsLimites(saisie.largeur))
        problemes.push_back({"largeur", "La largeur" + limites});
    if (horsLimites(saisie.hauteur))
        problemes.push_back({"hauteur", "La hauteur" + limites});
    if (!saisie.quantite || *saisie.quantite < 1 || *saisie.quantite > QuantiteMax)
        problemes.push_back({"quantite", "La quantité doit être un nombre entier de 1 à " +
                                             std::to_string(QuantiteMax) + "."});
    for (const std::string& code : saisie.options)
        if (optionParCode(code) == nullptr)
            problemes.push_back({"options", "Option inconnue : " + code + "."});
    return problemes;
}

// Example with fenetre-pvc at 600 × 1350 mm, the oscillo option and 2 units. The area ratio is
// 810000 / 1620000 = 0.5, which the floor raises to 0.6. The unit price is 29100 + 6800 = 35900,
// so totalBase is 71800. totalAchat is lround(71800 × 0.78) = 56004, and the eco-tax is 625 × 2 =
// 1250.
Prix chiffrer(const Saisie& saisie)
{
    // The dereference is not checked; it relies on verifier having accepted the product code.
    const Produit& produit = *produitParCode(saisie.produit);
    // The list price is for the default size; it follows the area, with a floor so
    // that a small frame still costs its fittings.
    const double surface = static_cast<double>(saisie.largeur.value()) * saisie.hauteur.value();
    const double surfaceReference = static_cast<double>(produit.largeurDefaut) * produit.hauteurDefaut;
    const double facteur = std::max(0.6, surface / surfaceReference);
    // lround rounds halves away from zero, so half a cent goes up.
    long unitaire = std::lround(static_cast<double>(produit.prixBaseCentimes) * facteur);
    for (const Option* option : optionsChoisies(saisie))
        unitaire += option->prixCentimes;
    Prix prix{};
    prix.unitaire = unitaire;
    prix.totalBase = unitaire * saisie.quantite.value();
    prix.totalAchat = std::lround(static_cast<double>(prix.totalBase) * (1.0 - RemiseRevendeur));
    if (produit.ecoTaxeCentimes)
        prix.ecoTaxe = *produit.ecoTaxeCentimes * saisie.quantite.value();
    return prix;
}

// Splits the cents into whole and remainder: 56004 gives "560.04" and 5 gives "0.05".
std::string montant(long centimes)
{
    char tampon[32];
    std::snprintf(tampon, sizeof tampon, "%ld.%02ld", centimes / 100, centimes % 100);
    return tampon;
}

// Inserts a space every three digits, working from the right so that each insertion leaves the
// earlier positions unchanged. "1250000" gets a space at index 4, then at index 1, which gives "1
// 250 000".
std::string montantAffiche(long centimes)
{
    std::string euros = std::to_string(centimes / 100);
    for (auto i = static_cast<long>(euros.size()) - 3; i > 0; i -= 3)
        euros.insert(static_cast<size_t>(i), " ");
    char decimales[8];
    std::snprintf(decimales, sizeof decimales, ",%02ld", centimes % 100);
    return euros + decimales + " €";
}

// Reads the option codes directly, so these two flags follow the user's codes whether or not other
// codes are known.
Images::Apparence apparence(const Saisie& saisie)
{
    Images::Apparence a;
    a.croisillons = contient(saisie.options, "croisillons");
    a.teinteBois = contient(saisie.options, "bois");
    return a;
}

// Needs a verified saisie. The picture's size is proportional to the width and height, and keys
// are written in a fixed order: id, indirectMode, location, product, pricing, printImage.
std::string construireRecord(const std::string& id, const Saisie& saisie, bool modeIndirect,
                             Images::Format format)
{
    const Produit& produit = *produitParCode(saisie.produit);
    const std::string image = Images::dessinerBase64(
        produit.dessin, apparence(saisie),
        Images::tailleProportionnelle(saisie.largeur.value(), saisie.hauteur.value()), format);

    rapidjson::StringBuffer tampon;
    Ecrivain e(tampon);
    e.StartObject();
    e.Key("id");
    // An all-digit id goes out as a JSON number and any other id as a string: "42" gives 42 and
    // "q-7" gives "q-7".
    if (estEntier(id))
        nombreBrut(e, id);
    else
        texte(e, id);
    e.Key("indirectMode");
    e.Bool(modeIndirect);
    e.Key("location");
    if (saisie.repere)
        texte(e, *saisie.repere);
    else
        e.Null();
    e.Key("product");
    ecrireProduit(e, produit, saisie);
    e.Key("pricing");
    ecrirePrix(e, chiffrer(saisie));
    e.Key("printImage");
    e.StartObject();
    e.Key("value");
    texte(e, image);
    e.EndObject();
    e.EndObject();
    return {tampon.GetString(), tampon.GetSize()};
}

// Starts from Saisie's defaults and overwrites a field only where the record holds it with the
// right JSON type. Unreadable JSON returns the defaults, an unknown product name keeps the first
// product, and unknown option names are dropped.
Saisie saisieDepuisRecord(const std::string& record)
{
    Saisie saisie;
    // Saisie's default product code is empty, which no product has, so verifier would reject it;
    // the first catalogue product stands in.
    saisie.produit = produits().front().code;
    rapidjson::Document doc;
    doc.Parse(record.c_str(), record.size());
    if (doc.HasParseError() || !doc.IsObject())
        return saisie;
    // Read before the product check, so the location survives a record that has no product.
    if (const auto lieu = doc.FindMember("location"); lieu != doc.MemberEnd() && lieu->value.IsString())
        saisie.repere = lieu->value.GetString();
    const auto prod = doc.FindMember("product");
    if (prod == doc.MemberEnd() || !prod->value.IsObject())
        return saisie;
    const rapidjson::Value& p = prod->value;
    const auto entier = [&p](const char* membre, std::optional<int>& cible) {
        const auto m = p.FindMember(membre);
        if (m != p.MemberEnd() && m->value.IsInt())
            cible = m->value.GetInt();
    };
    const auto cote = [&p](const char* membre, std::optional<int>& cible) {
        const auto m = p.FindMember(membre);
        if (m != p.MemberEnd() && m->value.IsObject()) {
            const auto v = m->value.FindMember("value");
            if (v != m->value.MemberEnd() && v->value.IsNumber()) {
                // Any JSON number is accepted and rounded, so 1349.6 becomes 1350, while quantity
                // must be a JSON integer.
                cible = static_cast<int>(std::lround(v->value.GetDouble()));
            }
        }
    };
    if (const auto nom = p.FindMember("name"); nom != p.MemberEnd() && nom->value.IsString()) {
        if (const Produit* produit = produitParNom(nom->value.GetString()))
            saisie.produit = produit->code;
    }
    entier("quantity", saisie.quantite);
    cote("dimension1", saisie.largeur);
    cote("dimension2", saisie.hauteur);
    if (const auto opts = p.FindMember("options"); opts != p.MemberEnd() && opts->value.IsArray()) {
        for (const rapidjson::Value& o : opts->value.GetArray()) {
            if (!o.IsObject())
                continue;
            const auto nom = o.FindMember("name");
            if (nom != o.MemberEnd() && nom->value.IsString()) {
                if (const Option* option = optionParNom(nom->value.GetString()))
                    saisie.options.push_back(option->code);
            }
        }
    }
    return saisie;
}

} // namespace Sandbox::Catalogue
