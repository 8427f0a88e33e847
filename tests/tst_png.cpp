#include "base/Erreur.h"
#include "quote/Image.h"
#include "quote/Png.h"
#include "support/Fichiers.h"
#include "support/Images.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <png.h>

using namespace Images;

// PNG pictures through libpng into the bitmap.
class TestPng : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void memesPixelsQueQt_data();
    void memesPixelsQueQt();
    void refus_data();
    void refus();

private:
    // An interlaced (Adam7) RGBA PNG, which Qt cannot write.
    static QByteArray pngEntrelace(const QImage& source)
    {
        const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
        QByteArray octets;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(
            png, &octets,
            [](png_structp p, png_bytep d, size_t n) {
                static_cast<QByteArray*>(png_get_io_ptr(p))
                    ->append(reinterpret_cast<const char*>(d), static_cast<qsizetype>(n));
            },
            nullptr);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width()),
                     static_cast<png_uint_32>(image.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                     PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        std::vector<png_bytep> lignes;
        for (int y = 0; y < image.height(); ++y)
            lignes.push_back(const_cast<png_bytep>(image.constScanLine(y)));
        png_set_rows(png, info, lignes.data());
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        png_destroy_write_struct(&png, &info);
        return octets;
    }

    QTemporaryDir m_dossier;
};

void TestPng::initTestCase()
{
    Image::fixerLimiteAllocation();
}

void TestPng::memesPixelsQueQt_data()
{
    QTest::addColumn<QByteArray>("donnees");
    QTest::newRow("png rvb") << encoder(bruit(61, 37, QImage::Format_RGB32), "PNG");
    QTest::newRow("png transparent") << encoder(bruit(61, 37, QImage::Format_ARGB32), "PNG");
    QTest::newRow("png palette") << encoder(bruit(33, 20, QImage::Format_Indexed8), "PNG");
    QTest::newRow("png gris") << encoder(bruit(33, 20, QImage::Format_Grayscale8), "PNG");
    QTest::newRow("png entrelace") << pngEntrelace(bruit(29, 17, QImage::Format_ARGB32));
}

// Where Qt is right (8-bit samples), the pixels are those Qt draws onto white.
void TestPng::memesPixelsQueQt()
{
    QFETCH(QByteArray, donnees);
    QVERIFY(Png::estPng(donnees));
    const QString chemin = m_dossier.filePath(QStringLiteral("pixels.bmp"));
    QVERIFY(enregistrer(chemin, QString::fromLatin1(donnees.toBase64())));
    const QImage ecrite(chemin);
    const QImage attendue = surBlanc(donnees);
    QCOMPARE(ecrite.size(), attendue.size());
    QCOMPARE(ecrite.convertToFormat(QImage::Format_RGB32), attendue);
}

void TestPng::refus_data()
{
    QTest::addColumn<QByteArray>("donnees");
    // A PNG that announces 5000 x 5000 pixels in a few bytes: refused from its header.
    QByteArray bombe = encoder(QImage(1, 1, QImage::Format_RGB32), "PNG");
    qToBigEndian<quint32>(5000, bombe.data() + 16);
    qToBigEndian<quint32>(5000, bombe.data() + 20);
    QTest::newRow("bombe png") << bombe;
    const QByteArray entier = encoder(bruit(61, 37, QImage::Format_RGB32), "PNG");
    QTest::newRow("coupee") << entier.left(entier.size() / 2);
    QTest::newRow("signature seule") << entier.left(8);
}

void TestPng::refus()
{
    QFETCH(QByteArray, donnees);
    const QString chemin = m_dossier.filePath(QStringLiteral("refus.bmp"));
    QVERIFY_THROWS_EXCEPTION(Erreur, enregistrer(chemin, QString::fromLatin1(donnees.toBase64())));
    QVERIFY(!QFile::exists(chemin));
}

QTEST_GUILESS_MAIN(TestPng)
#include "tst_png.moc"
