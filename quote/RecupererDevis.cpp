/*
 * Retrieves a quote into files: Project is read from the gateway's XML retrieval answer, the
 * platform's JSON quotation record is fetched by that id, its members become the eight
 * ElementsDevis strings and its Base64 picture a bitmap. The elements are then appended to the
 * retrieval answer to form the result document. RecupererDevis sets the order: address check,
 * trial of the result file, retrieval, record and conversion, then both files put in place
 * together. The JSON helpers treat a member of the wrong kind as absent.
 */
#include "quote/RecupererDevis.h"

#include "base/Erreur.h"
#include "base/Texte.h"
#include "quote/Image.h"
#include "quote/Passerelle.h"
#include "service/ClientHttp.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace Devis {

namespace {

const ValeurJson* membreDeType(const ValeurJson& parent, QByteArrayView nom, ValeurJson::Type type)
{
    // A member of another kind than expected is taken as absent.
    const ValeurJson* membre = parent.membre(nom);
    return membre && membre->type == type ? membre : nullptr;
}

// Appends "label value unit" and a line break, each part only when present; for example label
// "Largeur", value 1200, unit "mm" gives "Largeur 1200 mm\n", and a dimension object with no
// members still adds "\n".
void ajouterDimension(QString& detail, const ValeurJson& produit, QByteArrayView nom)
{
    const ValeurJson* dimension = membreDeType(produit, nom, ValeurJson::Type::Objet);
    if (!dimension)
        return;
    if (const ValeurJson* label = dimension->membre("label"))
        detail += Json::texteBrut(*label);
    if (const ValeurJson* valeur = dimension->membre("value"))
        detail += QLatin1Char(' ') + Json::texteBrut(*valeur);
    if (const ValeurJson* unite = dimension->membre("unit"))
        detail += QLatin1Char(' ') + Json::texteBrut(*unite);
    detail += QLatin1Char('\n');
}

// One line for each element, then an empty line; an empty array still adds that "\n".
void ajouterListe(QString& detail, const ValeurJson& produit, QByteArrayView nom)
{
    const ValeurJson* liste = membreDeType(produit, nom, ValeurJson::Type::Tableau);
    if (!liste)
        return;
    for (const ValeurJson& element : liste->elements)
        detail += Json::texteBrut(element) + QLatin1Char('\n');
    detail += QLatin1Char('\n');
}

// Whatever the member renders as, a result equal to the four letters null yields an empty string,
// so the element is written empty rather than as the word.
QString texteSaufNull(const ValeurJson& valeur, bool enJson)
{
    const QString texte = enJson ? Json::texteJson(valeur) : Json::texteBrut(valeur);
    return texte == QLatin1String("null") ? QString() : texte;
}

} // namespace

// Blocks in a fixed order: first description, dimension1, dimension2, option names,
// optionDescriptions, informations; each ends with an empty line except the dimensions, which end
// with a single line break.
QString composerDetail(const ValeurJson& produit)
{
    QString detail;
    if (const ValeurJson* descriptions = membreDeType(produit, "descriptions", ValeurJson::Type::Tableau)) {
        // Only the first description is used; an empty array still gives the block's empty line.
        if (!descriptions->elements.empty())
            detail += Json::texteBrut(descriptions->elements.front()) + QLatin1Char('\n');
        detail += QLatin1Char('\n');
    }
    ajouterDimension(detail, produit, "dimension1");
    ajouterDimension(detail, produit, "dimension2");
    if (const ValeurJson* options = membreDeType(produit, "options", ValeurJson::Type::Tableau)) {
        // An option without a name member adds nothing.
        for (const ValeurJson& option : options->elements)
            if (const ValeurJson* nom = option.membre("name"))
                detail += Json::texteBrut(*nom) + QLatin1Char('\n');
        detail += QLatin1Char('\n');
    }
    ajouterListe(detail, produit, "optionDescriptions");
    ajouterListe(detail, produit, "informations");
    return detail;
}

QString cheminImage(const QString& fichierTemp, const QString& project)
{
    // The later of '/' and '\\' is taken, so a mixed path works: "C:\\tmp/res.xml" with project
    // "D42" gives "C:\\tmp/D42.bmp".
    const qsizetype separateur =
        std::max(fichierTemp.lastIndexOf(QLatin1Char('/')), fichierTemp.lastIndexOf(QLatin1Char('\\')));
    // Without a folder the result file is in the current folder: so is the picture.
    QString dossier = separateur >= 0 ? fichierTemp.left(separateur + 1) : QDir::currentPath();
    // Only QDir::currentPath() can lack the trailing separator; the left() branch already ends
    // with one.
    if (!dossier.endsWith(QLatin1Char('/')) && !dossier.endsWith(QLatin1Char('\\')))
        dossier += QLatin1Char('/');
    return dossier + project + QStringLiteral(".bmp");
}

// An empty project passes this test; RecupererDevis checks for emptiness before calling it.
bool estNomDeFichierSimple(const QString& project)
{
    if (project == QLatin1String(".") || project == QLatin1String(".."))
        return false;
    for (const QChar c : project)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString lireProject(const LectureXml& reponseRecuperation)
{
    if (!reponseRecuperation.racine())
        throw Erreur(QStringLiteral("La réponse de récupération du devis n’a pas d’élément Configurateur."));
    // Empty when the answer has no Project, and then no record is fetched.
    return reponseRecuperation.texte("Project");
}

namespace {

// A quotation record read: its quote elements (Image still empty) and, when it
// carries one, its picture's Base64 text, cut out of the record's own text.
struct EnregistrementLu
{
    ElementsDevis elements;
    std::optional<QByteArray> base64;
};

// Taken by value so the text can be moved into the document and later reclaimed through
// prendreTexte.
EnregistrementLu lireEnregistrement(QByteArray enregistrementJson)
{
    std::optional<DocumentJson> lu = DocumentJson::analyser(std::move(enregistrementJson));
    if (!lu || !lu->racine().estObjet())
        throw Erreur(
            QStringLiteral("L’enregistrement de devis reçu de la plateforme n’est pas un objet JSON."));
    const ValeurJson& enregistrement = lu->racine();
    // Only the presence of id is checked, whatever its kind.
    if (!enregistrement.membre("id"))
        throw Erreur(
            QStringLiteral("L’enregistrement de devis reçu de la plateforme n’a pas d’identifiant (id)."));

    EnregistrementLu resultat;
    ElementsDevis& elements = resultat.elements;
    // Location is rendered with texteJson, the other elements with texteBrut.
    if (const ValeurJson* location = enregistrement.membre("location"))
        elements.Repere = texteSaufNull(*location, true);
    if (const ValeurJson* produit = membreDeType(enregistrement, "product", ValeurJson::Type::Objet)) {
        if (const ValeurJson* nom = produit->membre("name"))
            elements.Libelle = Json::texteBrut(*nom);
        if (const ValeurJson* quantite = produit->membre("quantity"))
            elements.Quantite = Json::texteBrut(*quantite);
        elements.Detail = composerDetail(*produit);
    }
    if (const ValeurJson* prix = membreDeType(enregistrement, "pricing", ValeurJson::Type::Objet)) {
        if (const ValeurJson* base = prix->membre("totalPurchaseBasePrice"))
            elements.PrixPublic = Json::texteBrut(*base);
        if (const ValeurJson* achat = prix->membre("totalPurchasePrice"))
            elements.PrixAchat = Json::texteBrut(*achat);
        if (const ValeurJson* eco = prix->membre("ecoTax"))
            elements.EcoTaxe = texteSaufNull(*eco, false);
    }

    // The picture last: its Base64 is taken out of the record's own text.
    const ValeurJson* image = membreDeType(enregistrement, "printImage", ValeurJson::Type::Objet);
    const ValeurJson* valeur = image ? image->membre("value") : nullptr;
    if (!valeur)
        return resultat;
    if (valeur->type != ValeurJson::Type::Chaine) {
        // A character outside Latin-1 becomes '?', which the strict decoding refuses.
        resultat.base64 = Json::texteBrut(*valeur).toLatin1();
        return resultat;
    }
    const QByteArrayView base64 = valeur->brut;
    // brut is a view into the document's own buffer, so its offset from constData locates the
    // Base64: a 1000-byte record with Base64 at offset 600, 300 bytes long, loses its first 600
    // bytes, then is cut to 300. No other view into the record is read after this.
    QByteArray texte = std::move(*lu).prendreTexte();
    // Cut down to the Base64 where it stands: no copy of the text.
    texte.remove(0, base64.data() - texte.constData());
    texte.truncate(base64.size());
    resultat.base64 = std::move(texte);
    return resultat;
}

} // namespace

Conversion convertirEnregistrement(QByteArray enregistrementJson, const QString& cheminImage)
{
    EnregistrementLu lu = lireEnregistrement(std::move(enregistrementJson));
    // EnregistrerImage is called only when the record carried a picture value; Image names the
    // path only when it returned a file.
    Conversion conversion{std::move(lu.elements),
                          lu.base64 ? EnregistrerImage(cheminImage, std::move(*lu.base64)) : std::nullopt};
    if (conversion.image)
        conversion.elements.Image = cheminImage;
    return conversion;
}

DocumentResultat documentDevis(LectureXml reponseRecuperation, const ElementsDevis& elements)
{
    // The same root check as lireProject, since the answer is passed in from outside.
    if (!reponseRecuperation.racine())
        throw Erreur(QStringLiteral("La réponse de récupération du devis n’a pas d’élément Configurateur."));
    DocumentResultat document(std::move(reponseRecuperation));
    const pugi::xml_node racine = document.racine();
    // This array fixes the order of the appended elements; all eight are passed to ajouter, empty
    // ones included.
    const std::pair<const char*, const QString*> ordre[] = {
        {"Libelle", &elements.Libelle},     {"Detail", &elements.Detail},
        {"Repere", &elements.Repere},       {"EcoTaxe", &elements.EcoTaxe},
        {"Quantite", &elements.Quantite},   {"PrixPublic", &elements.PrixPublic},
        {"PrixAchat", &elements.PrixAchat}, {"Image", &elements.Image},
    };
    for (const auto& [nom, texte] : ordre)
        DocumentResultat::ajouter(racine, nom, *texte);
    return document;
}

} // namespace Devis

ElementsDevis RecupererDevis(const EntreesRecuperation& entrees, ClientHttp& clientPlateforme,
                             ClientHttp& clientPasserelle)
{
    // The address is checked before any request or file is touched.
    const QUrl adresseRecuperation(entrees.UrlRecuperation);
    if (!Passerelle::estAdresseWeb(adresseRecuperation))
        throw Erreur(
            QStringLiteral("L’adresse de récupération du devis n’est pas une adresse web : « %1 ». Le "
                           "devis n’a pas été récupéré.")
                .arg(Texte::citer(entrees.UrlRecuperation)));
    // Nothing asked of the gateway or the platform when the result cannot be written.
    FichierRemplace::essayer(entrees.FichierTemp, Resultat::ObjetFichierResultat,
                             QStringLiteral("Le devis n’a pas été récupéré."));
    RequeteHttp recuperation;
    recuperation.url = adresseRecuperation;
    recuperation.objet = QStringLiteral("la récupération du devis");
    // Read once: Project from it, then the result document built on it.
    LectureXml reponse(clientPasserelle.envoyer(recuperation).corps);

    // With an empty Project the document is still written, with the eight elements empty and no
    // picture.
    const QString project = Devis::lireProject(reponse);
    ElementsDevis elements;
    std::optional<FichierRemplace> image;
    if (!project.isEmpty()) {
        // Checked before the id is used in the picture's path and in the platform's record path.
        if (!Devis::estNomDeFichierSimple(project))
            throw Erreur(
                QStringLiteral("Le numéro de devis reçu « %1 » n’est pas utilisable comme nom de fichier. "
                               "Le devis n’a pas été récupéré.")
                    .arg(Texte::citer(project)));
        ReponseHttp enregistrement = clientPlateforme.envoyer(Plateforme::requeteGet(
            entrees.acces, Plateforme::cheminEnregistrement(project),
            QStringLiteral("la lecture de l’enregistrement de devis %1").arg(Texte::citer(project))));
        // The body is converted to UTF-8 according to its content type before the JSON is read.
        Devis::Conversion conversion = Devis::convertirEnregistrement(
            Texte::corpsHttpEnUtf8(std::move(enregistrement.corps), enregistrement.typeContenu),
            Devis::cheminImage(entrees.FichierTemp, project));
        elements = std::move(conversion.elements);
        // The picture's file is held, not yet in place, until the document is ready.
        if (conversion.image)
            image.emplace(std::move(*conversion.image));
    }
    // Both files complete on the disk before either replaces its predecessor; the
    // earlier picture is kept until the document is in place.
    FichierRemplace resultat =
        Devis::documentDevis(std::move(reponse), elements).preparer(entrees.FichierTemp);
    // With a picture both files are validated as one set, otherwise only the document.
    if (image)
        FichierRemplace::validerEnsemble({&*image, &resultat});
    else
        resultat.valider();
    return elements;
}
