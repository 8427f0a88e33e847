#pragma once

#include "service/Etape.h"
#include "service/Plateforme.h"

#include <QDateTime>

class ClientHttp;
struct ReponseHttp;

struct EntreesCommande
{
    AccesPlateforme acces;
    QString RecordId;
    QString NumeroCommande;
    QString ReferenceCommande;
    QString FichierTemp;
};

namespace Commande {

// Milliseconds from 1970-01-01 00:00 to the local clock's reading, both taken as
// local times: what the platform expects before its fixed "+0100".
qint64 compteDate(const QDateTime& horlogeLocale);

// The order body, one line of UTF-8 JSON; the two texts are JSON-escaped.
QByteArray corpsCommande(const EntreesCommande& entrees, const QDateTime& horlogeLocale);

// The order answer: REFERENCE and the reference, ERROR for "null", RESPONSE_CODE for
// a status other than 200. Throws Erreur when a 200 answer is no JSON object.
IssueEtape lireReponseCommande(const ReponseHttp& reponse);

// What the user must be told when the platform has answered the order but the result
// file cannot be written: the host will take it that nothing happened.
QString commandeSansResultat(const IssueEtape& issue);

} // namespace Commande

// The order run: posts the order, writes the Commande result document and returns
// the outcome. Throws Erreur (nothing written) when the id is not a number, the
// result file cannot be written where it goes (then nothing is sent), the request
// fails or the answer is unreadable; when the result file cannot be written after
// the platform answered, the message says so (Commande::commandeSansResultat).
IssueEtape EnvoyerCommande(const EntreesCommande& entrees, ClientHttp& client, const StatutEtape& statut,
                           const QDateTime& horlogeLocale = QDateTime::currentDateTime());
