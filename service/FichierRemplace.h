#pragma once

#include <QByteArrayView>
#include <QString>
#include <memory>

class QSaveFile;

// A file whose new content replaces the old one only once it is complete: it is
// written to a temporary file next to it, every write checked, synced to disk, and
// renamed over the old file by valider(). Dropped without valider(), it leaves the
// old file exactly as it was. Failures throw Erreur naming the file.
class FichierRemplace
{
public:
    // objet names the file for the user ("le fichier résultat").
    FichierRemplace(const QString& chemin, const QString& objet);
    FichierRemplace(FichierRemplace&&) noexcept;
    ~FichierRemplace();

    void ecrire(QByteArrayView octets);
    // Writes at a byte position of the new content (the file grows as needed).
    void ecrireA(qint64 position, QByteArrayView octets);
    // Everything written is on the disk; after this only the renaming can fail.
    void terminer();
    void valider();

private:
    [[noreturn]] void echouer(const QString& raison) const;

    QString m_chemin;
    QString m_objet;
    std::unique_ptr<QSaveFile> m_fichier;
    bool m_termine = false;
};
