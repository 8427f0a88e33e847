/*
 * Declares the check dialog, which adds only the stored outcome to the automatic-step base;
 * callers read issue() after the step has run.
 */
#pragma once

#include "check/VerifierDevis.h"
#include "forms/FicheEtapeAutomatique.h"

#include <memory>

namespace Ui {
class TFicheConfigurateurVerification;
}

// The quotation check dialog ("verification").
class TFicheConfigurateurVerification : public FicheEtapeAutomatique
{
    Q_OBJECT

public:
    explicit TFicheConfigurateurVerification(QWidget* proprietaire);
    ~TFicheConfigurateurVerification() override;

    const IssueEtape& issue() const { return m_issue; }

protected:
    void executerEtape() override;

private:
    std::unique_ptr<Ui::TFicheConfigurateurVerification> ui;
    // Left as constructed when the check throws.
    IssueEtape m_issue;
};
