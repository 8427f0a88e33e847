/*
 * Checks what a screen reader gets from the four forms, against a sandbox started once for the
 * whole class. nomsDesFiches builds one form per data row and walks its accessibility tree. It
 * checks that the expected name and role pairs are present and that only static text goes unnamed.
 * statutAnnonce runs the verification dialog against delayed sandbox answers and samples the
 * status label's accessible name while it runs. It then checks the first two texts and the last.
 */
#include "dialogs/TFicheConfigurateurCommande.h"
#include "dialogs/TFicheConfigurateurRecupDevis.h"
#include "dialogs/TFicheConfigurateurVerification.h"
#include "launcher/TFicheConfigurateur.h"
#include "support/Plateformes.h"
#include "support/RepondeurMessages.h"
#include "support/Sandbox.h"

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// What a screen reader gets from each form: the accessibility tree's names and roles,
// and the status line read out when it changes.
class TestAccessibilite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void nomsDesFiches_data();
    void nomsDesFiches();
    void statutAnnonce();

private:
    // Name and role of every accessible object under the form, depth first.
    static QList<QPair<QString, QAccessible::Role>> arbre(QWidget& fiche)
    {
        // Children are appended and the first node taken, so nodes come out level by level. The
        // callers only test membership, so the order does not matter.
        QList<QPair<QString, QAccessible::Role>> noeuds;
        // The form's own interface is the first node, so its name and Dialog role are in the list.
        QList<QAccessibleInterface*> aVoir{QAccessible::queryAccessibleInterface(&fiche)};
        while (!aVoir.isEmpty()) {
            QAccessibleInterface* noeud = aVoir.takeFirst();
            noeuds.append({noeud->text(QAccessible::Name), noeud->role()});
            for (int i = 0; i < noeud->childCount(); ++i)
                aVoir.append(noeud->child(i));
        }
        return noeuds;
    }

    Sandbox m_sandbox;
    QTemporaryDir m_dossier;
};

using Noeuds = QList<QPair<QString, QAccessible::Role>>;

void TestAccessibilite::initTestCase()
{
    // If the sandbox printed no URL, this fails and Qt Test skips the remaining tests.
    QVERIFY(m_sandbox.demarre());
}

void TestAccessibilite::nomsDesFiches_data()
{
    QTest::addColumn<QString>("fiche");
    QTest::addColumn<Noeuds>("attendus");
    // The three logos are expected on every form and appended to each row.
    const Noeuds logos{{QStringLiteral("olka"), QAccessible::Graphic},
                       {QStringLiteral("trun"), QAccessible::Graphic},
                       {QStringLiteral("pavesc"), QAccessible::Graphic}};
    QTest::newRow("lanceur") << QStringLiteral("lanceur")
                             << (Noeuds{{QStringLiteral("Configurateur QUELT"), QAccessible::Dialog}} +
                                 logos);
    QTest::newRow("chiffrage")
        << QStringLiteral("chiffrage")
        << (Noeuds{{QStringLiteral("Configurateur Quelt"), QAccessible::Dialog},
                   {QStringLiteral("Une fois votre chiffrage terminé veuillez : "), QAccessible::StaticText},
                   {QStringLiteral("Récupérer le devis"), QAccessible::Button},
                   {QStringLiteral("ou "), QAccessible::StaticText},
                   {QStringLiteral("Annuler"), QAccessible::Button},
                   {QStringLiteral("Version 1 du 07/12/2020"), QAccessible::StaticText}} +
            logos);
    QTest::newRow("verification") << QStringLiteral("verification")
                                  << (Noeuds{{QStringLiteral("Configurateur Quelt"), QAccessible::Dialog}} +
                                      logos);
    QTest::newRow("commande") << QStringLiteral("commande")
                              << (Noeuds{{QStringLiteral("Configurateur Quelt"), QAccessible::Dialog}} +
                                  logos);
}

void TestAccessibilite::nomsDesFiches()
{
    QFETCH(QString, fiche);
    QFETCH(Noeuds, attendus);
    // Each form is created without a parent and destroyed when the test function returns.
    std::unique_ptr<QWidget> f;
    if (fiche == QLatin1String("lanceur"))
        f = std::make_unique<TFicheConfigurateur>();
    else if (fiche == QLatin1String("chiffrage"))
        f = std::make_unique<TFicheConfigurateurRecupDevis>(nullptr);
    else if (fiche == QLatin1String("verification"))
        f = std::make_unique<TFicheConfigurateurVerification>(nullptr);
    else
        f = std::make_unique<TFicheConfigurateurCommande>(nullptr);
    const Noeuds noeuds = arbre(*f);
    QStringList lus;
    // Each node is written as "name (role number)", only for the failure message.
    for (const auto& [nom, role] : noeuds)
        lus.append(QStringLiteral("%1 (%2)").arg(nom).arg(role));
    // Only presence is checked: extra nodes and order are allowed.
    for (const auto& attendu : attendus)
        QVERIFY2(noeuds.contains(attendu),
                 qPrintable(attendu.first + QStringLiteral(" not in: ") + lus.join(u", ")));
    // Nothing the tree offers goes without a name, but the empty status line.
    for (const auto& [nom, role] : noeuds)
        QVERIFY2(!nom.isEmpty() || role == QAccessible::StaticText, qPrintable(QString::number(role)));
}

// Each status text is what assistive technology reads for the status line, as it
// changes (the dialog also sends an Alert event for it, which Qt delivers only to a
// running screen reader).
void TestAccessibilite::statutAnnonce()
{
    // The reset clears earlier overrides and records, so this test depends on no other.
    m_sandbox.reinitialiser();
    m_sandbox.enregistrer(QStringLiteral("4711"), R"({"id":4711,"indirectMode":false})");
    // Each request held long enough for its status to be read.
    m_sandbox.surcharger({{"method", "GET"},
                          {"path", "/api/v2.0/quotation-records/4711"},
                          {"delayMs", 400},
                          {"body", R"({"id":4711,"indirectMode":false})"}});
    // The check endpoint answers with a null errorCode for the single record.
    m_sandbox.surcharger({{"method", "POST"},
                          {"path", "/api/v1.1/createorderprocess/checkquotationrecords"},
                          {"delayMs", 400},
                          {"body", R"([{"errorCode":null}])"}});
    RepondeurMessages repondeur;
    TFicheConfigurateurVerification fiche(nullptr);
    const AccesPlateforme acces = accesSandbox(m_sandbox.url());
    fiche.SetMarque(QStringLiteral("olka"));
    fiche.SetFichierTemp(m_dossier.filePath(QStringLiteral("resultat.xml")));
    fiche.SetEmailService(acces.service.EmailService);
    fiche.SetMotDePasseService(acces.service.MotDePasseService);
    fiche.SetCleEmetteur(acces.service.CleEmetteur);
    fiche.SetRecordId(QStringLiteral("4711"));
    fiche.SetAdresseApiPlateforme(acces.AdresseApiPlateforme);
    // The status line is found by its object name, and its fixed Description is checked apart from
    // its changing Name.
    QAccessibleInterface* statut =
        QAccessible::queryAccessibleInterface(fiche.findChild<QLabel*>(QStringLiteral("lblInfos")));
    QVERIFY(statut);
    QCOMPARE(statut->text(QAccessible::Description), QStringLiteral("Avancement de l’étape"));

    QStringList lus;
    QTimer lecteur;
    // A name is recorded only when it is not empty and differs from the last one recorded. The
    // samples A, A, empty, B give A, B.
    QObject::connect(&lecteur, &QTimer::timeout, [&] {
        const QString nom = statut->text(QAccessible::Name);
        if (!nom.isEmpty() && (lus.isEmpty() || lus.last() != nom))
            lus.append(nom);
    });
    lecteur.start(20);
    // The spy is set up before open() so the finished signal cannot be missed. wait() runs the
    // event loop that drives both the dialog and the timer.
    QSignalSpy fin(&fiche, &QDialog::finished);
    fiche.open();
    QVERIFY(fin.wait(10000));
    lecteur.stop();
    // The final text may be set after the last tick, so it is added unless it is already last.
    if (lus.last() != statut->text(QAccessible::Name))
        lus.append(statut->text(QAccessible::Name));
    // Only the first two texts and the last are compared, so the number of texts in between may
    // vary.
    QCOMPARE(lus.mid(0, 2), (QStringList{QStringLiteral("Lancement de la vérification"),
                                         QStringLiteral("Demande de vérification au configurateur")}));
    QCOMPARE(lus.last(), QStringLiteral("Fin de la vérification"));
}

QTEST_MAIN(TestAccessibilite)
#include "tst_accessibilite.moc"
