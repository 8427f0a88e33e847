/*
 * Decodes an HTTP body's gzip or deflate coding with zlib as chunks arrive, appending to the
 * caller's buffer without ever passing tailleMax. ajouter opens the zlib stream on the first coded
 * bytes; for deflate it first holds two bytes to choose between zlib-wrapped and raw data. It then
 * passes each chunk to inflater. A TropGrande or Invalide result is stored and returned on every
 * later call. complete() reports whether the last compressed stream reached its end.
 */
#include "service/Inflation.h"

#include <algorithm>
#include <zlib.h>

namespace {

// Output is produced into the body's buffer this much at a time.
constexpr qint64 Bloc = 256 * 1024;
// zlib counts in 32 bits: input is handed over in pieces no larger than this.
constexpr qint64 MorceauMax = 1 << 30;

bool enTeteZlib(unsigned char premier, unsigned char second)
{
    // Tests for a zlib header: the method nibble is deflate, the window code is at most 7, and the
    // two bytes read as one 16-bit number are a multiple of 31. For example, 0x78 0x9C gives 30876
    // = 31 × 996.
    return (premier & 0x0f) == Z_DEFLATED && (premier >> 4) <= 7 && ((premier << 8) | second) % 31 == 0;
}

} // namespace

std::optional<Inflation::Codage> Inflation::codage(const QByteArray& contentEncoding)
{
    // Whitespace and case are ignored, and an absent header counts as no coding.
    const QByteArray valeur = contentEncoding.trimmed().toLower();
    if (valeur.isEmpty() || valeur == "identity")
        return Codage::Aucun;
    if (valeur == "gzip" || valeur == "x-gzip")
        return Codage::Gzip;
    if (valeur == "deflate")
        return Codage::Deflate;
    return std::nullopt;
}

Inflation::Inflation(Codage codage, qint64 tailleMax)
    : m_codage(codage), m_tailleMax(tailleMax), m_flux(std::make_unique<z_stream_s>())
{
}

Inflation::~Inflation()
{
    if (m_ouvert)
        inflateEnd(m_flux.get());
}

Inflation::Etat Inflation::ajouter(const char* octets, qint64 taille, QByteArray& sortie)
{
    // A failed state is sticky, so once over the bound or on bad data, later chunks are ignored.
    if (m_etat != Etat::Correcte || taille <= 0)
        return m_etat;
    m_recus += taille;
    if (m_codage == Codage::Aucun) {
        if (sortie.size() + taille > m_tailleMax)
            return m_etat = Etat::TropGrande;
        sortie.append(octets, taille);
        return m_etat;
    }
    if (!m_ouvert) {
        // Window bits 15+16 make zlib expect a gzip header, 15 a zlib header, and -15 raw deflate.
        int bitsFenetre = 15 + 16;
        if (m_codage == Codage::Deflate) {
            // The two header bytes may arrive in separate chunks: a single first byte is kept in
            // m_debut until the next call.
            const qint64 manque = std::min<qint64>(2 - m_debut.size(), taille);
            m_debut.append(octets, manque);
            octets += manque;
            taille -= manque;
            if (m_debut.size() < 2)
                return m_etat;
            bitsFenetre =
                enTeteZlib(static_cast<unsigned char>(m_debut[0]), static_cast<unsigned char>(m_debut[1]))
                    ? 15
                    : -15;
        }
        if (inflateInit2(m_flux.get(), bitsFenetre) != Z_OK)
            return m_etat = Etat::Invalide;
        m_ouvert = true;
        // The held bytes are inflated before the rest of the chunk, keeping the stream in order.
        if (!m_debut.isEmpty() &&
            (m_etat = inflater(m_debut.constData(), m_debut.size(), sortie)) != Etat::Correcte)
            return m_etat;
        m_debut.clear();
    }
    return m_etat = inflater(octets, taille, sortie);
}

Inflation::Etat Inflation::inflater(const char* octets, qint64 taille, QByteArray& sortie)
{
    z_stream_s& flux = *m_flux;
    while (taille > 0) {
        const qint64 morceau = std::min(taille, MorceauMax);
        flux.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(octets));
        flux.avail_in = static_cast<uInt>(morceau);
        octets += morceau;
        taille -= morceau;
        for (;;) {
            if (m_finFlux) {
                if (flux.avail_in == 0)
                    break;
                // Gzip members may follow one another; after a deflate stream, nothing.
                if (m_codage != Codage::Gzip || inflateReset(&flux) != Z_OK)
                    return Etat::Invalide;
                m_finFlux = false;
            }
            const qsizetype avant = sortie.size();
            // Room is at most one byte past the bound, so overflow shows without decoding much
            // more. With tailleMax 10 and 4 bytes already out, bloc is 7; filling all 7 gives 11 >
            // 10, which is cut back to 10 and returns TropGrande.
            const qint64 bloc = std::min(Bloc, m_tailleMax - avant + 1);
            sortie.resize(avant + bloc);
            flux.next_out = reinterpret_cast<Bytef*>(sortie.data() + avant);
            flux.avail_out = static_cast<uInt>(bloc);
            const int resultat = inflate(&flux, Z_NO_FLUSH);
            // The buffer is shrunk back to what zlib actually wrote.
            sortie.resize(avant + bloc - flux.avail_out);
            if (sortie.size() > m_tailleMax) {
                // The byte past the bound only told that there was more.
                sortie.resize(m_tailleMax);
                return Etat::TropGrande;
            }
            // The loop goes on so that leftover input is checked for a following gzip member.
            if (resultat == Z_STREAM_END) {
                m_finFlux = true;
                continue;
            }
            // Z_BUF_ERROR: nothing more to do with this input.
            if (resultat == Z_BUF_ERROR)
                break;
            if (resultat != Z_OK)
                return Etat::Invalide;
            // When the input is used up and output room remains, zlib needs the next chunk.
            if (flux.avail_in == 0 && flux.avail_out != 0)
                break;
        }
    }
    return Etat::Correcte;
}

bool Inflation::complete() const
{
    // m_recus == 0 makes an empty body complete even for a coded answer.
    return m_codage == Codage::Aucun || m_recus == 0 || m_finFlux;
}
