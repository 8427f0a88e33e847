/*
 * Declares the order dialog. Before showing it, the caller sets the order number and reference,
 * along with the base's record id, result file and access values, and reads issue() once the step
 * has run.
 */
#pragma once

#include "forms/FicheEtapeAutomatique.h"
#include "order/EnvoyerCommande.h"

#include <memory>

namespace Ui {
class TFicheConfigurateurCommande;
}

// The order dialog ("commande").
class TFicheConfigurateurCommande : public FicheEtapeAutomatique
{
    Q_OBJECT

public:
    explicit TFicheConfigurateurCommande(QWidget* proprietaire);
    ~TFicheConfigurateurCommande() override;

    void SetNumeroCommande(const QString& valeur) { m_numeroCommande = valeur; }
    void SetReferenceCommande(const QString& valeur) { m_referenceCommande = valeur; }

    const IssueEtape& issue() const { return m_issue; }

protected:
    void executerEtape() override;

private:
    std::unique_ptr<Ui::TFicheConfigurateurCommande> ui;
    QString m_numeroCommande;
    QString m_referenceCommande;
    // Stays default-constructed until a step returns, and keeps its value when the step throws.
    IssueEtape m_issue;
};
