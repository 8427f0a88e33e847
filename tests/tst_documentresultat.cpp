/*
 * Tests DocumentResultat, the XML result document written in ISO-8859-1, and the Texte helpers it
 * relies on. Resultat::enveloppe builds a Configurateur root holding Project and one named block
 * with Code and Libelle. A DocumentResultat can also start from a LectureXml answer, take extra
 * children through ajouter, and then be serialised to bytes or written to a file with ecrire. The
 * checks cover exact bytes, escaping, characters outside Latin-1 as numeric references, rereading
 * with pugixml and QXmlStreamReader, replacement of characters XML 1.0 forbids, and failing
 * writes.
 */
#include "base/Erreur.h"
#include "base/Texte.h"
#include "service/DocumentResultat.h"
#include "support/Fichiers.h"

#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

class TestDocumentResultat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exempleCommande();
    void enveloppe_data();
    void enveloppe();
    void relectureIdentique();
    void depuisReponseDeRecuperation();
    void reponseIllisible();
    void ecritureRemplaceOuEchoue();
    void texteLatin1();
    void relectureStricte_data();
    void relectureStricte();

private:
    // Temporary folder for written result files; it is removed with the test object.
    QTemporaryDir m_dossier;
};

// Compares the written file byte for byte: CRLF after the declaration and after the root, and no
// indentation.
void TestDocumentResultat::exempleCommande()
{
    const QByteArray attendu = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                               "<Configurateur><Project>4711</Project><Commande><Code>REFERENCE</Code>"
                               "<Libelle>CDE-815</Libelle></Commande></Configurateur>\r\n"
                               // The file ends with an empty line.
                               "\r\n";
    const QString chemin = m_dossier.filePath(QStringLiteral("resultat.xml"));
    // The first argument names the block under the root, here Commande.
    Resultat::enveloppe("Commande", QStringLiteral("4711"), QStringLiteral("REFERENCE"),
                        QStringLiteral("CDE-815"))
        .ecrire(chemin);
    QCOMPARE(lireFichier(chemin), attendu);
}

void TestDocumentResultat::enveloppe_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("libelle");
    QTest::addColumn<QByteArray>("racine");

    // Empty strings give self-closing elements, not missing ones.
    QTest::newRow("valeurs vides") << QString() << QString() << QString()
                                   << QByteArray("<Configurateur><Project/><Verification><Code/><Libelle/>"
                                                 "</Verification></Configurateur>");
    // &, < and > are escaped in text, while double quotes and apostrophes are left as they are.
    QTest::newRow("balisage echappe")
        << QStringLiteral("a&b<c>") << QStringLiteral("X") << QStringLiteral("\"q\" & 'r'")
        << QByteArray("<Configurateur><Project>a&amp;b&lt;c&gt;</Project><Verification>"
                      "<Code>X</Code><Libelle>\"q\" &amp; 'r'</Libelle></Verification>"
                      "</Configurateur>");
    // Latin-1 letters are written as one byte each, matching the declared encoding.
    QTest::newRow("accents: un octet")
        << QStringLiteral("812") << QStringLiteral("C") << QStringLiteral("éèê")
        << QByteArray("<Configurateur><Project>812</Project><Verification><Code>C</Code>"
                      "<Libelle>\xE9\xE8\xEA</Libelle></Verification></Configurateur>");
    // A character outside Latin-1 becomes a decimal numeric reference: U+2019 is 8217.
    QTest::newRow("apostrophe typographique")
        << QStringLiteral("1") << QStringLiteral("PRICER_NOT_ALLOWED") << QStringLiteral("L’utilisateur")
        << QByteArray("<Configurateur><Project>1</Project><Verification>"
                      "<Code>PRICER_NOT_ALLOWED</Code><Libelle>L&#8217;utilisateur"
                      "</Libelle></Verification></Configurateur>");
}

// serialiser gives the declaration, CRLF, the root and a final CRLF, without the extra empty line
// that the file in exempleCommande ends with.
void TestDocumentResultat::enveloppe()
{
    QFETCH(QString, project);
    QFETCH(QString, code);
    QFETCH(QString, libelle);
    QFETCH(QByteArray, racine);
    QCOMPARE(Resultat::enveloppe("Verification", project, code, libelle).serialiser(),
             "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n" + racine + "\r\n");
}

// pugixml must load the ISO-8859-1 bytes, and the values it returns as UTF-8 must equal the
// inputs, including the characters outside Latin-1.
void TestDocumentResultat::relectureIdentique()
{
    const QString libelle = QStringLiteral("Fenêtre & <porte> – L’été \"ok\"");
    const QByteArray octets =
        Resultat::enveloppe("Commande", QStringLiteral("4711"), QStringLiteral("A&B"), libelle).serialiser();
    pugi::xml_document relu;
    QVERIFY(relu.load_buffer(octets.constData(), static_cast<size_t>(octets.size())));
    const pugi::xml_node commande = relu.child("Configurateur").child("Commande");
    QCOMPARE(QString::fromUtf8(commande.child_value("Libelle")), libelle);
    QCOMPARE(QString::fromUtf8(commande.child_value("Code")), QStringLiteral("A&B"));
}

void TestDocumentResultat::depuisReponseDeRecuperation()
{
    // The start text keeps its content; its own declaration gives way to ours.
    DocumentResultat document(
        LectureXml("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Configurateur>\n  <Jeton>T1</Jeton>\n"
                   "  <Passerelle>olka</Passerelle><Project>4711</Project><Autre a=\"1\">S\xE9jour</Autre>"
                   "</Configurateur>\n"));
    // ajouter appends a child holding text under the root. The whitespace between the start text's
    // elements does not reach the output, as the expected bytes show.
    DocumentResultat::ajouter(document.racine(), "Libelle", QStringLiteral("Fenêtre"));
    // Without text, the child is written self-closing.
    DocumentResultat::ajouter(document.racine(), "Image");
    QCOMPARE(document.serialiser(),
             QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Configurateur><Jeton>T1</Jeton>"
                        "<Passerelle>olka</Passerelle><Project>4711</Project><Autre a=\"1\">S\xE9jour</Autre>"
                        "<Libelle>Fen\xEAtre</Libelle><Image/></Configurateur>\r\n"));
}

void TestDocumentResultat::reponseIllisible()
{
    // Truncated XML makes LectureXml throw.
    QVERIFY_THROWS_EXCEPTION(Erreur, LectureXml("<Configurateur><Jeton>"));
    // A root of another name: nothing is added, the document is written as loaded.
    const DocumentResultat autre(LectureXml("<Autre/>"));
    // racine() is null when the root is not Configurateur, so ajouter needs a check on it first.
    QVERIFY(!autre.racine());
    // In an enveloppe, Project is the root's first child, even with all values empty.
    QCOMPARE(Resultat::enveloppe("Commande", {}, {}, {}).racine().first_child().name(), "Project");
}

void TestDocumentResultat::ecritureRemplaceOuEchoue()
{
    const QString chemin = m_dossier.filePath(QStringLiteral("deux.xml"));
    // The second write replaces the whole file: one declaration and only the second content.
    Resultat::enveloppe("Commande", QStringLiteral("1"), QStringLiteral("PREMIER"), {}).ecrire(chemin);
    Resultat::enveloppe("Commande", QStringLiteral("2"), QStringLiteral("SECOND"), {}).ecrire(chemin);
    const QByteArray contenu = lireFichier(chemin);
    QVERIFY(contenu.contains("SECOND"));
    QVERIFY(!contenu.contains("PREMIER"));
    QCOMPARE(contenu.count("<?xml"), 1);

    const QString absent = m_dossier.filePath(QStringLiteral("pas de dossier/r.xml"));
    // A path in a missing folder throws an Erreur whose text contains the path, and no file is
    // left at that path.
    try {
        Resultat::enveloppe("Commande", {}, {}, {}).ecrire(absent);
        QFAIL("writing into a missing folder must fail");
    } catch (const Erreur& erreur) {
        QVERIFY2(erreur.texte().contains(absent), qPrintable(erreur.texte()));
    }
    QVERIFY(!QFile::exists(absent));
    // A path naming a folder fails and leaves the folder as it was.
    QVERIFY_THROWS_EXCEPTION(Erreur, Resultat::enveloppe("Commande", {}, {}, {}).ecrire(m_dossier.path()));
    // The folder is still a folder, and the earlier file is untouched.
    QVERIFY(QFileInfo(m_dossier.path()).isDir());
    QCOMPARE(lireFichier(chemin), contenu);
}

void TestDocumentResultat::texteLatin1()
{
    // Characters above U+00FF become decimal references of their code point, not of UTF-16 units,
    // so U+1F600 gives 128512.
    QCOMPARE(Texte::versLatin1AvecReferences(QStringLiteral("aé€’\U0001F600")),
             QByteArray("a\xE9&#8364;&#8217;&#128512;"));
    // decoderCorpsHttp uses the charset from the content type, UTF-8 for JSON, and with no type it
    // reads bytes that are not UTF-8 as Windows-1252.
    QCOMPARE(Texte::decoderCorpsHttp("caf\xE9", "text/xml; charset=ISO-8859-1"), QStringLiteral("café"));
    QCOMPARE(Texte::decoderCorpsHttp("caf\xC3\xA9", "application/json"), QStringLiteral("café"));
    QCOMPARE(Texte::decoderCorpsHttp("l\x92\xE9t\xE9", QByteArray()), QStringLiteral("l’été"));
    // A body's byte-order mark opens it; inside a value, U+FEFF is kept.
    QCOMPARE(Texte::corpsHttpEnUtf8("\xEF\xBB\xBF{\"a\":1}", "application/json"), QByteArray("{\"a\":1}"));
    // depuisUtf8 keeps a leading mark as the character U+FEFF, unlike corpsHttpEnUtf8.
    QCOMPARE(Texte::depuisUtf8("\xEF\xBB\xBF"
                               "a"),
             QStringLiteral("\uFEFF"
                            "a"));
}

// Each row pairs text given to ajouter with the text a conforming reader must get back.
void TestDocumentResultat::relectureStricte_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("relu");
    // U+FFFD replaces each character that XML 1.0 forbids.
    const QString remplace(QChar::ReplacementCharacter);
    // Carriage returns survive rereading, which a raw CR would not, since a reader turns it into
    // LF.
    QTest::newRow("retours chariot") << QStringLiteral("a\rb\r\nc\n") << QStringLiteral("a\rb\r\nc\n");
    // BEL, VT and NUL are not XML 1.0 characters, and each becomes one U+FFFD.
    QTest::newRow("controles") << QStringLiteral("x\x07y\x0Bz") + QChar(0)
                               << QStringLiteral("x") + remplace + QStringLiteral("y") + remplace +
                                      QStringLiteral("z") + remplace;
    // U+FFFE and U+FFFF are also excluded from XML characters.
    QTest::newRow("non-caracteres") << QStringLiteral("a") + QChar(0xFFFE) + QChar(0xFFFF)
                                    << QStringLiteral("a") + remplace + remplace;
    // Whitespace-only text is kept as text, not dropped like the spacing between elements.
    QTest::newRow("blancs seuls") << QStringLiteral(" \t ") << QStringLiteral(" \t ");
    // Found by fuzzing: a leading U+FEFF is a character here, not a byte-order mark.
    QTest::newRow("U+FEFF en tete") << QStringLiteral("\uFEFF\uFEFFa\U0001F600") + QChar(0xD800)
                                    << QStringLiteral("\uFEFF\uFEFFa\U0001F600") + remplace;
}

// A conforming XML 1.0 reader takes the file and gives back the text that was meant.
void TestDocumentResultat::relectureStricte()
{
    QFETCH(QString, texte);
    QFETCH(QString, relu);
    // The start text too: a retrieval answer with a reference XML 1.0 forbids and CDATA.
    DocumentResultat document(
        LectureXml("<Configurateur><Jeton>a&#7;b</Jeton><Passerelle><![CDATA[x\r\ny]]></Passerelle>"
                   "</Configurateur>"));
    DocumentResultat::ajouter(document.racine(), "Libelle", texte);
    // Collects the text of every element below the root into a map by name; readElementText moves
    // to the element's end tag, so each leaf is read once.
    QXmlStreamReader lecteur(document.serialiser());
    QMap<QString, QString> textes;
    while (!lecteur.atEnd())
        if (lecteur.readNext() == QXmlStreamReader::StartElement &&
            lecteur.name() != QLatin1String("Configurateur"))
            textes.insert(lecteur.name().toString(), lecteur.readElementText());
    // Any well-formedness error, such as a forbidden character written raw, fails here.
    QVERIFY2(!lecteur.hasError(), qPrintable(lecteur.errorString()));
    QCOMPARE(textes.value(QStringLiteral("Libelle")), relu);
    // The forbidden &#7; reference from the start text becomes U+FFFD in the output.
    QCOMPARE(textes.value(QStringLiteral("Jeton")),
             QStringLiteral("a") + QChar(QChar::ReplacementCharacter) + QStringLiteral("b"));
    // The CDATA text reads back with its CRLF as a single LF, unlike the carriage returns of the
    // first row.
    QCOMPARE(textes.value(QStringLiteral("Passerelle")), QStringLiteral("x\ny"));
}

QTEST_GUILESS_MAIN(TestDocumentResultat)
#include "tst_documentresultat.moc"
