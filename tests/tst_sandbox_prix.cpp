// The sandbox's pricing: the catalogue's prices and checks, the record a priced quote
// becomes, and the pages that show them.
#include "sandbox/Catalogue.h"
#include "sandbox/PagePrix.h"

#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <rapidjson/document.h>

using namespace Sandbox;

namespace {

// Turns the catalogue's std::string results into QString for comparison with the expected values.
QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// An empty QVariant is a number field that held no whole number.
std::optional<int> entier(const QVariant& v)
{
    // QVariant(0) is valid and gives 0, so the zero-quantity rows test a value, not an absence.
    return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
}

std::vector<std::string> liste(const QStringList& l)
{
    std::vector<std::string> v;
    for (const QString& s : l)
        v.push_back(s.toStdString());
    return v;
}

// Builds an input the way the form would deliver it: product as typed, numbers possibly
// unreadable, options in the order given. repère is left as Saisie's default.
Catalogue::Saisie saisie(const QString& produit, const QVariant& largeur, const QVariant& hauteur,
                         const QVariant& quantite, const QStringList& options = {})
{
    Catalogue::Saisie s;
    s.produit = produit.toStdString();
    s.largeur = entier(largeur);
    s.hauteur = entier(hauteur);
    s.quantite = entier(quantite);
    s.options = liste(options);
    return s;
}

// A missing member calls qFatal, which stops the whole run rather than failing one check. The
// returned reference points into objet.
const rapidjson::Value& membre(const rapidjson::Value& objet, const char* nom)
{
    const auto m = objet.FindMember(nom);
    if (m == objet.MemberEnd())
        qFatal("no member %s", nom);
    return m->value;
}

} // namespace

class TestSandboxPrix : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chiffrer_data();
    void chiffrer();
    void verifier_data();
    void verifier();
    void messages();
    void montants_data();
    void montants();
    void record();
    void recordSansRepereNiEcoTaxe();
    void allerRetour_data();
    void allerRetour();
    void recordIllisible();
    void formulaireNeuf();
    void formulaireRefuse();
    void confirmation_data();
    void confirmation();
};

void TestSandboxPrix::chiffrer_data()
{
    QTest::addColumn<QString>("produit");
    QTest::addColumn<int>("largeur");
    QTest::addColumn<int>("hauteur");
    QTest::addColumn<int>("quantite");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<qlonglong>("unitaire");
    QTest::addColumn<qlonglong>("totalBase");
    QTest::addColumn<qlonglong>("totalAchat");
    QTest::addColumn<QVariant>("ecoTaxe");

    // List price × max(0.6, area / default area) + options, × quantity; purchase 22 % lower.
    QTest::newRow("fenêtre 4711, taille par défaut")
        << "fenetre-pvc" << 1200 << 1350 << 2 << QStringList{"oscillo", "croisillons"} << 60500LL << 121000LL
        << 94380LL << QVariant(1250LL);
    // 1400 × 2150 is this product's default size, so the ratio is 1. 1 290,00 € plus 124,00 € for
    // the option, as the form shows, gives 141400 cents, and 141400 × 0.78 = 110292.
    QTest::newRow("porte-fenêtre 812") << "porte-fenetre-alu" << 1400 << 2150 << 1 << QStringList{"feuillete"}
                                       << 141400LL << 141400LL << 110292LL << QVariant(980LL);
    // No eco-contribution, so the column holds an invalid QVariant. 93333 × 3 = 279999, and 279999
    // × 0.78 = 218399.22 is kept as 218399.
    QTest::newRow("volet 905, surface 2,22 fois, sans éco-participation")
        << "volet-roulant" << 2400 << 1500 << 3 << QStringList{} << 93333LL << 279999LL << 218399LL
        << QVariant();
    // 300 × 300 is far below 0.6 of the default area, so the floor applies. The eco-contribution
    // is per unit: 625 here, and 1250 for the first row's two units.
    QTest::newRow("petite fenêtre, plancher de 0,6") << "fenetre-pvc" << 300 << 300 << 1 << QStringList{}
                                                     << 29100LL << 29100LL << 22698LL << QVariant(625LL);
    QTest::newRow("surface arrondie au centime")
        << "fenetre-pvc" << 1000 << 1500 << 2 << QStringList{"oscillo", "bois"} << 61307LL << 122614LL
        << 95639LL << QVariant(1250LL);
    // 99 units, the largest quantity accepted: 198000 × 99 = 19602000, and the eco-contribution is
    // 740 × 99 = 73260.
    QTest::newRow("porte d'entrée, toutes options, 99 unités")
        << "porte-entree-acier" << 900 << 2150 << 99
        << QStringList{"bois", "croisillons", "feuillete", "oscillo"} << 198000LL << 19602000LL << 15289560LL
        << QVariant(73260LL);
    // 4000 × 4000 is the upper bound. 16 m² against 1.4 × 2.15 = 3.01 m² is a ratio of about
    // 5.3156, giving 685714. 685714 × 0.78 = 534856.92 becomes 534857, so the purchase price
    // rounds to nearest.
    QTest::newRow("plus grande taille") << "porte-fenetre-alu" << 4000 << 4000 << 1 << QStringList{}
                                        << 685714LL << 685714LL << 534857LL << QVariant(980LL);
}

void TestSandboxPrix::chiffrer()
{
    QFETCH(QString, produit);
    QFETCH(int, largeur);
    QFETCH(int, hauteur);
    QFETCH(int, quantite);
    QFETCH(QStringList, options);
    QFETCH(qlonglong, unitaire);
    QFETCH(qlonglong, totalBase);
    QFETCH(qlonglong, totalAchat);
    QFETCH(QVariant, ecoTaxe);

    const Catalogue::Saisie s = saisie(produit, largeur, hauteur, quantite, options);
    // Every row must pass validation first; chiffrer is checked only on valid input.
    QVERIFY(Catalogue::verifier(s).empty());
    const Catalogue::Prix prix = Catalogue::chiffrer(s);
    QCOMPARE(qlonglong(prix.unitaire), unitaire);
    QCOMPARE(qlonglong(prix.totalBase), totalBase);
    QCOMPARE(qlonglong(prix.totalAchat), totalAchat);
    // Whether an eco-contribution exists must match the row; its value is compared only when
    // present.
    QCOMPARE(prix.ecoTaxe.has_value(), ecoTaxe.isValid());
    if (prix.ecoTaxe)
        QCOMPARE(qlonglong(*prix.ecoTaxe), ecoTaxe.toLongLong());
}

void TestSandboxPrix::verifier_data()
{
    QTest::addColumn<QString>("produit");
    QTest::addColumn<QVariant>("largeur");
    QTest::addColumn<QVariant>("hauteur");
    QTest::addColumn<QVariant>("quantite");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("champs");

    const QVariant v1200(1200);
    const QVariant v1(1);
    QTest::newRow("juste") << "fenetre-pvc" << v1200 << v1200 << v1 << QStringList{"oscillo"}
                           << QStringList{};
    // Bounds are inclusive: 300 and 4000 mm and up to 99 units pass, while 299, 4001, 0 and 100
    // fail below.
    QTest::newRow("bornes basses") << "volet-roulant" << QVariant(300) << QVariant(300) << v1 << QStringList{}
                                   << QStringList{};
    QTest::newRow("bornes hautes") << "volet-roulant" << QVariant(4000) << QVariant(4000) << QVariant(99)
                                   << QStringList{} << QStringList{};
    QTest::newRow("produit inconnu") << "fenetre-bois" << v1200 << v1200 << v1 << QStringList{}
                                     << QStringList{"produit"};
    QTest::newRow("largeur trop petite")
        << "fenetre-pvc" << QVariant(299) << v1200 << v1 << QStringList{} << QStringList{"largeur"};
    QTest::newRow("hauteur trop grande")
        << "fenetre-pvc" << v1200 << QVariant(4001) << v1 << QStringList{} << QStringList{"hauteur"};
    // An invalid QVariant stands for a field that held no whole number; it is reported under the
    // same field name as an out-of-range value.
    QTest::newRow("largeur illisible")
        << "fenetre-pvc" << QVariant() << v1200 << v1 << QStringList{} << QStringList{"largeur"};
    QTest::newRow("quantité nulle") << "fenetre-pvc" << v1200 << v1200 << QVariant(0) << QStringList{}
                                    << QStringList{"quantite"};
    QTest::newRow("quantité 100") << "fenetre-pvc" << v1200 << v1200 << QVariant(100) << QStringList{}
                                  << QStringList{"quantite"};
    QTest::newRow("option inconnue") << "fenetre-pvc" << v1200 << v1200 << v1
                                     << QStringList{"oscillo", "alarme"} << QStringList{"options"};
    // Problems come in the page's field order, with one entry per unknown option, so x and y give
    // two "options" entries.
    QTest::newRow("tout faux, dans l'ordre de la page")
        << "" << QVariant() << QVariant(5) << QVariant() << QStringList{"x", "y"}
        << QStringList{"produit", "largeur", "hauteur", "quantite", "options", "options"};
}

void TestSandboxPrix::verifier()
{
    QFETCH(QString, produit);
    QFETCH(QVariant, largeur);
    QFETCH(QVariant, hauteur);
    QFETCH(QVariant, quantite);
    QFETCH(QStringList, options);
    QFETCH(QStringList, champs);

    QStringList trouves;
    for (const Catalogue::Probleme& p :
         Catalogue::verifier(saisie(produit, largeur, hauteur, quantite, options)))
        trouves << q(p.champ);
    // Compares the ordered list of field names, so both order and duplicates count.
    QCOMPARE(trouves, champs);
}

void TestSandboxPrix::messages()
{
    // Unknown product, unreadable width, valid height, quantity 100 and an unknown option give
    // four problems, one message each, with none for the height. Messages must match word for
    // word, the option's name included.
    const auto problemes =
        Catalogue::verifier(saisie("porte", QVariant(), QVariant(1200), QVariant(100), {"alarme"}));
    QCOMPARE(problemes.size(), size_t(4));
    QCOMPARE(q(problemes[0].message), QStringLiteral("Choisissez un produit de la liste."));
    QCOMPARE(q(problemes[1].message),
             QStringLiteral("La largeur doit être un nombre entier de 300 à 4000 mm."));
    QCOMPARE(q(problemes[2].message), QStringLiteral("La quantité doit être un nombre entier de 1 à 99."));
    QCOMPARE(q(problemes[3].message), QStringLiteral("Option inconnue : alarme."));
}

void TestSandboxPrix::montants_data()
{
    QTest::addColumn<qlonglong>("centimes");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("affiche");

    // Each amount in cents has a JSON form, with a point and no grouping, and a display form, with
    // a comma, digit groups and the euro sign, separators exactly as in these literals.
    QTest::newRow("zéro") << 0LL << "0.00" << QStringLiteral("0,00 €");
    QTest::newRow("centimes seuls") << 5LL << "0.05" << QStringLiteral("0,05 €");
    QTest::newRow("décimale gardée") << 1250LL << "12.50" << QStringLiteral("12,50 €");
    QTest::newRow("trois chiffres") << 99999LL << "999.99" << QStringLiteral("999,99 €");
    QTest::newRow("milliers") << 121000LL << "1210.00" << QStringLiteral("1 210,00 €");
    QTest::newRow("millions") << 123456789LL << "1234567.89" << QStringLiteral("1 234 567,89 €");
}

void TestSandboxPrix::montants()
{
    QFETCH(qlonglong, centimes);
    QFETCH(QString, json);
    QFETCH(QString, affiche);
    // Both functions take a long. The largest value here, 123456789, fits even a 32-bit long.
    QCOMPARE(q(Catalogue::montant(static_cast<long>(centimes))), json);
    QCOMPARE(q(Catalogue::montantAffiche(static_cast<long>(centimes))), affiche);
}

void TestSandboxPrix::record()
{
    Catalogue::Saisie s = saisie("fenetre-pvc", 1200, 1350, 2, {"croisillons", "oscillo"});
    s.repere = "Salon";
    // Quote id 4711, indirectMode false and a PNG picture. The prices are chiffrer's first row,
    // 121000, 94380 and 1250 cents, written as 1210.00, 943.80 and 12.50.
    const std::string texte = Catalogue::construireRecord("4711", s, false, Images::Format::Png);
    // Prices keep their two decimals, as the platform writes them.
    QVERIFY2(texte.find(R"("pricing":{"totalPurchaseBasePrice":1210.00,"totalPurchasePrice":943.80,)"
                        R"("ecoTax":12.50})") != std::string::npos,
             texte.substr(0, 2000).c_str());
    // Members start in this order: the numeric id written as a number, then indirectMode, then
    // location.
    QVERIFY(texte.starts_with(R"({"id":4711,"indirectMode":false,"location":"Salon","product":{)"));

    rapidjson::Document doc;
    doc.Parse(texte.c_str(), texte.size());
    QVERIFY(!doc.HasParseError());
    const rapidjson::Value& produit = membre(doc, "product");
    QCOMPARE(QString::fromUtf8(membre(produit, "name").GetString()), QStringLiteral("Fenêtre PVC"));
    QCOMPARE(membre(produit, "quantity").GetInt(), 2);
    QCOMPARE(membre(membre(produit, "dimension1"), "value").GetInt(), 1200);
    QCOMPARE(QString::fromUtf8(membre(membre(produit, "dimension2"), "label").GetString()),
             QStringLiteral("Hauteur"));
    // In the catalogue's order, whatever the order ticked.
    const rapidjson::Value& options = membre(produit, "options");
    QCOMPARE(options.Size(), 2u);
    QCOMPARE(QString::fromUtf8(membre(options[0], "name").GetString()),
             QStringLiteral("Ouverture oscillo-battante"));
    QCOMPARE(QString::fromUtf8(membre(options[1], "name").GetString()),
             QStringLiteral("Croisillons laiton incorporés"));
    // One option description per chosen option, alongside the product's three descriptions.
    QCOMPARE(membre(produit, "optionDescriptions").Size(), 2u);
    QCOMPARE(membre(produit, "descriptions").Size(), 3u);

    // The picture keeps the product's proportions, 300 px on the longer side.
    const QByteArray png = QByteArray::fromBase64(membre(membre(doc, "printImage"), "value").GetString());
    QVERIFY(png.startsWith("\x89PNG"));
    const QImage image = QImage::fromData(png);
    QCOMPARE(image.size(), QSize(267, 300));
}

void TestSandboxPrix::recordSansRepereNiEcoTaxe()
{
    const std::string texte =
        Catalogue::construireRecord("D-7", saisie("volet-roulant", 2400, 1500, 3), true, Images::Format::Bmp);
    QVERIFY(texte.starts_with(R"({"id":"D-7","indirectMode":true,"location":null,)"));
    QVERIFY(texte.find(R"("totalPurchaseBasePrice":2799.99,"totalPurchasePrice":2183.99,"ecoTax":null)") !=
            std::string::npos);
    // With no options, both arrays are still written, empty.
    QVERIFY(texte.find(R"("options":[],"optionDescriptions":[])") != std::string::npos);
}

void TestSandboxPrix::allerRetour_data()
{
    QTest::addColumn<QString>("produit");
    QTest::addColumn<int>("largeur");
    QTest::addColumn<int>("hauteur");
    QTest::addColumn<int>("quantite");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("repere");

    QTest::newRow("fenêtre") << "fenetre-pvc" << 1000 << 1500 << 2 << QStringList{"oscillo", "bois"}
                             << QStringLiteral("Séjour \"côté rue\"");
    QTest::newRow("porte sans repère")
        << "porte-entree-acier" << 900 << 2150 << 99 << QStringList{} << QString();
}

void TestSandboxPrix::allerRetour()
{
    QFETCH(QString, produit);
    QFETCH(int, largeur);
    QFETCH(int, hauteur);
    QFETCH(int, quantite);
    QFETCH(QStringList, options);
    QFETCH(QString, repere);

    Catalogue::Saisie s = saisie(produit, largeur, hauteur, quantite, options);
    if (!repere.isEmpty())
        s.repere = repere.toStdString();
    // A record built and then read back must give the same input: product key, sizes, quantity,
    // options and repère. repère is set only when non-empty, so the second row checks that an
    // unset one survives too.
    const Catalogue::Saisie relue =
        Catalogue::saisieDepuisRecord(Catalogue::construireRecord("5001", s, false, Images::Format::Bmp));
    QCOMPARE(q(relue.produit), produit);
    QCOMPARE(relue.largeur, std::optional(largeur));
    QCOMPARE(relue.hauteur, std::optional(hauteur));
    QCOMPARE(relue.quantite, std::optional(quantite));
    QCOMPARE(relue.repere, s.repere);
    QCOMPARE(relue.options, s.options);
}

void TestSandboxPrix::recordIllisible()
{
    // Text that is not JSON, a JSON array, and an object with an unknown product and a string
    // quantity all give the same default input.
    for (const std::string texte :
         {"pas du JSON", "[1,2]", R"({"product":{"name":"Inconnu","quantity":"2"}})"}) {
        const Catalogue::Saisie s = Catalogue::saisieDepuisRecord(texte);
        QCOMPARE(q(s.produit), QStringLiteral("fenetre-pvc"));
        QCOMPARE(s.largeur, std::optional(1200));
        QCOMPARE(s.quantite, std::optional(1));
        QVERIFY(s.options.empty());
    }
}

void TestSandboxPrix::formulaireNeuf()
{
    Catalogue::Saisie s = saisie("porte-fenetre-alu", 1400, 2150, 1, {"feuillete"});
    s.repere = "<b>Cuisine & co</b>";
    // A token with a double quote and a repère with markup and an ampersand must both come out
    // HTML-escaped. Quote id 4711 produces the update notice, and the lower-case brand argument
    // appears capitalised in the title.
    const QString page = q(PagePrix::formulaire("a\"b", "olka", s, "4711", {}));
    QVERIFY(page.contains(QStringLiteral("<title>Chiffrage Olka</title>")));
    QVERIFY(page.contains(QStringLiteral("<p class=\"info\">Mise à jour du devis n° 4711.</p>")));
    QVERIFY(page.contains(QStringLiteral("name=\"jeton\" value=\"a&quot;b\"")));
    QVERIFY(page.contains(QStringLiteral("value=\"&lt;b&gt;Cuisine &amp; co&lt;/b&gt;\"")));
    // An empty problem list means no alert box and no field marked invalid.
    QVERIFY(!page.contains(QStringLiteral("role=\"alert\"")));
    QVERIFY(!page.contains(QStringLiteral("aria-invalid=\"true\"")));
    // Each product with its list price and default size, for a reader without script.
    QVERIFY(page.contains(QStringLiteral("<option value=\"porte-fenetre-alu\" data-largeur=\"1400\" "
                                         "data-hauteur=\"2150\" selected>Porte-fenêtre aluminium "
                                         "(1 290,00 € en 1400 × 2150 mm)</option>")));
    // The ticked option is checked, with its surcharge shown; the unticked one is not.
    QVERIFY(page.contains(QStringLiteral("value=\"feuillete\" checked>")));
    QVERIFY(page.contains(QStringLiteral("Vitrage feuilleté 44.2 (+ 124,00 €)")));
    QVERIFY(!page.contains(QStringLiteral("value=\"oscillo\" checked")));
    QVERIFY(page.contains(QStringLiteral("remise de 22 % sur le prix public")));
}

void TestSandboxPrix::formulaireRefuse()
{
    const Catalogue::Saisie s = saisie("fenetre-pvc", QVariant(), QVariant(1500), QVariant(100));
    // verifier's problems for a missing width and quantity 100 go to the page as they come, with
    // an empty quote id.
    const QString page = q(PagePrix::formulaire("t", "trun", s, "", Catalogue::verifier(s)));
    QVERIFY(page.contains(QStringLiteral("<title>À corriger – Chiffrage Trun</title>")));
    const QRegularExpression lien(QStringLiteral("<li><a href=\"#(\\w+)\">"));
    QStringList liens;
    // Collects the anchors of the error summary, which must list the two bad fields in page order,
    // each linking to its input's id.
    for (auto it = lien.globalMatch(page); it.hasNext();)
        liens << it.next().captured(1);
    QCOMPARE(liens, (QStringList{"largeur", "quantite"}));
    QVERIFY(page.contains(QStringLiteral("role=\"alert\"")));
    // Typed values come back; one that was no whole number comes back empty.
    QVERIFY(page.contains(
        QStringLiteral("id=\"largeur\" name=\"largeur\" required min=\"300\" max=\"4000\" "
                       "value=\"\" aria-invalid=\"true\" aria-describedby=\"largeur-erreur\">")));
    QVERIFY(
        page.contains(QStringLiteral("<p class=\"aide-erreur\" id=\"largeur-erreur\">La largeur doit être "
                                     "un nombre entier de 300 à 4000 mm.</p>")));
    // A typed but out-of-range value is kept. The valid height carries neither aria-invalid nor
    // aria-describedby.
    QVERIFY(page.contains(
        QStringLiteral("id=\"quantite\" name=\"quantite\" required min=\"1\" max=\"99\" value=\"100\" "
                       "aria-invalid=\"true\" aria-describedby=\"quantite-erreur\">")));
    QVERIFY(page.contains(
        QStringLiteral("id=\"hauteur\" name=\"hauteur\" required min=\"300\" max=\"4000\" value=\"1500\">")));
    // An empty quote id gives no update notice.
    QVERIFY(!page.contains(QStringLiteral("Mise à jour du devis")));
}

void TestSandboxPrix::confirmation_data()
{
    QTest::addColumn<QString>("produit");
    QTest::addColumn<int>("largeur");
    QTest::addColumn<int>("hauteur");
    QTest::addColumn<int>("quantite");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("repere");
    QTest::addColumn<QString>("resume");
    QTest::addColumn<QStringList>("prix");

    QTest::newRow("fenêtre") << "fenetre-pvc" << 1200 << 1350 << 2 << QStringList{"oscillo", "croisillons"}
                             << QStringLiteral("Salon")
                             << QStringLiteral("Devis n° 5001 : 2 × Fenêtre PVC, 1200 × 1350 mm (Salon).")
                             << QStringList{QStringLiteral("1 210,00 €"), QStringLiteral("943,80 €"),
                                            QStringLiteral("12,50 €")};
    // With no repère the summary ends after the size, and the missing eco-contribution shows as
    // text rather than an amount.
    QTest::newRow("volet sans éco-participation")
        << "volet-roulant" << 2400 << 1500 << 3 << QStringList{} << QString()
        << QStringLiteral("Devis n° 5001 : 3 × Volet roulant électrique, 2400 × 1500 mm.")
        << QStringList{QStringLiteral("2 799,99 €"), QStringLiteral("2 183,99 €"),
                       QStringLiteral("sans objet")};
}

void TestSandboxPrix::confirmation()
{
    QFETCH(QString, produit);
    QFETCH(int, largeur);
    QFETCH(int, hauteur);
    QFETCH(int, quantite);
    QFETCH(QStringList, options);
    QFETCH(QString, repere);
    QFETCH(QString, resume);
    QFETCH(QStringList, prix);

    Catalogue::Saisie s = saisie(produit, largeur, hauteur, quantite, options);
    if (!repere.isEmpty())
        s.repere = repere.toStdString();
    // Quote id 5001 and the prices chiffrer gives. In the first row, 121000, 94380 and 1250 cents
    // display as 1 210,00 €, 943,80 € and 12,50 €.
    const QString page = q(PagePrix::confirmation("pavesc", "5001", s, Catalogue::chiffrer(s)));
    QVERIFY(page.contains(QStringLiteral("<title>Chiffrage enregistré</title>")));
    QVERIFY2(page.contains(resume), qPrintable(page));
    const QStringList lignes{QStringLiteral("Prix public"), QStringLiteral("Prix revendeur"),
                             QStringLiteral("Éco-participation")};
    // Each table row pairs a label with the price at the same index in the row's prix list.
    for (qsizetype i = 0; i < lignes.size(); ++i)
        QVERIFY2(page.contains(QStringLiteral("<tr><th>%1</th><td>%2</td></tr>").arg(lignes[i], prix[i])),
                 qPrintable(lignes[i]));
    // The lower-case brand argument appears capitalised in the closing sentence.
    QVERIFY(page.contains(QStringLiteral("Revenez au configurateur Pavesc")));
}

// Runs every slot under a QCoreApplication; the page builders and QImage decoding need no window
// system.
QTEST_GUILESS_MAIN(TestSandboxPrix)
#include "tst_sandbox_prix.moc"
