/*
 * Builds the gateway's HTML pages as strings: formulaire for the pricing form, confirmation once a
 * record is stored, and erreur for a plain message. Each body is wrapped by page, which adds the
 * head and one shared stylesheet. Text coming from users, sessions or the catalogue goes through
 * echapper. Problems from Catalogue are matched to fields by their champ name, which is also the
 * element id, so banner links, aria-describedby values and message ids all point at the same
 * element.
 */
#include "sandbox/PagePrix.h"

#include "sandbox/Echanges.h"

#include <algorithm>
#include <vector>

namespace Sandbox::PagePrix {

namespace {

// Markup and attribute values alike.
std::string echapper(const std::string& texte)
{
    return echapperXml(texte);
}

std::string page(const std::string& titre, const std::string& corps)
{
    // Only the title is escaped here; the body is inserted as it is, so callers escape its pieces.
    // The stylesheet stacks the two-column grid into one column on screens narrower than 30em.
    return "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           echapper(titre) +
           "</title>\n<style>\n"
           "body{font-family:sans-serif;max-width:42em;margin:2em auto;padding:0 1em;color:#223;"
           "line-height:1.4}\n"
           "h1{font-size:1.4em;border-bottom:2px solid #4a6fa5;padding-bottom:.3em}\n"
           "fieldset{border:1px solid #ccd;margin:1em 0;padding:.6em 1em}\n"
           ".grille,.cases{display:grid;grid-template-columns:max-content minmax(0,1fr);gap:.6em 1em;"
           "align-items:center}\n"
           ".cases{gap:.4em .6em}\n"
           ".grille>.aide-erreur{grid-column:2}\n"
           "input,select,button{font:inherit}\n"
           "input[type=number]{width:7em}\n"
           "input[type=text],select{width:100%;box-sizing:border-box}\n"
           "[aria-invalid=true]{border:2px solid #b33;background:#fff5f5}\n"
           ".aide-erreur{margin:0;color:#a11;font-size:.9em}\n"
           ".erreur{background:#fde;border:1px solid #c66;padding:.5em 1em}\n"
           ".erreur p{margin:.2em 0}.erreur ul{margin:.3em 0;padding-left:1.2em}.erreur a{color:#811}\n"
           ".info{background:#eef4fb;border:1px solid #9bc;padding:.5em 1em}\n"
           "table{border-collapse:collapse}td,th{padding:.2em .8em;text-align:left}\n"
           "button{font-size:1.1em;padding:.4em 1.2em}\n"
           "@media (max-width:30em){.grille{grid-template-columns:minmax(0,1fr)}"
           ".grille>.aide-erreur{grid-column:auto}}\n"
           "</style>\n</head>\n<body>\n" +
           corps + "</body>\n</html>\n";
}

std::string nomMarque(const std::string& marque)
{
    std::string nom = marque;
    // Only an ASCII lower-case first letter is capitalised: "bois" becomes "Bois", while an empty
    // name or one starting with an accented letter is left unchanged.
    if (!nom.empty() && nom[0] >= 'a' && nom[0] <= 'z')
        nom[0] = static_cast<char>(nom[0] - 'a' + 'A');
    return nom;
}

bool coche(const Catalogue::Saisie& saisie, const std::string& code)
{
    // Codes match exactly and case-sensitively.
    return std::find(saisie.options.begin(), saisie.options.end(), code) != saisie.options.end();
}

// The number as the user typed it; empty rather than a number never typed.
std::string nombre(std::optional<int> valeur)
{
    return valeur ? std::to_string(*valeur) : std::string();
}

const Catalogue::Probleme* problemeDe(const std::vector<Catalogue::Probleme>& problemes,
                                      const std::string& champ)
{
    // The first problem for a field is used; any later ones for the same field appear only in the
    // banner.
    const auto it = std::find_if(problemes.begin(), problemes.end(),
                                 [&champ](const Catalogue::Probleme& p) { return p.champ == champ; });
    return it == problemes.end() ? nullptr : &*it;
}

// Marks the field and ties it to its message, so that a screen reader reads both.
std::string attributsErreur(const Catalogue::Probleme* probleme, const std::string& id)
{
    // The "-erreur" suffix matches the id that messageErreur gives its paragraph: "largeur" yields
    // aria-describedby="largeur-erreur".
    return probleme ? " aria-invalid=\"true\" aria-describedby=\"" + id + "-erreur\"" : std::string();
}

std::string messageErreur(const Catalogue::Probleme* probleme, const std::string& id)
{
    return probleme
               ? "<p class=\"aide-erreur\" id=\"" + id + "-erreur\">" + echapper(probleme->message) + "</p>\n"
               : std::string();
}

std::string champNombre(const std::string& nom, const std::string& libelle, std::optional<int> valeur,
                        int min, int max, const Catalogue::Probleme* probleme)
{
    // The min and max attributes only shape the number input, since the form's novalidate keeps
    // the browser from blocking the post; an untyped number leaves value empty rather than 0.
    return "<label for=\"" + nom + "\">" + libelle + "</label>\n<input type=\"number\" id=\"" + nom +
           "\" name=\"" + nom + "\" required min=\"" + std::to_string(min) + "\" max=\"" +
           std::to_string(max) + "\" value=\"" + nombre(valeur) + "\"" + attributsErreur(probleme, nom) +
           ">\n" + messageErreur(probleme, nom);
}

// Every problem at once, each a link to its field; role="alert" has it read out
// as soon as the page shows.
std::string bandeauErreurs(const std::vector<Catalogue::Probleme>& problemes)
{
    std::string c = "<div class=\"erreur\" id=\"erreurs\" role=\"alert\">\n"
                    "<p>Le chiffrage n'a pas été enregistré. À corriger :</p>\n<ul>\n";
    for (const Catalogue::Probleme& p : problemes)
        c += "<li><a href=\"#" + echapper(p.champ) + "\">" + echapper(p.message) + "</a></li>\n";
    return c + "</ul>\n</div>\n";
}

// The option texts already give each product's default sizes; with script, choosing
// a product also puts them in the fields.
constexpr char ScriptTaillesParDefaut[] =
    "<script>\n"
    "document.getElementById(\"produit\").addEventListener(\"change\", function () {\n"
    "  var choix = this.options[this.selectedIndex];\n"
    "  document.getElementById(\"largeur\").value = choix.dataset.largeur;\n"
    "  document.getElementById(\"hauteur\").value = choix.dataset.hauteur;\n"
    "});\n"
    "</script>\n";

} // namespace

std::string formulaire(const std::string& jeton, const std::string& marque, const Catalogue::Saisie& saisie,
                       const std::string& recordMisAJour, const std::vector<Catalogue::Probleme>& problemes)
{
    std::string c = "<h1>Chiffrage " + echapper(nomMarque(marque)) + "</h1>\n";
    if (!recordMisAJour.empty())
        c += "<p class=\"info\">Mise à jour du devis n° " + echapper(recordMisAJour) + ".</p>\n";
    if (!problemes.empty())
        c += bandeauErreurs(problemes);
    // The server checks every field and reports them together; the browser's own
    // checks would stop at the first one.
    const Catalogue::Probleme* surProduit = problemeDe(problemes, "produit");
    // The token travels in a hidden field, so the post can be tied back to its session.
    c += "<form method=\"post\" action=\"/chiffrage\" novalidate>\n<input type=\"hidden\" name=\"jeton\" "
         "value=\"" +
         echapper(jeton) +
         "\">\n<fieldset><legend>Produit</legend>\n<div class=\"grille\">\n"
         "<label for=\"produit\">Produit</label>\n<select id=\"produit\" name=\"produit\"" +
         attributsErreur(surProduit, "produit") + ">\n";
    // Each option carries its product's default sizes as data attributes for the script. The
    // option matching saisie.produit is marked selected; if none matches, the browser shows the
    // first.
    for (const Catalogue::Produit& p : Catalogue::produits()) {
        c += "<option value=\"" + echapper(p.code) + "\" data-largeur=\"" + std::to_string(p.largeurDefaut) +
             "\" data-hauteur=\"" + std::to_string(p.hauteurDefaut) + "\"" +
             (p.code == saisie.produit ? " selected" : "") + ">" + echapper(p.nom) + " (" +
             echapper(Catalogue::montantAffiche(p.prixBaseCentimes)) + " en " +
             std::to_string(p.largeurDefaut) + " × " + std::to_string(p.hauteurDefaut) + " mm)</option>\n";
    }
    c += "</select>\n" + messageErreur(surProduit, "produit") +
         champNombre("largeur", "Largeur (mm)", saisie.largeur, Catalogue::DimensionMin,
                     Catalogue::DimensionMax, problemeDe(problemes, "largeur")) +
         champNombre("hauteur", "Hauteur (mm)", saisie.hauteur, Catalogue::DimensionMin,
                     Catalogue::DimensionMax, problemeDe(problemes, "hauteur")) +
         champNombre("quantite", "Quantité", saisie.quantite, 1, Catalogue::QuantiteMax,
                     problemeDe(problemes, "quantite")) +
         "<label for=\"repere\">Repère (pièce, facultatif)</label>\n"
         "<input type=\"text\" id=\"repere\" name=\"repere\" maxlength=\"60\" value=\"" +
         echapper(saisie.repere.value_or("")) + "\">\n</div>\n</fieldset>\n";
    const Catalogue::Probleme* surOptions = problemeDe(problemes, "options");
    // The fieldset carries the id "options" so the banner link lands on it, and its message comes
    // before the check boxes.
    c += "<fieldset id=\"options\"" + std::string(surOptions ? " aria-describedby=\"options-erreur\"" : "") +
         "><legend>Options</legend>\n" + messageErreur(surOptions, "options") + "<div class=\"cases\">\n";
    for (const Catalogue::Option& o : Catalogue::options()) {
        // The "option-" prefix keeps option codes from clashing with field ids such as "largeur"
        // or the fieldset id "options".
        const std::string id = "option-" + echapper(o.code);
        c += "<input type=\"checkbox\" id=\"" + id + "\" name=\"options\" value=\"" + echapper(o.code) +
             "\"" + (coche(saisie, o.code) ? " checked" : "") + ">\n<label for=\"" + id + "\">" +
             echapper(o.nom) + " (+ " + echapper(Catalogue::montantAffiche(o.prixCentimes)) + ")</label>\n";
    }
    c += "</div>\n</fieldset>\n<p>Prix revendeur : remise de " +
         std::to_string(static_cast<int>(Catalogue::RemiseRevendeur * 100 + 0.5)) +
         " % sur le prix public.</p>\n<button type=\"submit\">Valider le chiffrage</button>\n</form>\n" +
         ScriptTaillesParDefaut;
    const std::string titre = "Chiffrage " + nomMarque(marque);
    // With problems, the title starts with "À corriger – ", so the page title alone shows the form
    // was refused.
    return page(problemes.empty() ? titre : "À corriger – " + titre, c);
}

std::string confirmation(const std::string& marque, const std::string& recordId,
                         const Catalogue::Saisie& saisie, const Catalogue::Prix& prix)
{
    // The result is dereferenced directly, so saisie.produit must be a known product code, and the
    // quantity and sizes are expected to be set.
    const Catalogue::Produit& produit = *Catalogue::produitParCode(saisie.produit);
    std::string c =
        "<h1>Chiffrage enregistré</h1>\n<p>Devis n° " + echapper(recordId) + " : " + nombre(saisie.quantite) +
        " × " + echapper(produit.nom) + ", " + nombre(saisie.largeur) + " × " + nombre(saisie.hauteur) +
        " mm" + (saisie.repere ? " (" + echapper(*saisie.repere) + ")" : std::string()) +
        ".</p>\n<table>\n<tr><th>Prix public</th><td>" + echapper(Catalogue::montantAffiche(prix.totalBase)) +
        "</td></tr>\n<tr><th>Prix revendeur</th><td>" + echapper(Catalogue::montantAffiche(prix.totalAchat)) +
        "</td></tr>\n<tr><th>Éco-participation</th><td>" +
        (prix.ecoTaxe ? echapper(Catalogue::montantAffiche(*prix.ecoTaxe)) : std::string("sans objet")) +
        "</td></tr>\n</table>\n<p class=\"info\">Revenez au configurateur " + echapper(nomMarque(marque)) +
        " et cliquez sur « Récupérer le devis ». Vous pouvez fermer cette page.</p>\n";
    return page("Chiffrage enregistré", c);
}

std::string erreur(const std::string& titre, const std::string& message)
{
    // Both the title and the message are escaped.
    return page(titre,
                "<h1>" + echapper(titre) + "</h1>\n<p class=\"erreur\">" + echapper(message) + "</p>\n");
}

} // namespace Sandbox::PagePrix
