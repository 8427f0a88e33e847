#pragma once

#include "sandbox/Echanges.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Sandbox {

class Etat;
class Surcharges;
struct Options;

inline constexpr std::string_view PrefixeControle = "/_sandbox/";

using Gestionnaire = std::function<void(const Requete&, Reponse&)>;

// Registers routes with httplib, whose patterns do the routing. Each handler runs
// inside an envelope: what every request of its part of the sandbox goes through
// first. A HEAD request takes the GET route; httplib leaves the body out.
class Routes
{
public:
    using Enveloppe = std::function<void(const Requete&, Reponse&, const Gestionnaire&)>;

    struct Methode
    {
        const char* nom; // "GET", "POST", "PUT", "PATCH", "DELETE" or "OPTIONS"
        Gestionnaire gestionnaire;
    };

    // Without an envelope, handlers are called as they are.
    Routes(httplib::Server& serveur, Enveloppe enveloppe = {});

    // motif: an ECMAScript regex the whole decoded path must match, its groups in
    // Requete::groupes. A path that fits, asked with another method: 405 with Allow.
    void ajouter(const std::string& motif, std::vector<Methode> methodes);
    // Any path that fits and no route took: 404.
    void terminer(const std::string& motif);

private:
    void inscrire(const std::string& methode, const std::string& motif, Gestionnaire gestionnaire);

    httplib::Server& m_serveur;
    Enveloppe m_enveloppe;
};

// The quotation platform (RoutesPlateforme.cpp).
void ajouterRoutesPlateforme(Routes& routes, Etat& etat);

// Whether a request to the platform may have its answer.
enum class Acces
{
    Accorde,
    SansCompte, // not exactly one Authorization with the service account's Basic credentials
    SansCle     // not exactly one Rodid-Issuer with the issuer key
};
Acces acces(const Requete& req, const Options& options);
// Throws the platform's 401 or 403 for a request without access.
void exigerAcces(Acces acces);

// The maker's gateway and its pricing page (RoutesPasserelle.cpp).
void ajouterRoutesPasserelle(Routes& routes, Etat& etat, const Options& options);

// The control API under /_sandbox/ (RoutesControle.cpp).
void ajouterRoutesControle(Routes& routes, Etat& etat, Surcharges& surcharges, const Options& options);

} // namespace Sandbox
