// The gateway's token answer (XML).
#include "fuzz/Commun.h"
#include "quote/Passerelle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    initialiserFuzz();
    try {
        // Any input must either read into a session or throw Erreur; anything else reaches the
        // fuzzer.
        const SessionPasserelle session = Passerelle::lireSession(octets(donnees, taille));
        (void)session.obtenue();
    } catch (const Erreur&) {
    }
    return 0;
}
