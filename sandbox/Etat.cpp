/*
 * Keeps the sandbox's changing state behind one mutex: stored records, scripted error codes,
 * sessions by token, the in-memory log, two counters and a random generator. The constructor
 * builds the start records and then calls remettreAZero, which copies that start state into the
 * live maps. A client can call remettreAZero again later to return to the same start. Every public
 * method locks m_mutex for its whole access, so calls from several threads never interleave.
 * Records are handed out as shared pointers to const text, so a reader keeps its text even when
 * the record is replaced.
 */
#include "sandbox/Etat.h"

#include "sandbox/Catalogue.h"
#include "sandbox/Erreur.h"

namespace Sandbox {

namespace {

// Values that remettreAZero gives the two counters: after a reset the first order number handed
// out is 815 and the first record number is 5001.
constexpr long PremiereCommande = 815;
constexpr long PremierRecordChiffre = 5001;

// A built-in record before it becomes text: its id, the entry Catalogue::construireRecord prices,
// and the flag passed on as its mode.
struct RecordDeDepart
{
    const char* id;
    Catalogue::Saisie saisie;
    bool modeIndirect;
};

// A window, a French window without location, and a shutter priced by a user with
// an indirect profile.
const std::vector<RecordDeDepart>& recordsDeDepart()
{
    // Function-local static: built once, on the first call, and its initialisation is thread-safe
    // under C++ rules.
    static const std::vector<RecordDeDepart> liste = {
        {"4711", {"fenetre-pvc", 1200, 1350, 2, "Salon", {"oscillo", "croisillons"}}, false},
        {"812", {"porte-fenetre-alu", 1400, 2150, 1, std::nullopt, {"feuillete"}}, false},
        {"905", {"volet-roulant", 2400, 1500, 3, "Chambre 2", {}}, true},
    };
    return liste;
}

} // namespace

Etat::Etat(const Options& options, const Scenario& scenario)
    : m_codesDeDepart(scenario.codesErreur), m_alea(std::random_device{}())
{
    // Built-in records are inserted first and scenario records are then assigned over them, so a
    // scenario record with id "812" replaces the built-in one.
    for (const RecordDeDepart& r : recordsDeDepart())
        m_recordsDeDepart[r.id] = std::make_shared<const std::string>(
            Catalogue::construireRecord(r.id, r.saisie, r.modeIndirect, options.formatImage));
    for (const auto& [id, record] : scenario.records)
        m_recordsDeDepart[id] = std::make_shared<const std::string>(record);
    // The log file is opened in append mode, so entries from earlier runs stay; binary mode writes
    // each '\n' unchanged.
    if (!options.fichierJournal.empty()) {
        m_fichierJournal.open(options.fichierJournal, std::ios::app | std::ios::binary);
        if (!m_fichierJournal.is_open())
            throw Erreur("cannot open the log file " + options.fichierJournal);
    }
    remettreAZero();
}

void Etat::remettreAZero()
{
    std::lock_guard verrou(m_mutex);
    // Only the pointers are copied. The texts are const and are only ever replaced, never edited,
    // so changes to m_records never reach the start state.
    m_records = m_recordsDeDepart;
    // m_codesDeDepart is const, so any code set through ecrireCodeErreur is dropped by the next
    // reset.
    m_codesErreur = m_codesDeDepart;
    m_sessions.clear();
    m_journal.clear();
    m_prochaineCommande = PremiereCommande;
    m_prochainRecord = PremierRecordChiffre;
}

Record Etat::record(const std::string& id) const
{
    std::lock_guard verrou(m_mutex);
    const auto it = m_records.find(id);
    // The returned pointer keeps the text alive after the lock is released, even if ecrireRecord
    // replaces the entry meanwhile.
    return it == m_records.end() ? nullptr : it->second;
}

void Etat::ecrireRecord(const std::string& id, std::string texte)
{
    // The shared string is allocated before locking, so other threads do not wait on the
    // allocation.
    Record record = std::make_shared<const std::string>(std::move(texte));
    std::lock_guard verrou(m_mutex);
    m_records[id] = std::move(record);
}

bool Etat::effacerRecord(const std::string& id)
{
    std::lock_guard verrou(m_mutex);
    return m_records.erase(id) > 0;
}

void Etat::ecrireCodeErreur(const std::string& id, std::string valeurJson)
{
    std::lock_guard verrou(m_mutex);
    m_codesErreur[id] = std::move(valeurJson);
}

void Etat::effacerCodeErreur(const std::string& id)
{
    std::lock_guard verrou(m_mutex);
    m_codesErreur.erase(id);
}

std::vector<std::string> Etat::codesVerification(const std::vector<std::string>& ids) const
{
    std::vector<std::string> codes;
    std::lock_guard verrou(m_mutex);
    // Each entry is ready-made JSON text, and a script wins even for an id with no record. After a
    // reset with no scripts, ids {"4711", "x"} give {"null", "\"NOT_FOUND\""}.
    for (const std::string& id : ids)
        if (const auto script = m_codesErreur.find(id); script != m_codesErreur.end())
            codes.push_back(script->second);
        else
            codes.emplace_back(m_records.count(id) == 0 ? "\"NOT_FOUND\"" : "null");
    return codes;
}

void Etat::ouvrirSession(const Session& session)
{
    std::lock_guard verrou(m_mutex);
    // A session with the same token is overwritten.
    m_sessions[session.jeton] = session;
}

std::optional<Session> Etat::session(const std::string& jeton) const
{
    std::lock_guard verrou(m_mutex);
    const auto it = m_sessions.find(jeton);
    if (it == m_sessions.end())
        return std::nullopt;
    return it->second;
}

std::vector<Session> Etat::sessions() const
{
    std::vector<Session> liste;
    std::lock_guard verrou(m_mutex);
    for (const auto& [jeton, session] : m_sessions)
        liste.push_back(session);
    return liste;
}

void Etat::enregistrerChiffrage(const std::string& jeton, const std::string& id, std::string record)
{
    Record texte = std::make_shared<const std::string>(std::move(record));
    std::lock_guard verrou(m_mutex);
    m_records[id] = std::move(texte);
    // With an unknown token the record is still stored, but no session is bound to it.
    if (const auto it = m_sessions.find(jeton); it != m_sessions.end())
        it->second.recordId = id;
}

long Etat::prochaineCommande()
{
    std::lock_guard verrou(m_mutex);
    // Post-increment: the first call after a reset returns 815 and the next returns 816.
    return m_prochaineCommande++;
}

long Etat::prochainRecord()
{
    std::lock_guard verrou(m_mutex);
    return m_prochainRecord++;
}

void Etat::journaliser(std::string entree)
{
    std::lock_guard verrou(m_mutex);
    if (m_fichierJournal.is_open()) {
        // Flushing after each entry keeps the file current while the sandbox runs.
        m_fichierJournal << entree << '\n';
        m_fichierJournal.flush();
    }
    m_journal.push_back(std::move(entree));
}

std::string Etat::journal() const
{
    // Entries are pasted as they are: {"a":1} and {"b":2} give [{"a":1},{"b":2}], and an empty log
    // gives [].
    std::string corps = "[";
    std::lock_guard verrou(m_mutex);
    for (size_t i = 0; i < m_journal.size(); ++i) {
        if (i > 0)
            corps += ',';
        corps += m_journal[i];
    }
    return corps + "]";
}

void Etat::viderJournal()
{
    std::lock_guard verrou(m_mutex);
    m_journal.clear();
}

std::string Etat::aleatoireHex(int octets)
{
    static constexpr char Chiffres[] = "0123456789abcdef";
    std::string texte;
    std::lock_guard verrou(m_mutex);
    for (int i = 0; i < octets; ++i) {
        // Each draw keeps only its low 8 bits, which become two hex digits, so aleatoireHex(4)
        // yields 8 characters and zero or a negative count yields "". The lock also guards the
        // generator, which is shared state.
        const auto octet = static_cast<unsigned>(m_alea() & 0xffu);
        texte += Chiffres[octet >> 4];
        texte += Chiffres[octet & 0xfu];
    }
    return texte;
}

} // namespace Sandbox
