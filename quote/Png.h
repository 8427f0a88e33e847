#pragma once

#include <QByteArrayView>

class FichierRemplace;

namespace Png {

// The data starts with PNG's signature.
bool estPng(QByteArrayView donnees);

// Writes the PNG picture into sortie as a 24-bit Windows bitmap through libpng, every
// kind (palette, grey, 16-bit, interlaced): a row at a time, or, for an interlaced
// picture, through one 24-bit copy (three quarters of the bound at most). Alpha and
// a transparent colour (tRNS) are composed over white, exactly. Throws Erreur for a
// damaged or cut picture, or one past Limites::TailleMaxImage.
void ecrireBitmap(QByteArrayView donnees, FichierRemplace& sortie);

} // namespace Png
