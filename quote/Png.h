#pragma once

#include <QByteArrayView>

class FichierRemplace;

namespace Png {

// The data starts with PNG's signature.
bool estPng(QByteArrayView donnees);

// Writes the PNG picture into sortie as a 24-bit Windows bitmap through libpng, a row
// at a time; alpha and a transparent colour (tRNS) are composed over white. False,
// writing nothing, for an interlaced picture (Adam7 needs the whole picture at once:
// Qt's reader does it). Throws Erreur for a damaged or cut picture, or one past
// Limites::TailleMaxImage.
bool ecrireBitmap(QByteArrayView donnees, FichierRemplace& sortie);

} // namespace Png
