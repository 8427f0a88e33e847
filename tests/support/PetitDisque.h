#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A small file system of its own (tmpfs) for one test: a full disk or a read-only
// folder for real. Mounting needs root; without it disponible() is false.
class PetitDisque
{
public:
    explicit PetitDisque(qint64 octets);
    ~PetitDisque();
    PetitDisque(const PetitDisque&) = delete;
    PetitDisque& operator=(const PetitDisque&) = delete;

    bool disponible() const { return m_monte; }
    QString chemin(const QString& nom) const { return m_dossier.filePath(nom); }

    // Fills what is left with a file of its own, then frees garder bytes of it.
    void remplir(qint64 garder = 0);
    // Mounts it again read-only: nothing can be created or replaced any more.
    bool lectureSeule();

private:
    QTemporaryDir m_dossier;
    bool m_monte = false;
};

// A file that cannot be replaced, as one another program holds open on Windows: a
// file of its own mounted over it (a bind mount), so that a rename onto it fails
// (EBUSY) while it reads as contenu. Mounting needs root; without it disponible()
// is false.
class FichierOccupe
{
public:
    FichierOccupe(const QString& chemin, const QByteArray& contenu);
    ~FichierOccupe();
    FichierOccupe(const FichierOccupe&) = delete;
    FichierOccupe& operator=(const FichierOccupe&) = delete;

    bool disponible() const { return m_monte; }

private:
    QTemporaryDir m_source;
    QString m_chemin;
    bool m_monte = false;
};
