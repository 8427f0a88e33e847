// quelt-sandbox: a stand-in for the quotation platform and the maker's gateway, on
// the loopback, for tests and demos. See docs/sandbox.md.
#include "base/ConstantesConstruction.h"
#include "sandbox/ArretSignal.h"
#include "sandbox/Serveur.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <iostream>

namespace {

constexpr char EmailDemo[] = "demo@quelt.example";
// Full of characters that a query string must escape.
constexpr char MotDePasseDemo[] = "d&mo #pass=+";

std::string texte(const QString& s)
{
    return s.toStdString();
}

int echouer(const std::string& message)
{
    std::cerr << "quelt-sandbox: " << message << std::endl;
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Before any other thread starts.
    Sandbox::ArretSignal arret;

    // Pictures are drawn on QImage with shapes only: no platform plugin, no fonts.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quelt-sandbox"));

    QCommandLineParser parseur;
    parseur.setApplicationDescription(
        QStringLiteral("Stand-in quotation platform and gateway token service for tests and demos."));
    parseur.addHelpOption();
    const auto option = [&parseur](const char* nom, const char* aide, const char* valeur,
                                   QString defaut = {}) {
        QCommandLineOption o(QString::fromLatin1(nom), QString::fromLatin1(aide), QString::fromLatin1(valeur),
                             defaut);
        parseur.addOption(o);
        return o;
    };
    const auto hote = option("host", "Address to listen on.", "address", QStringLiteral("127.0.0.1"));
    const auto port = option("port", "Port to listen on; 0 picks a free one.", "port",
                             QString::number(Constantes::PortSandbox));
    const auto scenario = option("scenario", "JSON scenario applied at start and on each reset.", "file");
    const auto journal = option("log", "Also append each request, as one JSON line, to this file.", "file");
    const auto email = option("email", "Service account login (Basic user name).", "email",
                              QString::fromUtf8(Constantes::EmailService));
    const auto motDePasse = option("mot-de-passe", "Service account password.", "password",
                                   QString::fromUtf8(Constantes::MotDePasseService));
    const auto cle = option("cle", "Issuer key expected in Rodid-Issuer.", "key",
                            QString::fromUtf8(Constantes::CleEmetteur));
    const auto utilisateur =
        option("utilisateur", "Another gateway user, email:password (repeatable).", "email:password");
    const auto format = option("format-image", "Picture format of the records: png, jpeg or bmp.", "format",
                               QStringLiteral("png"));
    const auto certificat =
        option("tls-cert", "Serve https with this PEM certificate (needs --tls-key).", "file");
    const auto cleTls = option("tls-key", "PEM private key of --tls-cert.", "file");
    parseur.process(application);

    Sandbox::Options options;
    options.hote = texte(parseur.value(hote));
    bool portLu = false;
    options.port = parseur.value(port).toInt(&portLu);
    if (!portLu || options.port < 0 || options.port > 65535)
        return echouer("--port needs a number from 0 to 65535");
    options.service = {texte(parseur.value(email)), texte(parseur.value(motDePasse))};
    options.cle = texte(parseur.value(cle));
    options.utilisateurs.push_back({EmailDemo, MotDePasseDemo});
    for (const QString& u : parseur.values(utilisateur)) {
        const qsizetype deuxPoints = u.indexOf(QLatin1Char(':'));
        if (deuxPoints <= 0)
            return echouer("--utilisateur needs email:password, got " + texte(u));
        options.utilisateurs.push_back({texte(u.left(deuxPoints)), texte(u.mid(deuxPoints + 1))});
    }
    const auto formatLu = Sandbox::Images::lireFormat(texte(parseur.value(format)));
    if (!formatLu)
        return echouer("--format-image needs png, jpeg or bmp");
    options.formatImage = *formatLu;
    options.fichierJournal = texte(parseur.value(journal));
    if (parseur.isSet(certificat) != parseur.isSet(cleTls))
        return echouer("--tls-cert and --tls-key go together");
    options.certificatTls = texte(parseur.value(certificat));
    options.cleTls = texte(parseur.value(cleTls));
    const bool tls = parseur.isSet(certificat);
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
    if (tls)
        return echouer("this build serves plain http only (no --tls-cert)");
#endif

    Sandbox::Scenario script;
    if (parseur.isSet(scenario)) {
        try {
            script = Sandbox::chargerScenario(texte(parseur.value(scenario)), options.formatImage);
        } catch (const std::exception& e) {
            return echouer(e.what());
        }
    }

    const std::string adresse = options.hote;
    Sandbox::Serveur serveur(std::move(options), script);
    if (!serveur.journalOuvert())
        return echouer("cannot open the log file " + texte(parseur.value(journal)));
    if (!serveur.pret())
        return echouer("cannot load the TLS certificate or key");
    const int portOuvert = serveur.ouvrir();
    if (portOuvert < 0) {
        std::cerr << "quelt-sandbox: cannot listen on " << adresse << ":" << texte(parseur.value(port))
                  << std::endl;
        return 1;
    }
    std::cout << (tls ? "https://" : "http://") << adresse << ":" << portOuvert << std::endl;

    arret.surveiller([&serveur] { serveur.arreter(); });
    const bool servi = serveur.servir();
    const bool signale = arret.terminer();
    return servi || signale ? 0 : 1;
}
