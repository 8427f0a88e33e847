// The host's configuration file: any bytes read into the nine values, or refused.
#include "base/Configuration.h"
#include "base/Limites.h"
#include "fuzz/Commun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    initialiserFuzz();
    try {
        const Configuration config = lireConfiguration(octets(donnees, taille));
        for (const QString* valeur :
             {&config.Version, &config.Marque, &config.Mode, &config.Identifiant, &config.MotDePasse,
              &config.DevisId, &config.RecordId, &config.NumeroCommande, &config.ReferenceCommande})
            EXIGER(valeur->size() <= Limites::LongueurMaxValeur);
    } catch (const Erreur&) {
    }
    return 0;
}
