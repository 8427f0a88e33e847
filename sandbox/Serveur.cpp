#include "sandbox/Serveur.h"

#include "sandbox/Compression.h"

#include <QByteArray>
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

std::unique_ptr<httplib::Server> creerServeur(const Options& options)
{
    if (options.certificatTls.empty())
        return std::make_unique<httplib::Server>();
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    auto serveur =
        std::make_unique<httplib::SSLServer>(options.certificatTls.c_str(), options.cleTls.c_str());
    if (!serveur->is_valid())
        throw Erreur("cannot load the TLS certificate or key");
    return serveur;
#else
    throw Erreur("this build of the sandbox has no TLS");
#endif
}

// The one place a request's failure becomes its answer.
void repondreExceptionRequete(Reponse& res, const std::exception_ptr& exception)
{
    try {
        std::rethrow_exception(exception);
    } catch (const Erreur& erreur) {
        erreur.repondre(res);
    } catch (const std::exception& e) {
        repondreErreur(res, 500, e.what());
    } catch (...) {
        repondreErreur(res, 500, "internal error");
    }
}

} // namespace

Serveur::Serveur(Options options, const Scenario& scenario)
    : m_options(std::move(options)), m_etat(m_options, scenario), m_surcharges(scenario.surcharges, m_arret),
      m_serveur(creerServeur(m_options))
{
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
    m_serveur->set_exception_handler([](const httplib::Request&, Reponse& res, std::exception_ptr e) {
        repondreExceptionRequete(res, e);
    });
    if (m_options.gzip) {
        // After httplib has set the headers, so that Content-Length can be replaced.
        m_serveur->set_post_routing_handler([](const httplib::Request& req, Reponse& res) {
            if (!req.path.starts_with(PrefixeControle))
                Compression::compresser(req, res);
        });
    }
    ajouterRoutes();
}

void Serveur::ajouterRoutes()
{
    // The control API first: its requests are neither logged nor overridden.
    Routes controle(*m_serveur);
    ajouterRoutesControle(controle, m_etat, m_surcharges, m_options);
    controle.terminer(std::string(PrefixeControle) + ".*");

    Routes routes(*m_serveur, [this](const Requete& req, Reponse& res, const Gestionnaire& gestionnaire) {
        traiter(req, res, gestionnaire);
    });
    ajouterRoutesPlateforme(routes, m_etat);
    ajouterRoutesPasserelle(routes, m_etat, m_options);
    routes.terminer(".*");
}

int Serveur::ouvrir()
{
    if (m_options.port == 0) {
        if (const int port = m_serveur->bind_to_any_port(m_options.hote); port > 0)
            return port;
    } else if (m_serveur->bind_to_port(m_options.hote, m_options.port)) {
        return m_options.port;
    }
    throw ErreurEcoute("cannot listen on " + m_options.hote + ":" + std::to_string(m_options.port));
}

void Serveur::servir()
{
    if (!m_serveur->listen_after_bind())
        throw ErreurEcoute("the server stopped on an error");
}

void Serveur::arreter()
{
    m_arret.donner();
    m_serveur->stop();
}

void Serveur::traiter(const Requete& req, Reponse& res, const Gestionnaire& gestionnaire)
{
    m_etat.journaliser(entreeJournal(req));
    const Acces droit = req.chemin.starts_with("/api/") ? acces(req, m_options) : Acces::Accorde;
    if (auto surcharge = m_surcharges.prendre(req, droit)) {
        m_surcharges.repondre(*surcharge, res);
        return;
    }
    exigerAcces(droit);
    gestionnaire(req, res);
    // A stored record is served from where it is stored, not as a body the server's
    // last step could compress. An override's scripted answer stays as scripted.
    if (m_options.gzip && Compression::accepteGzip(req.entete("Accept-Encoding")) &&
        Compression::typeCompressible(res.get_header_value("Content-Type")))
        m_compressions.servirCompresse(res);
}

} // namespace Sandbox
