/*
 * Helpers shared by the fault tests, built around record 4711 and the sandbox. preparerPasserelle
 * makes the gateway's retrieval answer name that record. executer runs one of the three steps with
 * fresh HTTP clients and turns a thrown Erreur into its text. verifierRienEcrit then checks the
 * message, the earlier files on disk and the sandbox's empty log. A Chiffrage run reads the
 * override set by preparerPasserelle, so that call has to come first.
 */
#include "support/Pannes.h"

#include "base/Erreur.h"
#include "check/VerifierDevis.h"
#include "order/EnvoyerCommande.h"
#include "quote/RecupererDevis.h"
#include "service/ClientHttp.h"
#include "support/Fichiers.h"
#include "support/Sandbox.h"

#include <QFileInfo>
#include <QTest>

namespace Pannes {

void preparerPasserelle(Sandbox& sandbox)
{
    // The token T and the path /recuperation match the retrieval URL that executer builds for
    // Etape::Chiffrage.
    sandbox.surcharger({{"method", "GET"},
                        {"path", "/recuperation"},
                        {"contentType", "application/xml"},
                        {"body", "<Configurateur><Jeton>T</Jeton><Passerelle>olka</Passerelle>"
                                 "<Project>4711</Project></Configurateur>"}});
}

QString executer(Etape etape, const QString& fichierTemp, const AccesPlateforme& acces,
                 const QString& urlSandbox, int delaiMs, const StatutEtape& statut)
{
    // Only RecupererDevis takes two clients; the check and order steps use client1 alone.
    ClientHttp client1;
    ClientHttp client2;
    // A zero or negative delay leaves both clients with their own default.
    if (delaiMs > 0) {
        client1.setDelaiMs(delaiMs);
        client2.setDelaiMs(delaiMs);
    }
    // An empty callback is replaced by one that does nothing, so the steps get a callable either
    // way.
    const StatutEtape suivi = statut ? statut : [](const QString&) {};
    try {
        switch (etape) {
        case Etape::Verification:
            VerifierDevis({acces, QStringLiteral("4711"), fichierTemp}, client1, suivi);
            break;
        case Etape::Commande:
            EnvoyerCommande(
                {acces, QStringLiteral("4711"), QStringLiteral("N-1"), QStringLiteral("Nord"), fichierTemp},
                client1, suivi);
            break;
        case Etape::Chiffrage:
            RecupererDevis({acces, urlSandbox + QStringLiteral("/recuperation?jeton=T"), fichierTemp},
                           client1, client2);
            break;
        }
    } catch (const Erreur& erreur) {
        // Only Erreur is turned into text; any other exception goes on to the test. An empty
        // return therefore means the step finished.
        return erreur.texte();
    }
    return QString();
}

void verifierRienEcrit(Etape etape, const QString& message, const QString& resultat, const QString& image,
                       Sandbox& sandbox)
{
    QVERIFY2(message.startsWith(QStringLiteral("Impossible d’écrire")), qPrintable(message));
    QVERIFY2(message.contains(resultat) || message.contains(QStringLiteral("4711.bmp")), qPrintable(message));
    // If a file stands at resultat, it must still hold the old bytes. Otherwise nothing may stand
    // there, unless it is a folder placed at that path.
    if (QFileInfo(resultat).isFile())
        QCOMPARE(lireFichier(resultat), AncienResultat);
    else
        QVERIFY(!QFileInfo::exists(resultat) || QFileInfo(resultat).isDir());
    // No picture written for a run that wrote no result.
    const QString aCote = QFileInfo(resultat).absolutePath() + QStringLiteral("/4711.bmp");
    // Skipped when the picture under test is that very file next to the result, since it rightly
    // holds AncienneImage.
    if (aCote != image)
        QVERIFY(!QFileInfo::exists(aCote));
    QCOMPARE(lireFichier(image), AncienneImage);
    // The result file is tried before any request: an order the host is never told
    // of would be placed twice.
    const QString suite = etape == Etape::Commande ? QStringLiteral("La commande n’a pas été envoyée.")
                          : etape == Etape::Verification
                              ? QStringLiteral("La vérification n’a pas été demandée.")
                              : QStringLiteral("Le devis n’a pas été récupéré.");
    QVERIFY2(message.endsWith(suite), qPrintable(message));
    // This is asserted for every step, Chiffrage included, so any request logged since the log was
    // last emptied fails the check.
    QCOMPARE(sandbox.journal().size(), 0);
}

} // namespace Pannes
