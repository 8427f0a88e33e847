// Any text as the picture's Base64: the fast in-place decoder gives what Qt's strict
// one gives (line breaks aside), refusals included.
#include "fuzz/Commun.h"
#include "quote/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    initialiserFuzz();
    const QByteArray texte = octets(donnees, taille);
    QByteArray sansRetours = texte;
    sansRetours.removeIf([](char c) { return c == '\r' || c == '\n'; });
    const auto qt = QByteArray::fromBase64Encoding(sansRetours, QByteArray::AbortOnBase64DecodingErrors);
    try {
        const QByteArray decode = Base64::decoder(texte);
        EXIGER(qt && decode == qt.decoded);
    } catch (const Erreur&) {
        EXIGER(!qt);
    }
    return 0;
}
