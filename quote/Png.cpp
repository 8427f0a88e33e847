#include "quote/Png.h"

#include "quote/Bitmap.h"

#include <QString>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <vector>

namespace {

struct SourcePng
{
    const uchar* donnees;
    size_t reste;
    char message[160];
};

void lirePng(png_structp png, png_bytep cible, size_t taille)
{
    auto* source = static_cast<SourcePng*>(png_get_io_ptr(png));
    if (taille > source->reste)
        png_error(png, "données tronquées");
    std::memcpy(cible, source->donnees, taille);
    source->donnees += taille;
    source->reste -= taille;
}

void erreurPng(png_structp png, png_const_charp message)
{
    auto* source = static_cast<SourcePng*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message);
    png_longjmp(png, 1);
}

void avertissementPng(png_structp, png_const_charp) {}

// The rows libpng hands over once expanded: blue-green-red, with alpha when the
// picture has any (an alpha channel or a transparent colour), 16-bit samples kept
// only then, so that composing over white rounds once.
enum class Forme
{
    Bgr,
    Bgra,
    Bgra16
};

class DecodeurPng
{
public:
    explicit DecodeurPng(QByteArrayView donnees)
        : m_source{reinterpret_cast<const uchar*>(donnees.data()), static_cast<size_t>(donnees.size()), {}}
    {
        m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &m_source, erreurPng, avertissementPng);
        if (m_png)
            m_info = png_create_info_struct(m_png);
    }
    ~DecodeurPng() { png_destroy_read_struct(&m_png, &m_info, nullptr); }
    DecodeurPng(const DecodeurPng&) = delete;
    DecodeurPng& operator=(const DecodeurPng&) = delete;

    QString message() const { return QString::fromUtf8(m_source.message); }

    // Everything libpng may leave by longjmp stays in these frames, which hold no
    // object with a destructor; the C++ work (checks, writing) happens outside them.
    bool lireEnTete()
    {
        if (!m_png || !m_info)
            return false;
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        png_set_read_fn(m_png, &m_source, lirePng);
        // Ancillary chunks (text, ICC profiles) are read but never kept large.
        png_set_chunk_malloc_max(m_png, 8 * 1024 * 1024);
        png_read_info(m_png, m_info);
        png_uint_32 largeur = 0;
        png_uint_32 hauteur = 0;
        int profondeur = 0;
        int couleur = 0;
        int entrelacement = 0;
        png_get_IHDR(m_png, m_info, &largeur, &hauteur, &profondeur, &couleur, &entrelacement, nullptr,
                     nullptr);
        m_largeur = largeur;
        m_hauteur = hauteur;
        m_entrelacee = entrelacement != PNG_INTERLACE_NONE;
        const bool alpha = (couleur & PNG_COLOR_MASK_ALPHA) || png_get_valid(m_png, m_info, PNG_INFO_tRNS);
        m_forme = !alpha ? Forme::Bgr : profondeur == 16 ? Forme::Bgra16 : Forme::Bgra;
        png_set_expand(m_png);
        if (m_forme == Forme::Bgra16) {
            if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
                png_set_swap(m_png);
        } else {
            png_set_scale_16(m_png);
        }
        png_set_gray_to_rgb(m_png);
        png_set_bgr(m_png);
        // No interlace handling: each pass comes as the small picture it is.
        png_read_update_info(m_png, m_info);
        return true;
    }

    bool lireLigne(uchar* ligne)
    {
        if (setjmp(png_jmpbuf(m_png)))
            return false;
        png_read_row(m_png, ligne, nullptr);
        return true;
    }

    qint64 largeur() const { return m_largeur; }
    qint64 hauteur() const { return m_hauteur; }
    bool entrelacee() const { return m_entrelacee; }
    Forme forme() const { return m_forme; }

private:
    SourcePng m_source;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    qint64 m_largeur = 0;
    qint64 m_hauteur = 0;
    bool m_entrelacee = false;
    Forme m_forme = Forme::Bgr;
};

// n pixels of a row as libpng gave them, as blue-green-red at every pas-th byte.
void placer(Forme forme, const quint16* ligne, qsizetype n, uchar* sortie, qsizetype pas)
{
    const auto* octets = reinterpret_cast<const uchar*>(ligne);
    switch (forme) {
    case Forme::Bgr:
        if (pas == 3) {
            std::memcpy(sortie, octets, static_cast<size_t>(n) * 3);
            return;
        }
        for (qsizetype x = 0; x < n; ++x, octets += 3, sortie += pas)
            std::memcpy(sortie, octets, 3);
        return;
    case Forme::Bgra:
        Bitmap::composerSurBlanc(octets, n, sortie, pas);
        return;
    case Forme::Bgra16:
        Bitmap::composerSurBlanc16(ligne, n, sortie, pas);
        return;
    }
}

qsizetype octetsParPixel(Forme forme)
{
    return forme == Forme::Bgr ? 3 : forme == Forme::Bgra ? 4 : 8;
}

// Adam7's seven passes are seven small pictures: each pixel is placed where it
// belongs in a 24-bit copy of the whole picture, which is then written row by row.
void ecrireEntrelacee(DecodeurPng& png, std::vector<quint16>& ligne, BitmapEnCours& bitmap)
{
    const auto largeur = static_cast<png_uint_32>(png.largeur());
    const auto hauteur = static_cast<png_uint_32>(png.hauteur());
    std::vector<uchar> image(static_cast<size_t>(largeur) * hauteur * 3);
    for (int passe = 0; passe < 7; ++passe) {
        const png_uint_32 colonnes = PNG_PASS_COLS(largeur, passe);
        const png_uint_32 rangees = PNG_PASS_ROWS(hauteur, passe);
        if (colonnes == 0 || rangees == 0)
            continue;
        const qsizetype pas = qsizetype(3) << PNG_PASS_COL_SHIFT(passe);
        for (png_uint_32 r = 0; r < rangees; ++r) {
            if (!png.lireLigne(reinterpret_cast<uchar*>(ligne.data())))
                Bitmap::illisible(png.message());
            const size_t y = PNG_ROW_FROM_PASS_ROW(r, passe);
            const size_t x = PNG_COL_FROM_PASS_COL(0, passe);
            placer(png.forme(), ligne.data(), colonnes, image.data() + (y * largeur + x) * 3, pas);
        }
    }
    for (size_t y = 0; y < hauteur; ++y) {
        std::memcpy(bitmap.ligne(), image.data() + y * largeur * 3, static_cast<size_t>(largeur) * 3);
        bitmap.ligneFinie();
    }
}

} // namespace

namespace Png {

bool estPng(QByteArrayView donnees)
{
    static constexpr char Signature[] = "\x89PNG\r\n\x1a\n";
    return donnees.startsWith(QByteArrayView(Signature, 8));
}

void ecrireBitmap(QByteArrayView donnees, FichierRemplace& sortie)
{
    DecodeurPng png(donnees);
    if (!png.lireEnTete())
        Bitmap::illisible(png.message());
    Bitmap::verifierTaille(png.largeur(), png.hauteur());
    const int largeur = static_cast<int>(png.largeur());
    const int hauteur = static_cast<int>(png.hauteur());
    BitmapEnCours bitmap(sortie, largeur, hauteur);
    std::vector<quint16> ligne(static_cast<size_t>(largeur * octetsParPixel(png.forme()) + 1) / 2);
    if (png.entrelacee()) {
        ecrireEntrelacee(png, ligne, bitmap);
        return;
    }
    for (int y = 0; y < hauteur; ++y) {
        // Without alpha, libpng writes blue-green-red straight into the bitmap's row.
        const bool direct = png.forme() == Forme::Bgr;
        if (!png.lireLigne(direct ? bitmap.ligne() : reinterpret_cast<uchar*>(ligne.data())))
            Bitmap::illisible(png.message());
        if (!direct)
            placer(png.forme(), ligne.data(), largeur, bitmap.ligne(), 3);
        bitmap.ligneFinie();
    }
}

} // namespace Png
