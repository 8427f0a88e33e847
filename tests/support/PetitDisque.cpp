/*
 * Gives a test a real full or read-only disk and a file that cannot be replaced, by running mount
 * and umount through QProcess. PetitDisque mounts a tmpfs of a given size on its temporary folder,
 * and FichierOccupe bind-mounts a file of its own over a given path. Each one records whether its
 * mount succeeded, and its destructor unmounts only in that case.
 */
#include "support/PetitDisque.h"

#include <QFile>
#include <QProcess>

namespace {

// It succeeds only if the program finishes within 10 s, exits normally and returns 0. A timeout, a
// crash or a missing program all count as failure.
bool executer(const QStringList& arguments, const QString& programme = QStringLiteral("mount"))
{
    QProcess processus;
    processus.start(programme, arguments);
    return processus.waitForFinished(10000) && processus.exitStatus() == QProcess::NormalExit &&
           processus.exitCode() == 0;
}

} // namespace

PetitDisque::PetitDisque(qint64 octets)
{
    // The size option is in bytes, e.g. octets 1048576 gives size=1048576.
    m_monte = m_dossier.isValid() &&
              executer({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                        QStringLiteral("size=%1").arg(octets), QStringLiteral("tmpfs"), m_dossier.path()});
}

PetitDisque::~PetitDisque()
{
    if (m_monte)
        executer({m_dossier.path()}, QStringLiteral("umount"));
}

void PetitDisque::remplir(qint64 garder)
{
    QFile remplissage(chemin(QStringLiteral("remplissage")));
    // Unbuffered, so each write reaches the file system at once and a short write shows the disk
    // is full.
    if (!remplissage.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray bloc(4096, 'x');
    // It keeps writing 4096-byte blocks until one is not written whole. It then shrinks the file
    // by garder bytes, never below zero, e.g. 1 MiB filled with garder 4096 leaves 1 MiB − 4096.
    while (remplissage.write(bloc) == bloc.size()) {
    }
    remplissage.resize(std::max<qint64>(0, remplissage.size() - garder));
}

bool PetitDisque::lectureSeule()
{
    return executer({QStringLiteral("-o"), QStringLiteral("remount,ro"), m_dossier.path()});
}

FichierOccupe::FichierOccupe(const QString& chemin, const QByteArray& contenu) : m_chemin(chemin)
{
    const QString source = m_source.filePath(QStringLiteral("occupant"));
    // The same bytes go to the hidden source and to chemin itself. If either write fails, nothing
    // is mounted and disponible() stays false.
    for (const QString& fichier : {source, chemin}) {
        QFile ecriture(fichier);
        if (!ecriture.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            ecriture.write(contenu) != contenu.size())
            return;
    }
    m_monte = m_source.isValid() && executer({QStringLiteral("--bind"), source, chemin});
}

FichierOccupe::~FichierOccupe()
{
    // Unmounting chemin shows again the file written there in the constructor.
    if (m_monte)
        executer({m_chemin}, QStringLiteral("umount"));
}
