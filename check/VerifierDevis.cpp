/*
 * Checks whether a quote record can be ordered. VerifierDevis first checks the id and calls
 * FichierRemplace::essayer on the temporary file before sending any request. It then reads the
 * record from the platform: an indirect profile ends the check with VRX_INDIRECT_MODE and sends no
 * request. Otherwise it posts the id and turns the answer's error code into a French label through
 * appliquerTableErreurs. The outcome is always written as a "Verification" envelope into the
 * temporary file, while statut reports each stage.
 */
#include "check/VerifierDevis.h"

#include "base/Erreur.h"
#include "base/Texte.h"
#include "service/ClientHttp.h"
#include "service/DocumentResultat.h"
#include "service/Json.h"

namespace {

// The body is first converted to UTF-8 according to its Content-Type charset, then parsed; objet
// names the request in the French message thrown when parsing fails.
DocumentJson lireJson(const ReponseHttp& reponse, const QString& objet)
{
    std::optional<DocumentJson> document =
        DocumentJson::analyser(Texte::corpsHttpEnUtf8(reponse.corps, reponse.typeContenu));
    if (!document)
        throw Erreur(QStringLiteral("La réponse de la plateforme à %1 n’est pas un JSON valide.").arg(objet));
    return std::move(*document);
}

} // namespace

namespace Verification {

bool estProfilIndirect(const ReponseHttp& enregistrement, const QString& recordId)
{
    const DocumentJson document =
        lireJson(enregistrement, QStringLiteral("la lecture de l’enregistrement de devis"));
    if (!document.racine().estObjet())
        throw Erreur(QStringLiteral("La plateforme n’a pas renvoyé d’enregistrement de devis pour %1.")
                         .arg(Texte::citer(recordId)));
    // Only the JSON literal true: the string "true" is not.
    const ValeurJson* indirect = document.racine().membre("indirectMode");
    return indirect && Json::texteJson(*indirect).toLower() == QLatin1String("true");
}

// A status other than 200 is not thrown but returned as an outcome: a 503 gives Code
// "RESPONSE_CODE" and Libelle "503".
IssueEtape lireReponseVerification(const ReponseHttp& reponse, const QString& recordId)
{
    IssueEtape issue;
    if (reponse.statut != 200) {
        issue.Code = QStringLiteral("RESPONSE_CODE");
        issue.Libelle = QString::number(reponse.statut);
        return issue;
    }
    const DocumentJson document = lireJson(reponse, QStringLiteral("la demande de vérification"));
    const ValeurJson& tableau = document.racine();
    if (!tableau.estTableau())
        throw Erreur(QStringLiteral("La réponse de la plateforme à la demande de vérification n’est pas "
                                    "une liste."));
    // Each element overwrites the code and the table is applied after each one, so the last
    // element carrying errorCode decides. With two elements, PRICER_OUTDATED then null, the
    // outcome is empty. An empty array also gives an empty outcome.
    for (const ValeurJson& element : tableau.elements) {
        if (!element.estObjet())
            throw Erreur(QStringLiteral("La réponse de la plateforme à la demande de vérification contient "
                                        "un élément illisible."));
        for (const ValeurJson& membre : element.membres)
            if (membre.nom == "errorCode")
                issue.Code = Json::texteBrut(membre);
        appliquerTableErreurs(issue, recordId);
    }
    return issue;
}

// The code "null" empties both fields; NOT_FOUND and STATE_INVALID give a label naming the record
// id; the five table codes get fixed labels. Any other code is kept, and its label is left as it
// was.
void appliquerTableErreurs(IssueEtape& issue, const QString& recordId)
{
    struct Ligne
    {
        const char* code;
        const char16_t* libelle;
    };
    static const Ligne lignes[] = {
        {"NO_SUPPLIER_DATA",
         u"Impossible de commander ce produit (pas de données fournisseur dans la bibliothèque)"},
        {"ORDER_PROCESS_NOT_AVAILABLE",
         u"Impossible de commander ce produit (processus d’envoi de commande non configuré)"},
        {"PRICER_OUTDATED",
         u"Chiffrage effectué avec une ancienne version de la bibliothèque. Une version plus "
         u"récente est disponible, le chiffrage doit être actualisé."},
        {"PRICER_NOT_ALLOWED", u"L’utilisateur n’a pas le droit d’utiliser cette bibliothèque."},
        {"NO_TECHNICAL_VALIDATION",
         u"Les données de commande fournisseur n’ont pas été renseignées. Correspond à "
         u"technicalValidation=false "
         u"dans les données retournées par le WS de récupération d’un produit chiffré. L’utilisateur doit "
         u"compléter son chiffrage."},
    };
    // Emptying both fields means the envelope records no error at all.
    if (issue.Code == QLatin1String("null")) {
        issue.Code.clear();
        issue.Libelle.clear();
        return;
    }
    if (issue.Code == QLatin1String("NOT_FOUND") || issue.Code == QLatin1String("STATE_INVALID")) {
        issue.Libelle = QStringLiteral("Identifiant invalide : ") + recordId;
        return;
    }
    for (const Ligne& ligne : lignes) {
        if (issue.Code == QLatin1String(ligne.code)) {
            issue.Libelle = QString::fromUtf16(ligne.libelle);
            return;
        }
    }
}

} // namespace Verification

// The order matters: the id is checked and the temporary file is tried before any request goes
// out, so a failure at either point leaves the platform untouched.
IssueEtape VerifierDevis(const EntreesVerification& entrees, ClientHttp& client, const StatutEtape& statut)
{
    if (!Plateforme::estIdentifiantValide(entrees.RecordId))
        throw Erreur(QStringLiteral("Identifiant de devis invalide : « %1 ». La vérification n’a pas été "
                                    "demandée : l’identifiant doit être un nombre.")
                         .arg(Texte::citer(entrees.RecordId)));

    FichierRemplace::essayer(entrees.FichierTemp, Resultat::ObjetFichierResultat,
                             QStringLiteral("La vérification n’a pas été demandée."));

    IssueEtape issue;
    statut(QStringLiteral("Lancement de la vérification"));
    const ReponseHttp enregistrement = client.envoyer(Plateforme::requeteGet(
        entrees.acces, Plateforme::cheminEnregistrement(entrees.RecordId),
        QStringLiteral("la lecture de l’enregistrement de devis %1").arg(entrees.RecordId)));

    // An indirect profile sends no verification request: the outcome is set locally.
    if (Verification::estProfilIndirect(enregistrement, entrees.RecordId)) {
        issue.Code = QStringLiteral("VRX_INDIRECT_MODE");
        issue.Libelle =
            QStringLiteral("Vous êtes de type profil indirect. Vous ne pouvez pas effectuer de commande.");
    } else {
        // The POST body is the id as a one-element JSON array, so "812" gives [812]. toLatin1 is
        // enough because the id was already checked.
        const QByteArray corps = '[' + entrees.RecordId.toLatin1() + ']';
        const RequeteHttp demande =
            Plateforme::requetePost(entrees.acces, QLatin1String(Plateforme::CheminVerification), corps,
                                    QStringLiteral("la demande de vérification"));
        statut(QStringLiteral("Demande de vérification au configurateur"));
        const ReponseHttp reponse = client.envoyer(demande);
        statut(QStringLiteral("Traitement des données du configurateur"));
        issue = Verification::lireReponseVerification(reponse, entrees.RecordId);
    }

    // The envelope is written with whatever outcome was reached, including the empty code and
    // label of a record with no error.
    Resultat::enveloppe("Verification", entrees.RecordId, issue.Code, issue.Libelle)
        .ecrire(entrees.FichierTemp);
    statut(QStringLiteral("Fin de la vérification"));
    return issue;
}
