#pragma once

#include "service/Etape.h"
#include "service/Plateforme.h"

class ClientHttp;
struct ReponseHttp;

struct EntreesVerification
{
    AccesPlateforme acces;
    QString RecordId;
    QString FichierTemp;
};

// The check run: asks the platform whether the quotation record can be ordered,
// writes the Verification result document and returns the outcome. Throws Erreur
// (nothing written) when the id is not a number, the result file cannot be written
// where it goes (then nothing is asked), a request fails or an answer is unreadable.
IssueEtape VerifierDevis(const EntreesVerification& entrees, ClientHttp& client, const StatutEtape& statut);

namespace Verification {

// The quotation record's answer: true for an indirect profile. Throws Erreur when it
// is no JSON object.
bool estProfilIndirect(const ReponseHttp& enregistrement, const QString& recordId);

// The check answer: the code and label of the last element, or RESPONSE_CODE for a
// status other than 200. Throws Erreur when a 200 answer is no array of objects.
IssueEtape lireReponseVerification(const ReponseHttp& reponse, const QString& recordId);

// The platform's error codes in French; rows compared exactly. Unknown codes change nothing.
void appliquerTableErreurs(IssueEtape& issue, const QString& recordId);

} // namespace Verification
