// Any bytes through libjpeg: a bitmap of the right size, a refusal, or (CMYK) the
// picture left to Qt's reader with nothing written.
#include "fuzz/Bitmap.h"
#include "quote/Jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    initialiserFuzz();
    essayerBitmap(donnees, taille, "jpeg", [](QByteArrayView octets, FichierRemplace& fichier) {
        return Jpeg::ecrireBitmap(octets, fichier);
    });
    return 0;
}
