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

class DecodeurPng
{
public:
    enum class Issue
    {
        Ecrite,
        Entrelacee, // Adam7 needs the whole picture at once: Qt's reader does it
        Erreur
    };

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

    // Everything libpng may leave by longjmp stays in this frame, which holds no
    // object with a destructor; the C++ work (checks, writing) happens outside it.
    Issue lireEnTete()
    {
        if (!m_png || !m_info)
            return Issue::Erreur;
        if (setjmp(png_jmpbuf(m_png)))
            return Issue::Erreur;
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
        if (entrelacement != PNG_INTERLACE_NONE)
            return Issue::Entrelacee;
        m_alpha = (couleur & PNG_COLOR_MASK_ALPHA) || png_get_valid(m_png, m_info, PNG_INFO_tRNS);
        png_set_expand(m_png);
        png_set_scale_16(m_png);
        png_set_gray_to_rgb(m_png);
        png_set_bgr(m_png);
        png_read_update_info(m_png, m_info);
        return Issue::Ecrite;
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
    bool alpha() const { return m_alpha; }

private:
    SourcePng m_source;
    png_structp m_png = nullptr;
    png_infop m_info = nullptr;
    qint64 m_largeur = 0;
    qint64 m_hauteur = 0;
    bool m_alpha = false;
};

} // namespace

namespace Png {

bool estPng(QByteArrayView donnees)
{
    static constexpr char Signature[] = "\x89PNG\r\n\x1a\n";
    return donnees.startsWith(QByteArrayView(Signature, 8));
}

bool ecrireBitmap(QByteArrayView donnees, FichierRemplace& sortie)
{
    DecodeurPng png(donnees);
    switch (png.lireEnTete()) {
    case DecodeurPng::Issue::Entrelacee:
        Bitmap::verifierTaille(png.largeur(), png.hauteur());
        return false;
    case DecodeurPng::Issue::Erreur:
        Bitmap::illisible(png.message());
    case DecodeurPng::Issue::Ecrite:
        break;
    }
    Bitmap::verifierTaille(png.largeur(), png.hauteur());
    const int largeur = static_cast<int>(png.largeur());
    const int hauteur = static_cast<int>(png.hauteur());
    BitmapEnCours bitmap(sortie, largeur, hauteur);
    std::vector<uchar> bgra(png.alpha() ? static_cast<size_t>(largeur) * 4 : 0);
    for (int y = 0; y < hauteur; ++y) {
        // Without alpha, libpng writes blue-green-red straight into the bitmap's row.
        if (!png.lireLigne(png.alpha() ? bgra.data() : bitmap.ligne()))
            Bitmap::illisible(png.message());
        if (png.alpha())
            bitmap.composerSurBlanc(bgra.data(), largeur);
        bitmap.ligneFinie();
    }
    return true;
}

} // namespace Png
