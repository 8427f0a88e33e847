/*
 * Tests DocumentJson::analyser and the Json helpers. An accepted value reads two ways: texteBrut
 * gives strings unquoted and other values as written, and texteJson gives compact JSON. Numbers
 * keep their original text, and object members keep their order and any duplicates. Malformed
 * text, invalid UTF-8, lone surrogates, trailing data and nesting deeper than 64 all give an empty
 * optional. echapperChaine escapes a string and encodes it as UTF-8.
 */
#include "service/Json.h"

#include <QTest>

class TestJson : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deuxLectures_data();
    void deuxLectures();
    void ordreEtDoublons();
    void refus_data();
    void refus();
    void enPlace();
    void echappement();
};

void TestJson::deuxLectures_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("brut");
    QTest::addColumn<QString>("enJson");

    QTest::newRow("chaine") << QByteArray("\"Salon\"") << QStringLiteral("Salon")
                            << QStringLiteral("\"Salon\"");
    QTest::newRow("chaine echappee") << QByteArray(R"("a\"b\\c\u00e9\n")") << QStringLiteral("a\"b\\cé\n")
                                     << QStringLiteral(R"("a\"b\\cé\n")");
    // Numbers keep their text: 12.50 is not shortened to 12.5, and a 30-digit integer survives
    // beyond 64-bit range.
    QTest::newRow("decimal garde") << QByteArray("12.50") << QStringLiteral("12.50")
                                   << QStringLiteral("12.50");
    QTest::newRow("exposant garde") << QByteArray("1e3") << QStringLiteral("1e3") << QStringLiteral("1e3");
    QTest::newRow("grand entier") << QByteArray("123456789012345678901234567890")
                                  << QStringLiteral("123456789012345678901234567890")
                                  << QStringLiteral("123456789012345678901234567890");
    // Whitespace around the value is skipped.
    QTest::newRow("null") << QByteArray(" null ") << QStringLiteral("null") << QStringLiteral("null");
    QTest::newRow("vrai") << QByteArray("true") << QStringLiteral("true") << QStringLiteral("true");
    // Whitespace between tokens is dropped in both readings, and 1.0 keeps its decimal.
    QTest::newRow("objet") << QByteArray(R"({ "a" : 1.0, "b" : [ null, "x" ] })")
                           << QStringLiteral(R"({"a":1.0,"b":[null,"x"]})")
                           << QStringLiteral(R"({"a":1.0,"b":[null,"x"]})");
}

void TestJson::deuxLectures()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, brut);
    QFETCH(QString, enJson);
    // analyser returns an empty optional for any refused input; a present one holds the root
    // value.
    const std::optional<DocumentJson> document = DocumentJson::analyser(json);
    QVERIFY(document);
    QCOMPARE(Json::texteBrut(document->racine()), brut);
    QCOMPARE(Json::texteJson(document->racine()), enJson);
}

void TestJson::ordreEtDoublons()
{
    const std::optional<DocumentJson> document =
        DocumentJson::analyser(R"({"z":1,"errorCode":"A","m":null,"errorCode":"B"})");
    QVERIFY(document && document->racine().estObjet());
    const ValeurJson* v = &document->racine();
    // Both "errorCode" members are kept, and all four stay in source order.
    QCOMPARE(v->membres.size(), size_t(4));
    QCOMPARE(v->membres[0].nom, "z");
    QCOMPARE(v->membres[3].nom, "errorCode");
    // With duplicates, membre returns the first match, "A".
    QCOMPARE(Json::texteBrut(*v->membre("errorCode")), QStringLiteral("A"));
    // Member lookup is case-sensitive.
    QVERIFY(!v->membre("ErrorCode"));
    QVERIFY(!v->membre("absent"));
}

void TestJson::refus_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("vide") << QByteArray();
    QTest::newRow("tronque") << QByteArray(R"({"a":)");
    QTest::newRow("suite apres la valeur") << QByteArray("{} x");
    // \xE9 is a lone Latin-1 byte, not valid UTF-8.
    QTest::newRow("utf-8 invalide") << QByteArray("\"caf\xE9\"");
    QTest::newRow("virgule finale") << QByteArray("[1,]");
    // Lone surrogates, high or low, are no character: refused alike.
    QTest::newRow("demi-code haut seul") << QByteArray(R"("a\ud800b")");
    QTest::newRow("demi-code bas seul") << QByteArray(R"("a\udc00b")");
    QTest::newRow("demi-codes inverses") << QByteArray(R"("\udc00\ud800")");
    QTest::newRow("demi-code bas seul dans une cle") << QByteArray(R"({"\udfff":1})");
    // The length 10 keeps the NUL and what follows it, so the NUL counts as data after the value.
    QTest::newRow("nul avant la suite") << QByteArray("{}\0{\"a\":1}", 10);
    // Deeper than any answer: refused, and without exhausting the stack.
    QTest::newRow("imbrication excessive") << QByteArray(65, '[') + QByteArray(65, ']');
    QTest::newRow("imbrication demesuree") << QByteArray(1'000'000, '[') + QByteArray(1'000'000, ']');
}

void TestJson::refus()
{
    QFETCH(QByteArray, json);
    QVERIFY(!DocumentJson::analyser(json));
}

void TestJson::enPlace()
{
    // Escapes are resolved in the text itself; the string points into it.
    const std::optional<DocumentJson> document = DocumentJson::analyser(R"({"v":"ab\/c\u00e9", "n": 12.50})");
    QVERIFY(document);
    // \/ is resolved to a plain slash.
    QCOMPARE(Json::texteBrut(*document->racine().membre("v")), QStringLiteral("ab/cé"));
    QCOMPARE(Json::texteBrut(*document->racine().membre("n")), QStringLiteral("12.50"));
    // A surrogate pair is one character.
    QCOMPARE(Json::texteBrut(DocumentJson::analyser(R"("\ud83d\ude00")")->racine()),
             QStringLiteral("\U0001F600"));
    // The deepest nesting allowed still reads.
    QVERIFY(DocumentJson::analyser(QByteArray(64, '[') + QByteArray(64, ']')));
}

void TestJson::echappement()
{
    // ASCII without special characters is unchanged, and "/" is not escaped.
    QCOMPARE(Json::echapperChaine(QStringLiteral("Nord")), QByteArray("Nord"));
    QCOMPARE(Json::echapperChaine(QStringLiteral("a\"b\\c\n/")), QByteArray(R"(a\"b\\c\n/)"));
    // ç becomes its two UTF-8 bytes C3 A7; the literal is split because \xA7 followed by "a" would
    // be read as one longer hex escape.
    QCOMPARE(Json::echapperChaine(QStringLiteral("Façade")), QByteArray("Fa\xC3\xA7"
                                                                        "ade"));
}

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
