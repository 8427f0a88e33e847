// Any bytes after PNG's signature through libpng: a bitmap of the right size, or a refusal.
#include "fuzz/Bitmap.h"
#include "quote/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    initialiserFuzz();
    essayerBitmap(donnees, taille, "png", [](QByteArrayView octets, FichierRemplace& fichier) {
        Png::ecrireBitmap(octets, fichier);
        return true;
    });
    return 0;
}
