#include "forms/Frontiere.h"
#include "launcher/TFicheConfigurateur.h"
#include "quote/Image.h"

#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace {

QtMessageHandler gestionnaireQt = nullptr;

// Qt ends the process with abort() on a fatal error, the first being "no display":
// the host must still find exit code 0, and a reason on the error output.
void messagesQt(QtMsgType type, const QMessageLogContext& contexte, const QString& message)
{
    if (type != QtFatalMsg) {
        if (gestionnaireQt)
            gestionnaireQt(type, contexte, message);
        return;
    }
    std::fprintf(stderr,
                 "configurateur-quelt : l’interface n’a pas pu démarrer (%s). Le programme s’arrête sans "
                 "résultat.\n",
                 message.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    gestionnaireQt = qInstallMessageHandler(messagesQt);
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
