/*
 * Carries an HTTP status and extra headers along with a thrown message and writes them onto an
 * answer; repondre sets headers and status before the virtual body, so a subclass only words the
 * body.
 */
#include "sandbox/Erreur.h"

#include "sandbox/Echanges.h"

namespace Sandbox {

Erreur::Erreur(const std::string& message, int statut, Entetes entetes)
    : std::runtime_error(message), m_statut(statut), m_entetes(std::move(entetes))
{
}

Erreur::~Erreur() = default;

void Erreur::repondre(httplib::Response& res) const
{
    for (const auto& [nom, valeur] : m_entetes)
        res.set_header(nom, valeur);
    res.status = m_statut;
    ecrireCorps(res);
}

void Erreur::ecrireCorps(httplib::Response& res) const
{
    repondreErreur(res, m_statut, what());
}

} // namespace Sandbox
