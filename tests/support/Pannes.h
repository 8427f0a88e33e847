#pragma once

#include "service/Etape.h"
#include "service/Plateforme.h"

#include <QByteArray>
#include <QString>

class Sandbox;

// What the fault tables share: a step run for record 4711 against a sandbox whose
// gateway hands that record back, next to an earlier result file and picture that
// a failed run must leave as they were.
namespace Pannes {

enum class Etape
{
    Verification,
    Commande,
    Chiffrage
};

inline const QByteArray AncienResultat =
    "<?xml version=\"1.0\"?>\r\n<Configurateur>ancien</Configurateur>\r\n";
inline const QByteArray AncienneImage = "BM ancienne image";
inline const QString Record = QStringLiteral("/api/v2.0/quotation-records/4711");

// The gateway's retrieval answer names record 4711 (after each reset of the sandbox).
void preparerPasserelle(Sandbox& sandbox);

// Runs the step; the error's text, or empty when it succeeded.
QString executer(Etape etape, const QString& fichierTemp, const AccesPlateforme& acces,
                 const QString& urlSandbox, int delaiMs = 0, const StatutEtape& statut = {});

// After a run that could not write its result at resultat: the message names the
// file, an earlier result file is byte for byte as it was, no picture went next to
// it, the earlier picture image is untouched, and the check and order steps sent
// nothing (the sandbox's log holds no platform request).
void verifierRienEcrit(Etape etape, const QString& message, const QString& resultat, const QString& image,
                       Sandbox& sandbox);

} // namespace Pannes
