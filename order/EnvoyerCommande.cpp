/*
 * Builds the order request, posts it, reads the platform's answer into a code and label, and
 * records it in the Commande result document. EnvoyerCommande runs the steps in order: it checks
 * the id, checks that the result file can be written before anything is sent, then builds the body
 * with corpsCommande and sends it. It parses the answer with lireReponseCommande and writes the
 * result. When the answer came but the result cannot be written, commandeSansResultat adds to the
 * error what the user must know, since the order may already exist on the platform.
 */
#include "order/EnvoyerCommande.h"

#include "base/Erreur.h"
#include "base/Texte.h"
#include "service/ClientHttp.h"
#include "service/DocumentResultat.h"
#include "service/Json.h"

#include <QTimeZone>

namespace Commande {

qint64 compteDate(const QDateTime& horlogeLocale)
{
    // The wall-clock reading taken as if it were UTC: no zone conversion.
    const QDateTime memeLecture(horlogeLocale.date(), horlogeLocale.time(), QTimeZone::utc());
    // Example: a reading one hour past the epoch's midnight gives 3600000 on any machine, whatever
    // its time zone.
    return memeLecture.toMSecsSinceEpoch();
}

QByteArray corpsCommande(const EntreesCommande& entrees, const QDateTime& horlogeLocale)
{
    QByteArray corps;
    corps += "{";
    corps += "\"quotationRecordIds\": [";
    // The id is inserted bare, as a JSON number, with no escaping; EnvoyerCommande checks it is a
    // number before calling this.
    corps += entrees.RecordId.toLatin1();
    corps += "],";
    corps += "\"documentNumber\": \"de(CALVENOR)";
    corps += Json::echapperChaine(entrees.NumeroCommande);
    corps += "\",";
    corps += "\"documentTitle\": \"";
    corps += Json::echapperChaine(entrees.ReferenceCommande);
    corps += "\",";
    // In the C++ literal, "\\/" puts the JSON escape \/ in the body, giving the
    // "\/Date(ms+0100)\/" form around the count.
    corps += "\"documentDate\": \"\\/Date(";
    corps += QByteArray::number(compteDate(horlogeLocale));
    corps += "+0100)\\/\" ,";
    corps += "\"comment\": \"\"";
    corps += "}";
    return corps;
}

IssueEtape lireReponseCommande(const ReponseHttp& reponse)
{
    IssueEtape issue;
    // A non-200 status is never parsed: for example, status 503 gives RESPONSE_CODE with label
    // "503".
    if (reponse.statut != 200) {
        issue.Code = QStringLiteral("RESPONSE_CODE");
        issue.Libelle = QString::number(reponse.statut);
        return issue;
    }
    // Only the exact bytes null match; a body with surrounding spaces goes on to the JSON parse.
    if (reponse.corps == "null") {
        issue.Code = QStringLiteral("ERROR");
        issue.Libelle = QStringLiteral("Erreur sur le passage en commande");
        return issue;
    }
    const std::optional<DocumentJson> document =
        DocumentJson::analyser(Texte::corpsHttpEnUtf8(reponse.corps, reponse.typeContenu));
    // An object without a "reference" member is not an error: the issue is returned with an empty
    // Code and Libelle.
    if (!document || !document->racine().estObjet())
        throw Erreur(QStringLiteral("La réponse de la plateforme à l’envoi de la commande est illisible : "
                                    "la commande a pu être enregistrée sans que sa référence soit connue."));
    if (const ValeurJson* reference = document->racine().membre("reference")) {
        issue.Code = QStringLiteral("REFERENCE");
        issue.Libelle = Json::texteBrut(*reference);
    }
    return issue;
}

QString commandeSansResultat(const IssueEtape& issue)
{
    if (issue.Code == QLatin1String("REFERENCE"))
        return QStringLiteral("La commande a pourtant été passée : la plateforme l’a enregistrée sous la "
                              "référence « %1 ». Notez cette référence et ne relancez pas la commande, "
                              "elle serait passée une seconde fois.")
            .arg(Texte::citer(issue.Libelle));
    if (issue.Code == QLatin1String("ERROR"))
        return QStringLiteral("La plateforme a répondu à la commande : « %1 ».").arg(issue.Libelle);
    // Any other code, including the empty one from an object without a reference, is described as
    // an answer without a reference.
    const QString reponse = issue.Code == QLatin1String("RESPONSE_CODE")
                                ? QStringLiteral("statut HTTP %1").arg(issue.Libelle)
                                : QStringLiteral("réponse sans référence");
    return QStringLiteral("La commande a pu être enregistrée par la plateforme sans que sa référence soit "
                          "connue (%1) : vérifiez-le sur la plateforme avant de la relancer.")
        .arg(reponse);
}

} // namespace Commande

IssueEtape EnvoyerCommande(const EntreesCommande& entrees, ClientHttp& client, const StatutEtape& statut,
                           const QDateTime& horlogeLocale)
{
    // Refused before any file is touched or anything is sent.
    if (!Plateforme::estIdentifiantValide(entrees.RecordId))
        throw Erreur(
            QStringLiteral("Identifiant de devis invalide : « %1 ». La commande n’a pas été envoyée : "
                           "l’identifiant doit être un nombre.")
                .arg(Texte::citer(entrees.RecordId)));

    // An order the host cannot be told of would be placed again on the next try.
    FichierRemplace::essayer(entrees.FichierTemp, Resultat::ObjetFichierResultat,
                             QStringLiteral("La commande n’a pas été envoyée."));

    statut(QStringLiteral("Lancement de l'envoi en commande"));
    const RequeteHttp demande = Plateforme::requetePost(
        entrees.acces, QLatin1String(Plateforme::CheminCommande),
        Commande::corpsCommande(entrees, horlogeLocale), QStringLiteral("l’envoi de la commande"));
    statut(QStringLiteral("Transfert de la demande de commande au configurateur"));
    const ReponseHttp reponse = client.envoyer(demande);
    statut(QStringLiteral("Traitement des données du configurateur"));
    const IssueEtape issue = Commande::lireReponseCommande(reponse);

    try {
        Resultat::enveloppe("Commande", entrees.RecordId, issue.Code, issue.Libelle)
            .ecrire(entrees.FichierTemp);
    } catch (const Erreur& erreur) {
        // The write error's own text is kept and the order-specific advice is appended; the issue
        // itself is lost to the caller.
        throw Erreur(erreur.texte() + QLatin1Char(' ') + Commande::commandeSansResultat(issue));
    }
    statut(QStringLiteral("Fin de l'envoi en commande"));
    return issue;
}
