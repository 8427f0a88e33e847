// The order answer, read into a code and a label.
#include "fuzz/Commun.h"
#include "order/EnvoyerCommande.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    initialiserFuzz();
    const ReponseHttp reponse = reponse200(donnees, taille);
    try {
        const IssueEtape issue = Commande::lireReponseCommande(reponse);
        EXIGER(issue.Code.isEmpty() || issue.Code == QLatin1String("REFERENCE") ||
               issue.Code == QLatin1String("ERROR"));
    } catch (const Erreur&) {
    }
    return 0;
}
