#include "service/FichierRemplace.h"

#include "base/Erreur.h"

#include <QSaveFile>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// Qt syncs a saved file but ignores a failure to: a full disk can show up only here.
bool synchroniser(int descripteur)
{
#ifdef Q_OS_WIN
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(descripteur))) != 0;
#else
    return ::fsync(descripteur) == 0;
#endif
}

} // namespace

FichierRemplace::FichierRemplace(const QString& chemin, const QString& objet)
    : m_chemin(chemin), m_objet(objet), m_fichier(std::make_unique<QSaveFile>(chemin))
{
    if (chemin.isEmpty())
        echouer(QStringLiteral("aucun chemin n’est donné"));
    // Unbuffered: a failed write is seen by the write itself. Through Qt's buffer it
    // would surface only when the file is closed, which QSaveFile does not check
    // before renaming: on a full disk an empty file replaced the old one.
    if (!m_fichier->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        echouer(m_fichier->errorString());
}

FichierRemplace::FichierRemplace(FichierRemplace&&) noexcept = default;

FichierRemplace::~FichierRemplace()
{
    if (m_fichier)
        m_fichier->cancelWriting();
}

void FichierRemplace::echouer(const QString& raison) const
{
    throw Erreur(QStringLiteral("Impossible d’écrire %1 « %2 » : %3.").arg(m_objet, m_chemin, raison));
}

void FichierRemplace::ecrire(QByteArrayView octets)
{
    const qint64 ecrits = m_fichier->write(octets.data(), octets.size());
    if (ecrits != octets.size())
        echouer(m_fichier->errorString());
}

void FichierRemplace::ecrireA(qint64 position, QByteArrayView octets)
{
    if (m_fichier->pos() != position && !m_fichier->seek(position))
        echouer(m_fichier->errorString());
    ecrire(octets);
}

void FichierRemplace::terminer()
{
    if (m_termine)
        return;
    if (!m_fichier->flush() || !synchroniser(m_fichier->handle()))
        echouer(m_fichier->error() != QFileDevice::NoError ? m_fichier->errorString()
                                                           : QStringLiteral("le disque est peut-être plein"));
    m_termine = true;
}

void FichierRemplace::valider()
{
    terminer();
    if (!m_fichier->commit())
        echouer(m_fichier->errorString());
    m_fichier.reset();
}
