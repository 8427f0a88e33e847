/*
 * Chooses a decoder for a picture's bytes and writes it out as a bitmap. PNG goes to libpng; JPEG
 * goes to libjpeg, and when that returns false the data falls through to Qt's reader.
 * EnregistrerImage decodes the Base64 text before anything else and then writes and completes the
 * file.
 */
#include "quote/Image.h"

#include "quote/Base64.h"
#include "quote/ImageQt.h"
#include "quote/Jpeg.h"
#include "quote/Png.h"

namespace Image {

void fixerLimiteAllocation()
{
    ImageQt::fixerLimiteAllocation();
}

void ecrireBitmap(QByteArrayView donnees, FichierRemplace& sortie)
{
    if (Png::estPng(donnees)) {
        Png::ecrireBitmap(donnees, sortie);
        return;
    }
    // When Jpeg::ecrireBitmap returns false, the same data goes on to Qt's reader below.
    if (Jpeg::estJpeg(donnees) && Jpeg::ecrireBitmap(donnees, sortie))
        return;
    ImageQt::ecrireBitmap(donnees, sortie);
}

} // namespace Image

std::optional<FichierRemplace> EnregistrerImage(const QString& chemin, QByteArray base64)
{
    // Decoded first: an invalid text is refused even without a path.
    const QByteArray image = Base64::decoder(std::move(base64));
    if (chemin.isEmpty())
        return std::nullopt;
    // Built in place, because the FichierRemplace is returned to the caller.
    std::optional<FichierRemplace> fichier(std::in_place, chemin, QStringLiteral("l’image du devis"));
    Image::ecrireBitmap(image, *fichier);
    // Without terminer the bitmap is not complete on disk, and no earlier file is replaced.
    fichier->terminer();
    return fichier;
}
