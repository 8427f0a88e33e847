#pragma once

#include <QByteArrayView>

class FichierRemplace;

// Pictures in the formats libpng and libjpeg do not cover (BMP, GIF, CMYK JPEG…),
// through Qt's readers: the only part of the program that needs Qt GUI.
namespace ImageQt {

// Qt's picture readers share one allocation limit per process: the program sets it
// once at start-up (Limites::TailleMaxImage).
void fixerLimiteAllocation();

// The whole picture decoded at once, then written into sortie as a 24-bit Windows
// bitmap, over white. Throws Erreur for data Qt cannot read, or a picture past the bound.
void ecrireBitmap(QByteArrayView donnees, FichierRemplace& sortie);

} // namespace ImageQt
