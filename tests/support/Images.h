#pragma once

#include "quote/Image.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>

// Pictures for the picture tests, made with Qt's writers, and the shipped path from
// Base64 to a bitmap file.
namespace Images {

inline QByteArray encoder(const QImage& image, const char* format, bool progressif = false)
{
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    QImageWriter ecrivain(&tampon, format);
    ecrivain.setProgressiveScanWrite(progressif);
    ecrivain.write(image);
    return octets;
}

inline QString base64(const QImage& image, const char* format)
{
    return QString::fromLatin1(encoder(image, format).toBase64());
}

inline QImage dessin(int largeur, int hauteur, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(largeur, hauteur, format);
    image.fill(QColor(200, 30, 30, 128));
    for (int x = 0; x < largeur; ++x)
        image.setPixelColor(x, x % hauteur, Qt::blue);
    return image;
}

// Pixels in every channel value, alpha included, so that rounding shows.
inline QImage bruit(int largeur, int hauteur, QImage::Format format)
{
    QImage image(largeur, hauteur, QImage::Format_ARGB32);
    QRandomGenerator alea(42);
    for (int y = 0; y < hauteur; ++y)
        for (int x = 0; x < largeur; ++x)
            image.setPixel(x, y, alea.generate());
    return image.convertToFormat(format);
}

// What the program always produced: the picture drawn by Qt onto white.
inline QImage surBlanc(const QByteArray& donnees)
{
    const QImage image = QImage::fromData(donnees);
    QImage reference(image.size(), QImage::Format_RGB32);
    reference.fill(Qt::white);
    QPainter(&reference).drawImage(0, 0, image);
    return reference;
}

// The step's own way from Base64 to the file: EnregistrerImage, then the bitmap put
// in place. False for an empty path.
inline bool enregistrer(const QString& chemin, const QString& base64)
{
    std::optional<FichierRemplace> image = EnregistrerImage(chemin, base64.toLatin1());
    if (!image)
        return false;
    image->valider();
    return true;
}

// The picture through the shipped path comes out as Qt draws it onto white.
inline void verifierCommeQt(const QByteArray& donnees, const QString& chemin)
{
    QVERIFY(enregistrer(chemin, QString::fromLatin1(donnees.toBase64())));
    const QImage ecrite(chemin);
    const QImage attendue = surBlanc(donnees);
    QCOMPARE(ecrite.size(), attendue.size());
    QCOMPARE(ecrite.convertToFormat(QImage::Format_RGB32), attendue);
}

} // namespace Images
