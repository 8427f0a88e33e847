// Any bytes as the product picture: a bitmap of the right size, or a refusal.
#include "fuzz/Commun.h"
#include "service/FichierRemplace.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    initialiserFuzz();
    static QTemporaryDir dossier(QStringLiteral("/dev/shm/fuzz-image-XXXXXX"));
    const QString chemin = dossier.filePath(QStringLiteral("image.bmp"));
    QFile::remove(chemin);
    try {
        FichierRemplace fichier(chemin, QStringLiteral("l’image"));
        Image::ecrireBitmap(
            QByteArrayView(reinterpret_cast<const char*>(donnees), static_cast<qsizetype>(taille)), fichier);
        fichier.valider();
    } catch (const Erreur&) {
        EXIGER(!QFile::exists(chemin));
        return 0;
    }
    // A complete 24-bit bitmap whose size matches its header.
    QFile bmp(chemin);
    EXIGER(bmp.open(QIODevice::ReadOnly));
    const QByteArray entete = bmp.read(54);
    EXIGER(entete.size() == 54 && entete.startsWith("BM"));
    const qint64 largeur = qFromLittleEndian<qint32>(entete.constData() + 18);
    const qint64 hauteur = qFromLittleEndian<qint32>(entete.constData() + 22);
    EXIGER(largeur > 0 && hauteur > 0);
    EXIGER(bmp.size() == 54 + ((largeur * 3 + 3) & ~qint64(3)) * hauteur);
    EXIGER(qFromLittleEndian<quint32>(entete.constData() + 2) == bmp.size());
    return 0;
}
