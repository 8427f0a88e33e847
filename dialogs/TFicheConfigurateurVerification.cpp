/*
 * The check dialog's step: on the base's timer tick, executerEtape runs VerifierDevis with the
 * record id, access values and result file, shows its status texts and stores the outcome.
 */
#include "dialogs/TFicheConfigurateurVerification.h"

#include "ui_TFicheConfigurateurVerification.h"

TFicheConfigurateurVerification::TFicheConfigurateurVerification(QWidget* proprietaire)
    : FicheEtapeAutomatique(proprietaire, "timerVerification", "IdHTTP3"),
      ui(new Ui::TFicheConfigurateurVerification)
{
    ui->setupUi(this);
    appliquerPolices();
    brancher({ui->imgOlka, ui->imgTrun, ui->imgPavesc}, ui->lblInfos, QStringLiteral(" - Vérification"));
}

TFicheConfigurateurVerification::~TFicheConfigurateurVerification() = default;

void TFicheConfigurateurVerification::executerEtape()
{
    // Assigned only when VerifierDevis returns; on an Erreur the previous outcome stays and the
    // dialog is not closed.
    m_issue = VerifierDevis({m_acces, m_recordId, m_fichierTemp}, client(),
                            [this](const QString& texte) { afficherStatut(texte); });
}
