// The check's two answers: the quotation record (indirect profile) and the check
// answer, read into a code and a label.
#include "check/VerifierDevis.h"
#include "fuzz/Commun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    initialiserFuzz();
    const ReponseHttp reponse = reponse200(donnees, taille);
    try {
        (void)Verification::estProfilIndirect(reponse, QStringLiteral("812"));
    } catch (const Erreur&) {
    }
    try {
        const IssueEtape issue = Verification::lireReponseVerification(reponse, QStringLiteral("812"));
        // A known code always comes with its label.
        if (issue.Code == QLatin1String("NOT_FOUND"))
            EXIGER(issue.Libelle == QStringLiteral("Identifiant invalide : 812"));
    } catch (const Erreur&) {
    }
    return 0;
}
