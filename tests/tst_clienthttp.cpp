/*
 * Exercises ClientHttp and the Plateforme request builders against a local sandbox and a raw
 * server, checking what arrives on the wire and which error texts come back. initTestCase starts
 * the shared sandbox once and, outside Windows, builds the self-signed TLS configuration that the
 * HTTP/2 rows of reponsesBrutes need. Before every test, init resets the sandbox and registers
 * record 4711, so each test starts from that one record and an empty journal. Tests override
 * sandbox routes with JSON objects, send through a fresh ClientHttp, then read the sandbox journal
 * or the Erreur text returned by messageEchec. Tests that change the process-wide default SSL
 * configuration restore it through a scope guard.
 */
#include "base/ConstantesConstruction.h"
#include "base/Erreur.h"
#include "service/ClientHttp.h"
#include "service/Plateforme.h"
#include "support/Sandbox.h"
#include "support/ServeurBrut.h"

#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

// The platform request set-up and the HTTP client, as the sandbox receives them.
class TestClientHttp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once for the whole class. If openssl cannot make a certificate, m_tls stays null and
    // reponsesBrutes skips its HTTP/2 rows instead of failing.
    void initTestCase();
    // Runs before each test function and before each data row, so overrides and journal entries
    // never carry over from one row to the next.
    void init();
    void miseEnPlaceVueParLaPlateforme();
    void echecs_data();
    void echecs();
    void delaiDepasse();
    void redirectionMemeOrigine();
    void redirectionAutreOrigine();
    void connexionRefusee();
    void tls();
    void reponsesBrutes_data();
    void reponsesBrutes();
    void debitDepuisLePremierOctet_data();
    void debitDepuisLePremierOctet();

private:
    // Points at the shared sandbox with the build-time service email, password and issuer key.
    // Tests that target another server copy this value and change only AdresseApiPlateforme, so
    // the credentials stay the same.
    AccesPlateforme acces() const
    {
        return {m_sandbox.url(),
                {QString::fromUtf8(Constantes::EmailService),
                 QString::fromUtf8(Constantes::MotDePasseService),
                 QString::fromUtf8(Constantes::CleEmetteur)}};
    }
    // Returns the Erreur text, or an empty string when the request succeeded and its response is
    // dropped. Callers check contains() on the result, so a request that unexpectedly succeeds
    // makes their check fail.
    QString messageEchec(const RequeteHttp& requete, ClientHttp& client)
    {
        try {
            client.envoyer(requete);
        } catch (const Erreur& erreur) {
            return erreur.texte();
        }
        return QString();
    }

    // Shared by every test; its journal lists the requests it received in order, and tests compare
    // exact journal sizes.
    Sandbox m_sandbox;
    // Holds cert.pem and cle.pem; initTestCase reads the key from here while it builds m_tls.
    QTemporaryDir m_dossier;
    // Certificate and key for the HTTP/2 server, made once; empty where openssl cannot run.
    QSslConfiguration m_tls;
};

namespace {

// A certificate for 127.0.0.1 that nobody vouches for, and its key.
bool creerCertificat(const QTemporaryDir& dossier, QString& certificat, QString& cle)
{
    // Both paths lie in the caller's temporary directory, so the files go away with it.
    certificat = dossier.filePath(QStringLiteral("cert.pem"));
    cle = dossier.filePath(QStringLiteral("cle.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), cle, QStringLiteral("-out"), certificat});
    // Counts as success only if the process ends within 30 s, exits normally and returns 0; an
    // openssl that cannot be started also makes waitForFinished return false.
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit &&
           openssl.exitCode() == 0;
}

} // namespace

void TestClientHttp::initTestCase()
{
    // A failed QVERIFY2 in initTestCase stops the whole class, since no test can run without the
    // sandbox.
    QVERIFY2(m_sandbox.demarre(), "the sandbox did not start");
    QString certificat;
    QString cle;
#ifdef Q_OS_WIN
    return; // openssl cannot run under Wine: the HTTP/2 rows skip
#endif
    // On failure nothing is reported here; m_tls keeps its null default and the HTTP/2 rows skip
    // later.
    if (creerCertificat(m_dossier, certificat, cle)) {
        QFile fichierCle(cle);
        QVERIFY(fichierCle.open(QIODevice::ReadOnly));
        // Starts from the default configuration and changes only the local certificate and private
        // key, so everything else the server uses stays Qt's default.
        m_tls = QSslConfiguration::defaultConfiguration();
        // fromPath returns a list; value(0) yields a null certificate when the file holds none,
        // which the check below catches.
        m_tls.setLocalCertificate(QSslCertificate::fromPath(certificat).value(0));
        // The QSslKey constructor reads PEM by default, the format openssl wrote.
        m_tls.setPrivateKey(QSslKey(&fichierCle, QSsl::Rsa));
        QVERIFY(!m_tls.localCertificate().isNull() && !m_tls.privateKey().isNull());
    }
}

void TestClientHttp::init()
{
    // Clears what the previous test left; miseEnPlaceVueParLaPlateforme relies on an empty
    // journal, since it expects exactly two entries.
    m_sandbox.reinitialiser();
    // The body registered here is the one miseEnPlaceVueParLaPlateforme expects back byte for
    // byte.
    m_sandbox.enregistrer(QStringLiteral("4711"), R"({"id":4711,"indirectMode":false})");
}

void TestClientHttp::miseEnPlaceVueParLaPlateforme()
{
    // The same client sends the GET and the POST, so the cookie set by the first answer can go
    // back with the second.
    ClientHttp client;
    const ReponseHttp lu = client.envoyer(
        Plateforme::requeteGet(acces(), Plateforme::cheminEnregistrement(QStringLiteral("4711")), {}));
    QCOMPARE(lu.statut, 200);
    QCOMPARE(lu.corps, QByteArray(R"({"id":4711,"indirectMode":false})"));
    // The POST body is the JSON array holding the record id, checked again as received by the
    // sandbox.
    const QByteArray corps = "[4711]";
    QCOMPARE(client
                 .envoyer(Plateforme::requetePost(acces(), QLatin1String(Plateforme::CheminVerification),
                                                  corps, {}))
                 .statut,
             200);

    // Entries come in order of arrival: index 0 is the GET and index 1 the POST.
    const QJsonArray journal = m_sandbox.journal();
    QCOMPARE(journal.size(), 2);
    // The expected header value is "Basic " followed by base64 of "email:password", built from the
    // same constants the client uses.
    const QString basic =
        QStringLiteral("Basic ") +
        QString::fromLatin1(
            (QByteArray(Constantes::EmailService) + ':' + Constantes::MotDePasseService).toBase64());
    // Every request, GET and POST alike, must carry the same five headers exactly once each.
    for (const QJsonValue valeur : journal) {
        const QJsonObject requete = valeur.toObject();
        // Pre-emptive: on the very first request, without a challenge.
        QCOMPARE(Sandbox::entetes(requete, QStringLiteral("Authorization")), QStringList{basic});
        QCOMPARE(Sandbox::entetes(requete, QStringLiteral("Rodid-Issuer")),
                 QStringList{QString::fromUtf8(Constantes::CleEmetteur)});
        QCOMPARE(Sandbox::entetes(requete, QStringLiteral("Accept")),
                 QStringList{QString::fromLatin1(Http::Accept)});
        QCOMPARE(Sandbox::entetes(requete, QStringLiteral("User-Agent")),
                 QStringList{QString::fromLatin1(Http::UserAgent)});
        // Only what the client inflates itself, not Qt's default list (zstd, br…).
        QCOMPARE(Sandbox::entetes(requete, QStringLiteral("Accept-Encoding")),
                 QStringList{QStringLiteral("gzip, deflate")});
    }
    const QJsonObject get = journal.at(0).toObject();
    QCOMPARE(get.value(QLatin1String("method")).toString(), QStringLiteral("GET"));
    // The GET has no body, so it has no Content-Type, and it has no Cookie because nothing has set
    // one yet.
    QVERIFY(Sandbox::entetes(get, QStringLiteral("Content-Type")).isEmpty());
    QVERIFY(Sandbox::entetes(get, QStringLiteral("Cookie")).isEmpty());

    const QJsonObject post = journal.at(1).toObject();
    QCOMPARE(post.value(QLatin1String("method")).toString(), QStringLiteral("POST"));
    QCOMPARE(post.value(QLatin1String("path")).toString(), QLatin1String(Plateforme::CheminVerification));
    QCOMPARE(Sandbox::entetes(post, QStringLiteral("Content-Type")),
             QStringList{QStringLiteral("application/json")});
    QCOMPARE(Sandbox::entetes(post, QStringLiteral("Content-Encoding")),
             QStringList{QStringLiteral("utf-8")});
    QCOMPARE(Sandbox::corps(post), corps);
    // The cookie the GET's answer set goes back with the POST of the same client.
    const QStringList cookies = Sandbox::entetes(post, QStringLiteral("Cookie"));
    QCOMPARE(cookies.size(), 1);
    // The cookie name is checked by prefix only, since its value changes from one run to the next.
    QVERIFY2(cookies.first().startsWith(QLatin1String("quelt_session=")), qPrintable(cookies.first()));

    // Another client (another dialog) has no cookie.
    ClientHttp autre;
    // Emptying the journal makes at(0) the other client's request, not an older one.
    m_sandbox.viderJournal();
    autre.envoyer(
        Plateforme::requeteGet(acces(), Plateforme::cheminEnregistrement(QStringLiteral("4711")), {}));
    QVERIFY(Sandbox::entetes(m_sandbox.journal().at(0).toObject(), QStringLiteral("Cookie")).isEmpty());
}

// Each row overrides the GET of record 4711. The expected text is a substring of the error. "Échec
// de la lecture" comes from the purpose "la lecture du devis" given to the request, and the reset
// row makes the sandbox cut the connection while sending the body.
void TestClientHttp::echecs_data()
{
    QTest::addColumn<QJsonObject>("surcharge");
    QTest::addColumn<QString>("attendu");
    const QString chemin = Plateforme::cheminEnregistrement(QStringLiteral("4711"));

    QTest::newRow("404") << QJsonObject{{"method", "GET"}, {"path", chemin}, {"status", 404}, {"body", "{}"}}
                         << QStringLiteral("statut HTTP 404");
    QTest::newRow("500") << QJsonObject{{"method", "GET"},
                                        {"path", chemin},
                                        {"status", 500},
                                        {"body", "boom"}}
                         << QStringLiteral("statut HTTP 500");
    QTest::newRow("coupure en plein corps")
        << QJsonObject{{"method", "GET"},
                       {"path", chemin},
                       {"status", 200},
                       {"action", "reset"},
                       {"body", R"({"id":4711,"indirectMode":false,"pad":"xxxxxxxx"})"}}
        << QStringLiteral("Échec de la lecture");
}

// The message must hold both the fault and the request line, for example "GET
// <sandbox>/api/v2.0/quotation-records/4711", the path cheminEnregistrement gives for this id.
void TestClientHttp::echecs()
{
    QFETCH(QJsonObject, surcharge);
    QFETCH(QString, attendu);
    m_sandbox.surcharger(surcharge);
    ClientHttp client;
    const QString message =
        messageEchec(Plateforme::requeteGet(acces(), Plateforme::cheminEnregistrement(QStringLiteral("4711")),
                                            QStringLiteral("la lecture du devis")),
                     client);
    QVERIFY2(message.contains(attendu), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("GET ") + m_sandbox.url() +
                              QStringLiteral("/api/v2.0/quotation-records/4711")),
             qPrintable(message));
}

// The sandbox waits 5000 ms before answering, but the client gives up after 800 ms. The message
// quotes the delay in seconds with one decimal: 800 ms reads "0.8 s".
void TestClientHttp::delaiDepasse()
{
    m_sandbox.surcharger({{"method", "GET"},
                          {"path", Plateforme::cheminEnregistrement(QStringLiteral("4711"))},
                          {"action", "stall"},
                          {"delayMs", 5000},
                          {"status", 200},
                          {"body", "{}"}});
    ClientHttp client;
    client.setDelaiMs(800);
    const QString message = messageEchec(
        Plateforme::requeteGet(acces(), Plateforme::cheminEnregistrement(QStringLiteral("4711")), {}),
        client);
    QVERIFY2(message.contains(QStringLiteral("aucune réponse du serveur depuis 0.8 s")), qPrintable(message));
}

// A 307 on a POST to the same sandbox is followed with its method and body kept. The journal holds
// the redirecting request and the followed one, and the second still carries Authorization and
// Rodid-Issuer.
void TestClientHttp::redirectionMemeOrigine()
{
    m_sandbox.surcharger({{"method", "POST"},
                          {"path", "/api/ancien"},
                          {"action", "redirect"},
                          {"status", 307},
                          {"location", QLatin1String(Plateforme::CheminVerification)}});
    ClientHttp client;
    const ReponseHttp reponse =
        client.envoyer(Plateforme::requetePost(acces(), QStringLiteral("/api/ancien"), "[4711]", {}));
    QCOMPARE(reponse.statut, 200);
    const QJsonArray journal = m_sandbox.journal();
    QCOMPARE(journal.size(), 2);
    const QJsonObject suivie = journal.at(1).toObject();
    QCOMPARE(suivie.value(QLatin1String("path")).toString(), QLatin1String(Plateforme::CheminVerification));
    QCOMPARE(Sandbox::corps(suivie), QByteArray("[4711]"));
    QCOMPARE(Sandbox::entetes(suivie, QStringLiteral("Rodid-Issuer")).size(), 1);
    QCOMPARE(Sandbox::entetes(suivie, QStringLiteral("Authorization")).size(), 1);
}

// A second sandbox listens on another port, so it is another origin. skipAuth makes it answer
// without credentials, and the client must strip Authorization and Rodid-Issuer while keeping
// User-Agent.
void TestClientHttp::redirectionAutreOrigine()
{
    Sandbox autre;
    QVERIFY(autre.demarre());
    autre.surcharger(
        {{"method", "GET"}, {"path", "/ailleurs"}, {"status", 200}, {"body", "{}"}, {"skipAuth", true}});
    m_sandbox.surcharger({{"method", "GET"},
                          {"path", Plateforme::cheminEnregistrement(QStringLiteral("4711"))},
                          {"action", "redirect"},
                          {"status", 302},
                          {"location", autre.url() + QStringLiteral("/ailleurs")}});
    ClientHttp client;
    const ReponseHttp reponse = client.envoyer(
        Plateforme::requeteGet(acces(), Plateforme::cheminEnregistrement(QStringLiteral("4711")), {}));
    QCOMPARE(reponse.statut, 200);
    const QJsonArray recus = autre.journal();
    QCOMPARE(recus.size(), 1);
    const QJsonObject requete = recus.at(0).toObject();
    QVERIFY(Sandbox::entetes(requete, QStringLiteral("Authorization")).isEmpty());
    QVERIFY(Sandbox::entetes(requete, QStringLiteral("Rodid-Issuer")).isEmpty());
    QCOMPARE(Sandbox::entetes(requete, QStringLiteral("User-Agent")).size(), 1);

    // The status judged is the final one.
    autre.surcharger(
        {{"method", "GET"}, {"path", "/ailleurs"}, {"status", 500}, {"body", ""}, {"skipAuth", true}});
    // The same client follows the same 302, now to a 500; the error reports 500, not the 302 that
    // came first.
    const QString message = messageEchec(
        Plateforme::requeteGet(acces(), Plateforme::cheminEnregistrement(QStringLiteral("4711")), {}),
        client);
    QVERIFY2(message.contains(QStringLiteral("statut HTTP 500")), qPrintable(message));
}

void TestClientHttp::connexionRefusee()
{
    // A port nobody listens on: taken, then released.
    QTcpServer serveur;
    // Listening on port 0 of loopback lets the system pick a free port, which is released at once
    // so that connecting to it is refused.
    QVERIFY(serveur.listen(QHostAddress::LocalHost));
    const quint16 port = serveur.serverPort();
    serveur.close();
    ClientHttp client;
    AccesPlateforme ferme = acces();
    // Only the address changes; the credentials from acces() stay.
    ferme.AdresseApiPlateforme = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const QString message = messageEchec(
        Plateforme::requeteGet(ferme, QStringLiteral("/x"), QStringLiteral("la lecture")), client);
    QVERIFY2(message.contains(QStringLiteral("connexion refusée")), qPrintable(message));
}

void TestClientHttp::tls()
{
    // Under Wine the test can run neither openssl nor an https sandbox (the Windows
    // sandbox serves plain http): the script running the Windows tests starts one
    // with a certificate it made and gives "ADDRESS|CERTIFICATE".
    const QStringList donnee = qEnvironmentVariable("QUELT_SANDBOX_TLS").split(QLatin1Char('|'));
    // Holds the certificate and key that creerCertificat writes when the test starts its own https
    // sandbox.
    QTemporaryDir dossier;
    QString certificat;
    std::optional<Sandbox> securise;
    // Two parts mean an external https sandbox was given, made from its URL. Otherwise a sandbox
    // is started here with the --tls-cert and --tls-key options.
    if (donnee.size() == 2) {
        certificat = donnee.at(1);
        securise.emplace(QUrl(donnee.at(0)));
    } else {
#ifdef Q_OS_WIN
        QSKIP("on Windows the script running the tests gives the https sandbox (QUELT_SANDBOX_TLS)");
#endif
        QString cle;
        // creerCertificat writes into the local dossier, separate from the class-wide m_dossier.
        QVERIFY(creerCertificat(dossier, certificat, cle));
        securise.emplace(
            QStringList{QStringLiteral("--tls-cert"), certificat, QStringLiteral("--tls-key"), cle});
    }
    // Both kinds of sandbox must expose https on loopback, the address the certificate names.
    QVERIFY(securise->url().startsWith(QLatin1String("https://127.0.0.1:")));
    AccesPlateforme https = acces();
    https.AdresseApiPlateforme = securise->url();

    // Certificates are verified: one nobody vouches for is refused.
    ClientHttp client;
    // With the default configuration the self-signed certificate has no trusted issuer, so the
    // connection fails before any request goes out.
    QString message =
        messageEchec(Plateforme::requeteGet(https, Plateforme::cheminEnregistrement(QStringLiteral("4711")),
                                            QStringLiteral("la lecture")),
                     client);
    QVERIFY2(message.contains(QStringLiteral("connexion sécurisée impossible")), qPrintable(message));

    // The default SSL configuration is process-wide. The guard restores it when the function
    // returns, including the early return of a failed check, so later tests keep verifying
    // certificates.
    const QSslConfiguration avant = QSslConfiguration::defaultConfiguration();
    QSslConfiguration confiance = avant;
    confiance.addCaCertificates(QSslCertificate::fromPath(certificat));
    QSslConfiguration::setDefaultConfiguration(confiance);
    const auto restaurer = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(avant); });
    // The https platform redirects a record to plain http (its control endpoints are
    // https too, reached now that its certificate is trusted).
    securise->reinitialiser();
    securise->surcharger(
        {{"method", "GET"},
         {"path", "/api/v2.0/quotation-records/1"},
         {"action", "redirect"},
         {"status", 302},
         {"location", m_sandbox.url() + QStringLiteral("/api/v2.0/quotation-records/4711")}});

    ClientHttp confiant;
    // Record 4711 read over trusted https answers 200.
    QCOMPARE(confiant
                 .envoyer(Plateforme::requeteGet(
                     https, Plateforme::cheminEnregistrement(QStringLiteral("4711")), {}))
                 .statut,
             200);
    // From https to http is never followed: the credentials would travel in clear.
    m_sandbox.viderJournal();
    // Record 1 on the https sandbox redirects to the plain http sandbox. The refusal happens
    // before connecting, shown by the http sandbox's journal staying empty.
    message = messageEchec(
        Plateforme::requeteGet(https, Plateforme::cheminEnregistrement(QStringLiteral("1")), {}), confiant);
    QVERIFY2(message.contains(QStringLiteral("redirection refusée vers une adresse non sécurisée")),
             qPrintable(message));
    QVERIFY(m_sandbox.journal().isEmpty());
}

void TestClientHttp::reponsesBrutes_data()
{
    // Each row runs over HTTP/2 when h2 is true and over plain HTTP/1.1 otherwise.
    QTest::addColumn<bool>("h2");
    QTest::addColumn<ReponseBrute>("reponse");
    QTest::addColumn<QByteArray>("corpsAttendu");
    // Any one of these, for a fault Qt notices only at times (when the server's close
    // comes with the last bytes, Qt 6.4 takes the answer for complete).
    QTest::addColumn<QStringList>("messagesAttendus");

    // A JSON text that compresses only so much, so that half of it is half the stream.
    QByteArray aleatoire(24000, Qt::Uninitialized);
    // A fixed seed gives the same random bytes, and so the same compressed sizes and messages, on
    // every run.
    QRandomGenerator graine(15);
    for (char& octet : aleatoire)
        octet = char(graine.bounded(256));
    // The 24000 random bytes become 32000 base64 characters inside a JSON string.
    const QByteArray texte = R"({"id":4711,"pad":")" + aleatoire.toBase64() + R"("})";
    // The second argument follows the row names: 31 for gzip, 15 for "deflate zlib", -15 for
    // "deflate brut", the windowBits values zlib uses for these three formats.
    const QByteArray gzip = compresser(texte, 31);
    const QByteArray deflate = compresser(texte, 15);
    const QByteArray brut = compresser(texte, -15);
    // Half of the gzip stream, which lacks its end; the rows below announce either the full length
    // or this half's length.
    const QByteArray moitie = gzip.left(gzip.size() / 2);
    const auto longueur = [](const QByteArray& corps) {
        return std::pair{QByteArray("Content-Length"), QByteArray::number(corps.size())};
    };
    const std::pair<QByteArray, QByteArray> enGzip{"Content-Encoding", "gzip"};
    // A success row has an empty list of expected messages, which reponsesBrutes treats as "no
    // error".
    const auto reussite = [](const QByteArray& nom, bool h2, ReponseBrute reponse,
                             const QByteArray& attendu) {
        QTest::newRow(nom.constData()) << h2 << reponse << attendu << QStringList();
    };
    // A failure row has no expected body and one message, plus an optional alternative accepted
    // instead.
    const auto echec = [](const QByteArray& nom, bool h2, ReponseBrute reponse, const QByteArray& message,
                          const char* ouQt = nullptr) {
        QStringList messages{QString::fromUtf8(message)};
        if (ouQt)
            messages.append(QString::fromUtf8(ouQt));
        QTest::newRow(nom.constData()) << h2 << reponse << QByteArray() << messages;
    };
    // The alternative HTTP/1.1 text, for when the close is noticed before the stream is decoded.
    const char* fermee = "connexion fermée par le serveur avant la fin de la réponse";

    for (const bool h2 : {false, true}) {
        // Row names start with the protocol, so every case appears once per protocol.
        const auto nom = [h2](const char* cas) { return QByteArray(h2 ? "h2, " : "http/1.1, ") + cas; };
        reussite(nom("identite"), h2, {200, {longueur(texte)}, texte}, texte);
        reussite(nom("gzip"), h2, {200, {enGzip, longueur(gzip)}, gzip}, texte);
        reussite(nom("deflate zlib"), h2,
                 {200, {{"Content-Encoding", "deflate"}, longueur(deflate)}, deflate}, texte);
        reussite(nom("deflate brut"), h2, {200, {{"Content-Encoding", "deflate"}, longueur(brut)}, brut},
                 texte);
        // Two gzip members back to back decode to the text followed by a newline, so decoding must
        // go on past the end of the first member.
        const QByteArray deuxMembres = gzip + compresser("\n", 31);
        reussite(nom("gzip en deux membres"), h2, {200, {enGzip, longueur(deuxMembres)}, deuxMembres},
                 texte + "\n");
        // Cut mid-stream, the announced length whole.
        echec(nom("gzip coupe"), h2, {200, {enGzip, longueur(gzip)}, moitie},
              "réponse incomplète : " + QByteArray::number(moitie.size()) + " octets reçus pour " +
                  QByteArray::number(gzip.size()) + " annoncés",
              h2 ? nullptr : fermee);
        // Cut mid-stream, the announced length that of what came.
        echec(nom("gzip sans sa fin"), h2, {200, {enGzip, longueur(moitie)}, moitie},
              "réponse compressée incomplète (le flux gzip s’arrête avant sa fin)");
        // A body that is not gzip data at all is rejected as unreadable, not passed on.
        echec(nom("gzip illisible"), h2, {200, {enGzip}, "<html>erreur</html>"},
              "réponse compressée illisible (données gzip invalides)");
        // Valid gzip followed by extra bytes is rejected the same way.
        echec(nom("gzip suivi d'autre chose"), h2, {200, {enGzip}, gzip + "<html>"},
              "réponse compressée illisible (données gzip invalides)");
        // br is refused since the client advertises only gzip and deflate, and the message names
        // the encoding.
        echec(nom("encodage inconnu"), h2, {200, {{"Content-Encoding", "br"}}, "\x1b\x03"},
              "réponse dans un encodage non pris en charge (br)");
        // A redirect status with no Location is an error, not a 302 response returned to the
        // caller.
        echec(nom("302 sans Location"), h2, {302, {{"Content-Length", "0"}}, {}},
              "redirection (statut HTTP 302) sans adresse de destination");
    }
    // 300 has a Location yet is reported as an unsupported status, not followed.
    echec("http/1.1, 300 avec Location", false,
          {300, {{"Location", "/ailleurs"}, {"Content-Length", "0"}}, {}},
          "le serveur a répondu par le statut HTTP 300, non pris en charge");
    // HTTP/1.1: the end of the connection ends an answer without length.
    reussite("http/1.1, gzip sans longueur", false, {200, {enGzip}, gzip}, texte);
    // With no length and a cut stream, only the incomplete gzip tells the answer is short.
    echec("http/1.1, gzip sans longueur coupe", false, {200, {enGzip}, moitie},
          "réponse compressée incomplète (le flux gzip s’arrête avant sa fin)");
    // One chunk whose size is written in hex, after which the connection ends without the
    // terminating zero-size chunk.
    echec("http/1.1, gzip en morceaux coupe", false,
          {200,
           {enGzip, {"Transfer-Encoding", "chunked"}},
           QByteArray::number(moitie.size(), 16) + "\r\n" + moitie + "\r\n"},
          "réponse compressée incomplète (le flux gzip s’arrête avant sa fin)", fermee);
    // 200 MiB of zeros in 200 KB: stopped once 128 MiB are decoded.
    const QByteArray bombe = compresser(QByteArray(1024 * 1024, 0), 31, 200);
    // The announced length matches the body, so only the decoded size triggers the stop.
    echec("http/1.1, bombe gzip", false, {200, {enGzip, longueur(bombe)}, bombe},
          "réponse trop volumineuse une fois décompressée (plus de 128 Mo)");
    // HTTP/2: a stream ended before its content-length (Qt takes it for complete).
    echec("h2, identite coupee", true, {200, {longueur(texte)}, texte.left(1000)},
          "réponse incomplète : 1000 octets reçus pour " + QByteArray::number(texte.size()) + " annoncés");
}

void TestClientHttp::reponsesBrutes()
{
    QFETCH(bool, h2);
    QFETCH(ReponseBrute, reponse);
    QFETCH(QByteArray, corpsAttendu);
    QFETCH(QStringList, messagesAttendus);
    // m_tls is null on Windows and wherever openssl failed in initTestCase.
    if (h2 && m_tls.isNull())
        QSKIP("needs a certificate made here with openssl and an HTTP/2 client");
    // The server gets a TLS configuration only for HTTP/2 rows; nullptr makes it serve plain
    // HTTP/1.1.
    ServeurBrut serveur(reponse, h2 ? &m_tls : nullptr);
    // The server's certificate is trusted for this test only.
    const QSslConfiguration avant = QSslConfiguration::defaultConfiguration();
    // The guard is set up before any change, so the default configuration comes back whichever
    // branch runs.
    const auto restaurer = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(avant); });
    if (h2) {
        QSslConfiguration confiance = avant;
        confiance.addCaCertificate(m_tls.localCertificate());
        QSslConfiguration::setDefaultConfiguration(confiance);
    }
    ClientHttp client;
    client.setDelaiMs(10000);
    // Built directly, without Plateforme, since the raw server checks no credentials. The purpose
    // text yields the "Échec de la lecture du devis." prefix checked below.
    const RequeteHttp requete{"GET",
                              QUrl(serveur.url() + QStringLiteral("/api/v2.0/quotation-records/4711")),
                              {},
                              {},
                              QStringLiteral("la lecture du devis")};
    QString message;
    ReponseHttp recue;
    try {
        recue = client.envoyer(requete);
    } catch (const Erreur& erreur) {
        message = erreur.texte();
    }
    // Without this, an HTTP/2 row that fell back to HTTP/1.1 would pass while testing the wrong
    // protocol.
    if (h2)
        QVERIFY2(!serveur.sansH2(), "HTTP/2 was not negotiated");
    if (messagesAttendus.isEmpty()) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(recue.statut, reponse.statut);
        // Sizes are compared first so that a mismatch reports two numbers, not 32 KB of text.
        QCOMPARE(recue.corps.size(), corpsAttendu.size());
        QCOMPARE(recue.corps, corpsAttendu);
    } else {
        // A failure must start with the purpose and the method, then contain any one of the
        // accepted texts.
        QVERIFY2(message.startsWith(QStringLiteral("Échec de la lecture du devis.\nGET ")) &&
                     std::any_of(messagesAttendus.cbegin(), messagesAttendus.cend(),
                                 [&](const QString& attendu) { return message.contains(attendu); }),
                 qPrintable(message));
    }
    // Only the HTTP/1.1 request is kept as raw text, so the exact Accept-Encoding line is checked
    // there.
    if (!h2)
        QVERIFY2(serveur.derniereRequete().contains("\r\nAccept-Encoding: gzip, deflate\r\n"),
                 serveur.derniereRequete().constData());
}

void TestClientHttp::debitDepuisLePremierOctet_data()
{
    // The sandbox sends this many bytes at each tick.
    QTest::addColumn<int>("morceau");
    // The time between two ticks.
    QTest::addColumn<int>("intervalleMs");
    QTest::addColumn<QString>("attendu");
    // After 2.4 s of thinking (the time-out is 3 s), 2.5 KB/s: the first 3 s hold only
    // 0.6 s of sending, yet the answer comes at more than twice the minimum rate.
    QTest::newRow("reflexion puis debit suffisant") << 256 << 100 << QString();
    // 8 bytes every 400 ms is 20 bytes a second, far below 1024. The time-out of 3000 ms is quoted
    // as "3.0 s".
    QTest::newRow("reflexion puis filet") << 8 << 400
                                          << QStringLiteral("réponse trop lente du serveur (moins de 1024 "
                                                            "octets par seconde pendant 3.0 s)");
}

void TestClientHttp::debitDepuisLePremierOctet()
{
    QFETCH(int, morceau);
    QFETCH(int, intervalleMs);
    QFETCH(QString, attendu);
    // The wrapper adds 20 bytes to the 10000 'x', so 10020 bytes in all. At 256 bytes per 100 ms
    // sending takes about 3.9 s, longer than the 3 s time-out.
    const QByteArray corps = R"({"id":4711,"pad":")" + QByteArray(10000, 'x') + R"("})";
    // trickle waits delayMs before the first byte, then sends chunkBytes every intervalMs until
    // the body is out.
    m_sandbox.surcharger({{"method", "GET"},
                          {"path", Plateforme::cheminEnregistrement(QStringLiteral("4711"))},
                          {"action", "trickle"},
                          {"delayMs", 2400},
                          {"chunkBytes", morceau},
                          {"intervalMs", intervalleMs},
                          {"body", QString::fromLatin1(corps)}});
    ClientHttp client;
    // The same 3000 ms serve as the time-out before the first byte and as the window over which
    // the rate is judged.
    client.setDelaiMs(3000);
    const RequeteHttp requete =
        Plateforme::requeteGet(acces(), Plateforme::cheminEnregistrement(QStringLiteral("4711")), {});
    if (attendu.isEmpty()) {
        try {
            // The call sits in a try so that an Erreur turns into QFAIL with its text instead of
            // leaving the test function.
            QCOMPARE(client.envoyer(requete).corps, corps);
        } catch (const Erreur& erreur) {
            QFAIL(qPrintable(erreur.texte()));
        }
    } else {
        const QString message = messageEchec(requete, client);
        QVERIFY2(message.contains(attendu), qPrintable(message));
    }
}

QTEST_GUILESS_MAIN(TestClientHttp)
#include "tst_clienthttp.moc"
