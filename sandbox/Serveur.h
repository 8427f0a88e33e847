#pragma once

#include "sandbox/Etat.h"
#include "sandbox/Options.h"
#include "sandbox/Routes.h"
#include "sandbox/Scenario.h"
#include "sandbox/Surcharges.h"

#include <httplib.h>
#include <memory>

namespace Sandbox {

// Stand-in for the quotation platform and the maker's gateway, on one HTTP server,
// with control endpoints under /_sandbox/ to script its answers.
class Serveur
{
public:
    Serveur(Options options, const Scenario& scenario);

    // False when a log file was asked for and could not be opened.
    bool journalOuvert() const;
    // False when TLS was asked for and its certificate or key could not be loaded.
    bool pret() const;
    // Binds the listening socket; returns the port, or -1.
    int ouvrir();
    // Serves until arreter(); false when the server could not run.
    bool servir();
    // From any thread: wakes stalled answers and stops the server.
    void arreter();

private:
    void traiter(const Requete& req, Reponse& res);
    void controler(const Requete& req, Reponse& res) const;
    void router(const Requete& req, Reponse& res) const;

    const Options m_options;
    SignalArret m_arret;
    Etat m_etat;
    Surcharges m_surcharges;
    TableRoutes m_routes{TableRoutes::Head::CommeGet};
    TableRoutes m_controle{TableRoutes::Head::Distinct};
    std::unique_ptr<httplib::Server> m_serveur;
};

} // namespace Sandbox
