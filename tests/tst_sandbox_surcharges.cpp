// How the sandbox reads an override object: every member checked, a wrong one named.
#include "sandbox/Erreur.h"
#include "sandbox/Surcharges.h"

#include <QTest>

using namespace Sandbox;

namespace {

// Parses the test JSON with rapidjson and hands the document to lireSurcharge. Malformed test
// input aborts the run with qFatal, so every refus row reaches lireSurcharge with JSON that
// parses.
Surcharge lire(const QByteArray& json)
{
    rapidjson::Document doc;
    // The explicit length cast from QByteArray's int size lets the parse use exactly the bytes of
    // the array.
    doc.Parse(json.constData(), static_cast<size_t>(json.size()));
    if (doc.HasParseError())
        qFatal("test JSON does not parse: %s", json.constData());
    return lireSurcharge(doc);
}

} // namespace

class TestSandboxSurcharges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refus_data();
    void refus();
    void tousLesMembres();
    void valeursParDefaut();
};

// Pairs each bad override with the exact message lireSurcharge must throw. faux builds the shared
// "wrong value" text naming the member at fault.
void TestSandboxSurcharges::refus_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("raison");

    const auto faux = [](const char* membre) {
        return QStringLiteral("wrong value for override member \"%1\"").arg(QLatin1String(membre));
    };
    // A missing method and a missing path share one message, so both rows expect the same text.
    const QString sansMethodeNiChemin =
        QStringLiteral("an override needs \"method\" and \"path\" (starting with /)");
    QTest::newRow("pas un objet") << QByteArray("[]") << QStringLiteral("an override is a JSON object");
    QTest::newRow("sans chemin") << QByteArray(R"({"method":"GET"})") << sansMethodeNiChemin;
    QTest::newRow("sans méthode") << QByteArray(R"({"path":"/x"})") << sansMethodeNiChemin;
    QTest::newRow("membre inconnu") << QByteArray(R"({"method":"GET","path":"/x","oops":1})")
                                    << QStringLiteral("unknown override member \"oops\"");
    QTest::newRow("méthode nombre") << QByteArray(R"({"method":1,"path":"/x"})") << faux("method");
    QTest::newRow("chemin relatif") << QByteArray(R"({"method":"GET","path":"x"})") << faux("path");
    // 99 and 600 are refused while tousLesMembres accepts 599. A numeric string like "200" is
    // refused too, so the type is checked rather than converted.
    QTest::newRow("statut 99") << QByteArray(R"({"method":"GET","path":"/x","status":99})") << faux("status");
    QTest::newRow("statut 600") << QByteArray(R"({"method":"GET","path":"/x","status":600})")
                                << faux("status");
    QTest::newRow("statut texte") << QByteArray(R"({"method":"GET","path":"/x","status":"200"})")
                                  << faux("status");
    QTest::newRow("type nombre") << QByteArray(R"({"method":"GET","path":"/x","contentType":5})")
                                 << faux("contentType");
    QTest::newRow("en-têtes tableau")
        << QByteArray(R"({"method":"GET","path":"/x","headers":[]})") << faux("headers");
    // One non-string header value among valid ones rejects the whole override.
    QTest::newRow("en-tête nombre") << QByteArray(R"({"method":"GET","path":"/x","headers":{"A":"b","X":1}})")
                                    << faux("headers");
    QTest::newRow("délai négatif") << QByteArray(R"({"method":"GET","path":"/x","delayMs":-1})")
                                   << faux("delayMs");
    QTest::newRow("délai décimal") << QByteArray(R"({"method":"GET","path":"/x","delayMs":1.5})")
                                   << faux("delayMs");
    QTest::newRow("action inconnue") << QByteArray(R"({"method":"GET","path":"/x","action":"explode"})")
                                     << faux("action");
    QTest::newRow("redirection sans adresse")
        << QByteArray(R"({"method":"GET","path":"/x","action":"redirect"})")
        << QStringLiteral("a redirect override needs \"location\"");
    QTest::newRow("adresse nombre") << QByteArray(R"({"method":"GET","path":"/x","location":1})")
                                    << faux("location");
    // 0 and -2 are refused, while tousLesMembres accepts -1 and valeursParDefaut accepts 2.
    QTest::newRow("zéro fois") << QByteArray(R"({"method":"GET","path":"/x","times":0})") << faux("times");
    QTest::newRow("-2 fois") << QByteArray(R"({"method":"GET","path":"/x","times":-2})") << faux("times");
    QTest::newRow("skipAuth texte") << QByteArray(R"({"method":"GET","path":"/x","skipAuth":"yes"})")
                                    << faux("skipAuth");
    QTest::newRow("morceaux nuls") << QByteArray(R"({"method":"GET","path":"/x","chunkBytes":0})")
                                   << faux("chunkBytes");
    QTest::newRow("intervalle négatif")
        << QByteArray(R"({"method":"GET","path":"/x","intervalMs":-5})") << faux("intervalMs");
    // One above the value that tousLesMembres accepts for padBytes.
    QTest::newRow("blancs au-delà de 2 Gio")
        << QByteArray(R"({"method":"GET","path":"/x","padBytes":2147483649})") << faux("padBytes");
    QTest::newRow("blancs négatifs") << QByteArray(R"({"method":"GET","path":"/x","padBytes":-1})")
                                     << faux("padBytes");
}

// Passes only if lireSurcharge throws Erreur with exactly the expected text and status 400. A
// parse that returns fails the row.
void TestSandboxSurcharges::refus()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, raison);
    try {
        lire(json);
        QFAIL("accepted");
    } catch (const Erreur& e) {
        QCOMPARE(QString::fromUtf8(e.what()), raison);
        QCOMPARE(e.statut(), 400);
    }
}

// Sets every member at once. "post" comes back upper-cased, and delayMs 999999 and intervalMs
// 200000 both come out equal to DelaiMaxMs, so large delays are capped there rather than refused.
void TestSandboxSurcharges::tousLesMembres()
{
    const Surcharge s = lire(R"({"method":"post","path":"/a/b","status":599,"body":{"a":[1,"x"]},
        "contentType":"text/plain","headers":{"X-Un":"1","X-Deux":"2"},"delayMs":999999,
        "action":"trickle","location":"http://127.0.0.1/","times":-1,"skipAuth":true,
        "chunkBytes":3,"intervalMs":200000,"padBytes":2147483648})");
    QCOMPARE(QString::fromStdString(s.methode), QStringLiteral("POST"));
    QCOMPARE(QString::fromStdString(s.chemin), QStringLiteral("/a/b"));
    QCOMPARE(s.statut, std::optional(599));
    // A body other than a string is sent as its JSON text.
    QCOMPARE(QString::fromStdString(s.corps), QStringLiteral(R"({"a":[1,"x"]})"));
    QCOMPARE(QString::fromStdString(s.typeContenu), QStringLiteral("text/plain"));
    QVERIFY(s.typeContenuDonne);
    // Headers keep their written order: index 1 is X-Deux, the second one given.
    QCOMPARE(s.entetes.size(), size_t(2));
    QCOMPARE(QString::fromStdString(s.entetes[1].first + "=" + s.entetes[1].second),
             QStringLiteral("X-Deux=2"));
    QCOMPARE(s.delaiMs, DelaiMaxMs);
    QCOMPARE(s.intervalleMs, DelaiMaxMs);
    // The action text "trickle" maps to Action::Filet.
    QVERIFY(s.action == Surcharge::Action::Filet);
    QCOMPARE(QString::fromStdString(s.adresse), QStringLiteral("http://127.0.0.1/"));
    QCOMPARE(s.fois, -1);
    QVERIFY(s.sansAuthentification);
    QCOMPARE(s.morceauOctets, 3);
    QCOMPARE(s.blancs, BlancsMax);
}

// With only method, path, body and times given, the other members keep their defaults. A string
// body is stored as its text without quotes, and typeContenu falls back to TypeJson while
// typeContenuDonne stays false.
void TestSandboxSurcharges::valeursParDefaut()
{
    const Surcharge s = lire(R"({"method":"GET","path":"/x","body":"texte","times":2})");
    QCOMPARE(QString::fromStdString(s.corps), QStringLiteral("texte"));
    QVERIFY(!s.statut);
    QVERIFY(!s.typeContenuDonne);
    QCOMPARE(QString::fromStdString(s.typeContenu), QString::fromLatin1(TypeJson));
    QVERIFY(s.action == Surcharge::Action::Aucune);
    QCOMPARE(s.fois, 2);
    QCOMPARE(s.delaiMs, 0);
    QCOMPARE(s.morceauOctets, 1);
    QCOMPARE(s.intervalleMs, 1000);
    QCOMPARE(s.blancs, std::uint64_t{0});
    QVERIFY(!s.sansAuthentification);
}

// Runs without a GUI application. The moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_GUILESS_MAIN(TestSandboxSurcharges)
#include "tst_sandbox_surcharges.moc"
