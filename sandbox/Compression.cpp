/*
 * Decides whether an answer goes out gzip-compressed and compresses it with zlib in a single
 * deflate call. compresser works on a body already held in the answer. Memoire handles answers
 * served through a FournisseurTexte and keeps one compressed copy per stored text, up to eight
 * copies before it empties its cache. Header values are trimmed and lowercased before matching.
 */
#include "sandbox/Compression.h"

#include "sandbox/Echanges.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <optional>
#include <stdexcept>
#include <zlib.h>

namespace Sandbox::Compression {

namespace {

// In zlib, adding 16 to the 15-bit window size asks for a gzip header and trailer instead of the
// zlib wrapper; memLevel 8 is zlib's default.
constexpr int FenetreGzip = 15 + 16; // 32 KiB window, gzip wrapper
constexpr int MemoireZlib = 8;
// Stored texts kept compressed; beyond, all are dropped and compressed again on demand.
constexpr size_t TexteEnMemoire = 8;

QByteArray minuscules(std::string_view texte)
{
    return QByteArrayView(texte.data(), static_cast<qsizetype>(texte.size()))
        .trimmed()
        .toByteArray()
        .toLower();
}

// The q parameter of one Accept-Encoding entry: 0 refuses the coding.
bool qualiteNonNulle(const QList<QByteArray>& parametres)
{
    // Starts at 1 because element 0 is the coding name. The first q= decides: "gzip;q=0.5"
    // accepts, "gzip;q=0" refuses, and an unreadable q refuses.
    for (qsizetype i = 1; i < parametres.size(); ++i) {
        const QByteArray p = parametres[i].trimmed();
        if (p.startsWith("q=")) {
            bool lu = false;
            const double q = p.mid(2).toDouble(&lu);
            return lu && q > 0;
        }
    }
    return true;
}

} // namespace

// An explicit gzip entry wins over "*": "*;q=0, gzip" gives true and "gzip;q=0, *" gives false.
// Among several gzip entries, any one with a nonzero q accepts. With neither entry present the
// result is false.
bool accepteGzip(std::string_view acceptEncoding)
{
    std::optional<bool> gzip;
    std::optional<bool> tout;
    for (const QByteArray& entree : minuscules(acceptEncoding).split(',')) {
        const QList<QByteArray> parametres = entree.split(';');
        const QByteArray codage = parametres.front().trimmed();
        if (codage == "gzip" || codage == "x-gzip")
            gzip = gzip.value_or(false) || qualiteNonNulle(parametres);
        else if (codage == "*")
            tout = qualiteNonNulle(parametres);
    }
    return gzip.value_or(tout.value_or(false));
}

bool typeCompressible(std::string_view typeContenu)
{
    // Only the media type before ';' is compared, so "text/html; charset=utf-8" matches as
    // "text/html".
    const QByteArray type = minuscules(typeContenu).split(';').front().trimmed();
    return type.startsWith("text/") || type == "application/json" || type == "application/xml" ||
           type.endsWith("+json") || type.endsWith("+xml");
}

std::string gzip(std::string_view texte)
{
    z_stream flux{};
    if (deflateInit2(&flux, Z_BEST_SPEED, Z_DEFLATED, FenetreGzip, MemoireZlib, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib cannot start compressing");
    // The buffer is sized by deflateBound, then shrunk to total_out once deflate returns.
    std::string sortie(deflateBound(&flux, static_cast<uLong>(texte.size())), '\0');
    // deflateBound holds the whole member: one call ends it.
    flux.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(texte.data()));
    flux.avail_in = static_cast<uInt>(texte.size());
    flux.next_out = reinterpret_cast<Bytef*>(sortie.data());
    flux.avail_out = static_cast<uInt>(sortie.size());
    const int fin = deflate(&flux, Z_FINISH);
    sortie.resize(flux.total_out);
    // The stream is released before the status check, so a failure does not leak the zlib state.
    deflateEnd(&flux);
    if (fin != Z_STREAM_END)
        throw std::runtime_error("zlib cannot compress the answer");
    return sortie;
}

bool aCompresser(const httplib::Request& req, const httplib::Response& res)
{
    // A range request would get byte ranges of the original body, 204 and 304 answers carry no
    // body, and an existing Content-Encoding means the body is already encoded.
    return req.ranges.empty() && !res.has_header("Content-Encoding") && res.status != 204 &&
           res.status != 304 && accepteGzip(req.get_header_value("Accept-Encoding")) &&
           typeCompressible(res.get_header_value("Content-Type"));
}

void compresser(const httplib::Request& req, httplib::Response& res)
{
    if (res.body.empty() || !aCompresser(req, res))
        return;
    res.body = gzip(res.body);
    // The old length is erased first so that only the compressed size remains; Vary tells caches
    // that the answer depends on Accept-Encoding.
    res.headers.erase("Content-Length");
    res.set_header("Content-Length", std::to_string(res.body.size()));
    res.set_header("Content-Encoding", "gzip");
    res.set_header("Vary", "Accept-Encoding");
}

void Memoire::servirCompresse(httplib::Response& res)
{
    // target returns null for any other provider, and such answers are left as they are.
    const auto* fournisseur = res.content_provider_.target<FournisseurTexte>();
    if (!fournisseur || fournisseur->texte->empty())
        return;
    auto compresse = this->compresse(fournisseur->texte);
    const size_t taille = compresse->size();
    const std::string type = res.get_header_value("Content-Type");
    // Erased because set_content_provider sets Content-Type again, and the headers would otherwise
    // hold it twice.
    res.headers.erase("Content-Type");
    res.set_content_provider(taille, type, FournisseurTexte{std::move(compresse)});
    res.set_header("Content-Encoding", "gzip");
    res.set_header("Vary", "Accept-Encoding");
}

// The map compares pointers, so only the very same stored object hits; an equal text held
// elsewhere is compressed again. Holding the key keeps that text alive.
std::shared_ptr<const std::string> Memoire::compresse(const std::shared_ptr<const std::string>& texte)
{
    {
        const std::lock_guard verrou(m_verrou);
        if (const auto trouve = m_compresses.find(texte); trouve != m_compresses.end())
            return trouve->second;
    }
    // Outside the lock: two first requests of one text may both compress it.
    auto compresse = std::make_shared<const std::string>(gzip(*texte));
    const std::lock_guard verrou(m_verrou);
    // When eight copies are held, all of them are dropped rather than one.
    if (m_compresses.size() >= TexteEnMemoire)
        m_compresses.clear();
    m_compresses.emplace(texte, compresse);
    return compresse;
}

} // namespace Sandbox::Compression
