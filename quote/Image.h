#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class FichierRemplace;

namespace Image {

// Qt's picture readers share one allocation limit per process: the program sets it
// once at start-up (Limites::TailleMaxImage).
void fixerLimiteAllocation();

// The Base64 text of a picture decoded where it stands (line breaks ignored).
// Throws Erreur on any other character outside the alphabet.
QByteArray decoderBase64(QByteArray texte);

// Writes the picture (PNG, JPEG, BMP, and what else Qt reads) into sortie as a
// 24-bit Windows bitmap of the same size; transparent parts come out white. PNG and
// JPEG pictures are decoded a row at a time straight into the file, so no decoded
// copy of the picture is ever held. Throws Erreur for data that is no picture, or a
// picture larger than Limites::TailleMaxImage.
void ecrireBitmap(QByteArrayView donnees, FichierRemplace& sortie);

} // namespace Image

// Saves the Base64 picture as a Windows bitmap of the same size at chemin. False,
// writing nothing, for an empty path. Line breaks in the Base64 text are ignored;
// anything else outside the alphabet, or data that is no picture, throws Erreur and
// leaves no file. The file is replaced atomically.
bool EnregistrerImage(const QString& chemin, const QString& base64);
