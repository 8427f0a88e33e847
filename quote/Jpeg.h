#pragma once

#include <QByteArrayView>

class FichierRemplace;

namespace Jpeg {

// The data starts with JPEG's start-of-image marker.
bool estJpeg(QByteArrayView donnees);

// Writes the JPEG picture (baseline or progressive, colour or grey) into sortie as a
// 24-bit Windows bitmap through libjpeg, a row at a time. False, writing nothing, for
// CMYK and YCCK pictures, which Qt's reader converts. Throws Erreur for a damaged
// picture, or one past Limites::TailleMaxImage.
bool ecrireBitmap(QByteArrayView donnees, FichierRemplace& sortie);

} // namespace Jpeg
