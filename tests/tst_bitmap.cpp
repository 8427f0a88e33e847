#include "base/Erreur.h"
#include "quote/Bitmap.h"
#include "service/FichierRemplace.h"
#include "support/Fichiers.h"

#include <QImage>
#include <QRgb>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cmath>

// The 24-bit bitmap written row by row, its size bound and its composing over white.
class TestBitmap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void enTeteBitmap();
    void lignesEnPlace_data();
    void lignesEnPlace();
    void tailles();
    void surBlancCommeQt();

private:
    QTemporaryDir m_dossier;
};

void TestBitmap::enTeteBitmap()
{
    // 24 bits, bottom-up, rows padded to four bytes, 96 dpi.
    const QString chemin = m_dossier.filePath(QStringLiteral("entete.bmp"));
    {
        FichierRemplace fichier(chemin, QStringLiteral("l’image"));
        BitmapEnCours bitmap(fichier, 5, 3);
        for (int y = 0; y < 3; ++y) {
            std::fill_n(bitmap.ligne(), 15, uchar(0x40 * y));
            bitmap.ligneFinie();
        }
        fichier.valider();
    }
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
    // Bottom-up: the last row given comes first.
    QCOMPARE(bmp.at(54), char(0x80));
    QCOMPARE(bmp.at(54 + 32), char(0));
}

void TestBitmap::lignesEnPlace_data()
{
    QTest::addColumn<int>("largeur");
    QTest::addColumn<int>("hauteur");
    QTest::newRow("une ligne") << 7 << 1;
    // Rows go out by blocks of 1 MiB: a picture of several blocks, the last one partial.
    QTest::newRow("plusieurs blocs") << 1001 << 1300;
    QTest::newRow("une ligne plus large qu'un bloc") << 400000 << 3;
}

// Every row lands at its place, whatever the blocks.
void TestBitmap::lignesEnPlace()
{
    QFETCH(int, largeur);
    QFETCH(int, hauteur);
    const QString chemin = m_dossier.filePath(QStringLiteral("lignes.bmp"));
    {
        FichierRemplace fichier(chemin, QStringLiteral("l’image"));
        BitmapEnCours bitmap(fichier, largeur, hauteur);
        for (int y = 0; y < hauteur; ++y) {
            uchar* ligne = bitmap.ligne();
            for (int x = 0; x < largeur; ++x) {
                ligne[3 * x] = static_cast<uchar>(y);
                ligne[3 * x + 1] = static_cast<uchar>(y >> 8);
                ligne[3 * x + 2] = static_cast<uchar>(x);
            }
            bitmap.ligneFinie();
        }
        fichier.valider();
    }
    const QImage lue(chemin);
    QCOMPARE(lue.size(), QSize(largeur, hauteur));
    for (int y = 0; y < hauteur; y += std::max(1, hauteur / 97))
        for (int x : {0, largeur / 2, largeur - 1})
            QCOMPARE(lue.pixel(x, y), qRgb(x & 0xFF, (y >> 8) & 0xFF, y & 0xFF));
}

void TestBitmap::tailles()
{
    // 64 MiB at four bytes a pixel.
    Bitmap::verifierTaille(4096, 4096);
    Bitmap::verifierTaille(1, 16 * 1024 * 1024);
    QVERIFY_THROWS_EXCEPTION(Erreur, Bitmap::verifierTaille(4096, 4097));
    QVERIFY_THROWS_EXCEPTION(Erreur, Bitmap::verifierTaille(0, 10));
    QVERIFY_THROWS_EXCEPTION(Erreur, Bitmap::verifierTaille(10, -1));
    QVERIFY_THROWS_EXCEPTION(Erreur, Bitmap::verifierTaille(1 << 30, 1 << 30));
}

// Over white, 8-bit channels are what Qt's painter gives, never more than half a
// unit from the exact composite.
void TestBitmap::surBlancCommeQt()
{
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            const uint obtenu = Bitmap::surBlanc(uint(c), uint(a));
            QCOMPARE(obtenu, uint(qBlue(qPremultiply(qRgba(0, 0, c, a)))) + 255 - uint(a));
            QVERIFY(std::abs(obtenu - (c * a / 255.0 + 255.0 - a)) < 0.51);
        }
}

QTEST_GUILESS_MAIN(TestBitmap)
#include "tst_bitmap.moc"
