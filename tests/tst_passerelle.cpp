/*
 * Checks the gateway session: how the token request's address is built and escaped, which answers
 * give a session, and which ones throw Erreur. Tests that go through the network use the sandbox,
 * which answers the token path by default or with an XML body set by repondre. messageErreurs is
 * checked on its own as pure formatting.
 */
#include "base/Erreur.h"
#include "quote/Passerelle.h"
#include "service/ClientHttp.h"
#include "support/Sandbox.h"

#include <QJsonArray>
#include <QTest>

// The gateway session: the token request's address, its answer, the failure text.
class TestPasserelle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void adresse_data();
    void adresse();
    void sessionDuServiceDeConnexion();
    void lectureDeLaReponse_data();
    void lectureDeLaReponse();
    void reponseIllisible_data();
    void reponseIllisible();
    void messageErreurs();

private:
    // The default password holds "&", "#", "=", "+" and a blank to show that escaping keeps them
    // intact; the DevisId field is left empty.
    DemandeSession demande(const QString& motDePasse = QStringLiteral("d&mo #pass=+")) const
    {
        return {m_sandbox.url(), QStringLiteral("demo@quelt.example"), motDePasse, QStringLiteral("olka"),
                QString()};
    }
    void repondre(const QByteArray& xml, int statut = 200)
    {
        // Replaces the sandbox's gateway answer at the token path with this XML and status.
        m_sandbox.surcharger({{"method", "GET"},
                              {"path", QLatin1String(Passerelle::CheminJeton)},
                              {"status", statut},
                              {"body", QString::fromUtf8(xml)},
                              {"contentType", "application/xml"},
                              {"skipAuth", true}});
    }

    Sandbox m_sandbox;
};

void TestPasserelle::initTestCase()
{
    QVERIFY(m_sandbox.demarre());
}

void TestPasserelle::init()
{
    m_sandbox.reinitialiser();
}

void TestPasserelle::adresse_data()
{
    QTest::addColumn<QString>("devisId");
    QTest::addColumn<QString>("motDePasse");
    QTest::addColumn<QByteArray>("finAttendue");
    QTest::newRow("sans DevisId")
        << QString() << QStringLiteral("secret")
        << QByteArray("/index.php/Services/jeton?email=jean%40ex.fr&mdp=secret&passerelle=olka");
    QTest::newRow("avec DevisId") << QStringLiteral("D123") << QStringLiteral("secret")
                                  << QByteArray("&passerelle=olka&jeton=D123");
    // Reserved characters are percent-encoded: "a&b#c=d+e f%" becomes a%26b%23c%3Dd%2Be%20f%25,
    // and "é 1" becomes UTF-8 %C3%A9 followed by %20 and 1.
    QTest::newRow("valeurs a echapper")
        << QStringLiteral("é 1") << QStringLiteral("a&b#c=d+e f%")
        << QByteArray("?email=jean%40ex.fr&mdp=a%26b%23c%3Dd%2Be%20f%25&passerelle=olka"
                      "&jeton=%C3%A9%201");
}

void TestPasserelle::adresse()
{
    QFETCH(QString, devisId);
    QFETCH(QString, motDePasse);
    QFETCH(QByteArray, finAttendue);
    const QUrl url =
        Passerelle::adresseJeton({QStringLiteral("http://127.0.0.1:8631"), QStringLiteral("jean@ex.fr"),
                                  motDePasse, QStringLiteral("olka"), devisId});
    QVERIFY2(url.toEncoded().endsWith(finAttendue), url.toEncoded().constData());
    QVERIFY(url.toEncoded().startsWith("http://127.0.0.1:8631/index.php/Services/jeton?email="));
    // The jeton parameter is added only when a DevisId is given.
    if (devisId.isEmpty())
        QVERIFY(!url.toEncoded().contains("jeton="));
}

void TestPasserelle::sessionDuServiceDeConnexion()
{
    ClientHttp client;
    // The password full of "&", "#", "=", "+" and a blank reaches the gateway intact.
    const SessionPasserelle session = Passerelle::demanderSession(demande(), client);
    QVERIFY(session.obtenue());
    QVERIFY(Passerelle::estAdresseWeb(QUrl(session.UrlConnexion)));
    QVERIFY(session.UrlRecuperation.startsWith(m_sandbox.url()));

    const QJsonObject requete = m_sandbox.journal().at(0).toObject();
    QCOMPARE(requete.value(QLatin1String("path")).toString(), QLatin1String(Passerelle::CheminJeton));
    // No platform credentials go to the gateway.
    QVERIFY(Sandbox::entetes(requete, QStringLiteral("Authorization")).isEmpty());
    QVERIFY(Sandbox::entetes(requete, QStringLiteral("Rodid-Issuer")).isEmpty());

    // With a shortened password the sandbox grants no session; the result is a session that is not
    // obtained, not an exception.
    QVERIFY(!Passerelle::demanderSession(demande(QStringLiteral("d&mo")), client).obtenue());
}

void TestPasserelle::lectureDeLaReponse_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("obtenue");
    // Fields are found by name, so their order and any extra elements do not matter.
    QTest::newRow("ordre inverse et elements en plus")
        << QByteArray(
               "<?xml "
               "version=\"1.0\"?><Configurateur><Info>x</Info><UrlRecuperation>http://h/r</UrlRecuperation>"
               "<UrlConnexion>http://h/c</UrlConnexion><Autre/><Jeton>T</Jeton></Configurateur>")
        << true;
    // An empty URL counts as missing, so no session is obtained.
    QTest::newRow("UrlRecuperation vide")
        << QByteArray("<Configurateur><Jeton>T</Jeton><UrlConnexion>http://h/c</UrlConnexion>"
                      "<UrlRecuperation></UrlRecuperation></Configurateur>")
        << false;
    // A missing Jeton also means no session is obtained, without an exception.
    QTest::newRow("Jeton absent")
        << QByteArray("<Configurateur><Erreur>Mot de passe incorrect</Erreur></Configurateur>") << false;
}

void TestPasserelle::lectureDeLaReponse()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, obtenue);
    repondre(xml);
    ClientHttp client;
    QCOMPARE(Passerelle::demanderSession(demande(), client).obtenue(), obtenue);
}

void TestPasserelle::reponseIllisible_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("statut");
    QTest::newRow("autre racine") << QByteArray("<Session><Jeton>T</Jeton></Session>") << 200;
    QTest::newRow("pas du XML") << QByteArray("Service indisponible") << 200;
    // A server error fails even when the body would be read as an empty Configurateur.
    QTest::newRow("statut 500") << QByteArray("<Configurateur/>") << 500;
}

void TestPasserelle::reponseIllisible()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, statut);
    repondre(xml, statut);
    ClientHttp client;
    try {
        Passerelle::demanderSession(demande(), client);
        QFAIL("an unreadable answer must fail");
    } catch (const Erreur& erreur) {
        // The address shown never carries the password.
        QVERIFY2(!erreur.texte().contains(QStringLiteral("mdp")), qPrintable(erreur.texte()));
    }
}

void TestPasserelle::messageErreurs()
{
    // The header ends with a blank and \n; each line that follows ends with \r\n.
    QCOMPARE(
        Passerelle::messageErreurs(QStringLiteral("olka"), {Passerelle::LigneSessionManquante}),
        QStringLiteral("Configurateur olka : GetJetonEtUrlsErreurs \nL'information de connexion n'a pas été "
                       "obtenue.\r\n"));
    QCOMPARE(
        Passerelle::messageErreurs(QStringLiteral("Inconnue"), {QStringLiteral("a"), QStringLiteral("b")}),
        QStringLiteral("Configurateur Inconnue : GetJetonEtUrlsErreurs \na\r\nb\r\n"));
    // An empty name leaves two spaces around its place, and an empty list leaves only the header.
    QCOMPARE(Passerelle::messageErreurs(QString(), {}),
             QStringLiteral("Configurateur  : GetJetonEtUrlsErreurs \n"));
}

QTEST_GUILESS_MAIN(TestPasserelle)
#include "tst_passerelle.moc"
