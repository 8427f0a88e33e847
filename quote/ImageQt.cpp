/*
 * Decodes through Qt's QImageReader any picture that the dedicated PNG and JPEG paths do not
 * handle, then streams it row by row through BitmapEnCours, composed over white.
 */
#include "quote/ImageQt.h"

#include "base/Limites.h"
#include "quote/Bitmap.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace ImageQt {

void fixerLimiteAllocation()
{
    // QImageReader takes its limit in megabytes.
    QImageReader::setAllocationLimit(static_cast<int>(Limites::TailleMaxImage / (1024 * 1024)));
}

void ecrireBitmap(QByteArrayView donnees, FichierRemplace& sortie)
{
    // The data is wrapped without copying, so donnees must stay alive until the read ends.
    QByteArray octets = QByteArray::fromRawData(donnees.data(), donnees.size());
    QBuffer tampon(&octets);
    QImageReader lecteur(&tampon);
    const QSize annoncee = lecteur.size();
    // The announced size is checked before reading when the header gives one; some formats
    // announce none.
    if (annoncee.isValid())
        Bitmap::verifierTaille(annoncee.width(), annoncee.height());
    QImage image = lecteur.read();
    if (image.isNull())
        Bitmap::illisible(lecteur.errorString());
    // Checked again on the decoded picture, since the announced size may be missing or differ.
    Bitmap::verifierTaille(image.width(), image.height());
    // ARGB32 pixels lie in memory as blue-green-red-alpha on a little-endian machine, which is the
    // order composerSurBlanc reads.
    image.convertTo(QImage::Format_ARGB32);
    BitmapEnCours bitmap(sortie, image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        bitmap.composerSurBlanc(image.constScanLine(y), image.width());
        bitmap.ligneFinie();
    }
}

} // namespace ImageQt
