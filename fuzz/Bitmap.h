#pragma once

#include "fuzz/Commun.h"
#include "service/FichierRemplace.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

// Any bytes through a picture decoder into a bitmap file on a RAM file system: a
// complete 24-bit bitmap whose size matches its header, or a refusal (an Erreur, or
// false from a decoder that leaves the picture to another) that leaves no file.
template <typename Decodeur>
void essayerBitmap(const uint8_t* donnees, size_t taille, const char* nom, Decodeur decoder)
{
    static QTemporaryDir dossier(QStringLiteral("/dev/shm/fuzz-%1-XXXXXX").arg(QLatin1String(nom)));
    const QString chemin = dossier.filePath(QStringLiteral("image.bmp"));
    QFile::remove(chemin);
    try {
        FichierRemplace fichier(chemin, QStringLiteral("l’image"));
        if (!decoder(QByteArrayView(reinterpret_cast<const char*>(donnees), static_cast<qsizetype>(taille)),
                     fichier))
            return;
        fichier.valider();
    } catch (const Erreur&) {
        EXIGER(!QFile::exists(chemin));
        return;
    }
    QFile bmp(chemin);
    EXIGER(bmp.open(QIODevice::ReadOnly));
    const QByteArray entete = bmp.read(54);
    EXIGER(entete.size() == 54 && entete.startsWith("BM"));
    const qint64 largeur = qFromLittleEndian<qint32>(entete.constData() + 18);
    const qint64 hauteur = qFromLittleEndian<qint32>(entete.constData() + 22);
    EXIGER(largeur > 0 && hauteur > 0);
    EXIGER(bmp.size() == 54 + ((largeur * 3 + 3) & ~qint64(3)) * hauteur);
    EXIGER(qFromLittleEndian<quint32>(entete.constData() + 2) == bmp.size());
}
