#include "base/Erreur.h"
#include "check/VerifierDevis.h"
#include "order/EnvoyerCommande.h"
#include "quote/Image.h"
#include "quote/RecupererDevis.h"
#include "service/ClientHttp.h"
#include "support/Fichiers.h"
#include "support/PetitDisque.h"
#include "support/Plateformes.h"
#include "support/Sandbox.h"
#include "support/ServeurBrut.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

// The fault table: what a hostile server, a broken network or a careless host can
// bring, each row one run of a real step against the sandbox or the file system.
// Every row: the step fails with its French message, the earlier result file (and
// picture) stay byte for byte, and nothing goes where it must not.
class TestPannes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void reseau_data();
    void reseau();
    void reponsesCompressees_data();
    void reponsesCompressees();
    void fichiers_data();
    void fichiers();
    void chiffrageSansDemiMesure_data();
    void chiffrageSansDemiMesure();

private:
    enum class Etape
    {
        Verification,
        Commande,
        Chiffrage
    };

    // Runs the step; the error's text, or empty when it succeeded.
    QString executer(Etape etape, const QString& fichierTemp, const AccesPlateforme& acces, int delaiMs = 0)
    {
        ClientHttp client1;
        ClientHttp client2;
        if (delaiMs > 0) {
            client1.setDelaiMs(delaiMs);
            client2.setDelaiMs(delaiMs);
        }
        const auto statut = [](const QString&) {};
        try {
            switch (etape) {
            case Etape::Verification:
                VerifierDevis({acces, QStringLiteral("4711"), fichierTemp}, client1, statut);
                break;
            case Etape::Commande:
                EnvoyerCommande({acces, QStringLiteral("4711"), QStringLiteral("N-1"), QStringLiteral("Nord"),
                                 fichierTemp},
                                client1, statut);
                break;
            case Etape::Chiffrage:
                RecupererDevis(
                    {acces, m_sandbox.url() + QStringLiteral("/recuperation?jeton=T"), fichierTemp}, client1,
                    client2);
                break;
            }
        } catch (const Erreur& erreur) {
            return erreur.texte();
        }
        return QString();
    }
    static QJsonObject surcharge(const char* methode, const QString& chemin, QJsonObject reste)
    {
        reste.insert(QStringLiteral("method"), QLatin1String(methode));
        reste.insert(QStringLiteral("path"), chemin);
        return reste;
    }
    static QByteArray bombePng()
    {
        // 5000 x 5000 pixels in a few kilobytes: 100 MB once decoded.
        QImage image(5000, 5000, QImage::Format_Mono);
        image.fill(0);
        QByteArray octets;
        QBuffer tampon(&octets);
        tampon.open(QIODevice::WriteOnly);
        image.save(&tampon, "PNG");
        return octets;
    }

    Sandbox m_sandbox;
    Sandbox m_ailleurs;
    QTemporaryDir m_dossier;
    QString m_resultat;
    QString m_image;
};

namespace {

const QByteArray AncienResultat = "<?xml version=\"1.0\"?>\r\n<Configurateur>ancien</Configurateur>\r\n";
const QByteArray AncienneImage = "BM ancienne image";
const QString Record = QStringLiteral("/api/v2.0/quotation-records/4711");

} // namespace

void TestPannes::initTestCase()
{
    Image::fixerLimiteAllocation();
    QVERIFY(m_sandbox.demarre());
    QVERIFY(m_ailleurs.demarre());
    m_resultat = m_dossier.filePath(QStringLiteral("resultat.xml"));
    m_image = m_dossier.filePath(QStringLiteral("4711.bmp"));
}

void TestPannes::init()
{
    m_sandbox.reinitialiser();
    m_ailleurs.reinitialiser();
    // The gateway hands back record 4711 for the quote.
    m_sandbox.surcharger(surcharge("GET", QStringLiteral("/recuperation"),
                                   {{"contentType", "application/xml"},
                                    {"body", "<Configurateur><Jeton>T</Jeton><Passerelle>olka</Passerelle>"
                                             "<Project>4711</Project></Configurateur>"}}));
    ecrireFichier(m_resultat, AncienResultat);
    ecrireFichier(m_image, AncienneImage);
}

void TestPannes::reseau_data()
{
    QTest::addColumn<int>("etape");
    QTest::addColumn<QJsonArray>("surcharges");
    QTest::addColumn<int>("delaiMs");
    QTest::addColumn<QString>("attendu");
    const auto ligne = [](const char* nom, Etape etape, QJsonArray surcharges, const char* attendu,
                          int delaiMs = 0) {
        QTest::newRow(nom) << int(etape) << surcharges << delaiMs << QString::fromUtf8(attendu);
    };
    const QString verification = QLatin1String(Plateforme::CheminVerification);
    const QString commande = QLatin1String(Plateforme::CheminCommande);

    ligne("connexion refusee", Etape::Verification, {}, "connexion refusée");
    ligne("coupure en plein corps", Etape::Verification,
          {surcharge("GET", Record, {{"action", "reset"}, {"body", R"({"id":4711,"indirectMode":fa)"}})},
          "connexion fermée par le serveur avant la fin de la réponse");
    ligne("blocage au-dela du delai", Etape::Commande,
          {surcharge("POST", commande, {{"action", "stall"}, {"delayMs", 10000}})},
          "aucune réponse du serveur depuis 0.8 s", 800);
    ligne("filet sous le debit minimum", Etape::Chiffrage,
          {surcharge(
              "GET", Record,
              {{"action", "trickle"},
               {"chunkBytes", 8},
               {"intervalMs", 400},
               {"body", QStringLiteral(R"({"id":4711,"pad":"%1"})").arg(QString(4000, QLatin1Char('x')))}})},
          "réponse trop lente du serveur (moins de 1024 octets par seconde pendant 1.5 s)", 1500);
    for (const int statut : {400, 401, 404, 500, 503})
        QTest::newRow(qPrintable(QStringLiteral("statut %1").arg(statut)))
            << int(Etape::Commande)
            << QJsonArray{surcharge("POST", commande, {{"status", statut}, {"body", "{}"}})} << 0
            << QStringLiteral("statut HTTP %1").arg(statut);
    ligne("redirection sans Location", Etape::Commande, {surcharge("POST", commande, {{"status", 302}})},
          "redirection (statut HTTP 302) sans adresse de destination");
    ligne("boucle de redirections", Etape::Verification,
          {surcharge("GET", Record, {{"action", "redirect"}, {"location", Record}})}, "trop de redirections");
    ligne("reponse au-dela de la taille permise", Etape::Chiffrage,
          {surcharge("GET", Record, {{"body", R"({"id":4711})"}, {"padBytes", 129 * 1024 * 1024}})},
          "réponse trop volumineuse (plus de 128 Mo)");
    ligne("json malforme", Etape::Verification, {surcharge("GET", Record, {{"body", R"({"id":4711,)"}})},
          "n’est pas un JSON valide");
    ligne("json trop imbrique", Etape::Commande,
          {surcharge("POST", commande,
                     {{"body", QString(100000, QLatin1Char('[')) + QString(100000, QLatin1Char(']'))}})},
          "est illisible");
    ligne("xml malforme", Etape::Chiffrage,
          {surcharge("GET", QStringLiteral("/recuperation"), {{"body", "<Configurateur><Jeton>"}})},
          "Le document XML reçu est illisible");
    ligne(
        "xml trop imbrique", Etape::Chiffrage,
        {surcharge(
            "GET", QStringLiteral("/recuperation"),
            {{"body",
              QStringLiteral("<Configurateur>") +
                  QString(5000 * 3, QLatin1Char(' ')).replace(QStringLiteral("   "), QStringLiteral("<a>")) +
                  QStringLiteral("</a>").repeated(5000) + QStringLiteral("</Configurateur>")}})},
        "imbriqué sur plus de 64 niveaux");
    ligne("verification qui n'est pas une liste", Etape::Verification,
          {surcharge("POST", verification, {{"body", R"({"errorCode":null})"}})}, "n’est pas une liste");
    ligne("enregistrement qui n'est pas un objet", Etape::Chiffrage,
          {surcharge("GET", Record, {{"body", "[4711]"}})}, "n’est pas un objet JSON");
    ligne("commande qui n'est pas un objet", Etape::Commande,
          {surcharge("POST", commande, {{"body", R"(["CDE-1"])"}})}, "est illisible");
    ligne("bombe d'image", Etape::Chiffrage,
          {surcharge("GET", Record,
                     {{"body", QStringLiteral(R"({"id":4711,"printImage":{"value":"%1"}})")
                                   .arg(QString::fromLatin1(bombePng().toBase64()))}})},
          "L’image du devis est trop grande : 5000 × 5000 pixels");
    ligne("image illisible", Etape::Chiffrage,
          {surcharge("GET", Record,
                     {{"body", R"({"id":4711,"printImage":{"value":"iVBORw0KGgoAAAANSUhEUg=="}})"}})},
          "L’image du devis est illisible");
}

void TestPannes::reseau()
{
    QFETCH(int, etape);
    QFETCH(QJsonArray, surcharges);
    QFETCH(int, delaiMs);
    QFETCH(QString, attendu);
    for (const QJsonValue s : surcharges)
        m_sandbox.surcharger(s.toObject());
    AccesPlateforme acces = accesSandbox(m_sandbox.url());
    if (QByteArray(QTest::currentDataTag()) == "connexion refusee") {
        QTcpServer ferme;
        QVERIFY(ferme.listen(QHostAddress::LocalHost));
        acces.AdresseApiPlateforme = QStringLiteral("http://127.0.0.1:%1").arg(ferme.serverPort());
    }
    const QString message = executer(Etape(etape), m_resultat, acces, delaiMs);
    QVERIFY2(message.contains(attendu), qPrintable(message));
    QCOMPARE(lireFichier(m_resultat), AncienResultat);
    QCOMPARE(lireFichier(m_image), AncienneImage);
}

void TestPannes::reponsesCompressees_data()
{
    QTest::addColumn<int>("etape");
    QTest::addColumn<ReponseBrute>("reponse");
    QTest::addColumn<QString>("attendu");
    const QByteArray record = R"({"id":4711,"indirectMode":false,"pad":")" + QByteArray(50000, 'x') + R"("})";
    const QByteArray debut = compresser(record, 31).left(40);
    const QByteArray bombe = compresser(QByteArray(1024 * 1024, ' '), 31, 200);
    const std::pair<QByteArray, QByteArray> enGzip{"Content-Encoding", "gzip"};
    for (const auto& [nom, etape] :
         {std::pair{"verification", Etape::Verification}, std::pair{"commande", Etape::Commande}}) {
        const auto ligne = [&](const char* cas, ReponseBrute reponse, const char* attendu) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(nom), QLatin1String(cas))))
                << int(etape) << reponse << QString::fromUtf8(attendu);
        };
        ligne("gzip sans sa fin",
              {200, {enGzip, {"Content-Length", QByteArray::number(debut.size())}}, debut},
              "réponse compressée incomplète (le flux gzip s’arrête avant sa fin)");
        ligne("bombe gzip", {200, {enGzip, {"Content-Length", QByteArray::number(bombe.size())}}, bombe},
              "réponse trop volumineuse une fois décompressée (plus de 128 Mo)");
        ligne("encodage inconnu", {200, {{"Content-Encoding", "zstd"}}, record},
              "réponse dans un encodage non pris en charge (zstd)");
    }
}

// The platform's first answer as a crafted server sends it.
void TestPannes::reponsesCompressees()
{
    QFETCH(int, etape);
    QFETCH(ReponseBrute, reponse);
    QFETCH(QString, attendu);
    ServeurBrut serveur(reponse);
    AccesPlateforme acces = accesSandbox(m_sandbox.url());
    acces.AdresseApiPlateforme = serveur.url();
    const QString message = executer(Etape(etape), m_resultat, acces);
    QVERIFY2(message.contains(attendu), qPrintable(message));
    QCOMPARE(lireFichier(m_resultat), AncienResultat);
    QCOMPARE(lireFichier(m_image), AncienneImage);
}

void TestPannes::fichiers_data()
{
    QTest::addColumn<int>("etape");
    QTest::addColumn<QString>("cas");
    for (const auto& [nom, etape] :
         {std::pair{"verification", Etape::Verification}, std::pair{"commande", Etape::Commande},
          std::pair{"chiffrage", Etape::Chiffrage}})
        for (const char* cas : {"dossier absent", "chemin d'un dossier", "lecture seule", "disque plein"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(nom), QLatin1String(cas))))
                << int(etape) << QString::fromLatin1(cas);
}

void TestPannes::fichiers()
{
    QFETCH(int, etape);
    QFETCH(QString, cas);
    PetitDisque disque(1024 * 1024);
    QString resultat;
    if (cas == QLatin1String("dossier absent")) {
        resultat = m_dossier.filePath(QStringLiteral("absent/resultat.xml"));
    } else if (cas == QLatin1String("chemin d'un dossier")) {
        resultat = m_dossier.filePath(QStringLiteral("dossier"));
        QVERIFY(QDir().mkpath(resultat));
    } else {
        if (!disque.disponible())
            QSKIP("mounting a small file system needs root");
        resultat = disque.chemin(QStringLiteral("resultat.xml"));
        ecrireFichier(resultat, AncienResultat);
        if (cas == QLatin1String("lecture seule"))
            QVERIFY(disque.lectureSeule());
        else
            disque.remplir();
    }
    const QString message = executer(Etape(etape), resultat, accesSandbox(m_sandbox.url()));
    QVERIFY2(message.startsWith(QStringLiteral("Impossible d’écrire")), qPrintable(message));
    QVERIFY2(message.contains(resultat) || message.contains(QStringLiteral("4711.bmp")), qPrintable(message));
    if (QFileInfo(resultat).isFile())
        QCOMPARE(lireFichier(resultat), AncienResultat);
    else
        QVERIFY(!QFileInfo::exists(resultat) || QFileInfo(resultat).isDir());
    // No picture written for a run that wrote no result.
    const QString image = QFileInfo(resultat).absolutePath() + QStringLiteral("/4711.bmp");
    if (image != m_image)
        QVERIFY(!QFileInfo::exists(image));
    QCOMPARE(lireFichier(m_image), AncienneImage);
}

void TestPannes::chiffrageSansDemiMesure_data()
{
    QTest::addColumn<QString>("cas");
    QTest::newRow("place pour l'image seule") << QStringLiteral("disque");
    QTest::newRow("resultat sur un dossier") << QStringLiteral("dossier");
}

// The picture is complete before the result document is written, but it replaces an
// earlier one only together with that document.
void TestPannes::chiffrageSansDemiMesure()
{
    QFETCH(QString, cas);
    m_sandbox.enregistrer(QStringLiteral("4711"), R"({"id":4711,"printImage":{"value":"@IMAGE@"}})",
                          QStringLiteral("image=png&largeur=300&hauteur=200"));
    constexpr qint64 TailleBitmap = 54 + 900 * 200;
    PetitDisque disque(1024 * 1024);
    if (!disque.disponible())
        QSKIP("mounting a small file system needs root");
    QString resultat = disque.chemin(QStringLiteral("resultat.xml"));
    const QString image = disque.chemin(QStringLiteral("4711.bmp"));
    ecrireFichier(image, AncienneImage);
    if (cas == QLatin1String("dossier")) {
        QVERIFY(QDir().mkpath(resultat));
    } else {
        ecrireFichier(resultat, AncienResultat);
        disque.remplir((TailleBitmap + 4095) / 4096 * 4096);
    }
    const QString message = executer(Etape::Chiffrage, resultat, accesSandbox(m_sandbox.url()));
    QVERIFY2(message.contains(QStringLiteral("Impossible d’écrire le fichier résultat")),
             qPrintable(message));
    QCOMPARE(lireFichier(image), AncienneImage);
    if (cas == QLatin1String("disque"))
        QCOMPARE(lireFichier(resultat), AncienResultat);
    QCOMPARE(QDir(disque.chemin(QString())).entryList(QDir::Files | QDir::NoDotAndDotDot).size(),
             cas == QLatin1String("disque") ? 3 : 1);
}

QTEST_GUILESS_MAIN(TestPannes)
#include "tst_pannes.moc"
