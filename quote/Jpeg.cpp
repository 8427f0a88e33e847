#include "quote/Jpeg.h"

#include "base/Limites.h"
#include "quote/Bitmap.h"

#include <QString>
#include <algorithm>
#include <csetjmp>

// libjpeg's header needs FILE and size_t declared first.
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

namespace {

struct ErreursJpeg
{
    jpeg_error_mgr gestionnaire;
    std::jmp_buf retour;
    char message[JMSG_LENGTH_MAX];
    bool tronquee;
};

void erreurJpeg(j_common_ptr info)
{
    auto* erreurs = reinterpret_cast<ErreursJpeg*>(info->err);
    erreurs->gestionnaire.format_message(info, erreurs->message);
    std::longjmp(erreurs->retour, 1);
}

// libjpeg only warns when the data ends early, and fills the rest of the picture
// with grey: noted, so that a cut picture is refused like a cut PNG.
void avertissementJpeg(j_common_ptr info, int niveau)
{
    auto* erreurs = reinterpret_cast<ErreursJpeg*>(info->err);
    if (niveau < 0 && erreurs->gestionnaire.msg_code == JWRN_JPEG_EOF)
        erreurs->tronquee = true;
}

// n rounded up to a multiple of m.
size_t arrondi(size_t n, int m)
{
    const auto pas = static_cast<size_t>(std::max(m, 1));
    return (n + pas - 1) / pas * pas;
}

class DecodeurJpeg
{
public:
    enum class Issue
    {
        Ecrite,
        AutresCouleurs, // CMYK: Qt's reader converts it
        Erreur
    };

    explicit DecodeurJpeg(QByteArrayView donnees)
    {
        m_info.err = jpeg_std_error(&m_erreurs.gestionnaire);
        m_erreurs.gestionnaire.error_exit = erreurJpeg;
        m_erreurs.gestionnaire.emit_message = avertissementJpeg;
        m_erreurs.message[0] = '\0';
        m_erreurs.tronquee = false;
        m_donnees = reinterpret_cast<const uchar*>(donnees.data());
        m_taille = static_cast<unsigned long>(donnees.size());
    }
    ~DecodeurJpeg()
    {
        if (m_cree)
            jpeg_destroy_decompress(&m_info);
    }
    DecodeurJpeg(const DecodeurJpeg&) = delete;
    DecodeurJpeg& operator=(const DecodeurJpeg&) = delete;

    QString message() const { return QString::fromUtf8(m_erreurs.message); }

    Issue lireEnTete()
    {
        if (setjmp(m_erreurs.retour))
            return Issue::Erreur;
        jpeg_create_decompress(&m_info);
        m_cree = true;
        m_info.mem->max_memory_to_use = Limites::TailleMaxImage;
        jpeg_mem_src(&m_info, m_donnees, m_taille);
        jpeg_read_header(&m_info, TRUE);
        // A progressive picture keeps all its coefficients while it decodes, 128 bytes
        // a block of 8 × 8 samples, blocks padded to whole MCUs: six bytes a pixel
        // without chroma subsampling, more than the bound's four. libjpeg is allowed
        // exactly that, and the bound again for its other buffers, so that every
        // picture within the bound converts (its size is checked before decoding).
        size_t coefficients = 0;
        for (int i = 0; i < m_info.num_components; ++i) {
            const jpeg_component_info& c = m_info.comp_info[i];
            coefficients += arrondi(c.width_in_blocks, c.h_samp_factor) *
                            arrondi(c.height_in_blocks, c.v_samp_factor) * sizeof(JBLOCK);
        }
        m_info.mem->max_memory_to_use = static_cast<long>(coefficients) + Limites::TailleMaxImage;
        if (m_info.jpeg_color_space == JCS_CMYK || m_info.jpeg_color_space == JCS_YCCK)
            return Issue::AutresCouleurs;
        return Issue::Ecrite;
    }

    bool demarrer()
    {
        if (setjmp(m_erreurs.retour))
            return false;
        m_info.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&m_info);
        return true;
    }

    bool lireLigne(uchar* ligne)
    {
        if (setjmp(m_erreurs.retour))
            return false;
        JSAMPROW rangee = ligne;
        jpeg_read_scanlines(&m_info, &rangee, 1);
        return true;
    }

    qint64 largeur() const { return m_info.image_width; }
    qint64 hauteur() const { return m_info.image_height; }
    bool tronquee() const { return m_erreurs.tronquee; }

private:
    jpeg_decompress_struct m_info{};
    ErreursJpeg m_erreurs{};
    const uchar* m_donnees = nullptr;
    unsigned long m_taille = 0;
    bool m_cree = false;
};

} // namespace

namespace Jpeg {

bool estJpeg(QByteArrayView donnees)
{
    return donnees.startsWith("\xFF\xD8\xFF");
}

bool ecrireBitmap(QByteArrayView donnees, FichierRemplace& sortie)
{
    DecodeurJpeg jpeg(donnees);
    switch (jpeg.lireEnTete()) {
    case DecodeurJpeg::Issue::AutresCouleurs:
        return false;
    case DecodeurJpeg::Issue::Erreur:
        Bitmap::illisible(jpeg.message());
    case DecodeurJpeg::Issue::Ecrite:
        break;
    }
    Bitmap::verifierTaille(jpeg.largeur(), jpeg.hauteur());
    if (!jpeg.demarrer())
        Bitmap::illisible(jpeg.message());
    const int hauteur = static_cast<int>(jpeg.hauteur());
    BitmapEnCours bitmap(sortie, static_cast<int>(jpeg.largeur()), hauteur);
    for (int y = 0; y < hauteur; ++y) {
        if (!jpeg.lireLigne(bitmap.ligne()))
            Bitmap::illisible(jpeg.message());
        bitmap.ligneFinie();
    }
    if (jpeg.tronquee())
        Bitmap::illisible(QStringLiteral("données tronquées"));
    return true;
}

} // namespace Jpeg
