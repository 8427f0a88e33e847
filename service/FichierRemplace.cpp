#include "service/FichierRemplace.h"

#include "base/Erreur.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <utility>
#include <vector>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The system's reason for the last failed call (errno, or GetLastError on Windows).
QString raisonSysteme()
{
    return qt_error_string();
}

bool synchroniser(int descripteur)
{
#ifdef Q_OS_WIN
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(descripteur))) != 0;
#else
    return ::fsync(descripteur) == 0;
#endif
}

// Renames source to destination, replacing it when remplacer; empty on success, else
// the reason. On Windows the move goes through to the disk before it returns; a file
// held open by another program without delete sharing cannot be replaced.
QString renommer(const QString& source, const QString& destination, bool remplacer)
{
#ifdef Q_OS_WIN
    const QString de = QDir::toNativeSeparators(source);
    const QString vers = QDir::toNativeSeparators(destination);
    const DWORD options = MOVEFILE_WRITE_THROUGH | (remplacer ? MOVEFILE_REPLACE_EXISTING : 0);
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(de.utf16()),
                    reinterpret_cast<const wchar_t*>(vers.utf16()), options))
        return QString();
#else
    // Only fresh random names are renamed to without replacing: nothing is there.
    Q_UNUSED(remplacer);
    if (::rename(QFile::encodeName(source).constData(), QFile::encodeName(destination).constData()) == 0)
        return QString();
#endif
    return raisonSysteme();
}

// After a rename the new name is durable only once its folder is synced (Linux); on
// Windows the write-through move already saw to it. Empty on success, else the reason.
QString synchroniserDossier(const QString& chemin)
{
#ifdef Q_OS_WIN
    Q_UNUSED(chemin);
    return QString();
#else
    const QByteArray dossier = QFile::encodeName(QFileInfo(chemin).absolutePath());
    const int descripteur = ::open(dossier.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descripteur < 0)
        return raisonSysteme();
    // EINVAL: a file system that does not sync folders (it has nothing to sync).
    const bool synchronise = ::fsync(descripteur) == 0 || errno == EINVAL;
    const QString raison = synchronise ? QString() : raisonSysteme();
    ::close(descripteur);
    return raison;
#endif
}

bool existe(const QString& chemin)
{
    const QFileInfo info(chemin);
    return info.exists() || info.isSymbolicLink();
}

// A name next to chemin that nothing has yet.
QString nomVoisin(const QString& chemin)
{
    static constexpr char Alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (;;) {
        QString nom = chemin + QLatin1Char('.');
        for (int i = 0; i < 6; ++i)
            nom += QLatin1Char(Alphabet[QRandomGenerator::global()->bounded(int(sizeof Alphabet) - 1)]);
        if (!existe(nom))
            return nom;
    }
}

#ifdef Q_OS_WIN
// A file another program holds open without delete sharing cannot be replaced.
bool estRemplacable(const QString& chemin)
{
    const QString natif = QDir::toNativeSeparators(chemin);
    const HANDLE fichier = CreateFileW(reinterpret_cast<const wchar_t*>(natif.utf16()), DELETE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (fichier == INVALID_HANDLE_VALUE)
        return GetLastError() != ERROR_SHARING_VIOLATION;
    CloseHandle(fichier);
    return true;
}
#endif

} // namespace

FichierRemplace::FichierRemplace(const QString& chemin, const QString& objet)
    : m_chemin(chemin), m_cible(chemin), m_objet(objet)
{
    if (chemin.isEmpty())
        echouer(QStringLiteral("aucun chemin n’est donné"));
    const QFileInfo existant(chemin);
    // A link is followed: the file it points to is replaced, the link stays.
    if (existant.isSymbolicLink())
        m_cible = existant.symLinkTarget();
    if (existant.isDir())
        echouer(QStringLiteral("ce chemin est celui d’un dossier"));
    if (existant.exists() && !existant.isWritable())
        echouer(QStringLiteral("le fichier existant est protégé en écriture"));

    // Unbuffered: a failed write is seen by the write itself, not at a close that
    // nobody checks (on a full disk an empty file once replaced the old one).
    for (int essai = 0; !m_fichier; ++essai) {
        const QString nom = nomVoisin(m_cible);
        auto fichier = std::make_unique<QFile>(nom);
        if (fichier->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            m_temporaire = nom;
            m_fichier = std::move(fichier);
        } else if (essai >= 10 || !existe(nom)) {
            echouer(fichier->errorString());
        }
    }
    if (existant.exists())
        m_fichier->setPermissions(QFileInfo(m_cible).permissions());
}

FichierRemplace::FichierRemplace(FichierRemplace&& autre) noexcept
    : m_chemin(std::move(autre.m_chemin)), m_cible(std::move(autre.m_cible)),
      m_objet(std::move(autre.m_objet)), m_temporaire(std::exchange(autre.m_temporaire, QString())),
      m_fichier(std::move(autre.m_fichier)), m_termine(autre.m_termine)
{
}

FichierRemplace::~FichierRemplace()
{
    if (m_fichier)
        m_fichier->close();
    if (!m_temporaire.isEmpty())
        QFile::remove(m_temporaire);
}

QString FichierRemplace::texteEchec(const QString& raison) const
{
    // Windows' reasons end with their own full stop.
    QString phrase = raison.trimmed();
    while (phrase.endsWith(QLatin1Char('.')))
        phrase.chop(1);
    return QStringLiteral("Impossible d’écrire %1 « %2 » : %3.").arg(m_objet, m_chemin, phrase);
}

void FichierRemplace::echouer(const QString& raison) const
{
    throw Erreur(texteEchec(raison));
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
    if (!synchroniser(m_fichier->handle()))
        echouer(QStringLiteral("le disque est peut-être plein (%1)").arg(raisonSysteme()));
    // Closed before the rename: Windows renames no file that is open without delete sharing.
    m_fichier->close();
    if (m_fichier->error() != QFileDevice::NoError)
        echouer(m_fichier->errorString());
    m_termine = true;
}

void FichierRemplace::valider()
{
    validerEnsemble({this});
}

void FichierRemplace::validerEnsemble(std::initializer_list<FichierRemplace*> fichiers)
{
    for (FichierRemplace* fichier : fichiers)
        fichier->terminer();

    struct Remplace
    {
        FichierRemplace* fichier;
        QString ancien; // where its old version waits, empty when it had none
    };
    std::vector<Remplace> remplaces;
    const auto defaire = [&remplaces]() -> QString {
        QString reste;
        for (auto r = remplaces.rbegin(); r != remplaces.rend(); ++r) {
            if (r->ancien.isEmpty())
                QFile::remove(r->fichier->m_cible);
            else if (!renommer(r->ancien, r->fichier->m_cible, true).isEmpty())
                reste += QStringLiteral(" La version précédente de %1 est conservée sous « %2 ».")
                             .arg(r->fichier->m_objet, r->ancien);
        }
        return reste;
    };

    const FichierRemplace* dernier = fichiers.size() ? *(fichiers.end() - 1) : nullptr;
    for (FichierRemplace* fichier : fichiers) {
        QString raison;
        if (fichier != dernier && existe(fichier->m_cible)) {
            const QString ancien = nomVoisin(fichier->m_cible);
            raison = renommer(fichier->m_cible, ancien, false);
            if (raison.isEmpty())
                remplaces.push_back({fichier, ancien});
        } else if (fichier != dernier) {
            remplaces.push_back({fichier, QString()});
        }
        if (raison.isEmpty())
            raison = renommer(fichier->m_temporaire, fichier->m_cible, true);
        if (!raison.isEmpty())
            throw Erreur(fichier->texteEchec(raison) + defaire());
        fichier->m_temporaire.clear();
        fichier->m_fichier.reset();
    }

    // Every new name in place: the old versions go, then each folder is synced once
    // so that a power cut cannot bring an old file back after the step said it was done.
    for (const Remplace& remplace : remplaces)
        if (!remplace.ancien.isEmpty())
            QFile::remove(remplace.ancien);
    QStringList dossiers;
    for (const FichierRemplace* fichier : fichiers) {
        const QString dossier = QFileInfo(fichier->m_cible).absolutePath();
        if (dossiers.contains(dossier))
            continue;
        dossiers.append(dossier);
        const QString raison = synchroniserDossier(fichier->m_cible);
        if (!raison.isEmpty()) {
            QString objet = fichier->m_objet;
            objet[0] = objet[0].toUpper();
            throw Erreur(QStringLiteral("%1 « %2 » a été remplacé, mais le disque n’a pas confirmé "
                                        "son enregistrement : %3.")
                             .arg(objet, fichier->m_chemin, raison));
        }
    }
}

void FichierRemplace::essayer(const QString& chemin, const QString& objet, const QString& suite)
{
    try {
        FichierRemplace essai(chemin, objet);
        // One block, written and synced: a full disk refuses it.
        essai.ecrire(QByteArray(4096, '\0'));
        essai.terminer();
#ifdef Q_OS_WIN
        if (!estRemplacable(essai.m_cible))
            essai.echouer(QStringLiteral("le fichier est ouvert par un autre programme"));
#endif
    } catch (const Erreur& erreur) {
        throw Erreur(erreur.texte() + QLatin1Char(' ') + suite);
    }
}
