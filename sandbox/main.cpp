// quelt-sandbox: a stand-in for the quotation platform and the maker's gateway, on
// the loopback, for tests and demos. See docs/sandbox.md.
#include "base/ConstantesConstruction.h"
#include "sandbox/ArretSignal.h"
#include "sandbox/Serveur.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <iostream>
#include <memory>

namespace {

// This demo user is always added to the gateway users, before any given with --utilisateur.
constexpr char EmailDemo[] = "demo@quelt.example";
// Full of characters that a query string must escape.
constexpr char MotDePasseDemo[] = "d&mo #pass=+";

// Exit status of a start the command line or the scenario makes impossible.
constexpr int SortieLancement = 2;
// Exit status when the port cannot be had, or the server fails.
constexpr int SortieEcoute = 1;

std::string texte(const QString& s)
{
    return s.toStdString();
}

// Everything the command line yields, which main hands to the server.
struct Lancement
{
    Sandbox::Options options;
    Sandbox::Scenario scenario;
};

class LigneDeCommande
{
public:
    // process() runs in the constructor, so the options are read by the time any accessor is
    // called. Qt handles --help and unknown options itself and exits.
    explicit LigneDeCommande(const QCoreApplication& application)
    {
        m_parseur.setApplicationDescription(
            QStringLiteral("Stand-in quotation platform and gateway token service for tests and demos."));
        m_parseur.addHelpOption();
        option("host", "Address to listen on.", "address", QStringLiteral("127.0.0.1"));
        // A value of 0 is allowed here, and lets the system pick any free port.
        option("port", "Port to listen on; 0 picks a free one.", "port",
               QString::number(Constantes::PortSandbox));
        option("scenario", "JSON scenario applied at start and on each reset.", "file");
        option("log", "Also append each request, as one JSON line, to this file.", "file");
        option("email", "Service account login (Basic user name).", "email",
               QString::fromUtf8(Constantes::EmailService));
        option("mot-de-passe", "Service account password.", "password",
               QString::fromUtf8(Constantes::MotDePasseService));
        option("cle", "Issuer key expected in Rodid-Issuer.", "key",
               QString::fromUtf8(Constantes::CleEmetteur));
        option("utilisateur", "Another gateway user, email:password (repeatable).", "email:password");
        option("format-image", "Picture format of the records: png, jpeg or bmp.", "format",
               QStringLiteral("png"));
        option("tls-cert", "Serve https with this PEM certificate (needs --tls-key).", "file");
        option("tls-key", "PEM private key of --tls-cert.", "file");
        // A flag without a value, so it is only tested with donnee().
        m_parseur.addOption(QCommandLineOption(
            QStringLiteral("gzip"),
            QStringLiteral("Compress text, JSON and XML answers for clients that accept gzip.")));
        m_parseur.process(application);
    }

    // An option not given yields its default, or an empty string when it has none.
    std::string valeur(const char* nom) const { return texte(m_parseur.value(QString::fromLatin1(nom))); }
    QStringList valeurs(const char* nom) const { return m_parseur.values(QString::fromLatin1(nom)); }
    bool donnee(const char* nom) const { return m_parseur.isSet(QString::fromLatin1(nom)); }

private:
    void option(const char* nom, const char* aide, const char* valeur, const QString& defaut = {})
    {
        m_parseur.addOption(QCommandLineOption(QString::fromLatin1(nom), QString::fromLatin1(aide),
                                               QString::fromLatin1(valeur), defaut));
    }

    QCommandLineParser m_parseur;
};

// Throws Sandbox::Erreur, saying which option is wrong.
Lancement lireLancement(const LigneDeCommande& ligne)
{
    Lancement l;
    Sandbox::Options& o = l.options;
    o.hote = ligne.valeur("host");
    bool portLu = false;
    // toInt leaves portLu false for anything that is not a whole number, which is refused together
    // with values outside the port range.
    o.port = QString::fromStdString(ligne.valeur("port")).toInt(&portLu);
    if (!portLu || o.port < 0 || o.port > 65535)
        throw Sandbox::Erreur("--port needs a number from 0 to 65535");
    o.service = {ligne.valeur("email"), ligne.valeur("mot-de-passe")};
    o.cle = ligne.valeur("cle");
    o.utilisateurs.push_back({EmailDemo, MotDePasseDemo});
    for (const QString& u : ligne.valeurs("utilisateur")) {
        // The line is split at the first colon. -1 (no colon) and 0 (empty email) are refused. For
        // example, "a@b:x:y" gives the email "a@b" and the password "x:y", and the password may be
        // empty.
        const qsizetype deuxPoints = u.indexOf(QLatin1Char(':'));
        if (deuxPoints <= 0)
            throw Sandbox::Erreur("--utilisateur needs email:password, got " + texte(u));
        o.utilisateurs.push_back({texte(u.left(deuxPoints)), texte(u.mid(deuxPoints + 1))});
    }
    const auto format = Sandbox::Images::lireFormat(ligne.valeur("format-image"));
    if (!format)
        throw Sandbox::Erreur("--format-image needs png, jpeg or bmp");
    o.formatImage = *format;
    o.fichierJournal = ligne.valeur("log");
    // Either both or neither. Giving only one is refused before any file is read.
    if (ligne.donnee("tls-cert") != ligne.donnee("tls-key"))
        throw Sandbox::Erreur("--tls-cert and --tls-key go together");
    o.certificatTls = ligne.valeur("tls-cert");
    o.cleTls = ligne.valeur("tls-key");
    o.gzip = ligne.donnee("gzip");
    // Loaded last, with the picture format already checked, so the scenario's pictures use that
    // format. Without --scenario the scenario stays empty.
    if (ligne.donnee("scenario"))
        l.scenario = Sandbox::chargerScenario(ligne.valeur("scenario"), o.formatImage);
    return l;
}

// Returns the exit status, so that main can return it in the same statement.
int echouer(const char* message, int sortie)
{
    std::cerr << "quelt-sandbox: " << message << std::endl;
    return sortie;
}

} // namespace

int main(int argc, char** argv)
{
    // Before any other thread starts.
    Sandbox::ArretSignal arret;

    // Pictures are drawn on QImage with shapes only: no platform plugin, no fonts.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quelt-sandbox"));
    // Parsed outside the try block: help and bad options are handled by Qt before anything else
    // starts.
    const LigneDeCommande ligne(application);

    // Outlives the catches, as the signal's watch may still call it.
    std::unique_ptr<Sandbox::Serveur> serveur;
    try {
        Lancement lancement = lireLancement(ligne);
        // Built before the options are moved into the server.
        const std::string adresse =
            (ligne.donnee("tls-cert") ? "https://" : "http://") + lancement.options.hote;
        serveur = std::make_unique<Sandbox::Serveur>(std::move(lancement.options), lancement.scenario);
        // Binds before printing, so the printed port is the real one even when 0 was asked for.
        // std::endl flushes it for any process reading the output.
        const int port = serveur->ouvrir();
        std::cout << adresse << ":" << port << std::endl;
        // Set up only once the server exists and is bound, so the callback always has a server to
        // stop.
        arret.surveiller([&serveur] { serveur->arreter(); });
        serveur->servir();
    } catch (const Sandbox::ErreurEcoute& e) {
        // Failing while a stop signal stops it is still a clean stop.
        if (!arret.terminer())
            return echouer(e.what(), SortieEcoute);
    } catch (const std::exception& e) {
        arret.terminer();
        return echouer(e.what(), SortieLancement);
    }
    arret.terminer();
    return 0;
}
