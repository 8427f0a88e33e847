#include "support/PetitDisque.h"

#include <QFile>
#include <QProcess>

namespace {

bool executer(const QStringList& arguments)
{
    QProcess processus;
    processus.start(QStringLiteral("mount"), arguments);
    return processus.waitForFinished(10000) && processus.exitStatus() == QProcess::NormalExit &&
           processus.exitCode() == 0;
}

} // namespace

PetitDisque::PetitDisque(qint64 octets)
{
    m_monte = m_dossier.isValid() &&
              executer({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                        QStringLiteral("size=%1").arg(octets), QStringLiteral("tmpfs"), m_dossier.path()});
}

PetitDisque::~PetitDisque()
{
    if (!m_monte)
        return;
    QProcess demontage;
    demontage.start(QStringLiteral("umount"), {m_dossier.path()});
    demontage.waitForFinished(10000);
}

void PetitDisque::remplir(qint64 garder)
{
    QFile remplissage(chemin(QStringLiteral("remplissage")));
    if (!remplissage.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray bloc(4096, 'x');
    while (remplissage.write(bloc) == bloc.size()) {
    }
    remplissage.resize(std::max<qint64>(0, remplissage.size() - garder));
}

bool PetitDisque::lectureSeule()
{
    return executer({QStringLiteral("-o"), QStringLiteral("remount,ro"), m_dossier.path()});
}
