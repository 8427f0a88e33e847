#include "sandbox/Routes.h"

namespace Sandbox {

void TableRoutes::exact(std::string methode, std::string chemin, Gestionnaire gestionnaire)
{
    m_routes.push_back({std::move(methode), std::move(chemin), false, std::move(gestionnaire)});
}

void TableRoutes::prefixe(std::string methode, std::string prefixe, Gestionnaire gestionnaire)
{
    m_routes.push_back({std::move(methode), std::move(prefixe), true, std::move(gestionnaire)});
}

TableRoutes::Trouve TableRoutes::chercher(const std::string& methode, const std::string& chemin) const
{
    const std::string_view cherchee =
        m_head == Head::CommeGet && methode == "HEAD" ? std::string_view("GET") : std::string_view(methode);
    Trouve trouve;
    for (const Route& route : m_routes) {
        const bool cheminVa = route.prefixe
                                  ? chemin.size() > route.chemin.size() && chemin.starts_with(route.chemin)
                                  : chemin == route.chemin;
        if (!cheminVa)
            continue;
        if (route.methode.empty() || route.methode == cherchee) {
            trouve.gestionnaire = &route.gestionnaire;
            return trouve;
        }
        if (!trouve.methodeDuChemin)
            trouve.methodeDuChemin = route.methode;
    }
    return trouve;
}

} // namespace Sandbox
