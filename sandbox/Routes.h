#pragma once

#include "sandbox/Echanges.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Sandbox {

class Etat;
class Surcharges;
struct Options;

inline constexpr std::string_view PrefixeControle = "/_sandbox/";

using Gestionnaire = std::function<void(const Requete&, Reponse&)>;

// Method and path to handler; the first route registered that fits is taken.
class TableRoutes
{
public:
    enum class Head
    {
        CommeGet, // a HEAD request takes the GET route; httplib leaves the body out
        Distinct
    };

    explicit TableRoutes(Head head) : m_head(head) {}

    // An empty method takes every method: the handler sorts them out.
    void exact(std::string methode, std::string chemin, Gestionnaire gestionnaire);
    // For the paths that start with the prefix and go on after it.
    void prefixe(std::string methode, std::string prefixe, Gestionnaire gestionnaire);

    struct Trouve
    {
        const Gestionnaire* gestionnaire = nullptr;
        // Without a handler: the method of the path's first route, if the path has any.
        std::optional<std::string> methodeDuChemin;
    };
    Trouve chercher(const std::string& methode, const std::string& chemin) const;

private:
    struct Route
    {
        std::string methode;
        std::string chemin;
        bool prefixe;
        Gestionnaire gestionnaire;
    };

    Head m_head;
    std::vector<Route> m_routes;
};

// The quotation platform (RoutesPlateforme.cpp).
void ajouterRoutesPlateforme(TableRoutes& table, Etat& etat);
// 0, or the status refusing the request: 401 without the service account's Basic
// credentials, 403 without exactly one right Rodid-Issuer.
int controleAcces(const Requete& req, const Options& options);
void refuserAcces(int statut, Reponse& res);

// The maker's gateway and its pricing page (RoutesPasserelle.cpp).
void ajouterRoutesPasserelle(TableRoutes& table, Etat& etat, const Options& options);

// The control API under /_sandbox/ (RoutesControle.cpp).
void ajouterRoutesControle(TableRoutes& table, Etat& etat, Surcharges& surcharges, const Options& options);

} // namespace Sandbox
