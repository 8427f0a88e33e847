/*
 * Runs the launcher form as a small state machine. A half-second timer armed at creation and each
 * activation of the window race each other: activation reads the configuration file and checks its
 * version, and the timer notes its tick. Only when both have succeeded does tenterDispatch hide
 * the form, emit dispatche and open the modal dialog that Mode names. The program is then ended
 * through fermer and closeEvent. Four flags hold the shared state, and m_ferme and m_dispatchFait
 * make every later tick or activation do nothing.
 */
#include "launcher/TFicheConfigurateur.h"

#include "base/ConstantesConstruction.h"
#include "base/Texte.h"
#include "dialogs/TFicheConfigurateurCommande.h"
#include "dialogs/TFicheConfigurateurRecupDevis.h"
#include "dialogs/TFicheConfigurateurVerification.h"
#include "forms/Frontiere.h"
#include "forms/Marque.h"
#include "ui_TFicheConfigurateur.h"

#include <QCloseEvent>

namespace {

constexpr int DelaiLogoMs = 500;

// The service account reaches the dialogs only from the launcher.
template <typename Fiche> void confierService(Fiche& fiche)
{
    // The service account and issuer key are compiled-in constants, set the same way on all three
    // dialogs.
    fiche.SetEmailService(QString::fromUtf8(Constantes::EmailService));
    fiche.SetMotDePasseService(QString::fromUtf8(Constantes::MotDePasseService));
    fiche.SetCleEmetteur(QString::fromUtf8(Constantes::CleEmetteur));
}

} // namespace

TFicheConfigurateur::TFicheConfigurateur(QWidget* parent)
    : FicheQuelt(parent), ui(new Ui::TFicheConfigurateur)
{
    // Counts from creation, not from the first showing: armed before the form
    // description is loaded.
    m_depuisCreation.start();
    // A precise timer, because Timer1Timer re-arms for any shortfall against m_depuisCreation
    // rather than trusting the interval.
    Timer1.setTimerType(Qt::PreciseTimer);
    Timer1.setInterval(DelaiLogoMs);
    connect(&Timer1, &QTimer::timeout, this, &TFicheConfigurateur::Timer1Timer);
    Timer1.start();

    // Loading the form description comes after the timer starts, so its cost counts toward the
    // half second.
    ui->setupUi(this);
    appliquerPolices();
    masquerLogos({ui->imgOlka, ui->imgTrun, ui->imgPavesc});
    setAttribute(Qt::WA_QuitOnClose);
}

TFicheConfigurateur::~TFicheConfigurateur() = default;

// The return value is inverted: true means failure, and its message has already been shown; false
// means m_config now holds the file.
bool TFicheConfigurateur::LireConfiguration(const QString& chemin)
{
    // Frontiere::protege returns false when the lambda threw; that case is treated as a failure.
    std::optional<Configuration> lue;
    // A file past the bounds is refused like a missing one, with its own message.
    if (!Frontiere::protege(this, [&] { lue = lireFichierConfiguration(chemin); }))
        return true;
    if (!lue) {
        Frontiere::afficherMessage(this, messageConfigurationManquante(chemin));
        return true;
    }
    m_config = *lue;
    return false;
}

void TFicheConfigurateur::FormActivate()
{
    // Once closed or dispatched, repeated activations must not reread the file or show messages
    // again.
    if (m_ferme || m_dispatchFait)
        return;
    // Reset first, so a failed reread cannot leave an earlier success standing.
    m_activationReussie = false;
    if (LireConfiguration(GetFichierConfig())) {
        fermer();
        return;
    }
    appliquerMarque(*this, m_config.Marque, QString(), {ui->imgOlka, ui->imgTrun, ui->imgPavesc});

    const QString versionProgramme = QString::fromUtf8(Constantes::VersionProgramme);
    // The comparison is exact text; any difference, even a version with extra characters, closes
    // the launcher after the message.
    if (versionProgramme != m_config.Version) {
        Frontiere::afficherMessage(this, QStringLiteral("Votre Configurateur ") +
                                             Texte::citer(m_config.Marque) +
                                             QStringLiteral(" est en Version ") + versionProgramme +
                                             QStringLiteral(" et devrait être en Version ") +
                                             Texte::citer(m_config.Version) + QStringLiteral("."));
        fermer();
        return;
    }
    // Set only after every check has passed; tenterDispatch refuses until it is true.
    m_activationReussie = true;
    // A tick that came while the activation ran was held back; act on it now.
    QTimer::singleShot(0, this, [this] { executer([this] { tenterDispatch(); }); });
}

void TFicheConfigurateur::changeEvent(QEvent* evenement)
{
    FicheQuelt::changeEvent(evenement);
    // Every activation repeats the activation step.
    if (evenement->type() == QEvent::ActivationChange && isActiveWindow() && isVisible())
        planifierActivation();
}

void TFicheConfigurateur::Timer1Timer()
{
    // Example: a tick that arrives 480 ms after creation leaves 20, so the timer is restarted for
    // 20 ms instead of dispatching early.
    const qint64 reste = DelaiLogoMs - m_depuisCreation.elapsed();
    if (reste > 0) {
        Timer1.start(static_cast<int>(reste));
        return;
    }
    Timer1.stop();
    // The tick is remembered, so an activation that succeeds later can still dispatch through its
    // deferred call.
    m_tickRecu = true;
    // While an activation message is open the tick is only noted: the activation
    // step dispatches when it ends well, and never after it closed the launcher.
    if (!enCours())
        executer([this] { tenterDispatch(); });
}

void TFicheConfigurateur::tenterDispatch()
{
    // All four conditions must hold; whichever of the tick and the activation comes last triggers
    // the dispatch.
    if (!m_tickRecu || !m_activationReussie || m_dispatchFait || m_ferme)
        return;
    // Set before hide() and the dialog's event loop, so activation changes they cause cannot start
    // a second dispatch.
    m_dispatchFait = true;
    hide();
    Q_EMIT dispatche(m_config.Mode);
    // Whatever happens in the dialog, the program ends after the dispatch.
    Frontiere::protege(this, [this] {
        // Mode is compared as exact text; an unknown mode opens no dialog, yet the launcher still
        // closes below.
        if (m_config.Mode == QLatin1String("chiffrage"))
            LancerChiffrage();
        if (m_config.Mode == QLatin1String("verification"))
            LancerVerification();
        if (m_config.Mode == QLatin1String("commande"))
            LancerCommande();
    });
    // The form is shown again before fermer closes it.
    show();
    fermer();
}

void TFicheConfigurateur::LancerChiffrage()
{
    // The dialog has this form as its Qt parent and is deleted when exec returns.
    const std::unique_ptr<TFicheConfigurateurRecupDevis> fiche(new TFicheConfigurateurRecupDevis(this));
    fiche->SetMarque(m_config.Marque);
    fiche->SetFichierTemp(m_fichierTemp);
    fiche->SetIdentifiant(m_config.Identifiant);
    fiche->SetMotDePasse(m_config.MotDePasse);
    fiche->SetDevisId(m_config.DevisId);
    confierService(*fiche);
    fiche->exec();
}

void TFicheConfigurateur::LancerVerification()
{
    const std::unique_ptr<TFicheConfigurateurVerification> fiche(new TFicheConfigurateurVerification(this));
    fiche->SetMarque(m_config.Marque);
    fiche->SetFichierTemp(m_fichierTemp);
    confierService(*fiche);
    fiche->SetRecordId(m_config.RecordId);
    fiche->exec();
}

void TFicheConfigurateur::LancerCommande()
{
    const std::unique_ptr<TFicheConfigurateurCommande> fiche(new TFicheConfigurateurCommande(this));
    fiche->SetMarque(m_config.Marque);
    fiche->SetFichierTemp(m_fichierTemp);
    confierService(*fiche);
    fiche->SetRecordId(m_config.RecordId);
    fiche->SetNumeroCommande(m_config.NumeroCommande);
    fiche->SetReferenceCommande(m_config.ReferenceCommande);
    fiche->exec();
}

void TFicheConfigurateur::fermer()
{
    // Set before close(), so a tick or activation that arrives while closing does nothing.
    m_ferme = true;
    Timer1.stop();
    close();
}

void TFicheConfigurateur::closeEvent(QCloseEvent* evenement)
{
    FicheQuelt::closeEvent(evenement);
    // Only an accepted close counts; termine is emitted here, also when the user closes the
    // window.
    if (evenement->isAccepted()) {
        m_ferme = true;
        Timer1.stop();
        Q_EMIT termine();
    }
}
