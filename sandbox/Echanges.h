#pragma once

#include <httplib.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Requests and answers as the routes handle them.
namespace Sandbox {

inline constexpr char TypeJson[] = "application/json; charset=utf-8";
inline constexpr char TypeHtml[] = "text/html; charset=utf-8";

using Reponse = httplib::Response;

// The server reads the body itself, whatever its type, so routes get it here rather
// than from httplib's request.
struct Requete
{
    std::string methode;
    std::string cible;  // as received: path, then '?' and query, neither decoded
    std::string chemin; // decoded, without the query
    httplib::Headers entetes;
    std::string corps;
    int portLocal = -1;
    std::vector<std::string> groupes; // the route pattern's match: whole path, then its groups

    std::string entete(const std::string& nom) const; // the first one, or empty
    size_t nombreEntetes(const std::string& nom) const;
    // The target as received, before and after its '?'.
    std::string cheminBrut() const;
    std::string requeteBrute() const;
};

using Parametres = std::multimap<std::string, std::string>;

// Query string or form body (application/x-www-form-urlencoded): pairs split at
// the first '=', '+' and %XX decoded, repeated keys kept in order. httplib's own
// parser keeps only what follows the last '=' of a pair and drops repeated pairs.
Parametres lireParametres(std::string_view texte);

// First value of a key.
std::optional<std::string> valeur(const Parametres& parametres, const std::string& cle);

std::string echapperXml(std::string_view texte);

// Serves a stored text from where it is stored; a named type so that the server can
// find the text behind an answer (std::function::target).
struct FournisseurTexte
{
    std::shared_ptr<const std::string> texte;
    bool operator()(size_t debut, size_t longueur, httplib::DataSink& sink) const;
};

void repondreJson(Reponse& res, int statut, const std::string& corps);
// A stored text, served from where it is stored rather than copied into the answer.
void repondreJson(Reponse& res, int statut, std::shared_ptr<const std::string> corps);
// {"error": message}
void repondreErreur(Reponse& res, int statut, const std::string& message);

} // namespace Sandbox
