#include "sandbox/Serveur.h"

#include <QByteArray>
#include <cstdint>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace Sandbox {

namespace {

constexpr int ThreadsServeur = 16; // stalled answers each hold one
constexpr std::uint64_t CorpsMax = std::uint64_t{1} << 30;

// httplib files the peer's and its own socket addresses among the headers.
bool estEnteteAjoute(const std::string& nom)
{
    return nom == "REMOTE_ADDR" || nom == "REMOTE_PORT" || nom == "LOCAL_ADDR" || nom == "LOCAL_PORT";
}

std::string entreeJournal(const Requete& req)
{
    rapidjson::StringBuffer tampon;
    rapidjson::Writer<rapidjson::StringBuffer> e(tampon);
    const auto texte = [&e](const std::string& s) {
        e.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
    };
    e.StartObject();
    e.Key("method");
    texte(req.methode);
    e.Key("path");
    texte(req.cheminBrut());
    e.Key("query");
    texte(req.requeteBrute());
    e.Key("headers");
    e.StartArray();
    for (const auto& [nom, valeur] : req.entetes) {
        if (estEnteteAjoute(nom))
            continue;
        e.StartArray();
        texte(nom);
        texte(valeur);
        e.EndArray();
    }
    e.EndArray();
    e.Key("bodyBase64");
    texte(QByteArray::fromStdString(req.corps).toBase64().toStdString());
    e.EndObject();
    return {tampon.GetString(), tampon.GetSize()};
}

Requete requete(const httplib::Request& http, std::string corps)
{
    return {http.method, http.target, http.path, http.headers, std::move(corps), http.local_port};
}

// httplib's own reading refuses a form body over 8 KiB, a limit fixed when the library
// was built; through a content reader the body comes whatever its type. False when the
// body could not be read: the answer is then set, httplib's own status or a 413.
bool lireCorps(const httplib::Request& http, const httplib::ContentReader& lecteur, Reponse& res,
               std::string& corps)
{
    const auto annonce = http.get_header_value<std::uint64_t>("Content-Length");
    bool tropLong = annonce > CorpsMax;
    if (!tropLong)
        corps.reserve(static_cast<size_t>(annonce));
    std::uint64_t recus = 0;
    const auto compter = [&tropLong, &recus](size_t n) {
        recus += n;
        tropLong = recus > CorpsMax;
        return !tropLong;
    };
    // httplib split a multipart body into parts the sandbox never looked at, and
    // left the body empty.
    size_t parties = 0;
    const auto partie = [&parties](const httplib::MultipartFormData&) {
        return ++parties <= CPPHTTPLIB_MULTIPART_FORM_DATA_FILE_MAX_COUNT;
    };
    const auto ignorer = [&compter](const char*, size_t n) { return compter(n); };
    const auto garder = [&compter, &corps](const char* octets, size_t n) {
        if (!compter(n))
            return false;
        corps.append(octets, n);
        return true;
    };
    const bool lu = !tropLong && (http.is_multipart_form_data() ? lecteur(partie, ignorer) : lecteur(garder));
    if (tropLong) {
        // The rest of the body is still on its way: the connection cannot carry
        // another request.
        res.set_header("Connection", "close");
        repondreErreur(res, 413, "request body over " + std::to_string(CorpsMax) + " bytes");
        return false;
    }
    return lu;
}

} // namespace

Serveur::Serveur(Options options, const Scenario& scenario)
    : m_options(std::move(options)), m_etat(m_options, scenario), m_surcharges(scenario.surcharges, m_arret)
{
    ajouterRoutesPlateforme(m_routes, m_etat);
    ajouterRoutesPasserelle(m_routes, m_etat, m_options);
    ajouterRoutesControle(m_controle, m_etat, m_surcharges, m_options);

#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    if (!m_options.certificatTls.empty())
        m_serveur =
            std::make_unique<httplib::SSLServer>(m_options.certificatTls.c_str(), m_options.cleTls.c_str());
    else
#endif
        m_serveur = std::make_unique<httplib::Server>();
    m_serveur->new_task_queue = [] { return new httplib::ThreadPool(ThreadsServeur); };
    // An answer goes out as headers then body: without this, Nagle holds the body
    // until the client acknowledges the headers, which it delays by 40 ms.
    m_serveur->set_tcp_nodelay(true);
    // httplib's default is SO_REUSEPORT, which lets a second sandbox share the port
    // and take half of the connections; a busy port must be an error instead.
    m_serveur->set_socket_options([](socket_t socket) {
        const int oui = 1;
#ifdef _WIN32
        // There SO_REUSEADDR would let another socket take the port.
        setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&oui), sizeof oui);
#else
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
#endif
    });
    const auto sansCorps = [this](const httplib::Request& http, Reponse& res) {
        traiter(requete(http, {}), res);
    };
    const auto avecCorps = [this](const httplib::Request& http, Reponse& res,
                                  const httplib::ContentReader& lecteur) {
        std::string corps;
        if (lireCorps(http, lecteur, res, corps))
            traiter(requete(http, std::move(corps)), res);
    };
    m_serveur->Get(".*", sansCorps);
    m_serveur->Options(".*", sansCorps);
    m_serveur->Post(".*", avecCorps);
    m_serveur->Put(".*", avecCorps);
    m_serveur->Patch(".*", avecCorps);
    m_serveur->Delete(".*", avecCorps);
    m_serveur->set_exception_handler([](const httplib::Request&, Reponse& res, std::exception_ptr ep) {
        std::string message = "internal error";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            message = e.what();
        } catch (...) {
        }
        repondreErreur(res, 500, message);
    });
}

bool Serveur::journalOuvert() const
{
    return m_etat.journalOuvert();
}

bool Serveur::pret() const
{
    return m_serveur->is_valid();
}

int Serveur::ouvrir()
{
    if (m_options.port == 0)
        return m_serveur->bind_to_any_port(m_options.hote);
    return m_serveur->bind_to_port(m_options.hote, m_options.port) ? m_options.port : -1;
}

bool Serveur::servir()
{
    return m_serveur->listen_after_bind();
}

void Serveur::arreter()
{
    m_arret.donner();
    m_serveur->stop();
}

void Serveur::traiter(const Requete& req, Reponse& res)
{
    if (req.chemin.starts_with(PrefixeControle)) {
        controler(req, res);
        return;
    }
    m_etat.journaliser(entreeJournal(req));
    const int refus = req.chemin.starts_with("/api/") ? controleAcces(req, m_options) : 0;
    if (auto surcharge =
            m_surcharges.prendre(req, refus == 0 ? Surcharges::Acces::Accorde : Surcharges::Acces::Refuse))
        m_surcharges.repondre(*surcharge, res);
    else if (refus != 0)
        refuserAcces(refus, res);
    else
        router(req, res);
}

void Serveur::controler(const Requete& req, Reponse& res) const
{
    if (const auto trouve = m_controle.chercher(req.methode, req.chemin); trouve.gestionnaire)
        (*trouve.gestionnaire)(req, res);
    else
        repondreErreur(res, 404, "no such control endpoint: " + req.methode + " " + req.chemin);
}

void Serveur::router(const Requete& req, Reponse& res) const
{
    const auto trouve = m_routes.chercher(req.methode, req.chemin);
    if (trouve.gestionnaire) {
        (*trouve.gestionnaire)(req, res);
    } else if (trouve.methodeDuChemin) {
        res.set_header("Allow", *trouve.methodeDuChemin);
        repondreErreur(res, 405, "method not allowed");
    } else {
        repondreErreur(res, 404, "no such endpoint: " + req.chemin);
    }
}

} // namespace Sandbox
