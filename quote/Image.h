#pragma once

#include "service/FichierRemplace.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace Image {

// Qt's picture readers share one allocation limit per process: the program sets it
// once at start-up (Limites::TailleMaxImage).
void fixerLimiteAllocation();

// Writes the picture (PNG, JPEG, BMP, and what else Qt reads) into sortie as a
// 24-bit Windows bitmap of the same size; transparent parts come out white. Each
// format goes to its own decoder, recognised from the data. Throws Erreur for data
// that is no picture, or a picture larger than Limites::TailleMaxImage.
void ecrireBitmap(QByteArrayView donnees, FichierRemplace& sortie);

} // namespace Image

// The picture's Base64 text (taken and decoded where it stands) as a Windows bitmap
// of the same size at chemin, complete on the disk: it replaces an earlier file only
// when validated. Nothing, writing nothing, for an empty path. Line breaks in the
// Base64 text are ignored; anything else outside the alphabet, or data that is no
// picture, throws Erreur and leaves no file.
std::optional<FichierRemplace> EnregistrerImage(const QString& chemin, QByteArray base64);
