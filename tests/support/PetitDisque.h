#pragma once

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
