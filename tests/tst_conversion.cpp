/*
 * Tests the conversion of a priced record, given as JSON bytes, into the eight ElementsDevis
 * strings and an optional BMP picture, then the merge of those strings into the XML result
 * document. composerDetail builds the multi-line Detail from descriptions, dimensions, options,
 * option descriptions and informations. convertirEnregistrement parses the record and fills the
 * elements; when it is given a path and the record has a picture, it returns a picture object, and
 * valider is called on that object before the file is read back. documentDevis appends the
 * elements to a retrieval answer whose root it checks. Further checks cover lireProject,
 * cheminImage and estNomDeFichierSimple.
 */
#include "base/Erreur.h"
#include "quote/Image.h"
#include "quote/RecupererDevis.h"
#include "support/Fichiers.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

// Allows ElementsDevis as a QTest data column type.
Q_DECLARE_METATYPE(ElementsDevis)

// The priced record to the eight quote elements and the result document, without network.
class TestConversion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void detailExempleTravaille();
    void blocsDuDetail_data();
    void blocsDuDetail();
    void elements_data();
    void elements();
    void enregistrementRefuse_data();
    void enregistrementRefuse();
    void documentGardeLaReponse();
    void cheminEtNomDImage();
    void sansCheminSansImage();

private:
    // Temporary folder for the pictures conversions may write; it is removed with the test object.
    QTemporaryDir m_dossier;
};

namespace {

// The result of analyser is dereferenced without a check, so every call site passes well-formed
// JSON.
DocumentJson produit(const QByteArray& json)
{
    return *DocumentJson::analyser(json);
}

// Builds a solid-colour PNG of the given size in memory and returns it as base64, the form
// printImage.value carries.
QString png(int largeur, int hauteur)
{
    QImage image(largeur, hauteur, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    // Base64 is pure ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(octets.toBase64());
}

} // namespace

void TestConversion::initTestCase()
{
    // Sets the image allocation limit once, before any slot decodes a picture.
    Image::fixerLimiteAllocation();
}

// Worked example: the first description only, then a blank line; one line per dimension as label,
// value and unit, with no blank line after; one line per option name, then a blank line; the
// option descriptions, then a blank line; and the empty informations, which give the last newline.
// The second and third descriptions do not appear.
void TestConversion::detailExempleTravaille()
{
    const DocumentJson p = produit(R"({"descriptions":["Fenêtre deux vantaux","Seconde","Troisième"],
        "dimension1":{"label":"Largeur","value":1200,"unit":"mm"},
        "dimension2":{"label":"Hauteur","value":1350,"unit":"mm"},
        "options":[{"name":"Option A"},{"name":"Option B"}],
        "optionDescriptions":["Texte A"],"informations":[]})");
    QCOMPARE(Devis::composerDetail(p.racine()),
             QStringLiteral("Fenêtre deux vantaux\n\nLargeur 1200 mm\nHauteur 1350 mm\n"
                            "Option A\nOption B\n\nTexte A\n\n\n"));
}

void TestConversion::blocsDuDetail_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("detail");
    // An empty object gives no block at all, not even a blank line.
    QTest::newRow("rien") << QByteArray("{}") << QString();
    // A list that is present but empty still closes its block with one newline.
    QTest::newRow("descriptions vide") << QByteArray(R"({"descriptions":[]})") << QStringLiteral("\n");
    // A dimension with only a label prints the label alone, with no trailing spaces.
    QTest::newRow("dimension label seul")
        << QByteArray(R"({"dimension1":{"label":"Largeur"}})") << QStringLiteral("Largeur\n");
    // Without a label, the line starts with the separating space. 12.50 keeps both decimals, so
    // the number is written as spelled in the JSON.
    QTest::newRow("dimension sans label")
        << QByteArray(R"({"dimension2":{"value":12.50,"unit":"cm"}})") << QStringLiteral(" 12.50 cm\n");
    // Options without a name are skipped.
    QTest::newRow("option sans name")
        << QByteArray(R"({"options":[{"id":1},{"name":"Volet"}]})") << QStringLiteral("Volet\n\n");
    QTest::newRow("options vide") << QByteArray(R"({"options":[]})") << QStringLiteral("\n");
    // Entries that are not strings are written in their JSON form, so null gives null and 3 gives
    // 3.
    QTest::newRow("informations") << QByteArray(R"({"informations":["Pose comprise",null,3]})")
                                  << QStringLiteral("Pose comprise\nnull\n3\n\n");
    // Members of the wrong JSON type count as absent, so no block is produced.
    QTest::newRow("types inattendus: absents")
        << QByteArray(R"({"descriptions":null,"dimension1":"x","options":{"name":"a"},"informations":"y"})")
        << QString();
}

void TestConversion::blocsDuDetail()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, detail);
    QCOMPARE(Devis::composerDetail(produit(json).racine()), detail);
}

void TestConversion::elements_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<ElementsDevis>("attendu");

    // Repere is location wrapped in double quotes, numbers keep their JSON spelling (1250.00,
    // 980.5), and Detail is composerDetail of product.
    ElementsDevis complet;
    complet.Libelle = QStringLiteral("Fenêtre PVC");
    complet.Detail = QStringLiteral("Deux vantaux\n\n");
    complet.Repere = QStringLiteral("\"Salon\"");
    complet.EcoTaxe = QStringLiteral("12.50");
    complet.Quantite = QStringLiteral("2");
    complet.PrixPublic = QStringLiteral("1250.00");
    complet.PrixAchat = QStringLiteral("980.5");
    QTest::newRow("complet")
        << QByteArray(R"({"id":4711,"location":"Salon","product":{"name":"Fenêtre PVC","quantity":2,
        "descriptions":["Deux vantaux"]},"pricing":{"totalPurchaseBasePrice":1250.00,"totalPurchasePrice":980.5,"ecoTax":12.50}})")
        << complet;

    // A JSON null in name or quantity becomes the text null, while a null location or ecoTax
    // leaves Repere and EcoTaxe empty.
    ElementsDevis nulls;
    nulls.Libelle = QStringLiteral("null");
    nulls.Quantite = QStringLiteral("null");
    QTest::newRow("nulls") << QByteArray(R"({"id":1,"location":null,"product":{"name":null,"quantity":null},
        "pricing":{"ecoTax":null}})")
                           << nulls;

    // The string "null" behaves differently in two fields: location keeps it, quoted, while ecoTax
    // gives an empty EcoTaxe.
    ElementsDevis chaineNull;
    chaineNull.Repere = QStringLiteral("\"null\"");
    chaineNull.EcoTaxe = QString();
    QTest::newRow("location chaine null, ecoTax chaine null")
        << QByteArray(R"({"id":1,"location":"null","pricing":{"ecoTax":"null"}})") << chaineNull;

    // The inner quotes are unescaped and placed inside the added outer quotes.
    ElementsDevis echappe;
    echappe.Repere = QStringLiteral(R"("Cuisine \"est\"")");
    QTest::newRow("location echappee") << QByteArray(R"({"id":1,"location":"Cuisine \"est\""})") << echappe;

    // id may be a string; with no product and no pricing, every element stays empty.
    QTest::newRow("produit et prix absents") << QByteArray(R"({"id":"A1"})") << ElementsDevis();
    // product and pricing of the wrong type are ignored rather than refused.
    QTest::newRow("produit pas un objet")
        << QByteArray(R"({"id":1,"product":"x","pricing":[1]})") << ElementsDevis();
    // A printImage without value gives no picture and no error.
    QTest::newRow("printImage sans value")
        << QByteArray(R"({"id":1,"printImage":{"type":"png"}})") << ElementsDevis();
}

// No row here has a picture: image stays unset, Image stays empty and no file appears at the given
// path.
void TestConversion::elements()
{
    QFETCH(QByteArray, json);
    QFETCH(ElementsDevis, attendu);
    const QString image = m_dossier.filePath(QStringLiteral("elements.bmp"));
    const Devis::Conversion conversion = Devis::convertirEnregistrement(json, image);
    const ElementsDevis& obtenu = conversion.elements;
    QVERIFY(!conversion.image);
    QCOMPARE(obtenu.Libelle, attendu.Libelle);
    QCOMPARE(obtenu.Detail, attendu.Detail);
    QCOMPARE(obtenu.Repere, attendu.Repere);
    QCOMPARE(obtenu.EcoTaxe, attendu.EcoTaxe);
    QCOMPARE(obtenu.Quantite, attendu.Quantite);
    QCOMPARE(obtenu.PrixPublic, attendu.PrixPublic);
    QCOMPARE(obtenu.PrixAchat, attendu.PrixAchat);
    QCOMPARE(obtenu.Image, QString());
    QVERIFY(!QFile::exists(image));
}

void TestConversion::enregistrementRefuse_data()
{
    // Each row must throw Erreur: text that is not JSON, a top-level array, a missing id, and a
    // picture value that cannot be read as an image.
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("pas du JSON") << QByteArray("<html>");
    QTest::newRow("tableau") << QByteArray(R"([{"id":1}])");
    QTest::newRow("sans id") << QByteArray(R"({"product":{"name":"x"}})");
    QTest::newRow("image illisible") << QByteArray(R"({"id":1,"printImage":{"value":"bm9uIQ=="}})");
}

void TestConversion::enregistrementRefuse()
{
    QFETCH(QByteArray, json);
    const QString image = m_dossier.filePath(QStringLiteral("refuse.bmp"));
    QVERIFY_THROWS_EXCEPTION(Erreur, Devis::convertirEnregistrement(json, image));
    // A refused record leaves no picture file behind.
    QVERIFY(!QFile::exists(image));
}

// The answer's children keep their order and the eight elements follow them. Empty elements are
// self-closing, é is the single byte E9, and ’ becomes &#8217;.
void TestConversion::documentGardeLaReponse()
{
    const QString image = m_dossier.filePath(QStringLiteral("4711.bmp"));
    const QByteArray record =
        R"({"id":4711,"product":{"name":"Porte d’entrée","quantity":1},"printImage":{"value":")" +
        png(30, 20).toLatin1() + R"("}})";
    Devis::Conversion conversion = Devis::convertirEnregistrement(record, image);
    const ElementsDevis& elements = conversion.elements;
    // Image carries the target path as soon as the record has a picture.
    QCOMPARE(elements.Image, image);
    QVERIFY(conversion.image);
    // After valider, the file reread at the path has the 30 × 20 size of the encoded PNG.
    conversion.image->valider();
    QCOMPARE(QImage(image).size(), QSize(30, 20));

    const QByteArray reponse =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Configurateur><Jeton>T</Jeton>"
        "<Passerelle>olka</Passerelle><Project>4711</Project><Client>Dupr\xE9</Client></Configurateur>";
    QCOMPARE(
        Devis::documentDevis(LectureXml(reponse), elements).serialiser(),
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Configurateur><Jeton>T</Jeton><Passerelle>olka"
        "</Passerelle><Project>4711</Project><Client>Dupr\xE9</Client><Libelle>Porte d&#8217;entr\xE9"
        "e</Libelle><Detail/><Repere/><EcoTaxe/><Quantite>1</Quantite><PrixPublic/><PrixAchat/><Image>" +
            image.toUtf8() + "</Image></Configurateur>\r\n");
    // documentDevis refuses an answer whose root is not Configurateur.
    QVERIFY_THROWS_EXCEPTION(Erreur, Devis::documentDevis(LectureXml("<Autre/>"), elements));
    // lireProject throws on unreadable XML and on a wrong root, but gives an empty string for a
    // Configurateur with no Project.
    QVERIFY_THROWS_EXCEPTION(Erreur, Devis::lireProject(LectureXml("pas du xml <")));
    QVERIFY_THROWS_EXCEPTION(Erreur, Devis::lireProject(LectureXml("<Autre/>")));
    QCOMPARE(Devis::lireProject(LectureXml(reponse)), QStringLiteral("4711"));
    QCOMPARE(Devis::lireProject(LectureXml("<Configurateur><Jeton>T</Jeton></Configurateur>")), QString());
}

// The picture goes next to the result file, named after the project with .bmp. A backslash path
// keeps its separators, and a bare file name resolves against the current folder.
void TestConversion::cheminEtNomDImage()
{
    QCOMPARE(Devis::cheminImage(QStringLiteral("/tmp/hote/resultat.xml"), QStringLiteral("4711")),
             QStringLiteral("/tmp/hote/4711.bmp"));
    QCOMPARE(Devis::cheminImage(QStringLiteral("C:\\Hote\\resultat.xml"), QStringLiteral("9")),
             QStringLiteral("C:\\Hote\\9.bmp"));
    QCOMPARE(Devis::cheminImage(QStringLiteral("resultat.xml"), QStringLiteral("9")),
             QDir::currentPath() + QStringLiteral("/9.bmp"));
    // Names that could leave the folder or span lines are refused: the dot names, either separator
    // and a newline.
    for (const QString& refuse : {QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../4711"),
                                  QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral("47\n11")})
        QVERIFY2(!Devis::estNomDeFichierSimple(refuse), qPrintable(refuse));
    QVERIFY(Devis::estNomDeFichierSimple(QStringLiteral("4711")));
    // Spaces and dots inside a name are accepted.
    QVERIFY(Devis::estNomDeFichierSimple(QStringLiteral("devis 12.v2")));
}

// Without a path, the picture is decoded (an invalid one refused) but nothing is written.
void TestConversion::sansCheminSansImage()
{
    // An empty current folder makes any file written relative to it visible.
    QTemporaryDir vide;
    // The current folder stays changed after this slot; it is the last slot declared, so the
    // earlier checks on bare names run before it.
    QVERIFY(QDir::setCurrent(vide.path()));
    const QByteArray record = R"({"id":4711,"printImage":{"value":")" + png(4, 4).toLatin1() + R"("}})";
    const Devis::Conversion conversion = Devis::convertirEnregistrement(record, QString());
    QVERIFY(!conversion.image);
    QCOMPARE(conversion.elements.Image, QString());
    QVERIFY(QDir(vide.path()).isEmpty());
    // Base64 that cannot be decoded is refused even though no file would be written.
    QVERIFY_THROWS_EXCEPTION(
        Erreur, Devis::convertirEnregistrement(R"({"id":1,"printImage":{"value":"QU*D"}})", QString()));
}

QTEST_GUILESS_MAIN(TestConversion)
#include "tst_conversion.moc"
