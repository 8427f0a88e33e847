/*
 * Writes 24-bit bottom-up Windows bitmaps whose size is fixed by the picture's header. The
 * constructor writes the 54-byte header, and then each row is composed into a block buffer of up
 * to a mebibyte. Each full block is written at its final offset in the file. Rows arrive top first
 * while the file stores the bottom row first, so each block is filled from its end and placed
 * counting back from the file's end. verifierTaille bounds the work before any decoding starts.
 */
#include "quote/Bitmap.h"

#include "base/Erreur.h"
#include "base/Limites.h"
#include "service/FichierRemplace.h"

#include <QByteArrayView>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace {

// 96 dots per inch, what the program's bitmaps have always declared.
constexpr qint32 PointsParMetre = 3780;
// 14 bytes of file header plus the 40-byte information header; the pixels start right after.
constexpr qint64 TailleEnTeteBmp = 14 + 40;
constexpr qint64 TailleBloc = 1024 * 1024;

} // namespace

namespace Bitmap {

void illisible(const QString& raison)
{
    throw Erreur(QStringLiteral("L’image du devis est illisible : %1.").arg(raison));
}

void verifierTaille(qint64 largeur, qint64 hauteur)
{
    if (largeur <= 0 || hauteur <= 0)
        illisible(QStringLiteral("elle n’a pas de pixels"));
    // Four bytes a pixel, in 64-bit arithmetic, so large sizes from a header cannot overflow
    // before the test.
    if (largeur * hauteur * 4 > Limites::TailleMaxImage)
        throw Erreur(
            QStringLiteral("L’image du devis est trop grande : %1 × %2 pixels (%3 Mo au plus une fois "
                           "décodée).")
                .arg(largeur)
                .arg(hauteur)
                .arg(Limites::TailleMaxImage / (1024 * 1024)));
}

} // namespace Bitmap

// The row stride is width × 3 rounded up to a multiple of 4: width 5 gives 15, then 16. Rows per
// block are 1 MiB / stride clamped to [1, height]: width 1000 gives stride 3000 and 349 rows. The
// buffer starts zeroed, and the composers never write the padding bytes.
BitmapEnCours::BitmapEnCours(FichierRemplace& sortie, int largeur, int hauteur)
    : m_sortie(sortie), m_hauteur(hauteur), m_pas((static_cast<qint64>(largeur) * 3 + 3) & ~qint64(3)),
      m_lignesParBloc(static_cast<int>(std::clamp<qint64>(TailleBloc / m_pas, 1, hauteur))),
      m_bloc(static_cast<size_t>(m_pas * m_lignesParBloc), 0)
{
    const qint64 tailleImage = m_pas * hauteur;
    // The rest of the array is zero-initialised, which leaves compression at offset 30 as 0
    // (uncompressed), along with the zero colour counts.
    char entete[TailleEnTeteBmp] = {'B', 'M'};
    qToLittleEndian<quint32>(static_cast<quint32>(TailleEnTeteBmp + tailleImage), entete + 2);
    qToLittleEndian<quint32>(static_cast<quint32>(TailleEnTeteBmp), entete + 10);
    qToLittleEndian<quint32>(40, entete + 14);
    qToLittleEndian<qint32>(largeur, entete + 18);
    // A positive height marks the bitmap as bottom-up.
    qToLittleEndian<qint32>(hauteur, entete + 22);
    qToLittleEndian<quint16>(1, entete + 26);
    qToLittleEndian<quint16>(24, entete + 28);
    qToLittleEndian<quint32>(static_cast<quint32>(tailleImage), entete + 34);
    qToLittleEndian<qint32>(PointsParMetre, entete + 38);
    qToLittleEndian<qint32>(PointsParMetre, entete + 42);
    m_sortie.ecrire(QByteArrayView(entete, TailleEnTeteBmp));
}

int BitmapEnCours::finDuBloc() const
{
    return std::min(debutDuBloc() + m_lignesParBloc, m_hauteur) - 1;
}

void BitmapEnCours::ligneFinie()
{
    // Example: with height 10 and 4 rows a block, rows 0–3 go out at header + 6 × stride, and the
    // last block, rows 8–9, goes out at header + 0 with 2 rows.
    if (m_y == finDuBloc()) {
        const int lignes = finDuBloc() - debutDuBloc() + 1;
        m_sortie.ecrireA(TailleEnTeteBmp + (m_hauteur - 1 - finDuBloc()) * m_pas,
                         QByteArrayView(reinterpret_cast<const char*>(m_bloc.data()), lignes * m_pas));
    }
    ++m_y;
}

void BitmapEnCours::composerSurBlanc(const uchar* bgra, int largeur)
{
    Bitmap::composerSurBlanc(bgra, largeur, ligne(), 3);
}

namespace Bitmap {

void composerSurBlanc(const uchar* bgra, qsizetype n, uchar* sortie, qsizetype pas)
{
    for (qsizetype x = 0; x < n; ++x, bgra += 4, sortie += pas) {
        const uint alpha = bgra[3];
        // Fully opaque pixels are copied unchanged; otherwise alpha 0 gives white (255) in every
        // channel.
        if (alpha == 255) {
            std::memcpy(sortie, bgra, 3);
            continue;
        }
        for (int c = 0; c < 3; ++c)
            sortie[c] = surBlanc(bgra[c], alpha);
    }
}

void composerSurBlanc16(const quint16* bgra, qsizetype n, uchar* sortie, qsizetype pas)
{
    // No opaque shortcut here: surBlanc16 rounds once from 16-bit to 8-bit values.
    for (qsizetype x = 0; x < n; ++x, bgra += 4, sortie += pas)
        for (int c = 0; c < 3; ++c)
            sortie[c] = surBlanc16(bgra[c], bgra[3]);
}

} // namespace Bitmap
