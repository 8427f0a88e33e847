/*
 * Runs each step of the program against a sandbox server, a crafted raw server or a broken file
 * system, and checks the French error message. Each row also checks that the earlier result file
 * and picture are left unchanged. Each data function lists one kind of fault, and init resets both
 * sandboxes and rewrites the old files before every row. Pannes::executer runs the step. On Linux,
 * rename and fsync are interposed so that one durability run can record its successful calls and
 * check their order.
 */
#include "quote/Image.h"
#include "support/Fichiers.h"
#include "support/Pannes.h"
#include "support/Plateformes.h"
#include "support/Sandbox.h"
#include "support/ServeurBrut.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The file-system calls a run makes, seen from inside the program: these two
// functions stand in front of the C library's, record, and pass each call through.
namespace {

// One successful file-system call, in the order it was made.
struct Appel
{
    QByteArray nom;     // "rename", "fsync" or "fsync dossier"
    QByteArray chemin;  // the renamed file's new name, or the synced file's
    QByteArray origine; // the renamed file's old name
};
// Non-null only while durabilite runs a step; it points at that test's local vector, so it must be
// reset before the vector goes out of scope.
std::vector<Appel>* appelsEnregistres = nullptr;

QByteArray cheminDuDescripteur(int descripteur)
{
    char chemin[4096];
    const std::string lien = "/proc/self/fd/" + std::to_string(descripteur);
    // readlink returns the link's length and does not add a terminator, so the length is passed to
    // QByteArray; a failure (-1) or an empty link gives an empty array.
    const ssize_t taille = ::readlink(lien.c_str(), chemin, sizeof chemin);
    return taille > 0 ? QByteArray(chemin, taille) : QByteArray();
}

} // namespace

// Defining rename in the test program puts it ahead of the C library's for every caller in the
// process, including the code under test.
extern "C" int rename(const char* ancien, const char* nouveau) noexcept
{
    using Fonction = int (*)(const char*, const char*);
    // RTLD_NEXT finds the next definition after this one, the C library's, and the static resolves
    // it once, on the first call.
    static const auto reelle = reinterpret_cast<Fonction>(dlsym(RTLD_NEXT, "rename"));
    const int resultat = reelle(ancien, nouveau);
    // Failed renames are not recorded, so a recorded rename means the new name really exists.
    if (appelsEnregistres && resultat == 0)
        appelsEnregistres->push_back({"rename", nouveau, ancien});
    return resultat;
}

extern "C" int fsync(int descripteur)
{
    using Fonction = int (*)(int);
    static const auto reelle = reinterpret_cast<Fonction>(dlsym(RTLD_NEXT, "fsync"));
    const int resultat = reelle(descripteur);
    struct stat etat;
    // fstat tells a directory from a file so that folder syncs can be checked apart; its path
    // comes from /proc, resolved by the kernel.
    if (appelsEnregistres && resultat == 0 && ::fstat(descripteur, &etat) == 0)
        appelsEnregistres->push_back(
            {S_ISDIR(etat.st_mode) ? "fsync dossier" : "fsync", cheminDuDescripteur(descripteur), {}});
    return resultat;
}
#endif

using namespace Pannes;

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
    void durabilite_data();
    void durabilite();

private:
    // Every run goes to the main sandbox's address; delaiMs is passed through for the timing rows.
    QString executer(Etape etape, const QString& fichierTemp, const AccesPlateforme& acces, int delaiMs = 0)
    {
        return Pannes::executer(etape, fichierTemp, acces, m_sandbox.url(), delaiMs);
    }
    // Adds the method and path to an override's other keys, such as status, body or action.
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
    // Runs before every row, so each row starts from the same old bytes it compares against at the
    // end.
    m_sandbox.reinitialiser();
    m_ailleurs.reinitialiser();
    preparerPasserelle(m_sandbox);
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
    // The body is cut in the middle of a JSON value and the connection is reset.
    ligne("coupure en plein corps", Etape::Verification,
          {surcharge("GET", Record, {{"action", "reset"}, {"body", R"({"id":4711,"indirectMode":fa)"}})},
          "connexion fermée par le serveur avant la fin de la réponse");
    // The server stalls for 10 s while the step is given 800 ms, so the message reports 0.8 s
    // without answering.
    ligne("blocage au-dela du delai", Etape::Commande,
          {surcharge("POST", commande, {{"action", "stall"}, {"delayMs", 10000}})},
          "aucune réponse du serveur depuis 0.8 s", 800);
    // 8 bytes every 400 ms is 20 bytes per second, far below 1024, so the 1.5 s window fails long
    // before the 4000-byte padding arrives.
    ligne("filet sous le debit minimum", Etape::Chiffrage,
          {surcharge(
              "GET", Record,
              {{"action", "trickle"},
               {"chunkBytes", 8},
               {"intervalMs", 400},
               {"body", QStringLiteral(R"({"id":4711,"pad":"%1"})").arg(QString(4000, QLatin1Char('x')))}})},
          "réponse trop lente du serveur (moins de 1024 octets par seconde pendant 1.5 s)", 1500);
    // One row per status; each row's message carries the status number.
    for (const int statut : {400, 401, 404, 500, 503})
        QTest::newRow(qPrintable(QStringLiteral("statut %1").arg(statut)))
            << int(Etape::Commande)
            << QJsonArray{surcharge("POST", commande, {{"status", statut}, {"body", "{}"}})} << 0
            << QStringLiteral("statut HTTP %1").arg(statut);
    ligne("redirection sans Location", Etape::Commande, {surcharge("POST", commande, {{"status", 302}})},
          "redirection (statut HTTP 302) sans adresse de destination");
    // Record redirects to itself, so the chain never ends.
    ligne("boucle de redirections", Etape::Verification,
          {surcharge("GET", Record, {{"action", "redirect"}, {"location", Record}})}, "trop de redirections");
    // 129 MiB of padding is just over the 128 MB limit.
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
    // Replacing each group of three spaces in 15000 spaces gives 5000 <a> tags, so with
    // Configurateur the document is 5001 levels deep.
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
    // The picture is small once encoded, so only its declared size can refuse it.
    ligne("bombe d'image", Etape::Chiffrage,
          {surcharge("GET", Record,
                     {{"body", QStringLiteral(R"({"id":4711,"printImage":{"value":"%1"}})")
                                   .arg(QString::fromLatin1(bombePng().toBase64()))}})},
          "L’image du devis est trop grande : 5000 × 5000 pixels");
    // The value is a base64 string that the image decoder rejects.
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
    // Only this row is recognised by its data tag. It points the platform address at the port of
    // the local QTcpServer named ferme, which lives until the row ends.
    if (QByteArray(QTest::currentDataTag()) == "connexion refusee") {
        QTcpServer ferme;
        QVERIFY(ferme.listen(QHostAddress::LocalHost));
        acces.AdresseApiPlateforme = QStringLiteral("http://127.0.0.1:%1").arg(ferme.serverPort());
    }
    const QString message = executer(Etape(etape), m_resultat, acces, delaiMs);
    // The whole message is printed on failure, because rows check only a part of it.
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
    // The first 40 bytes of a gzip stream; Content-Length matches them, so the body arrives whole
    // but the stream stops early.
    const QByteArray debut = compresser(record, 31).left(40);
    // The row expects this stream to inflate past the 128 MB limit.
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
        // The body is sent uncompressed but labelled with an encoding the client does not handle.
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
    // The raw server sends exactly the bytes of this row's response, bypassing the sandbox for the
    // platform address.
    ServeurBrut serveur(reponse);
    AccesPlateforme acces = accesSandbox(m_sandbox.url());
    acces.AdresseApiPlateforme = serveur.url();
    const QString message = executer(Etape(etape), m_resultat, acces);
    QVERIFY2(message.contains(attendu), qPrintable(message));
    QCOMPARE(lireFichier(m_resultat), AncienResultat);
    QCOMPARE(lireFichier(m_image), AncienneImage);
}

// The rows that need root (a small file system of their own) are in tst_pannes_racine.
void TestPannes::fichiers_data()
{
    QTest::addColumn<int>("etape");
    QTest::addColumn<QString>("cas");
    for (const auto& [nom, etape] :
         {std::pair{"verification", Etape::Verification}, std::pair{"commande", Etape::Commande},
          std::pair{"chiffrage", Etape::Chiffrage}})
        for (const char* cas : {"dossier absent", "chemin d'un dossier"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(nom), QLatin1String(cas))))
                << int(etape) << QString::fromLatin1(cas);
}

void TestPannes::fichiers()
{
    QFETCH(int, etape);
    QFETCH(QString, cas);
    QString resultat;
    // The result path's parent folder does not exist.
    if (cas == QLatin1String("dossier absent")) {
        resultat = m_dossier.filePath(QStringLiteral("absent/resultat.xml"));
    } else {
        // The result path is an existing directory, so no file can take that name.
        resultat = m_dossier.filePath(QStringLiteral("dossier"));
        QVERIFY(QDir().mkpath(resultat));
    }
    const QString message = executer(Etape(etape), resultat, accesSandbox(m_sandbox.url()));
    verifierRienEcrit(Etape(etape), message, resultat, m_image, m_sandbox);
}

void TestPannes::durabilite_data()
{
    QTest::addColumn<int>("etape");
    QTest::newRow("verification") << int(Etape::Verification);
    QTest::newRow("commande") << int(Etape::Commande);
    QTest::newRow("chiffrage avec image") << int(Etape::Chiffrage);
}

// A power cut after the step said it was done must not bring the old files back:
// each new file is synced before its rename, and the folder after the last one.
void TestPannes::durabilite()
{
#ifndef Q_OS_LINUX
    QSKIP("the system calls are observed on Linux only");
#else
    QFETCH(int, etape);
    // Record 4711 gets a print image, so the chiffrage row also replaces the picture (checked
    // below).
    m_sandbox.enregistrer(QStringLiteral("4711"), R"({"id":4711,"printImage":{"value":"@IMAGE@"}})",
                          QStringLiteral("image=png&largeur=30&hauteur=20"));
    // A fresh folder of its own, so the recorded paths can be matched against this one folder
    // only.
    QTemporaryDir dossier;
    const QString resultat = dossier.filePath(QStringLiteral("resultat.xml"));
    const QString image = dossier.filePath(QStringLiteral("4711.bmp"));
    ecrireFichier(resultat, AncienResultat);
    ecrireFichier(image, AncienneImage);
    std::vector<Appel> appels;
    appelsEnregistres = &appels;
    const QString message = executer(Etape(etape), resultat, accesSandbox(m_sandbox.url()));
    // Reset right after the step so that the checks below and later rows record nothing into a
    // vector that no longer exists.
    appelsEnregistres = nullptr;
    QVERIFY2(message.isEmpty(), qPrintable(message));
    QVERIFY(lireFichier(resultat) != AncienResultat);

    // Canonical paths are compared throughout, because the recorded paths come resolved from /proc
    // while the temporary folder's path may pass through a symlink.
    QStringList remplaces{QFileInfo(resultat).canonicalFilePath()};
    if (Etape(etape) == Etape::Chiffrage) {
        QVERIFY(lireFichier(image) != AncienneImage);
        remplaces.append(QFileInfo(image).canonicalFilePath());
    }
    const QByteArray dossierReel = QFile::encodeName(QFileInfo(dossier.path()).canonicalFilePath());
    std::vector<std::vector<Appel>::const_iterator> renommages;
    for (const QString& fichier : remplaces) {
        // The first successful rename whose new name resolves to this file is taken.
        const auto renommage = std::find_if(appels.cbegin(), appels.cend(), [&](const Appel& appel) {
            return appel.nom == "rename" &&
                   QFileInfo(QFile::decodeName(appel.chemin)).canonicalFilePath() == fichier;
        });
        QVERIFY2(renommage != appels.cend(), qPrintable(fichier));
        renommages.push_back(renommage);
    }
    // Vector iterators compare by position, so max_element gives the last of the renames; the
    // folder sync is searched for only after it.
    const auto dossierSynchronise = std::find_if(
        *std::max_element(renommages.begin(), renommages.end()), appels.cend(),
        [&](const Appel& appel) { return appel.nom == "fsync dossier" && appel.chemin == dossierReel; });
    QVERIFY2(dossierSynchronise != appels.cend(), "the folder is not synced after the last rename");
    // The new content was on the disk before it took the name.
    for (const auto& renommage : renommages) {
        const QFileInfo origine(QFile::decodeName(renommage->origine));
        // The old name no longer exists after the rename, so only its folder is canonicalised and
        // the file name is appended.
        const QByteArray temporaire =
            QFile::encodeName(origine.dir().canonicalPath() + QLatin1Char('/') + origine.fileName());
        // The sync of the temporary file must come before its rename, or a power cut could expose
        // a name with no content on the disk.
        const auto synchro = std::find_if(appels.cbegin(), renommage, [&](const Appel& appel) {
            return appel.nom == "fsync" && appel.chemin == temporaire;
        });
        QVERIFY2(synchro != renommage, temporaire.constData());
    }
#endif
}

QTEST_GUILESS_MAIN(TestPannes)
#include "tst_pannes.moc"
