/*
 * Runs the order step EnvoyerCommande against the sandbox platform and checks the JSON body that
 * Commande::corpsCommande builds, the date count, the IssueEtape it returns, the XML result file
 * and the status texts it reports. initTestCase starts the sandbox and fixes the result path
 * inside a temporary directory. Before each test, init resets the sandbox and deletes that file.
 * Most tests override the POST to the order path, call commander, which wraps EnvoyerCommande with
 * a fresh ClientHttp, then read the sandbox journal and the file. Failure tests check that an
 * earlier result file is kept and, when the order went through but the file could not be written,
 * that the message says what the platform did.
 */
#include "base/Erreur.h"
#include "order/EnvoyerCommande.h"
#include "service/ClientHttp.h"
#include "service/Json.h"
#include "support/Fichiers.h"
#include "support/Plateformes.h"
#include "support/Sandbox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <pugixml.hpp>

// The order run against the sandbox platform, and its body, without widgets.
class TestCommande : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void corpsDeLExemple();
    void corpsValeursVidesEtEchappees();
    void compteDateHorlogeLocale();
    void issues_data();
    void issues();
    void envoiVuParLaPlateforme();
    void echecs_data();
    void echecs();
    void identifiantInvalide();
    void commandePasseeSansResultat_data();
    void commandePasseeSansResultat();

private:
    // The record id, order number "2021-042" and reference "Chantier Nord" are fixed here, and the
    // tests' expected bodies are built from them.
    EntreesCommande entrees(const QString& recordId = QStringLiteral("4711")) const
    {
        return {accesSandbox(m_sandbox.url()), recordId, QStringLiteral("2021-042"),
                QStringLiteral("Chantier Nord"), m_resultat};
    }
    // Returns an empty string on success and the Erreur text otherwise. issue is filled only on
    // success, and statuts receives each status text in the order it was reported.
    QString commander(IssueEtape* issue = nullptr, QStringList* statuts = nullptr,
                      const QString& recordId = QStringLiteral("4711"))
    {
        ClientHttp client;
        try {
            // A new ClientHttp for each call, so no cookie passes from one order to the next.
            const IssueEtape obtenue = EnvoyerCommande(entrees(recordId), client, [&](const QString& t) {
                if (statuts)
                    statuts->append(t);
            });
            if (issue)
                *issue = obtenue;
        } catch (const Erreur& erreur) {
            return erreur.texte();
        }
        return QString();
    }

    Sandbox m_sandbox;
    QTemporaryDir m_dossier;
    QString m_resultat;
};

void TestCommande::initTestCase()
{
    QVERIFY(m_sandbox.demarre());
    // One path for all tests, living as long as m_dossier.
    m_resultat = m_dossier.filePath(QStringLiteral("resultat.xml"));
}

void TestCommande::init()
{
    m_sandbox.reinitialiser();
    // Deleting the file lets identifiantInvalide check that no file appears.
    QFile::remove(m_resultat);
}

void TestCommande::corpsDeLExemple()
{
    // 09:30:00.250 local on 2021-03-15 gives 1615800600250, that wall-clock time counted as if it
    // were UTC, followed by "+0100". The number gets the "de(CALVENOR)" prefix, and the space
    // before ",\"comment\"" is part of the expected bytes.
    const QDateTime horloge(QDate(2021, 3, 15), QTime(9, 30, 0, 250));
    QCOMPARE(Commande::corpsCommande(entrees(), horloge),
             QByteArray(
                 R"({"quotationRecordIds": [4711],"documentNumber": "de(CALVENOR)2021-042","documentTitle": )"
                 R"("Chantier Nord","documentDate": "\/Date(1615800600250+0100)\/" ,"comment": ""})"));
}

void TestCommande::corpsValeursVidesEtEchappees()
{
    const QDateTime horloge(QDate(2021, 3, 15), QTime(9, 30));
    EntreesCommande vides = entrees();
    // With both fields empty, the number is the prefix alone and the title is an empty string, not
    // a missing member.
    vides.NumeroCommande.clear();
    vides.ReferenceCommande.clear();
    const QByteArray corpsVide = Commande::corpsCommande(vides, horloge);
    QVERIFY(corpsVide.contains(R"x("documentNumber": "de(CALVENOR)",)x"));
    QVERIFY(corpsVide.contains(R"("documentTitle": "",)"));

    // A quote or backslash can neither break the body nor add a member; text goes as UTF-8.
    EntreesCommande piege = entrees();
    // Without escaping, this number would close its string and add a second "comment" member; the
    // count of five members shows it did not.
    piege.NumeroCommande = QStringLiteral(R"(42", "comment": "x)");
    piege.ReferenceCommande = QStringLiteral("Fenêtre \\ séjour \"Nord\"");
    const std::optional<DocumentJson> document =
        DocumentJson::analyser(Commande::corpsCommande(piege, horloge));
    QVERIFY(document && document->racine().estObjet());
    const ValeurJson* lu = &document->racine();
    // Five members: quotationRecordIds, documentNumber, documentTitle, documentDate, comment.
    QCOMPARE(lu->membres.size(), size_t(5));
    QCOMPARE(Json::texteBrut(*lu->membre("documentNumber")),
             QStringLiteral("de(CALVENOR)") + piege.NumeroCommande);
    QCOMPARE(Json::texteBrut(*lu->membre("documentTitle")), piege.ReferenceCommande);
    QCOMPARE(Json::texteBrut(*lu->membre("comment")), QString());
    // The ê must appear as its two UTF-8 bytes, not escaped.
    QVERIFY(Commande::corpsCommande(piege, horloge).contains("Fen\xC3\xAAtre"));
}

void TestCommande::compteDateHorlogeLocale()
{
    // The local reading counted as is, whatever the zone.
    QCOMPARE(Commande::compteDate(QDateTime(QDate(1970, 1, 1), QTime(0, 0, 1))), qint64(1000));
    QCOMPARE(Commande::compteDate(QDateTime(QDate(2021, 3, 15), QTime(9, 30, 0, 250))),
             qint64(1615800600250));
    // Noon in Paris in July (UTC+2) counts as 1625140800000, the count of noon UTC: the zone is
    // ignored.
    QCOMPARE(Commande::compteDate(QDateTime(QDate(2021, 7, 1), QTime(12, 0), QTimeZone("Europe/Paris"))),
             qint64(1625140800000));
}

void TestCommande::issues_data()
{
    QTest::addColumn<int>("statut");
    QTest::addColumn<QByteArray>("reponse");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("libelle");

    // A string reference gives code REFERENCE with the reference as label.
    QTest::newRow("reference chaine") << 200 << QByteArray(R"({"reference":"CDE-815"})")
                                      << QStringLiteral("REFERENCE") << QStringLiteral("CDE-815");
    // A numeric reference 815 becomes the label "815".
    QTest::newRow("reference nombre") << 200 << QByteArray(R"({"status":"ok","reference":815})")
                                      << QStringLiteral("REFERENCE") << QStringLiteral("815");
    // Escapes in the answer are decoded before the label is stored.
    QTest::newRow("reference echappee") << 200 << QByteArray(R"({"reference":"A\"B\u00e9"})")
                                        << QStringLiteral("REFERENCE") << QStringLiteral("A\"Bé");
    // A JSON null gives code ERROR with a fixed label.
    QTest::newRow("null") << 200 << QByteArray("null") << QStringLiteral("ERROR")
                          << QStringLiteral("Erreur sur le passage en commande");
    // Key matching is case-sensitive: "Reference" is not found, so code and label stay empty and
    // no error is raised.
    QTest::newRow("objet sans reference")
        << 200 << QByteArray(R"({"Reference":"x","id":1})") << QString() << QString();
    // Any status other than 200 gives RESPONSE_CODE with the status as label, even a 201 whose
    // body holds a reference.
    QTest::newRow("204") << 204 << QByteArray() << QStringLiteral("RESPONSE_CODE") << QStringLiteral("204");
    QTest::newRow("201") << 201 << QByteArray(R"({"reference":"CDE-1"})") << QStringLiteral("RESPONSE_CODE")
                         << QStringLiteral("201");
}

void TestCommande::issues()
{
    QFETCH(int, statut);
    QFETCH(QByteArray, reponse);
    QFETCH(QString, code);
    QFETCH(QString, libelle);
    m_sandbox.surcharger({{"method", "POST"},
                          {"path", QLatin1String(Plateforme::CheminCommande)},
                          {"status", statut},
                          {"body", QString::fromUtf8(reponse)}});
    IssueEtape issue;
    QStringList statuts;
    QCOMPARE(commander(&issue, &statuts), QString());
    QCOMPARE(issue.Code, code);
    QCOMPARE(issue.Libelle, libelle);
    // All four statuses in this order; only a finished order reaches "Fin de l'envoi en commande".
    QCOMPARE(statuts, (QStringList{QStringLiteral("Lancement de l'envoi en commande"),
                                   QStringLiteral("Transfert de la demande de commande au configurateur"),
                                   QStringLiteral("Traitement des données du configurateur"),
                                   QStringLiteral("Fin de l'envoi en commande")}));
    pugi::xml_document relu;
    const QByteArray fichier = lireFichier(m_resultat);
    QVERIFY(relu.load_buffer(fichier.constData(), static_cast<size_t>(fichier.size())));
    // The root is Configurateur; Project comes first and holds the record id, followed by Commande
    // with Code and Libelle.
    const pugi::xml_node racine = relu.child("Configurateur");
    QCOMPARE(racine.first_child().name(), "Project");
    QCOMPARE(racine.child_value("Project"), "4711");
    QCOMPARE(QString::fromUtf8(racine.child("Commande").child_value("Code")), code);
    QCOMPARE(QString::fromUtf8(racine.child("Commande").child_value("Libelle")), libelle);
}

void TestCommande::envoiVuParLaPlateforme()
{
    IssueEtape issue;
    QCOMPARE(commander(&issue), QString());
    QCOMPARE(issue.Code, QStringLiteral("REFERENCE"));
    // Exact bytes: the ISO-8859-1 declaration, CRLF after it, and two CRLF at the end, with the
    // sandbox's default reference CDE-815.
    QCOMPARE(lireFichier(m_resultat),
             QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<Configurateur><Project>4711"
                        "</Project><Commande><Code>REFERENCE</Code><Libelle>CDE-815</Libelle>"
                        "</Commande></Configurateur>\r\n\r\n"));
    const QJsonArray journal = m_sandbox.journal();
    QCOMPARE(journal.size(), 1);
    const QByteArray corps = Sandbox::corps(journal.at(0).toObject());
    // The date comes from the current clock, so only the text before and after its number is
    // compared.
    QVERIFY2(corps.startsWith(
                 R"({"quotationRecordIds": [4711],"documentNumber": "de(CALVENOR)2021-042","documentTitle": )"
                 R"("Chantier Nord","documentDate": "\/Date()"),
             corps.constData());
    // The offset text is "+0100" whatever the current date.
    QVERIFY(corps.endsWith(R"(+0100)\/" ,"comment": ""})"));
    // The result file tried beforehand left nothing behind.
    QCOMPARE(QDir(m_dossier.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("resultat.xml")});
}

void TestCommande::echecs_data()
{
    QTest::addColumn<QJsonObject>("surcharge");
    QTest::addColumn<QString>("message");
    const QString chemin = QLatin1String(Plateforme::CheminCommande);
    QTest::newRow("404") << QJsonObject{{"method", "POST"}, {"path", chemin}, {"status", 404}, {"body", ""}}
                         << QStringLiteral("statut HTTP 404");
    QTest::newRow("500") << QJsonObject{{"method", "POST"}, {"path", chemin}, {"status", 500}, {"body", "{}"}}
                         << QStringLiteral("statut HTTP 500");
    // A 200 body is unreadable unless it is exactly null or an object: a leading blank, upper-case
    // NULL, an array or an empty body all fail.
    QTest::newRow("null precede d'un blanc")
        << QJsonObject{{"method", "POST"}, {"path", chemin}, {"status", 200}, {"body", " null"}}
        << QStringLiteral("illisible");
    QTest::newRow("NULL") << QJsonObject{{"method", "POST"},
                                         {"path", chemin},
                                         {"status", 200},
                                         {"body", "NULL"}}
                          << QStringLiteral("illisible");
    QTest::newRow("tableau") << QJsonObject{{"method", "POST"},
                                            {"path", chemin},
                                            {"status", 200},
                                            {"body", "[]"}}
                             << QStringLiteral("illisible");
    QTest::newRow("corps vide") << QJsonObject{{"method", "POST"},
                                               {"path", chemin},
                                               {"status", 200},
                                               {"body", ""}}
                                << QStringLiteral("illisible");
}

void TestCommande::echecs()
{
    QFETCH(QJsonObject, surcharge);
    QFETCH(QString, message);
    // The file's old content must survive every failure unchanged.
    ecrireFichier(m_resultat, "ancien");
    m_sandbox.surcharger(surcharge);
    QStringList statuts;
    const QString erreur = commander(nullptr, &statuts);
    QVERIFY2(erreur.contains(message), qPrintable(erreur));
    // The final status is never reported when the order fails.
    QVERIFY(!statuts.contains(QStringLiteral("Fin de l'envoi en commande")));
    QCOMPARE(lireFichier(m_resultat), QByteArray("ancien"));
}

void TestCommande::identifiantInvalide()
{
    // Empty, a trailing bracket and an inner space are each refused before any request: the
    // journal stays empty and no file is written.
    for (const QString& id : {QString(), QStringLiteral("4711]"), QStringLiteral("47 11")}) {
        const QString erreur = commander(nullptr, nullptr, id);
        QVERIFY2(erreur.startsWith(QStringLiteral("Identifiant de devis invalide")), qPrintable(erreur));
    }
    QVERIFY(m_sandbox.journal().isEmpty());
    QVERIFY(!QFile::exists(m_resultat));
}

void TestCommande::commandePasseeSansResultat_data()
{
    QTest::addColumn<QString>("panne");
    QTest::addColumn<QJsonObject>("surcharge");
    QTest::addColumn<QString>("attendu");
    const QString chemin = QLatin1String(Plateforme::CheminCommande);
    const QString reference = QStringLiteral(
        "La commande a pourtant été passée : la plateforme l’a enregistrée sous la référence « CDE-815 ». "
        "Notez cette référence et ne relancez pas la commande, elle serait passée une seconde fois.");
    // "dossier supprimé" removes the result's directory; "dossier" also turns the result path into
    // a directory, so writing fails either way.
    QTest::newRow("dossier supprime") << QStringLiteral("dossier supprimé") << QJsonObject() << reference;
    QTest::newRow("chemin devenu un dossier") << QStringLiteral("dossier") << QJsonObject() << reference;
    // With status 204 or no reference, the message says the order may exist and must be checked
    // before it is sent again.
    QTest::newRow("statut 204")
        << QStringLiteral("dossier supprimé")
        << QJsonObject{{"method", "POST"}, {"path", chemin}, {"status", 204}, {"body", ""}}
        << QStringLiteral(
               "La commande a pu être enregistrée par la plateforme sans que sa référence soit connue "
               "(statut HTTP 204) : vérifiez-le sur la plateforme avant de la relancer.");
    QTest::newRow("objet sans reference")
        << QStringLiteral("dossier supprimé")
        << QJsonObject{{"method", "POST"}, {"path", chemin}, {"status", 200}, {"body", "{}"}}
        << QStringLiteral(
               "La commande a pu être enregistrée par la plateforme sans que sa référence soit connue "
               "(réponse sans référence) : vérifiez-le sur la plateforme avant de la relancer.");
    // With null, the message quotes the platform's ERROR label.
    QTest::newRow("null")
        << QStringLiteral("dossier supprimé")
        << QJsonObject{{"method", "POST"}, {"path", chemin}, {"status", 200}, {"body", "null"}}
        << QStringLiteral("La plateforme a répondu à la commande : « Erreur sur le passage en "
                          "commande ».");
}

// The result file goes while the platform places the order (the check before the
// request passed): the host will find no result and take it that nothing happened,
// so the user is told what the platform did.
void TestCommande::commandePasseeSansResultat()
{
    QFETCH(QString, panne);
    QFETCH(QJsonObject, surcharge);
    QFETCH(QString, attendu);
    // An empty override keeps the sandbox's default answer, whose reference is CDE-815.
    if (!surcharge.isEmpty())
        m_sandbox.surcharger(surcharge);
    QTemporaryDir dossier;
    // The file lies in a subdirectory, so removing that subdirectory takes the file's parent away.
    const QString resultat = dossier.filePath(QStringLiteral("sous/resultat.xml"));
    QVERIFY(QDir().mkpath(QFileInfo(resultat).path()));
    EntreesCommande entreesPanne = entrees();
    entreesPanne.FichierTemp = resultat;
    ClientHttp client;
    QString message;
    try {
        // The damage is done on the third status, after the pre-request check has passed.
        EnvoyerCommande(entreesPanne, client, [&](const QString& statut) {
            if (statut != QStringLiteral("Traitement des données du configurateur"))
                return;
            QVERIFY(QDir(QFileInfo(resultat).path()).removeRecursively());
            if (panne == QLatin1String("dossier"))
                QVERIFY(QDir().mkpath(resultat + QStringLiteral("/occupe")));
        });
    } catch (const Erreur& erreur) {
        message = erreur.texte();
    }
    // The message names the path it could not write, then ends with what the platform did.
    QVERIFY2(
        message.startsWith(QStringLiteral("Impossible d’écrire le fichier résultat « %1 »").arg(resultat)),
        qPrintable(message));
    QVERIFY2(message.endsWith(attendu), qPrintable(message));
    // The order was sent exactly once, before writing failed.
    QCOMPARE(m_sandbox.journal().size(), 1);
    QVERIFY(!QFileInfo(resultat).isFile());
}

QTEST_GUILESS_MAIN(TestCommande)
#include "tst_commande.moc"
