#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

class FichierRemplace;

namespace Bitmap {

// Throws Erreur: the quote's picture cannot be read, for this reason.
[[noreturn]] void illisible(const QString& raison);

// Throws Erreur for a picture without pixels or larger than Limites::TailleMaxImage
// once decoded (four bytes a pixel): checked from the header, before decoding.
void verifierTaille(qint64 largeur, qint64 hauteur);

} // namespace Bitmap

// A 24-bit bottom-up Windows bitmap (96 dpi) whose rows are placed in the file as
// they come, top row first: the file's size is known from the picture's header, so
// no decoded copy of the picture is held, only a block of rows.
class BitmapEnCours
{
public:
    // Writes the header; the size must have passed Bitmap::verifierTaille.
    BitmapEnCours(FichierRemplace& sortie, int largeur, int hauteur);

    // The next row's place, blue-green-red, padding included. A block of rows is
    // written at once where it belongs in the bottom-up file.
    uchar* ligne() { return m_bloc.data() + (finDuBloc() - m_y) * m_pas; }
    void ligneFinie();

    // Blue-green-red-alpha pixels (not premultiplied) composed over white into the
    // next row.
    void composerSurBlanc(const uchar* bgra, int largeur);

private:
    int debutDuBloc() const { return m_y - m_y % m_lignesParBloc; }
    int finDuBloc() const;

    FichierRemplace& m_sortie;
    int m_hauteur;
    qint64 m_pas;
    int m_lignesParBloc;
    std::vector<uchar> m_bloc;
    int m_y = 0;
};

namespace Bitmap {

// One channel of an 8-bit pixel over white, as Qt's painter composes it onto white
// (what the program has always produced): c·a/255 rounded, plus 255 − a. Qt's
// rounding, (v + v/256 + 128)/256, is exact but for 24 of the 65,536 pairs, a unit low.
inline uchar surBlanc(uint canal, uint alpha)
{
    const uint v = canal * alpha;
    return static_cast<uchar>(((v + (v >> 8) + 0x80) >> 8) + 255 - alpha);
}

// One channel of a 16-bit pixel over white, to 8 bits, rounded once:
// round(255·(c·a + 65535·(65535 − a)) / 65535²).
inline uchar surBlanc16(quint64 canal, quint64 alpha)
{
    constexpr quint64 Plein = 65535;
    const quint64 numerateur = 255 * (canal * alpha + Plein * (Plein - alpha));
    return static_cast<uchar>((2 * numerateur + Plein * Plein) / (2 * Plein * Plein));
}

// n blue-green-red-alpha pixels over white, as blue-green-red at every pas-th byte
// from sortie.
void composerSurBlanc(const uchar* bgra, qsizetype n, uchar* sortie, qsizetype pas);
// The same for 16-bit samples in the machine's byte order.
void composerSurBlanc16(const quint16* bgra, qsizetype n, uchar* sortie, qsizetype pas);

} // namespace Bitmap
