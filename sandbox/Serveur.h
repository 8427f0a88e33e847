#pragma once

#include "sandbox/Compression.h"
#include "sandbox/Erreur.h"
#include "sandbox/Etat.h"
#include "sandbox/Options.h"
#include "sandbox/Routes.h"
#include "sandbox/Scenario.h"
#include "sandbox/Surcharges.h"

#include <httplib.h>
#include <memory>

namespace Sandbox {

// The server could not take its port, or stopped serving on its own.
class ErreurEcoute : public Erreur
{
public:
    using Erreur::Erreur;
};

// Stand-in for the quotation platform and the maker's gateway, on one HTTP server,
// with control endpoints under /_sandbox/ to script its answers.
class Serveur
{
public:
    // Throws Erreur when the log file cannot be opened or the TLS certificate or key
    // cannot be loaded.
    Serveur(Options options, const Scenario& scenario);

    // Binds the listening socket and returns its port; throws ErreurEcoute.
    int ouvrir();
    // Serves until arreter(); throws ErreurEcoute when the server fails.
    void servir();
    // From any thread: wakes stalled answers and stops the server.
    void arreter();

private:
    void ajouterRoutes();
    // What every request outside /_sandbox/ goes through before its handler.
    void traiter(const Requete& req, Reponse& res, const Gestionnaire& gestionnaire);

    const Options m_options;
    SignalArret m_arret;
    Etat m_etat;
    Surcharges m_surcharges;
    Compression::Memoire m_compressions;
    std::unique_ptr<httplib::Server> m_serveur;
};

} // namespace Sandbox
