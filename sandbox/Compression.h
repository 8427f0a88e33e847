#pragma once

#include <httplib.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

// What a web server in front of the platform does with `--gzip`: compressible answers
// go out gzip-compressed to a client that accepts it.
namespace Sandbox::Compression {

// Whether an Accept-Encoding value allows gzip (gzip, x-gzip or *, not with q=0).
bool accepteGzip(std::string_view acceptEncoding);
// Text, JSON, XML and HTML media types, whatever their parameters.
bool typeCompressible(std::string_view typeContenu);
// The gzip member (RFC 1952) of the text, at the fastest level, as front servers use.
std::string gzip(std::string_view texte);

// Whether the answer to this request goes out compressed once its body is known.
bool aCompresser(const httplib::Request& req, const httplib::Response& res);
// Compresses the answer's body in place when aCompresser, with its Content-Encoding,
// Content-Length and Vary; after httplib has set the answer's headers.
void compresser(const httplib::Request& req, httplib::Response& res);
// Stored texts (records) compressed once, as a front server keeps its compressed copies
// of static files: compressing 48 MB anew on each request would take over a second.
class Memoire
{
public:
    // Replaces a stored text's answer (FournisseurTexte) by its compressed form.
    void servirCompresse(httplib::Response& res);

private:
    std::shared_ptr<const std::string> compresse(const std::shared_ptr<const std::string>& texte);

    std::mutex m_verrou;
    // Keyed by the stored text itself, held: records never change once stored.
    std::map<std::shared_ptr<const std::string>, std::shared_ptr<const std::string>> m_compresses;
};

} // namespace Sandbox::Compression
