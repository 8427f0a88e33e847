// Any bytes as the product picture, each format to its decoder: a bitmap of the
// right size, or a refusal.
#include "fuzz/Bitmap.h"
#include "quote/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    initialiserFuzz();
    essayerBitmap(donnees, taille, "image", [](QByteArrayView octets, FichierRemplace& fichier) {
        Image::ecrireBitmap(octets, fichier);
        return true;
    });
    return 0;
}
