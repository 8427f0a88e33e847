/*
 * Checks how LectureXml decodes answer documents. Table rows compare the text of the Project
 * element with its expected decoding. One set of rows follows a NUL reference through element
 * text, an attribute value and DocumentResultat's serialisation. A last set expects the
 * constructor itself to throw Erreur.
 */
#include "base/Erreur.h"
#include "service/DocumentResultat.h"
#include "service/LectureXml.h"

#include <QTest>

// The XML answers' reader: what it keeps, what it replaces, what it refuses.
class TestLectureXml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textes_data();
    void textes();
    void nulGardeLeTexte_data();
    void nulGardeLeTexte();
    void refus_data();
    void refus();
};

void TestLectureXml::textes_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("texte");
    const QString remplace(QChar::ReplacementCharacter);
    // Named, decimal and hexadecimal references are all decoded; &#233; and &#xE9; both give é.
    QTest::newRow("references") << QByteArray("<Configurateur><Project>&lt;&amp;&gt;&quot;&apos;&#233;&#xE9;"
                                              "</Project></Configurateur>")
                                << QStringLiteral("<&>\"'éé");
    // Unknown entities and malformed references stay as literal text and do not make the document
    // fail.
    QTest::newRow("entite inconnue gardee")
        << QByteArray("<Configurateur><Project>a&nbsp;b&;c&#;d&#xZ;</Project></Configurateur>")
        << QStringLiteral("a&nbsp;b&;c&#;d&#xZ;");
    // &#7; is a control character and &#xFFFE; a noncharacter; each becomes one U+FFFD while the
    // text around it is kept.
    QTest::newRow("interdit remplace")
        << QByteArray("<Configurateur><Project>a&#7;b&#xFFFE;c</Project></Configurateur>")
        << QStringLiteral("a") + remplace + QStringLiteral("b") + remplace + QStringLiteral("c");
    // Each surrogate written as its own reference becomes U+FFFD. &#128512; is a full code point
    // and yields one character, which QString holds as a surrogate pair.
    QTest::newRow("demi-codes en references")
        << QByteArray("<Configurateur><Project>&#xD83D;&#xDE00;&#128512;</Project></Configurateur>")
        << remplace + remplace + QStringLiteral("\U0001F600");
    // CDATA content is taken literally, even a NUL reference inside it.
    QTest::newRow("cdata litteral")
        << QByteArray("<Configurateur><Project><![CDATA[&#0;&amp;]]></Project></Configurateur>")
        << QStringLiteral("&#0;&amp;");
    // The raw byte 0xE9 is read through the declared Latin-1 encoding, and a reference beyond
    // Latin-1 (&#8217;) is still decoded.
    QTest::newRow("latin-1 declare")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                      "<Configurateur><Project>S\xE9jour &#8217;</Project></Configurateur>")
        << QStringLiteral("Séjour ’");
    // A missing element gives an empty text, not an exception.
    QTest::newRow("absent") << QByteArray("<Configurateur/>") << QString();
}

void TestLectureXml::textes()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, texte);
    QCOMPARE(LectureXml(xml).texte("Project"), texte);
}

void TestLectureXml::nulGardeLeTexte_data()
{
    QTest::addColumn<QByteArray>("reference");
    // Four spellings of U+0000: decimal and hexadecimal, with and without leading zeros.
    for (const char* reference : {"&#0;", "&#00;", "&#x0;", "&#x000;"})
        QTest::newRow(reference) << QByteArray(reference);
}

// A reference to U+0000 is a character XML forbids like the others: U+FFFD, and the
// rest of the text is kept, in texts, attribute values and the result document.
void TestLectureXml::nulGardeLeTexte()
{
    QFETCH(QByteArray, reference);
    const QByteArray xml = "<Configurateur><Project>47" + reference + "11</Project><Jeton a=\"x" + reference +
                           "y\">T" + reference + "U</Jeton></Configurateur>";
    const QString remplace(QChar::ReplacementCharacter);
    const LectureXml lecture(xml);
    QCOMPARE(lecture.texte("Project"), QStringLiteral("47") + remplace + QStringLiteral("11"));
    QCOMPARE(QString::fromUtf8(lecture.racine().child("Jeton").attribute("a").value()),
             QStringLiteral("x") + remplace + QStringLiteral("y"));
    // The result document is serialised in ISO-8859-1, so U+FFFD (0xFFFD = 65533) is written back
    // as &#65533;, with CRLF after the declaration and at the end.
    QCOMPARE(
        DocumentResultat(LectureXml(xml)).serialiser(),
        QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Configurateur><Project>47&#65533;11"
                   "</Project><Jeton a=\"x&#65533;y\">T&#65533;U</Jeton></Configurateur>\r\n"));
}

void TestLectureXml::refus_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("pas du xml") << QByteArray("pas du xml <");
    QTest::newRow("non ferme") << QByteArray("<Configurateur><Jeton>");
    // Seventy nested elements, more levels than the reader accepts.
    QTest::newRow("trop profond") << QByteArray("<a>").repeated(70) + QByteArray("</a>").repeated(70);
}

void TestLectureXml::refus()
{
    QFETCH(QByteArray, xml);
    QVERIFY_THROWS_EXCEPTION(Erreur, LectureXml{xml});
}

QTEST_GUILESS_MAIN(TestLectureXml)
#include "tst_lecturexml.moc"
