#pragma once

#include <QByteArrayView>
#include <QString>
#include <initializer_list>
#include <memory>

class QFile;

// A file whose new content replaces the old one only once it is complete: it is
// written to a temporary file next to it, every write checked, synced to disk, and
// renamed over the old file by valider(), the rename itself made durable (the folder
// synced; on Windows a write-through move). Dropped without valider(), it leaves the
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

    // Replaces several files as one, in the order given: the earlier files' old
    // versions are kept aside until the last file is in place, and put back if any
    // replacement fails (a file that had no old version is removed again). The last
    // file's replacement is a single rename: put the one most likely to fail (the
    // result file, which the host may hold open) last.
    static void validerEnsemble(std::initializer_list<FichierRemplace*> fichiers);

    // Tries for real, before any request, what writing chemin will need: a temporary
    // file created, written and synced in its folder, the path no folder and not
    // read-only (on Windows, not held open against replacement). Leaves nothing behind;
    // throws Erreur as a failed write would, its text followed by suite ("La commande
    // n’a pas été envoyée.").
    static void essayer(const QString& chemin, const QString& objet, const QString& suite);

private:
    QString texteEchec(const QString& raison) const;
    [[noreturn]] void echouer(const QString& raison) const;

    QString m_chemin;
    // The file actually replaced: m_chemin, or the file a symbolic link there points to.
    QString m_cible;
    QString m_objet;
    // Empty once renamed over m_cible (or moved from).
    QString m_temporaire;
    std::unique_ptr<QFile> m_fichier;
    bool m_termine = false;
};
