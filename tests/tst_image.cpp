#include "base/Erreur.h"
#include "quote/Image.h"
#include "support/Fichiers.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <png.h>

class TestImage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void versBitmap_data();
    void versBitmap();
    void remplaceUnFichierExistant();
    void refus_data();
    void refus();
    void cheminVide();
    void memesPixelsQueQt_data();
    void memesPixelsQueQt();
    void enTeteBitmap();
    void base64CommeQt_data();
    void base64CommeQt();

private:
    static QString base64(const QImage& image, const char* format)
    {
        QByteArray octets;
        QBuffer tampon(&octets);
        tampon.open(QIODevice::WriteOnly);
        image.save(&tampon, format);
        return QString::fromLatin1(octets.toBase64());
    }
    static QImage dessin(int largeur, int hauteur, QImage::Format format = QImage::Format_ARGB32)
    {
        QImage image(largeur, hauteur, format);
        image.fill(QColor(200, 30, 30, 128));
        for (int x = 0; x < largeur; ++x)
            image.setPixelColor(x, x % hauteur, Qt::blue);
        return image;
    }
    // A bitmap header announcing a picture far too large, with no pixels behind it.
    static QString enTeteGeante()
    {
        QByteArray bmp(54, '\0');
        bmp[0] = 'B';
        bmp[1] = 'M';
        qToLittleEndian<quint32>(54, bmp.data() + 10);
        qToLittleEndian<quint32>(40, bmp.data() + 14);
        qToLittleEndian<qint32>(30000, bmp.data() + 18);
        qToLittleEndian<qint32>(30000, bmp.data() + 22);
        qToLittleEndian<quint16>(1, bmp.data() + 26);
        qToLittleEndian<quint16>(24, bmp.data() + 28);
        return QString::fromLatin1(bmp.toBase64());
    }

    // Pixels in every channel value, alpha included, so that rounding shows.
    static QImage bruit(int largeur, int hauteur, QImage::Format format)
    {
        QImage image(largeur, hauteur, QImage::Format_ARGB32);
        QRandomGenerator alea(42);
        for (int y = 0; y < hauteur; ++y)
            for (int x = 0; x < largeur; ++x)
                image.setPixel(x, y, alea.generate());
        return image.convertToFormat(format);
    }
    static QByteArray encoder(const QImage& image, const char* format, bool progressif = false)
    {
        QByteArray octets;
        QBuffer tampon(&octets);
        tampon.open(QIODevice::WriteOnly);
        QImageWriter ecrivain(&tampon, format);
        ecrivain.setProgressiveScanWrite(progressif);
        ecrivain.write(image);
        return octets;
    }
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
    // What the program always produced: the picture drawn by Qt onto white.
    static QImage surBlanc(const QByteArray& donnees)
    {
        const QImage image = QImage::fromData(donnees);
        QImage reference(image.size(), QImage::Format_RGB32);
        reference.fill(Qt::white);
        QPainter(&reference).drawImage(0, 0, image);
        return reference;
    }

    QTemporaryDir m_dossier;
};

void TestImage::initTestCase()
{
    Image::fixerLimiteAllocation();
}

void TestImage::versBitmap_data()
{
    QTest::addColumn<QString>("donnees");
    QTest::addColumn<QSize>("taille");
    QTest::newRow("png 300x200") << base64(dessin(300, 200), "PNG") << QSize(300, 200);
    QTest::newRow("jpeg") << base64(dessin(64, 48, QImage::Format_RGB32), "JPEG") << QSize(64, 48);
    QTest::newRow("bmp") << base64(dessin(17, 5, QImage::Format_RGB32), "BMP") << QSize(17, 5);
    QString avecRetours = base64(dessin(40, 30), "PNG");
    for (qsizetype i = 76; i < avecRetours.size(); i += 78)
        avecRetours.insert(i, QStringLiteral("\r\n"));
    QTest::newRow("retours a la ligne ignores") << avecRetours << QSize(40, 30);
}

void TestImage::versBitmap()
{
    QFETCH(QString, donnees);
    QFETCH(QSize, taille);
    const QString chemin = m_dossier.filePath(QStringLiteral("4711.bmp"));
    QVERIFY(EnregistrerImage(chemin, donnees));
    QVERIFY(lireFichier(chemin).startsWith("BM"));
    QImageReader lecteur(chemin);
    QCOMPARE(lecteur.format(), QByteArray("bmp"));
    QCOMPARE(lecteur.size(), taille);
}

void TestImage::remplaceUnFichierExistant()
{
    const QString chemin = m_dossier.filePath(QStringLiteral("remplace.bmp"));
    ecrireFichier(chemin, "ancien contenu, pas une image");
    QVERIFY(EnregistrerImage(chemin, base64(dessin(8, 9), "PNG")));
    QCOMPARE(QImage(chemin).size(), QSize(8, 9));
}

void TestImage::refus_data()
{
    QTest::addColumn<QString>("donnees");
    QTest::newRow("vide") << QString();
    QTest::newRow("pas une image") << QString::fromLatin1(
        QByteArray("bonjour, ceci est du texte").toBase64());
    QTest::newRow("blanc hors alphabet") << base64(dessin(4, 4), "PNG").insert(8, QLatin1Char(' '));
    QTest::newRow("caractere hors alphabet") << base64(dessin(4, 4), "PNG").insert(8, QLatin1Char('*'));
    QTest::newRow("non latin") << base64(dessin(4, 4), "PNG").insert(8, QChar(0x2019));
    QTest::newRow("image demesuree") << enTeteGeante();
    // A PNG that announces 5000 x 5000 pixels in a few bytes: refused from its header.
    QByteArray bombe = encoder(QImage(1, 1, QImage::Format_RGB32), "PNG");
    qToBigEndian<quint32>(5000, bombe.data() + 16);
    qToBigEndian<quint32>(5000, bombe.data() + 20);
    QTest::newRow("bombe png") << QString::fromLatin1(bombe.toBase64());
}

void TestImage::refus()
{
    QFETCH(QString, donnees);
    const QString chemin = m_dossier.filePath(QStringLiteral("refus.bmp"));
    QVERIFY_THROWS_EXCEPTION(Erreur, EnregistrerImage(chemin, donnees));
    // Nothing left under the bitmap's name.
    QVERIFY(!QFile::exists(chemin));
}

void TestImage::cheminVide()
{
    QTemporaryDir vide;
    QVERIFY(QDir::setCurrent(vide.path()));
    QVERIFY(!EnregistrerImage(QString(), base64(dessin(4, 4), "PNG")));
    QVERIFY(QDir(vide.path()).isEmpty());
}

void TestImage::memesPixelsQueQt_data()
{
    QTest::addColumn<QByteArray>("donnees");
    QTest::newRow("png rvb") << encoder(bruit(61, 37, QImage::Format_RGB32), "PNG");
    QTest::newRow("png transparent") << encoder(bruit(61, 37, QImage::Format_ARGB32), "PNG");
    QTest::newRow("png palette") << encoder(bruit(33, 20, QImage::Format_Indexed8), "PNG");
    QTest::newRow("png gris") << encoder(bruit(33, 20, QImage::Format_Grayscale8), "PNG");
    QTest::newRow("png entrelace") << pngEntrelace(bruit(29, 17, QImage::Format_ARGB32));
    QTest::newRow("jpeg") << encoder(bruit(64, 48, QImage::Format_RGB32), "JPEG");
    QTest::newRow("jpeg progressif") << encoder(bruit(64, 48, QImage::Format_RGB32), "JPEG", true);
    QTest::newRow("jpeg gris") << encoder(bruit(40, 30, QImage::Format_Grayscale8), "JPEG");
    QTest::newRow("bmp") << encoder(bruit(17, 5, QImage::Format_RGB32), "BMP");
}

void TestImage::memesPixelsQueQt()
{
    QFETCH(QByteArray, donnees);
    const QString chemin = m_dossier.filePath(QStringLiteral("pixels.bmp"));
    QVERIFY(EnregistrerImage(chemin, QString::fromLatin1(donnees.toBase64())));
    const QImage ecrite(chemin);
    const QImage attendue = surBlanc(donnees);
    QCOMPARE(ecrite.size(), attendue.size());
    QCOMPARE(ecrite.convertToFormat(QImage::Format_RGB32), attendue);
}

void TestImage::enTeteBitmap()
{
    // 24 bits, bottom-up, rows padded to four bytes, 96 dpi.
    const QString chemin = m_dossier.filePath(QStringLiteral("entete.bmp"));
    QVERIFY(EnregistrerImage(chemin, base64(dessin(5, 3, QImage::Format_RGB32), "PNG")));
    const QByteArray bmp = lireFichier(chemin);
    const auto lire32 = [&bmp](int position) {
        return qFromLittleEndian<qint32>(bmp.constData() + position);
    };
    QCOMPARE(bmp.size(), 54 + 16 * 3);
    QCOMPARE(lire32(2), bmp.size());
    QCOMPARE(lire32(10), 54);
    QCOMPARE(lire32(18), 5);
    QCOMPARE(lire32(22), 3);
    QCOMPARE(qFromLittleEndian<quint16>(bmp.constData() + 28), quint16(24));
    QCOMPARE(lire32(34), 16 * 3);
    QCOMPARE(lire32(38), 3780);
}

void TestImage::base64CommeQt_data()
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
void TestImage::base64CommeQt()
{
    QFETCH(QByteArray, texte);
    QByteArray sansRetours = texte;
    sansRetours.removeIf([](char c) { return c == '\r' || c == '\n'; });
    const auto qt = QByteArray::fromBase64Encoding(sansRetours, QByteArray::AbortOnBase64DecodingErrors);
    try {
        const QByteArray decode = Image::decoderBase64(texte);
        QVERIFY2(bool(qt), "Qt refuses this text");
        QCOMPARE(decode, qt.decoded);
    } catch (const Erreur&) {
        QVERIFY2(!qt, "Qt reads this text");
    }
}

QTEST_GUILESS_MAIN(TestImage)
#include "tst_image.moc"
