#include "forms/Frontiere.h"
#include "launcher/TFicheConfigurateur.h"
#include "quote/Image.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    try {
        QApplication application(argc, argv);
        QApplication::setApplicationName(Frontiere::titreMessages());
        Image::fixerLimiteAllocation();

        const QStringList parametres = QApplication::arguments().mid(1);
        if (parametres.size() != 2) {
            Frontiere::afficherMessage(nullptr,
                                       QStringLiteral("Configurateur Quelt - Verifiez vos paramètres !\n"
                                                      "1. Fichier temp.\n"
                                                      "2. Fichier config."));
            return 0;
        }

        Frontiere::protege(nullptr, [&] {
            TFicheConfigurateur fiche;
            QObject::connect(&fiche, &TFicheConfigurateur::termine, &application, &QApplication::quit,
                             Qt::QueuedConnection);
            fiche.SetFichierTemp(parametres.at(0));
            fiche.SetFichierConfig(parametres.at(1));
            fiche.show();
            QApplication::exec();
        });
    } catch (...) {
        // No application object to report with: the exit code stays 0 all the same.
    }
    return 0;
}
