// The quote retrieval step alone, without its window: the retrieval answer and the
// record from a sandbox, the picture and the result document written and synced. For
// profiling the press (perf, valgrind) without X. The sandbox's /recuperation must
// name the record (an override, as bench/mesurer.sh sets).
// Usage: quelt-bench-recuperation SANDBOX_URL RESULT.xml
#include "base/ConstantesConstruction.h"
#include "base/Erreur.h"
#include "quote/Image.h"
#include "quote/RecupererDevis.h"
#include "service/ClientHttp.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SANDBOX_URL RESULT.xml\n", argv[0]);
        return 2;
    }
    Image::fixerLimiteAllocation();
    const QString url = QString::fromLocal8Bit(argv[1]);
    EntreesRecuperation entrees;
    entrees.acces = {url,
                     {QString::fromUtf8(Constantes::EmailService),
                      QString::fromUtf8(Constantes::MotDePasseService),
                      QString::fromUtf8(Constantes::CleEmetteur)}};
    entrees.UrlRecuperation = url + QStringLiteral("/recuperation?jeton=T");
    entrees.FichierTemp = QString::fromLocal8Bit(argv[2]);
    ClientHttp plateforme;
    ClientHttp passerelle;
    try {
        RecupererDevis(entrees, plateforme, passerelle);
    } catch (const Erreur& erreur) {
        std::fprintf(stderr, "%s\n", erreur.texte().toUtf8().constData());
        return 1;
    }
    return 0;
}
