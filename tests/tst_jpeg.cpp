#include "base/Erreur.h"
#include "quote/Image.h"
#include "quote/Jpeg.h"
#include "support/Fichiers.h"
#include "support/Images.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Images;

// JPEG pictures through libjpeg into the bitmap.
class TestJpeg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void memesPixelsQueQt_data();
    void memesPixelsQueQt();
    void refus_data();
    void refus();
    void progressifSansSousEchantillonnage();

private:
    QTemporaryDir m_dossier;
};

void TestJpeg::initTestCase()
{
    Image::fixerLimiteAllocation();
}

void TestJpeg::memesPixelsQueQt_data()
{
    QTest::addColumn<QByteArray>("donnees");
    QTest::newRow("jpeg") << encoder(bruit(64, 48, QImage::Format_RGB32), "JPEG");
    QTest::newRow("jpeg progressif") << encoder(bruit(64, 48, QImage::Format_RGB32), "JPEG", true);
    QTest::newRow("jpeg gris") << encoder(bruit(40, 30, QImage::Format_Grayscale8), "JPEG");
}

// libjpeg decodes as Qt's reader does: the same pixels.
void TestJpeg::memesPixelsQueQt()
{
    QFETCH(QByteArray, donnees);
    QVERIFY(Jpeg::estJpeg(donnees));
    const QString chemin = m_dossier.filePath(QStringLiteral("pixels.bmp"));
    QVERIFY(enregistrer(chemin, QString::fromLatin1(donnees.toBase64())));
    const QImage ecrite(chemin);
    const QImage attendue = surBlanc(donnees);
    QCOMPARE(ecrite.size(), attendue.size());
    QCOMPARE(ecrite.convertToFormat(QImage::Format_RGB32), attendue);
}

void TestJpeg::refus_data()
{
    QTest::addColumn<QByteArray>("donnees");
    const QByteArray entier = encoder(bruit(64, 48, QImage::Format_RGB32), "JPEG");
    QTest::newRow("en-tete seul") << entier.left(20);
    // Cut short: libjpeg fills the rest with grey and only warns.
    QTest::newRow("coupee") << entier.left(entier.size() * 2 / 3);
    const QByteArray progressif = encoder(bruit(64, 48, QImage::Format_RGB32), "JPEG", true);
    QTest::newRow("progressive coupee") << progressif.left(progressif.size() * 2 / 3);
    QTest::newRow("segment demesure") << QByteArray("\xFF\xD8\xFF\xE0\x55\x55") + QByteArray(100, '\x55');
}

void TestJpeg::refus()
{
    QFETCH(QByteArray, donnees);
    const QString chemin = m_dossier.filePath(QStringLiteral("refus.bmp"));
    QVERIFY_THROWS_EXCEPTION(Erreur, enregistrer(chemin, QString::fromLatin1(donnees.toBase64())));
    QVERIFY(!QFile::exists(chemin));
}

// A progressive picture keeps all its coefficients while it decodes: six bytes a pixel
// without chroma subsampling, more than the bound's four. Within the bound, it converts.
void TestJpeg::progressifSansSousEchantillonnage()
{
    const QString jpeg = m_dossier.filePath(QStringLiteral("444.jpg"));
    QProcess convert;
    convert.start(QStringLiteral("convert"),
                  {QStringLiteral("-size"), QStringLiteral("4000x3000"), QStringLiteral("gradient:red-blue"),
                   QStringLiteral("-sampling-factor"), QStringLiteral("1x1"), QStringLiteral("-interlace"),
                   QStringLiteral("JPEG"), QStringLiteral("-quality"), QStringLiteral("90"), jpeg});
    QVERIFY2(convert.waitForFinished(60000) && convert.exitCode() == 0,
             "ImageMagick's convert is needed (bash tools/setup.sh installs it)");
    const QByteArray donnees = lireFichier(jpeg);
    QVERIFY(Jpeg::estJpeg(donnees));
    const QString chemin = m_dossier.filePath(QStringLiteral("444.bmp"));
    QVERIFY(enregistrer(chemin, QString::fromLatin1(donnees.toBase64())));
    const QImage ecrite(chemin);
    QCOMPARE(ecrite.size(), QSize(4000, 3000));
    QCOMPARE(ecrite.pixel(2000, 1500), QImage(jpeg).pixel(2000, 1500));
}

QTEST_GUILESS_MAIN(TestJpeg)
#include "tst_jpeg.moc"
