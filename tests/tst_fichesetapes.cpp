/*
 * Runs the check and order dialogs offscreen against a sandbox server, and checks their titles,
 * visible logos, status text, outcome, result file and the messages they raise. The sandbox is
 * started once, reset before each test with a record "4711" registered, and may be given an
 * override for that test: an error code, a 500 on the order path, or a reply held back. Each test
 * fills its dialog through remplir before calling open(). It then reads the sandbox journal to
 * count requests, the temporary result file, and the texts RepondeurMessages recorded.
 */
#include "dialogs/TFicheConfigurateurCommande.h"
#include "dialogs/TFicheConfigurateurVerification.h"
#include "support/Fichiers.h"
#include "support/Plateformes.h"
#include "support/RepondeurMessages.h"
#include "support/Sandbox.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The check and order dialogs in-process (offscreen) against the sandbox.
class TestFichesEtapes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void verificationSansIntervention();
    void commandeEchoueEtResteOuverte();
    void fermetureDemandeePendantLEnvoi();
    void fermetureAvantLaMinuterie();

private:
    // Copies the sandbox's access data, the brand and the result path into the dialog; the tests
    // call it before open(), and the record id matches the one init() registers.
    template <typename Fiche> void remplir(Fiche& fiche, const QString& marque)
    {
        const AccesPlateforme acces = accesSandbox(m_sandbox.url());
        fiche.SetMarque(marque);
        fiche.SetFichierTemp(m_resultat);
        fiche.SetEmailService(acces.service.EmailService);
        fiche.SetMotDePasseService(acces.service.MotDePasseService);
        fiche.SetCleEmetteur(acces.service.CleEmetteur);
        fiche.SetRecordId(QStringLiteral("4711"));
        fiche.SetAdresseApiPlateforme(acces.AdresseApiPlateforme);
    }

    Sandbox m_sandbox;
    QTemporaryDir m_dossier;
    // Path of the result XML inside the temporary folder; init() deletes it, so each existence
    // check starts with no file.
    QString m_resultat;
};

void TestFichesEtapes::initTestCase()
{
    // A sandbox that fails to start fails here, before any test touches it.
    QVERIFY(m_sandbox.demarre());
    m_resultat = m_dossier.filePath(QStringLiteral("resultat.xml"));
}

void TestFichesEtapes::init()
{
    // Clears what earlier tests left behind; the journal counts checked later assume each test
    // starts from this reset.
    m_sandbox.reinitialiser();
    m_sandbox.enregistrer(QStringLiteral("4711"), R"({"id":4711,"indirectMode":false})");
    QFile::remove(m_resultat);
}

void TestFichesEtapes::verificationSansIntervention()
{
    // The record answers with this error code: the check is expected to end on its own and write
    // the error's label into the result file, with no message to answer.
    m_sandbox.codeErreur(QStringLiteral("4711"), R"("PRICER_NOT_ALLOWED")");
    RepondeurMessages repondeur;
    TFicheConfigurateurVerification fiche(nullptr);
    remplir(fiche, QStringLiteral("trun"));
    QSignalSpy fin(&fiche, &QDialog::finished);
    fiche.open();

    QTRY_COMPARE(fiche.windowTitle(), QStringLiteral("Calvenor - Configurateur trun - Vérification"));
    // The lowercase brand "trun" selects imgTrun, and imgOlka stays hidden.
    QVERIFY(fiche.findChild<QWidget*>(QStringLiteral("imgTrun"))->isVisibleTo(&fiche));
    QVERIFY(!fiche.findChild<QWidget*>(QStringLiteral("imgOlka"))->isVisibleTo(&fiche));
    QVERIFY(fin.wait(5000));
    QCOMPARE(fiche.statut(), QStringLiteral("Fin de la vérification"));
    QCOMPARE(fiche.issue().Code, QStringLiteral("PRICER_NOT_ALLOWED"));
    // The apostrophe is written into the XML as a numeric character reference.
    QVERIFY(lireFichier(m_resultat).contains("<Libelle>L&#8217;utilisateur n&#8217;a pas le droit"));
    QVERIFY(repondeur.textes().isEmpty());
}

void TestFichesEtapes::commandeEchoueEtResteOuverte()
{
    // Every POST on the order path answers 500 with an empty body.
    m_sandbox.surcharger({{"method", "POST"},
                          {"path", QLatin1String(Plateforme::CheminCommande)},
                          {"status", 500},
                          {"body", ""}});
    // The message is answered after 100 ms, so the dialog is back in control before the checks
    // below.
    RepondeurMessages repondeur(100);
    TFicheConfigurateurCommande fiche(nullptr);
    remplir(fiche, QStringLiteral("Olka"));
    QSignalSpy fin(&fiche, &QDialog::finished);
    fiche.open();

    QTRY_VERIFY_WITH_TIMEOUT(!repondeur.textes().isEmpty(), 5000);
    // No message is still open once its text has been recorded.
    QTRY_COMPARE(repondeur.ouverts(), 0);
    const QString message = repondeur.textes().first();
    QVERIFY2(message.contains(QStringLiteral("l’envoi de la commande")) &&
                 message.contains(QStringLiteral("500")),
             qPrintable(message));
    // Stays open with its last status, never retried.
    QTest::qWait(1500);
    QVERIFY(fiche.isVisible());
    QCOMPARE(fin.size(), 0);
    // The capitalised "Olka" is not matched as a brand, so the generic title stays.
    QCOMPARE(fiche.windowTitle(), QStringLiteral("Configurateur Quelt"));
    QCOMPARE(fiche.statut(), QStringLiteral("Transfert de la demande de commande au configurateur"));
    // A single request reaches the sandbox: the failure is not retried.
    QCOMPARE(m_sandbox.journal().size(), 1);
    QVERIFY(!QFile::exists(m_resultat));
    // Only the user's close ends the dialog, and finished is emitted exactly once.
    fiche.close();
    QCOMPARE(fin.size(), 1);
}

void TestFichesEtapes::fermetureDemandeePendantLEnvoi()
{
    // The order request is held for 1500 ms and then answered with a reference.
    m_sandbox.surcharger({{"method", "POST"},
                          {"path", QLatin1String(Plateforme::CheminCommande)},
                          {"action", "stall"},
                          {"delayMs", 1500},
                          {"status", 200},
                          {"body", R"({"reference":"CDE-9"})"}});
    TFicheConfigurateurCommande fiche(nullptr);
    remplir(fiche, QStringLiteral("pavesc"));
    QSignalSpy fin(&fiche, &QDialog::finished);
    // The run happens inside the timer's handler: act from a timer that fires while
    // the request is under way, as the user's click on the close box would.
    QString statutPendant;
    bool enCours = false;
    bool visibleApres = false;
    // Fires while the held request is still pending, which the checks on statutPendant and enCours
    // below confirm.
    QTimer::singleShot(1700, &fiche, [&] {
        statutPendant = fiche.statut();
        enCours = fiche.enCours();
        fiche.close();
        // Read right after close(): true here means the close was deferred while the run was under
        // way.
        visibleApres = fiche.isVisible();
    });
    fiche.open();

    // finished comes only once the held reply has arrived and been handled.
    QVERIFY(fin.wait(6000));
    QCOMPARE(statutPendant, QStringLiteral("Transfert de la demande de commande au configurateur"));
    QVERIFY(enCours);
    // Noted, not acted on: the run went on, wrote its result, then the dialog closed.
    QVERIFY(visibleApres);
    // The order's reference becomes the outcome's label and is written into the result file.
    QCOMPARE(fiche.issue().Libelle, QStringLiteral("CDE-9"));
    QVERIFY(lireFichier(m_resultat).contains("<Libelle>CDE-9</Libelle>"));
}

void TestFichesEtapes::fermetureAvantLaMinuterie()
{
    // Closing before the dialog's own timer fires must keep the run from starting.
    TFicheConfigurateurVerification fiche(nullptr);
    remplir(fiche, QStringLiteral("olka"));
    fiche.open();
    QTRY_COMPARE(fiche.windowTitle(), QStringLiteral("Calvenor - Configurateur olka - Vérification"));
    fiche.close();
    // Gives the timer time to fire had it not been stopped; then no request and no file.
    QTest::qWait(1500);
    QVERIFY(m_sandbox.journal().isEmpty());
    QVERIFY(!QFile::exists(m_resultat));
}

// QTEST_MAIN, unlike the GUI-less tests, since the dialogs are widgets.
QTEST_MAIN(TestFichesEtapes)
#include "tst_fichesetapes.moc"
