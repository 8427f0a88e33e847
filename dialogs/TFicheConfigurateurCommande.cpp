/*
 * The order dialog's step: the base class brands the form and arms its timer, and the tick calls
 * executerEtape, which sends the order through EnvoyerCommande and keeps the outcome for issue().
 */
#include "dialogs/TFicheConfigurateurCommande.h"

#include "ui_TFicheConfigurateurCommande.h"

TFicheConfigurateurCommande::TFicheConfigurateurCommande(QWidget* proprietaire)
    : FicheEtapeAutomatique(proprietaire, "timerCommande", "IdHTTP4"), ui(new Ui::TFicheConfigurateurCommande)
{
    ui->setupUi(this);
    appliquerPolices();
    brancher({ui->imgOlka, ui->imgTrun, ui->imgPavesc}, ui->lblInfos, QStringLiteral(" - Commande"));
}

TFicheConfigurateurCommande::~TFicheConfigurateurCommande() = default;

void TFicheConfigurateurCommande::executerEtape()
{
    // Each progress text goes to the status label. If EnvoyerCommande throws, m_issue keeps its
    // previous value and the base's close after the step is skipped.
    m_issue = EnvoyerCommande({m_acces, m_recordId, m_numeroCommande, m_referenceCommande, m_fichierTemp},
                              client(), [this](const QString& texte) { afficherStatut(texte); });
}
