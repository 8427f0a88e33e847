#pragma once

#include "sandbox/Echanges.h"
#include "sandbox/Routes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <rapidjson/document.h>
#include <string>
#include <utility>
#include <vector>

namespace Sandbox {

// A scripted answer for requests of one method and path.
struct Surcharge
{
    enum class Action
    {
        Aucune,      // answer as scripted
        Blocage,     // wait, then answer
        Coupure,     // announce a long body, send part of it, drop the connection
        Redirection, // answer with a Location header
        Filet        // send the body a few bytes at a time
    };

    std::string methode;
    std::string chemin; // exact path, query not compared
    std::optional<int> statut;
    std::string corps;
    std::string typeContenu = TypeJson;
    bool typeContenuDonne = false;
    std::vector<std::pair<std::string, std::string>> entetes;
    int delaiMs = 0;
    Action action = Action::Aucune;
    std::string adresse; // Location of a redirection
    int fois = -1;       // requests still to answer; -1: no limit
    bool sansAuthentification = false;
    int morceauOctets = 1;    // Filet: bytes per write
    int intervalleMs = 1000;  // Filet: pause between writes
    std::uint64_t blancs = 0; // appended to the body
};

inline constexpr int DelaiMaxMs = 120000;
inline constexpr std::uint64_t BlancsMax = std::uint64_t{2} << 30;

// Reads an override object; throws Erreur, saying why, when it is wrong.
Surcharge lireSurcharge(const rapidjson::Value& valeur);

// Given once, when the sandbox stops: answers that wait or are still being sent end
// then, so that the server's threads can be joined.
class SignalArret
{
public:
    void donner();
    bool donne() const { return m_donne; }
    // Waits up to duree; false when the sandbox is stopping.
    bool attendre(std::chrono::milliseconds duree) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_reveil;
    std::atomic<bool> m_donne = false;
};

// The overrides in force, newest last.
class Surcharges
{
public:
    Surcharges(std::vector<Surcharge> deDepart, const SignalArret& arret);

    void remettreAZero();
    void vider();
    // Returns how many there are now.
    size_t ajouter(Surcharge surcharge);
    // The newest one for this request, counted as used. A request without access only
    // gets one that skips authentication.
    std::optional<Surcharge> prendre(const Requete& req, Acces acces);
    void repondre(const Surcharge& surcharge, Reponse& res) const;

private:
    const std::vector<Surcharge> m_deDepart;
    const SignalArret& m_arret;
    std::mutex m_mutex;
    std::vector<Surcharge> m_liste;
};

} // namespace Sandbox
