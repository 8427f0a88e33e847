#pragma once

#include "sandbox/Options.h"
#include "sandbox/Scenario.h"

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace Sandbox {

// A gateway session: what the pricing page and the retrieval address work on.
struct Session
{
    std::string jeton;
    std::string marque;
    std::string email;
    std::string recordMisAJour; // existing quote opened for update, or empty
    std::string recordId;       // record priced in this session, empty until then

    // The record the pricing page works on: the one priced here, else the one updated.
    const std::string& recordCourant() const { return recordId.empty() ? recordMisAJour : recordId; }
};

// Records are shared, never changed once stored: an answer holds its record while it
// is sent, whatever replaces it meanwhile, and nothing copies it.
using Record = std::shared_ptr<const std::string>;

// What the sandbox remembers between requests, and its start state.
class Etat
{
public:
    // Throws Erreur when a log file was asked for and cannot be opened.
    Etat(const Options& options, const Scenario& scenario);

    // Seeded records, then the scenario's records and error codes; no session,
    // empty log, counters at their start.
    void remettreAZero();

    Record record(const std::string& id) const; // null when there is none
    void ecrireRecord(const std::string& id, std::string texte);
    bool effacerRecord(const std::string& id); // false when there was none

    void ecrireCodeErreur(const std::string& id, std::string valeurJson);
    void effacerCodeErreur(const std::string& id);
    // The errorCode JSON text the check answers for each id: the scripted one, else
    // null for a stored record, else "NOT_FOUND".
    std::vector<std::string> codesVerification(const std::vector<std::string>& ids) const;

    void ouvrirSession(const Session& session);
    std::optional<Session> session(const std::string& jeton) const;
    std::vector<Session> sessions() const;
    // Stores a priced record and binds it to the session it was priced in.
    void enregistrerChiffrage(const std::string& jeton, const std::string& id, std::string record);

    long prochaineCommande();
    long prochainRecord();

    void journaliser(std::string entree);
    std::string journal() const; // a JSON array of the entries
    void viderJournal();

    std::string aleatoireHex(int octets);

private:
    std::map<std::string, Record> m_recordsDeDepart;
    const std::map<std::string, std::string> m_codesDeDepart;

    mutable std::mutex m_mutex;
    std::map<std::string, Record> m_records;
    std::map<std::string, std::string> m_codesErreur; // id -> JSON value text
    std::map<std::string, Session> m_sessions;        // by token
    std::vector<std::string> m_journal;               // one JSON object each
    long m_prochaineCommande = 0;
    long m_prochainRecord = 0;
    std::ofstream m_fichierJournal;
    std::mt19937_64 m_alea;
};

} // namespace Sandbox
