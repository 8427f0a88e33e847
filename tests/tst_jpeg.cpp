/*
 * Checks JPEG decoding into the bitmap: baseline, progressive and greyscale pictures must give the
 * same pixels as Qt's reader, and cut or malformed data must raise Erreur with no file left under
 * the bitmap's name. The allocation limit is set once in initTestCase and holds for every test,
 * including a large progressive 4:4:4 picture that must still convert within it. progressif444
 * builds that picture with libjpeg, since the test needs a JPEG with no chroma subsampling.
 */
#include "base/Erreur.h"
#include "quote/Image.h"
#include "quote/Jpeg.h"
#include "support/Fichiers.h"
#include "support/Images.h"

#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <vector>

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
    // A progressive JPEG without chroma subsampling (4:4:4), written by libjpeg.
    static QByteArray progressif444(int largeur, int hauteur)
    {
        // Compresses into a buffer that jpeg_mem_dest allocates; the bytes are copied into a
        // QByteArray before the buffer is freed.
        jpeg_compress_struct info{};
        jpeg_error_mgr erreurs{};
        info.err = jpeg_std_error(&erreurs);
        jpeg_create_compress(&info);
        unsigned char* tampon = nullptr;
        unsigned long taille = 0;
        jpeg_mem_dest(&info, &tampon, &taille);
        info.image_width = static_cast<JDIMENSION>(largeur);
        info.image_height = static_cast<JDIMENSION>(hauteur);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // jpeg_set_defaults resets quality and sampling, so it must come before the calls that
        // change them.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 90, TRUE);
        // Sampling factors of 1 on every component turn off chroma subsampling, giving 4:4:4.
        for (int i = 0; i < info.num_components; ++i)
            info.comp_info[i].h_samp_factor = info.comp_info[i].v_samp_factor = 1;
        jpeg_simple_progression(&info);
        jpeg_start_compress(&info, TRUE);
        std::vector<uchar> ligne(static_cast<size_t>(largeur) * 3);
        for (int y = 0; y < hauteur; ++y) {
            for (int x = 0; x < largeur; ++x) {
                // Red follows x and green follows y, while blue is x XOR y; at x = 2000 of 4000,
                // red is 2000*255/4000 = 127.
                ligne[3 * x] = static_cast<uchar>(x * 255 / largeur);
                ligne[3 * x + 1] = static_cast<uchar>(y * 255 / hauteur);
                ligne[3 * x + 2] = static_cast<uchar>((x ^ y) & 0xFF);
            }
            JSAMPROW rangee = ligne.data();
            jpeg_write_scanlines(&info, &rangee, 1);
        }
        jpeg_finish_compress(&info);
        const QByteArray octets(reinterpret_cast<const char*>(tampon), static_cast<qsizetype>(taille));
        jpeg_destroy_compress(&info);
        std::free(tampon);
        return octets;
    }

    QTemporaryDir m_dossier;
};

void TestJpeg::initTestCase()
{
    // Applied once; every row below runs under the same bound.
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
    verifierCommeQt(donnees, m_dossier.filePath(QStringLiteral("pixels.bmp")));
}

void TestJpeg::refus_data()
{
    QTest::addColumn<QByteArray>("donnees");
    const QByteArray entier = encoder(bruit(64, 48, QImage::Format_RGB32), "JPEG");
    // Twenty bytes: the start of the stream, with no picture data behind it.
    QTest::newRow("en-tete seul") << entier.left(20);
    // Cut short: libjpeg fills the rest with grey and only warns.
    QTest::newRow("coupee") << entier.left(entier.size() * 2 / 3);
    // The progressive variant is cut the same way.
    const QByteArray progressif = encoder(bruit(64, 48, QImage::Format_RGB32), "JPEG", true);
    QTest::newRow("progressive coupee") << progressif.left(progressif.size() * 2 / 3);
    // Start-of-image, then an APP0 marker whose length field 0x5555 (21845 bytes) runs past the
    // 100 bytes that follow.
    QTest::newRow("segment demesure") << QByteArray("\xFF\xD8\xFF\xE0\x55\x55") + QByteArray(100, '\x55');
}

void TestJpeg::refus()
{
    QFETCH(QByteArray, donnees);
    const QString chemin = m_dossier.filePath(QStringLiteral("refus.bmp"));
    // Passed as Base64, the form enregistrer takes.
    QVERIFY_THROWS_EXCEPTION(Erreur, enregistrer(chemin, QString::fromLatin1(donnees.toBase64())));
    QVERIFY(!QFile::exists(chemin));
}

// A progressive picture keeps all its coefficients while it decodes: six bytes a pixel
// without chroma subsampling, more than the bound's four. Within the bound, it converts.
void TestJpeg::progressifSansSousEchantillonnage()
{
    // 4000 × 3000 is 12,000,000 pixels, so at six bytes a pixel the coefficients take 72,000,000
    // bytes.
    const QByteArray donnees = progressif444(4000, 3000);
    QVERIFY(Jpeg::estJpeg(donnees));
    const QString chemin = m_dossier.filePath(QStringLiteral("444.bmp"));
    QVERIFY(enregistrer(chemin, QString::fromLatin1(donnees.toBase64())));
    const QImage ecrite(chemin);
    QCOMPARE(ecrite.size(), QSize(4000, 3000));
    const QImage qt = QImage::fromData(donnees);
    // Both corners, the centre and one arbitrary point, checked against Qt's own decoding of the
    // same bytes.
    for (const QPoint p : {QPoint(0, 0), QPoint(2000, 1500), QPoint(3999, 2999), QPoint(1234, 2345)})
        QCOMPARE(ecrite.pixel(p), qt.pixel(p));
}

QTEST_GUILESS_MAIN(TestJpeg)
#include "tst_jpeg.moc"
