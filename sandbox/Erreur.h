#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
struct Response;
}

namespace Sandbox {

// Every failure in the sandbox is thrown, as this or as a library's std::exception,
// where it is found. Two places catch: the server's exception handler, which answers
// the request with it (500 for anything else), and main, which reports it and exits.
// The scenario loader catches only to put the file and the override in the message.
class Erreur : public std::runtime_error
{
public:
    using Entetes = std::vector<std::pair<std::string, std::string>>;

    explicit Erreur(const std::string& message, int statut = 400, Entetes entetes = {});
    ~Erreur() override;

    int statut() const { return m_statut; }
    // Status, headers, then the body: {"error": message} unless a subclass words it.
    void repondre(httplib::Response& res) const;

protected:
    virtual void ecrireCorps(httplib::Response& res) const;

private:
    int m_statut;
    Entetes m_entetes;
};

} // namespace Sandbox
