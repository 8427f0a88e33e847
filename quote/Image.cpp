#include "quote/Image.h"

#include "base/Erreur.h"
#include "base/Limites.h"
#include "service/FichierRemplace.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRgb>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <optional>
#include <vector>

// libjpeg's header needs FILE and size_t declared first.
#include <cstdio>
#include <jpeglib.h>
#include <png.h>

namespace {

// 96 dots per inch, what the program's bitmaps have always declared.
constexpr qint32 PointsParMetre = 3780;
constexpr qint64 TailleEnTeteBmp = 14 + 40;

[[noreturn]] void illisible(const QString& raison)
{
    throw Erreur(QStringLiteral("L’image du devis est illisible : %1.").arg(raison));
}

void verifierTaille(qint64 largeur, qint64 hauteur)
{
    if (largeur <= 0 || hauteur <= 0)
        illisible(QStringLiteral("elle n’a pas de pixels"));
    if (largeur * hauteur * 4 > Limites::TailleMaxImage)
        throw Erreur(
            QStringLiteral("L’image du devis est trop grande : %1 × %2 pixels (%3 Mo au plus une fois "
                           "décodée).")
                .arg(largeur)
                .arg(hauteur)
                .arg(Limites::TailleMaxImage / (1024 * 1024)));
}

// A 24-bit bottom-up Windows bitmap whose rows are placed in the file as they come,
// top row first: the file's size is known from the picture's header.
class BitmapEnCours
{
public:
    BitmapEnCours(FichierRemplace& sortie, int largeur, int hauteur)
        : m_sortie(sortie), m_hauteur(hauteur), m_pas((static_cast<qint64>(largeur) * 3 + 3) & ~qint64(3)),
          m_lignesParBloc(static_cast<int>(std::clamp<qint64>(TailleBloc / m_pas, 1, hauteur))),
          m_bloc(static_cast<size_t>(m_pas * m_lignesParBloc), 0)
    {
        const qint64 tailleImage = m_pas * hauteur;
        char entete[TailleEnTeteBmp] = {'B', 'M'};
        qToLittleEndian<quint32>(static_cast<quint32>(TailleEnTeteBmp + tailleImage), entete + 2);
        qToLittleEndian<quint32>(static_cast<quint32>(TailleEnTeteBmp), entete + 10);
        qToLittleEndian<quint32>(40, entete + 14);
        qToLittleEndian<qint32>(largeur, entete + 18);
        qToLittleEndian<qint32>(hauteur, entete + 22);
        qToLittleEndian<quint16>(1, entete + 26);
        qToLittleEndian<quint16>(24, entete + 28);
        qToLittleEndian<quint32>(static_cast<quint32>(tailleImage), entete + 34);
        qToLittleEndian<qint32>(PointsParMetre, entete + 38);
        qToLittleEndian<qint32>(PointsParMetre, entete + 42);
        m_sortie.ecrire(QByteArrayView(entete, TailleEnTeteBmp));
    }

    // The next row's place, blue-green-red, padding included. Rows come top first;
    // a block of them is written at once where it belongs in the bottom-up file.
    uchar* ligne() { return m_bloc.data() + (finDuBloc() - m_y) * m_pas; }

    void ligneFinie()
    {
        if (m_y == finDuBloc()) {
            const int lignes = finDuBloc() - debutDuBloc() + 1;
            m_sortie.ecrireA(TailleEnTeteBmp + (m_hauteur - 1 - finDuBloc()) * m_pas,
                             QByteArrayView(reinterpret_cast<const char*>(m_bloc.data()), lignes * m_pas));
        }
        ++m_y;
    }

    // Blue-green-red-alpha pixels (not premultiplied) over a white background, as
    // QPainter draws them onto white.
    void composerSurBlanc(const uchar* bgra, int largeur)
    {
        uchar* sortie = ligne();
        for (int x = 0; x < largeur; ++x, bgra += 4, sortie += 3) {
            const uint alpha = bgra[3];
            if (alpha == 255) {
                std::memcpy(sortie, bgra, 3);
                continue;
            }
            const QRgb premultiplie = qPremultiply(qRgba(bgra[2], bgra[1], bgra[0], static_cast<int>(alpha)));
            const uint fond = 255 - alpha;
            sortie[0] = static_cast<uchar>(qBlue(premultiplie) + fond);
            sortie[1] = static_cast<uchar>(qGreen(premultiplie) + fond);
            sortie[2] = static_cast<uchar>(qRed(premultiplie) + fond);
        }
    }

private:
    static constexpr qint64 TailleBloc = 1024 * 1024;

    int debutDuBloc() const { return m_y - m_y % m_lignesParBloc; }
    int finDuBloc() const { return std::min(debutDuBloc() + m_lignesParBloc, m_hauteur) - 1; }

    FichierRemplace& m_sortie;
    int m_hauteur;
    qint64 m_pas;
    int m_lignesParBloc;
    std::vector<uchar> m_bloc;
    int m_y = 0;
};

// --- PNG, a row at a time through libpng -------------------------------------------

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

bool ecrirePng(QByteArrayView donnees, FichierRemplace& sortie)
{
    DecodeurPng png(donnees);
    switch (png.lireEnTete()) {
    case DecodeurPng::Issue::Entrelacee:
        verifierTaille(png.largeur(), png.hauteur());
        return false;
    case DecodeurPng::Issue::Erreur:
        illisible(png.message());
    case DecodeurPng::Issue::Ecrite:
        break;
    }
    verifierTaille(png.largeur(), png.hauteur());
    const int largeur = static_cast<int>(png.largeur());
    const int hauteur = static_cast<int>(png.hauteur());
    BitmapEnCours bitmap(sortie, largeur, hauteur);
    std::vector<uchar> bgra(png.alpha() ? static_cast<size_t>(largeur) * 4 : 0);
    for (int y = 0; y < hauteur; ++y) {
        // Without alpha, libpng writes blue-green-red straight into the bitmap's row.
        if (!png.lireLigne(png.alpha() ? bgra.data() : bitmap.ligne()))
            illisible(png.message());
        if (png.alpha())
            bitmap.composerSurBlanc(bgra.data(), largeur);
        bitmap.ligneFinie();
    }
    return true;
}

// --- JPEG, a row at a time through libjpeg ------------------------------------------

struct ErreursJpeg
{
    jpeg_error_mgr gestionnaire;
    std::jmp_buf retour;
    char message[JMSG_LENGTH_MAX];
};

void erreurJpeg(j_common_ptr info)
{
    auto* erreurs = reinterpret_cast<ErreursJpeg*>(info->err);
    erreurs->gestionnaire.format_message(info, erreurs->message);
    std::longjmp(erreurs->retour, 1);
}

void avertissementJpeg(j_common_ptr, int) {}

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
        // Progressive pictures keep their coefficients: bounded like a decoded picture.
        m_info.mem->max_memory_to_use = Limites::TailleMaxImage;
        jpeg_mem_src(&m_info, m_donnees, m_taille);
        jpeg_read_header(&m_info, TRUE);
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

private:
    jpeg_decompress_struct m_info{};
    ErreursJpeg m_erreurs{};
    const uchar* m_donnees = nullptr;
    unsigned long m_taille = 0;
    bool m_cree = false;
};

bool ecrireJpeg(QByteArrayView donnees, FichierRemplace& sortie)
{
    DecodeurJpeg jpeg(donnees);
    switch (jpeg.lireEnTete()) {
    case DecodeurJpeg::Issue::AutresCouleurs:
        return false;
    case DecodeurJpeg::Issue::Erreur:
        illisible(jpeg.message());
    case DecodeurJpeg::Issue::Ecrite:
        break;
    }
    verifierTaille(jpeg.largeur(), jpeg.hauteur());
    if (!jpeg.demarrer())
        illisible(jpeg.message());
    const int hauteur = static_cast<int>(jpeg.hauteur());
    BitmapEnCours bitmap(sortie, static_cast<int>(jpeg.largeur()), hauteur);
    for (int y = 0; y < hauteur; ++y) {
        if (!jpeg.lireLigne(bitmap.ligne()))
            illisible(jpeg.message());
        bitmap.ligneFinie();
    }
    return true;
}

// --- Base64 --------------------------------------------------------------------------

// Qt's decoder runs at about 150 MB/s, which made Base64 the slowest part of bringing
// a large picture back. The usual shape — whole quantums of four characters — is
// decoded here, in place, with one lookup per character in four precomputed tables.
// A character outside the alphabet, or '=' anywhere but in the last one or two
// places, is refused as Qt's strict decoding refuses it.
constexpr quint32 Invalide = 0xFFFFFFFFu;

struct TablesBase64
{
    std::array<std::array<quint32, 256>, 4> t{};

    constexpr TablesBase64()
    {
        constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (auto& table : t)
            table.fill(Invalide);
        for (quint32 v = 0; v < 64; ++v) {
            const auto c = static_cast<unsigned char>(Alphabet[v]);
            t[0][c] = v << 18;
            t[1][c] = v << 12;
            t[2][c] = v << 6;
            t[3][c] = v;
        }
    }
};

constexpr TablesBase64 Tables;

enum class Base64
{
    Decode,
    Refuse,
    AutreForme // not whole quantums: untouched, for Qt to read
};

Base64 decoderBase64Quantums(QByteArray& texte)
{
    const qsizetype n = texte.size();
    if (n % 4 != 0 || n == 0)
        return Base64::AutreForme;
    const qsizetype remplissage = texte.endsWith("==") ? 2 : texte.endsWith('=') ? 1 : 0;
    char* octets = texte.data();
    const auto* entree = reinterpret_cast<const uchar*>(octets);
    auto* sortie = reinterpret_cast<uchar*>(octets);
    const qsizetype entiers = (remplissage ? n - 4 : n) / 4;
    quint32 fautes = 0;
    for (qsizetype i = 0; i < entiers; ++i, entree += 4, sortie += 3) {
        const quint32 v =
            Tables.t[0][entree[0]] | Tables.t[1][entree[1]] | Tables.t[2][entree[2]] | Tables.t[3][entree[3]];
        fautes |= v & 0xFF000000u;
        sortie[0] = static_cast<uchar>(v >> 16);
        sortie[1] = static_cast<uchar>(v >> 8);
        sortie[2] = static_cast<uchar>(v);
    }
    qsizetype taille = entiers * 3;
    if (remplissage) {
        const quint32 v =
            Tables.t[0][entree[0]] | Tables.t[1][entree[1]] | (remplissage == 1 ? Tables.t[2][entree[2]] : 0);
        fautes |= v & 0xFF000000u;
        sortie[0] = static_cast<uchar>(v >> 16);
        if (remplissage == 1)
            sortie[1] = static_cast<uchar>(v >> 8);
        taille += 3 - remplissage;
    }
    if (fautes)
        return Base64::Refuse;
    texte.truncate(taille);
    return Base64::Decode;
}

// --- Everything else, through Qt's readers (the whole picture at once) ---------------

void ecrireParQt(QByteArrayView donnees, FichierRemplace& sortie)
{
    QByteArray octets = QByteArray::fromRawData(donnees.data(), donnees.size());
    QBuffer tampon(&octets);
    QImageReader lecteur(&tampon);
    const QSize annoncee = lecteur.size();
    if (annoncee.isValid())
        verifierTaille(annoncee.width(), annoncee.height());
    QImage image = lecteur.read();
    if (image.isNull())
        illisible(lecteur.errorString());
    verifierTaille(image.width(), image.height());
    image.convertTo(QImage::Format_ARGB32);
    BitmapEnCours bitmap(sortie, image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        bitmap.composerSurBlanc(image.constScanLine(y), image.width());
        bitmap.ligneFinie();
    }
}

} // namespace

namespace Image {

void fixerLimiteAllocation()
{
    QImageReader::setAllocationLimit(static_cast<int>(Limites::TailleMaxImage / (1024 * 1024)));
}

QByteArray decoderBase64(QByteArray texte)
{
    if (texte.contains('\r') || texte.contains('\n'))
        texte.removeIf([](char c) { return c == '\r' || c == '\n'; });
    const auto refus = [] {
        return Erreur(QStringLiteral("L’image du devis est illisible : son texte Base64 est invalide."));
    };
    switch (decoderBase64Quantums(texte)) {
    case Base64::Decode:
        return texte;
    case Base64::Refuse:
        throw refus();
    case Base64::AutreForme:
        break;
    }
    // Without padding: Qt's own reading. The rvalue overload decodes in place.
    QByteArray::FromBase64Result decode =
        QByteArray::fromBase64Encoding(std::move(texte), QByteArray::AbortOnBase64DecodingErrors);
    if (!decode)
        throw refus();
    return std::move(decode.decoded);
}

void ecrireBitmap(QByteArrayView donnees, FichierRemplace& sortie)
{
    static constexpr char SignaturePng[] = "\x89PNG\r\n\x1a\n";
    if (donnees.startsWith(QByteArrayView(SignaturePng, 8)) && ecrirePng(donnees, sortie))
        return;
    if (donnees.startsWith("\xFF\xD8\xFF") && ecrireJpeg(donnees, sortie))
        return;
    ecrireParQt(donnees, sortie);
}

} // namespace Image

bool EnregistrerImage(const QString& chemin, const QString& base64)
{
    if (chemin.isEmpty())
        return false;
    // A character outside Latin-1 becomes '?', which the strict decoding refuses.
    const QByteArray image = Image::decoderBase64(base64.toLatin1());
    FichierRemplace fichier(chemin, QStringLiteral("l’image du devis"));
    Image::ecrireBitmap(image, fichier);
    fichier.valider();
    return true;
}
