#include "base/Erreur.h"
#include "quote/Base64.h"

#include <QRandomGenerator>
#include <QTest>

// The picture's Base64 decoder, fast and in place, against Qt's strict one.
class TestBase64 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void base64CommeQt_data();
    void base64CommeQt();
    void enPlace();
};

void TestBase64::base64CommeQt_data()
{
    QTest::addColumn<QByteArray>("texte");
    for (const char* cas : {"", "QQ==", "QUI=", "QUJD", "QUJDRA==", "QUJDRA", "QUJDR", "Q", "====", "A===",
                            "QU=D", "QUJD====", "QUJ*", "QU JD", "QUJD\n", "Q\r\nUJD", "-_-_", "QUJDRA=="})
        QTest::newRow(cas) << QByteArray(cas);
    // Random texts near the alphabet, so that every path is taken many times over.
    QRandomGenerator alea(1234);
    const QByteArray caracteres = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/==\r\n*";
    for (int i = 0; i < 400; ++i) {
        QByteArray octets(static_cast<qsizetype>(alea.bounded(1, 60)), Qt::Uninitialized);
        for (char& c : octets)
            c = static_cast<char>(alea.bounded(256));
        QByteArray texte =
            octets.toBase64(i % 2 ? QByteArray::Base64Encoding : QByteArray::OmitTrailingEquals);
        for (int n = alea.bounded(3); n > 0; --n)
            texte[alea.bounded(texte.size())] = caracteres.at(alea.bounded(caracteres.size()));
        QTest::newRow(qPrintable(QStringLiteral("aleatoire %1").arg(i))) << texte;
    }
}

// The fast decoding gives what Qt's strict one gives, refusals included.
void TestBase64::base64CommeQt()
{
    QFETCH(QByteArray, texte);
    QByteArray sansRetours = texte;
    sansRetours.removeIf([](char c) { return c == '\r' || c == '\n'; });
    const auto qt = QByteArray::fromBase64Encoding(sansRetours, QByteArray::AbortOnBase64DecodingErrors);
    try {
        const QByteArray decode = Base64::decoder(texte);
        QVERIFY2(bool(qt), "Qt refuses this text");
        QCOMPARE(decode, qt.decoded);
    } catch (const Erreur&) {
        QVERIFY2(!qt, "Qt reads this text");
    }
}

void TestBase64::enPlace()
{
    // A text of its own is decoded over itself: no second buffer for a large picture.
    QByteArray texte = QByteArray(3000, 'x').toBase64();
    const char* avant = texte.constData();
    const QByteArray decode = Base64::decoder(std::move(texte));
    QCOMPARE(decode, QByteArray(3000, 'x'));
    QCOMPARE(decode.constData(), avant);
}

QTEST_GUILESS_MAIN(TestBase64)
#include "tst_base64.moc"
