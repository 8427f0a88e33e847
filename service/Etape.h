#pragma once

#include <QString>
#include <functional>

// What the check and order steps hand the host: Code and Libelle of the result document.
struct IssueEtape
{
    QString Code;
    QString Libelle;
};

// Status step: a French text the user sees before each blocking request.
using StatutEtape = std::function<void(const QString&)>;
