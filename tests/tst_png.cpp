/*
 * Checks the PNG path of the quote's picture handling. PNG bytes, passed as Base64 text, go
 * through enregistrer, and the file it writes is read back with QImage and compared pixel by
 * pixel. Test PNGs come from three sources: Qt's encoder; libpng through ecrirePng and
 * pngEntrelace, for 16-bit, grey-alpha, tRNS and Adam7 pictures; or real pictures that are
 * truncated or have a forged header. Expected pixels are the samples composited over white and
 * rounded once: rgbaDe, then surBlancExact, checked by commeAttendu. Where ImageMagick runs, the
 * expected samples are first confirmed by its own decode. Every output file lands in one temporary
 * directory shared by all test slots.
 */
#include "base/Erreur.h"
#include "quote/Image.h"
#include "quote/Png.h"
#include "support/Fichiers.h"
#include "support/Images.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <optional>
#include <png.h>

using namespace Images;

// PNG pictures through libpng into the bitmap.
class TestPng : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs these private slots in declaration order; each slot ending in _data fills rows
    // that the slot of the same name then runs once each.
    void initTestCase();
    void memesPixelsQueQt_data();
    void memesPixelsQueQt();
    void refus_data();
    void refus();
    void compositionExacte_data();
    void compositionExacte();
    void entrelaceeSeizeBitsDansLaBorne();

private:
    // A PNG written by libpng from samples (one quint16 each, whatever the depth),
    // with a transparent colour (tRNS) when given.
    static QByteArray ecrirePng(int largeur, int hauteur, int profondeur, int couleur, bool entrelace,
                                const std::vector<quint16>& echantillons,
                                std::optional<png_color_16> transparente = std::nullopt, int compression = 6)
    {
        // Bytes per row are width × channels × bytes per sample. For 37 pixels of 16-bit RGBA that
        // is 37 × 4 × 2 = 296, and 23 rows make 6808 bytes, two for each of the 3404 samples.
        const int canaux = canauxDe(couleur);
        const size_t pas = static_cast<size_t>(largeur) * canaux * (profondeur / 8);
        std::vector<uchar> octets(pas * hauteur);
        // Samples are packed in the order given. 16-bit ones are stored big-endian, as PNG keeps
        // them, so libpng needs no swap transform; 8-bit ones keep only their low byte. The buffer
        // starts zero-filled, so fewer samples than the picture holds leave the remaining bytes
        // zero.
        for (size_t i = 0; i < echantillons.size(); ++i) {
            if (profondeur == 16)
                qToBigEndian<quint16>(echantillons[i], octets.data() + 2 * i);
            else
                octets[i] = static_cast<uchar>(echantillons[i]);
        }
        QByteArray png;
        png_structp ecriture = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(ecriture);
        // The write callback appends each piece libpng produces to png, reached through the I/O
        // pointer; the flush function is left null because the target is memory.
        png_set_write_fn(
            ecriture, &png,
            [](png_structp p, png_bytep d, size_t n) {
                static_cast<QByteArray*>(png_get_io_ptr(p))
                    ->append(reinterpret_cast<const char*>(d), static_cast<qsizetype>(n));
            },
            nullptr);
        // Level 6 unless told otherwise; the large-picture test passes 1, which changes the
        // compressed size and time but not the decoded samples.
        png_set_compression_level(ecriture, compression);
        png_set_IHDR(ecriture, info, static_cast<png_uint_32>(largeur), static_cast<png_uint_32>(hauteur),
                     profondeur, couleur, entrelace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // For a non-palette picture tRNS carries one colour rather than an alpha table, hence the
        // null table and zero count; pixels of exactly that colour decode as fully transparent.
        if (transparente)
            png_set_tRNS(ecriture, info, nullptr, 0, &*transparente);
        // png_set_rows keeps pointers into octets, so both vectors must stay alive until
        // png_write_png has run.
        std::vector<png_bytep> lignes;
        for (int y = 0; y < hauteur; ++y)
            lignes.push_back(octets.data() + y * pas);
        png_set_rows(ecriture, info, lignes.data());
        png_write_png(ecriture, info, PNG_TRANSFORM_IDENTITY, nullptr);
        png_destroy_write_struct(&ecriture, &info);
        return png;
    }
    // Samples per pixel for the colour types used here; any other type, RGBA included, counts
    // four.
    static int canauxDe(int couleur)
    {
        switch (couleur) {
        case PNG_COLOR_TYPE_GRAY:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        default:
            return 4;
        }
    }
    // What the written samples are, as red, green, blue, alpha on 16 bits: a
    // transparent colour's pixels have alpha 0.
    static QList<quint16> rgbaDe(int profondeur, int couleur, const std::vector<quint16>& echantillons,
                                 std::optional<png_color_16> transparente = std::nullopt)
    {
        const int canaux = canauxDe(couleur);
        // echelle widens 8-bit values to 16 bits: 255 × 257 = 65535. Opaque alpha is set to 65535
        // / echelle so that the same multiplication gives 65535 at both depths.
        const quint16 echelle = profondeur == 16 ? 1 : 257;
        QList<quint16> rgba;
        // Walks whole pixels only; a trailing partial pixel is ignored.
        for (size_t i = 0; i + canaux <= echantillons.size(); i += canaux) {
            const quint16* e = &echantillons[i];
            // Grey-alpha repeats its grey value into red, green and blue and takes alpha from the
            // second sample; RGB has no alpha sample and comes out opaque.
            const bool gris = couleur == PNG_COLOR_TYPE_GRAY_ALPHA;
            const quint16 r = e[0], v = gris ? e[0] : e[1], b = gris ? e[0] : e[2];
            quint16 a = couleur == PNG_COLOR_TYPE_RGB_ALPHA ? e[3] : gris ? e[1] : quint16(65535 / echelle);
            // The tRNS match compares raw samples, before scaling, with the colour given in the
            // same units. For example, (21845, 21845, 21845) in a 16-bit picture gets alpha 0
            // while keeping its colour samples.
            if (transparente && r == transparente->red && v == transparente->green && b == transparente->blue)
                a = 0;
            rgba << quint16(r * echelle) << quint16(v * echelle) << quint16(b * echelle)
                 << quint16(a * echelle);
        }
        return rgba;
    }
    // The picture's samples as ImageMagick decodes them: red, green, blue, alpha, 16 bits.
    static std::vector<quint16> selonImageMagick(const QByteArray& png)
    {
        // Runs convert reading PNG on standard input and writing raw RGBA on standard output, 16
        // bits a sample with the most significant byte first. That is the layout rgbaDe produces.
        QProcess convert;
        convert.start(QStringLiteral("convert"),
                      {QStringLiteral("png:-"), QStringLiteral("-depth"), QStringLiteral("16"),
                       QStringLiteral("-endian"), QStringLiteral("MSB"), QStringLiteral("rgba:-")});
        // Without the program the whole run stops, so a missing tool cannot pass for a decoding
        // mismatch.
        if (!convert.waitForStarted(10000))
            qFatal("ImageMagick's convert is needed (bash tools/setup.sh installs it)");
        convert.write(png);
        // Closing the write channel marks the end of input; without it convert would keep waiting
        // for data.
        convert.closeWriteChannel();
        convert.waitForFinished(60000);
        const QByteArray sortie = convert.readAllStandardOutput();
        // The halving drops an odd trailing byte. An empty output gives an empty vector, which
        // then differs from any expected picture.
        std::vector<quint16> echantillons(static_cast<size_t>(sortie.size() / 2));
        for (size_t i = 0; i < echantillons.size(); ++i)
            echantillons[i] = qFromBigEndian<quint16>(sortie.constData() + 2 * i);
        return echantillons;
    }
    // Red, green, blue, alpha (16 bits) over white, rounded once to 8 bits.
    static QRgb surBlancExact(const quint16* rgba)
    {
        // Alpha blending over white, c × a + (1 − a) with all values in 0..1, then one rounding to
        // 8 bits. Example: black at alpha 32768 gives 1 − 0.500008 = 0.499992, and × 255 =
        // 127.498, so 127.
        const auto canal = [rgba](int c) {
            const double v = rgba[c] / 65535.0 * rgba[3] / 65535.0 + 1.0 - rgba[3] / 65535.0;
            return static_cast<int>(std::lround(v * 255.0));
        };
        return qRgb(canal(0), canal(1), canal(2));
    }
    // Every pixel of the bitmap against the exact composite of the given samples.
    static bool commeAttendu(const QString& bmp, int largeur, const std::vector<quint16>& rgba,
                             QString& ecart)
    {
        // Reading the written file back through QImage makes Qt's reader the judge of what was
        // written.
        const QImage ecrite(bmp);
        // The first test catches a wrong width and the second a wrong height, since rgba holds
        // four samples per expected pixel.
        if (ecrite.width() != largeur ||
            static_cast<size_t>(ecrite.width()) * ecrite.height() * 4 != rgba.size()) {
            ecart = QStringLiteral("size %1 x %2").arg(ecrite.width()).arg(ecrite.height());
            return false;
        }
        for (int y = 0; y < ecrite.height(); ++y)
            for (int x = 0; x < largeur; ++x) {
                const QRgb attendu = surBlancExact(&rgba[(static_cast<size_t>(y) * largeur + x) * 4]);
                // Stops at the first differing pixel and reports both colours in hexadecimal with
                // alpha masked off, since a composite over white is opaque.
                if (ecrite.pixel(x, y) != attendu) {
                    ecart = QStringLiteral("(%1, %2): %3 instead of %4")
                                .arg(x)
                                .arg(y)
                                .arg(ecrite.pixel(x, y) & 0xFFFFFF, 6, 16)
                                .arg(attendu & 0xFFFFFF, 6, 16);
                    return false;
                }
            }
        return true;
    }

    // An interlaced (Adam7) RGBA PNG, which Qt cannot write.
    static QByteArray pngEntrelace(const QImage& source)
    {
        // RGBA8888 lays rows out as R, G, B, A bytes, which is the layout of an 8-bit RGBA PNG, so
        // the scanlines go to libpng unchanged.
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

    // Removed with its contents when the test object is destroyed; every file written below lives
    // in it.
    QTemporaryDir m_dossier;
};

void TestPng::initTestCase()
{
    // Runs once before the first test slot, so this setting holds for every row below.
    Image::fixerLimiteAllocation();
}

void TestPng::memesPixelsQueQt_data()
{
    QTest::addColumn<QByteArray>("donnees");
    // Each row is one kind of 8-bit PNG that Qt reads: truecolour, with alpha, palette, grey, and
    // Adam7 interlaced through pngEntrelace, because Qt's writer cannot interlace.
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
    // Each input must first be recognised by Png::estPng before the pixel comparison is made.
    QVERIFY(Png::estPng(donnees));
    verifierCommeQt(donnees, m_dossier.filePath(QStringLiteral("pixels.bmp")));
}

void TestPng::refus_data()
{
    QTest::addColumn<QByteArray>("donnees");
    // A PNG that announces 5000 x 5000 pixels in a few bytes: refused from its header.
    QByteArray bombe = encoder(QImage(1, 1, QImage::Format_RGB32), "PNG");
    // A PNG starts with an 8-byte signature, then IHDR's 4-byte length and 4-byte type, so the
    // big-endian width and height sit at offsets 16 and 20.
    qToBigEndian<quint32>(5000, bombe.data() + 16);
    qToBigEndian<quint32>(5000, bombe.data() + 20);
    QTest::newRow("bombe png") << bombe;
    const QByteArray entier = encoder(bruit(61, 37, QImage::Format_RGB32), "PNG");
    // Half of a real picture, its data stopping partway; the next row keeps only the 8-byte
    // signature, with no chunk at all.
    QTest::newRow("coupee") << entier.left(entier.size() / 2);
    QTest::newRow("signature seule") << entier.left(8);
}

void TestPng::refus()
{
    QFETCH(QByteArray, donnees);
    const QString chemin = m_dossier.filePath(QStringLiteral("refus.bmp"));
    // A refusal must throw Erreur and leave no output file behind, neither partial nor empty.
    QVERIFY_THROWS_EXCEPTION(Erreur, enregistrer(chemin, QString::fromLatin1(donnees.toBase64())));
    QVERIFY(!QFile::exists(chemin));
}

void TestPng::compositionExacte_data()
{
    QTest::addColumn<QByteArray>("donnees");
    QTest::addColumn<int>("largeur");
    QTest::addColumn<QList<quint16>>("rgba");
    // The fixed seed makes every run draw the same samples, so a failing row can be reproduced.
    QRandomGenerator alea(7);
    const auto aleatoires = [&alea](size_t n, quint16 max) {
        std::vector<quint16> v(n);
        for (quint16& e : v)
            e = static_cast<quint16>(alea.bounded(max + 1));
        return v;
    };
    // Every row is built twice, plain and Adam7 interlaced, with fresh samples each time.
    for (const bool entrelace : {false, true}) {
        const QString suffixe = entrelace ? QStringLiteral(" entrelace") : QString();
        const std::vector<quint16> rgba16 = aleatoires(37 * 23 * 4, 65535);
        QTest::newRow(qPrintable(QStringLiteral("rgba 16 bits") + suffixe))
            << ecrirePng(37, 23, 16, PNG_COLOR_TYPE_RGB_ALPHA, entrelace, rgba16) << 37
            << rgbaDe(16, PNG_COLOR_TYPE_RGB_ALPHA, rgba16);
        const std::vector<quint16> grisAlpha = aleatoires(19 * 11 * 2, 65535);
        QTest::newRow(qPrintable(QStringLiteral("gris alpha 16 bits") + suffixe))
            << ecrirePng(19, 11, 16, PNG_COLOR_TYPE_GRAY_ALPHA, entrelace, grisAlpha) << 19
            << rgbaDe(16, PNG_COLOR_TYPE_GRAY_ALPHA, grisAlpha);
        // A transparent colour: samples drawn from four values, so that it occurs.
        std::vector<quint16> rvb = aleatoires(29 * 13 * 3, 3);
        // Samples become 0, 21845, 43690 or 65535. All three channels equal 21845 with a chance of
        // 1 in 64, so the 29 × 13 = 377 pixels hold about six transparent ones on average.
        for (quint16& e : rvb)
            e = static_cast<quint16>(e * 21845);
        png_color_16 transparente{};
        transparente.red = transparente.green = transparente.blue = 21845;
        QTest::newRow(qPrintable(QStringLiteral("rvb 16 bits trns") + suffixe))
            << ecrirePng(29, 13, 16, PNG_COLOR_TYPE_RGB, entrelace, rvb, transparente) << 29
            << rgbaDe(16, PNG_COLOR_TYPE_RGB, rvb, transparente);
        // 8-bit samples are covered too: rgbaDe scales them by 257, so 200 becomes 51400.
        const std::vector<quint16> rvb8 = aleatoires(31 * 9 * 3, 255);
        QTest::newRow(qPrintable(QStringLiteral("rvb 8 bits") + suffixe))
            << ecrirePng(31, 9, 8, PNG_COLOR_TYPE_RGB, entrelace, rvb8) << 31
            << rgbaDe(8, PNG_COLOR_TYPE_RGB, rvb8);
    }
}

// Every pixel the exact composite over white of the samples, rounded once; the samples
// checked against an independent decoder's reading (ImageMagick's).
void TestPng::compositionExacte()
{
    QFETCH(QByteArray, donnees);
    QFETCH(int, largeur);
    QFETCH(QList<quint16>, rgba);
    const std::vector<quint16> attendu(rgba.cbegin(), rgba.cend());
#ifndef Q_OS_WIN
    // ImageMagick runs on the Linux side only (the Windows build's tests run under Wine).
    QVERIFY(selonImageMagick(donnees) == attendu);
#endif
    const QString chemin = m_dossier.filePath(QStringLiteral("exacte.bmp"));
    // The same Base64 route as in refus; here success must return true and produce the file read
    // back below.
    QVERIFY(enregistrer(chemin, QString::fromLatin1(donnees.toBase64())));
    QString ecart;
    QVERIFY2(commeAttendu(chemin, largeur, attendu, ecart), qPrintable(ecart));
}

// A 16-bit interlaced picture within the bound: eight bytes a pixel once decoded by a
// reader that keeps 16 bits, but four in the bound.
void TestPng::entrelaceeSeizeBitsDansLaBorne()
{
    // 3000 × 3000 pixels take 72,000,000 bytes at eight bytes each and 36,000,000 at four.
    constexpr int Largeur = 3000;
    constexpr int Hauteur = 3000;
    std::vector<quint16> rgba(static_cast<size_t>(Largeur) * Hauteur * 4);
    for (int y = 0; y < Hauteur; ++y)
        for (int x = 0; x < Largeur; ++x) {
            quint16* p = &rgba[(static_cast<size_t>(y) * Largeur + x) * 4];
            // Every value fits 16 bits. x × 21 ≤ 2999 × 21 = 62979 and (x + y) × 10 ≤ 59980. Alpha
            // 65535 − (x × y mod 65536) stays within 0..65535, and x × y ≤ 8,994,001 fits an int.
            p[0] = static_cast<quint16>(x * 21);
            p[1] = static_cast<quint16>(y * 21);
            p[2] = static_cast<quint16>((x + y) * 10);
            p[3] = static_cast<quint16>(65535 - (x * y) % 65536);
        }
    const QByteArray png =
        ecrirePng(Largeur, Hauteur, 16, PNG_COLOR_TYPE_RGB_ALPHA, true, rgba, std::nullopt, 1);
    const QString chemin = m_dossier.filePath(QStringLiteral("grande.bmp"));
    QVERIFY(enregistrer(chemin, QString::fromLatin1(png.toBase64())));
    QString ecart;
    QVERIFY2(commeAttendu(chemin, Largeur, rgba, ecart), qPrintable(ecart));
}

// Main function running every slot under a QCoreApplication, without a window system.
QTEST_GUILESS_MAIN(TestPng)
#include "tst_png.moc"
