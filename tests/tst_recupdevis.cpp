/*
 * Drives the quote-retrieval dialog in this process against a sandbox server that answers as both
 * gateway and platform. Navigateur replaces the desktop's URL handlers, so opened pages are
 * recorded instead of shown. fiche builds a dialog pointed at a sandbox, and chiffrer posts the
 * pricing form as the user's browser would. Each test opens the dialog, waits for the login page
 * to be recorded, then prices or injects server answers with surcharger and presses buttons. It
 * then checks the messages RepondeurMessages caught, the sandbox's request journal and the files
 * in the temporary directory. init writes "ancien" into the result file before each test, so
 * finding it unchanged shows nothing was written.
 */
#include "dialogs/TFicheConfigurateurRecupDevis.h"
#include "quote/Image.h"
#include "support/Fichiers.h"
#include "support/Plateformes.h"
#include "support/RepondeurMessages.h"
#include "support/Sandbox.h"

#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <pugixml.hpp>

// Stands in for the desktop's browser: records what would have been opened.
class Navigateur : public QObject
{
    Q_OBJECT

public:
    // Every URL handed to QDesktopServices::openUrl for the handled schemes, in order; cleared by
    // init and by memeResultatEnGzip between servers.
    QList<QUrl> ouvertes;

public Q_SLOTS:
    // Must remain a slot, because setUrlHandler calls it by name through the meta-object system.
    void ouvrir(const QUrl& url) { ouvertes.append(url); }
};

// The quote dialog in-process (offscreen) against the sandbox gateway and platform.
class TestRecupDevis : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void chiffrageRecupere();
    void sessionRefusee();
    void echecPuisSecondEssai();
    void annuler();
    void adressesRefusees_data();
    void adressesRefusees();
    void sessionEnErreur();
    void memeResultatEnGzip();

private:
    std::unique_ptr<TFicheConfigurateurRecupDevis>
    fiche(const QString& motDePasse = QStringLiteral("d&mo #pass=+"))
    {
        return fiche(m_sandbox, motDePasse);
    }
    std::unique_ptr<TFicheConfigurateurRecupDevis> fiche(Sandbox& sandbox, const QString& motDePasse)
    {
        // Service credentials and the platform API address are derived from the sandbox's own URL,
        // and the gateway is that same server, so one process answers every request.
        const AccesPlateforme acces = accesSandbox(sandbox.url());
        // No parent; the caller's unique_ptr owns and deletes the dialog.
        auto f = std::make_unique<TFicheConfigurateurRecupDevis>(nullptr);
        f->SetMarque(QStringLiteral("olka"));
        // The result file shared by every test, reset to "ancien" by init.
        f->SetFichierTemp(m_resultat);
        f->SetIdentifiant(QStringLiteral("demo@quelt.example"));
        f->SetMotDePasse(motDePasse);
        f->SetDevisId(QString());
        f->SetEmailService(acces.service.EmailService);
        f->SetMotDePasseService(acces.service.MotDePasseService);
        f->SetCleEmetteur(acces.service.CleEmetteur);
        f->SetAdresseApiPlateforme(acces.AdresseApiPlateforme);
        f->SetAdressePasserelle(sandbox.url());
        return f;
    }
    // What the user does in the browser: picks a product and confirms.
    void chiffrer(const QUrl& pageDeChiffrage)
    {
        const QString jeton = QUrlQuery(pageDeChiffrage).queryItemValue(QStringLiteral("jeton"));
        int statut = 0;
        // Posts the fields a browser would: two fenetre-pvc of 1200 × 1350 mm with repère Salon.
        // chiffrageRecupere finds these values again in the result file. The sandbox must answer
        // 200.
        m_sandbox.appeler("POST", QStringLiteral("/chiffrage"),
                          "jeton=" + jeton.toLatin1() +
                              "&produit=fenetre-pvc&largeur=1200&hauteur=1350&quantite=2&repere=Salon",
                          "application/x-www-form-urlencoded", &statut);
        QCOMPARE(statut, 200);
    }
    QPushButton* bouton(TFicheConfigurateurRecupDevis& f, const char* nom)
    {
        // Looks a button up by objectName; a renamed button gives nullptr.
        return f.findChild<QPushButton*>(QLatin1String(nom));
    }

    // One sandbox for the whole run, started in initTestCase and reset before each test;
    // memeResultatEnGzip starts a second one of its own.
    Sandbox m_sandbox;
    Navigateur m_navigateur;
    QTemporaryDir m_dossier;
    QString m_resultat;
};

void TestRecupDevis::initTestCase()
{
    Image::fixerLimiteAllocation();
    // A failure in initTestCase skips every test of the class, since none can run without the
    // server.
    QVERIFY(m_sandbox.demarre());
    // All three schemes go to Navigateur, so no browser or file viewer is launched. Even a file
    // URL would be recorded, which lets the refusal tests check that nothing was opened.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_navigateur, "ouvrir");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_navigateur, "ouvrir");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_navigateur, "ouvrir");
    m_resultat = m_dossier.filePath(QStringLiteral("resultat.xml"));
}

void TestRecupDevis::init()
{
    // Each test starts from a fresh server state, no recorded URLs, and a result file holding
    // "ancien".
    m_sandbox.reinitialiser();
    m_navigateur.ouvertes.clear();
    ecrireFichier(m_resultat, "ancien");
}

void TestRecupDevis::cleanup()
{
    // Removes every file the test wrote, including pictures named after projects, so the next test
    // sees only what init writes.
    for (const QString& nom : QDir(m_dossier.path()).entryList(QDir::Files))
        QFile::remove(m_dossier.filePath(nom));
}

void TestRecupDevis::chiffrageRecupere()
{
    RepondeurMessages repondeur;
    auto f = fiche();
    QSignalSpy fin(f.get(), &QDialog::finished);
    // open() is non-modal and returns at once. The dialog fetches its session while QTRY_COMPARE
    // spins the event loop, for up to five seconds by default.
    f->open();

    QTRY_COMPARE(m_navigateur.ouvertes.size(), 1);
    QCOMPARE(f->windowTitle(), QStringLiteral("Calvenor - Configurateur olka - Chiffrage"));
    QCOMPARE(f->findChild<QLabel*>(QStringLiteral("lblVersion"))->text(),
             QStringLiteral("Version 1 du 07/12/2020"));
    // The page opened is the session's login URL, unchanged.
    QCOMPARE(m_navigateur.ouvertes.first().toString(), f->session().UrlConnexion);
    QVERIFY(bouton(*f, "btnDevisRecuperer")->hasFocus());

    chiffrer(m_navigateur.ouvertes.first());
    // finished is awaited rather than checked at once, and no message may have been shown.
    bouton(*f, "btnDevisRecuperer")->click();
    QTRY_COMPARE(fin.size(), 1);
    QVERIFY(repondeur.textes().isEmpty());

    const QByteArray fichier = lireFichier(m_resultat);
    pugi::xml_document document;
    QVERIFY(document.load_buffer(fichier.constData(), static_cast<size_t>(fichier.size())));
    // The result file is XML rooted at Configurateur, with exactly these eleven children in this
    // order.
    const pugi::xml_node racine = document.child("Configurateur");
    const QString project = QString::fromUtf8(racine.child_value("Project"));
    QVERIFY(!project.isEmpty());
    QCOMPARE(QString::fromUtf8(racine.child_value("Passerelle")), QStringLiteral("olka"));
    QStringList noms;
    for (pugi::xml_node enfant : racine.children())
        noms.append(QString::fromUtf8(enfant.name()));
    QCOMPARE(noms,
             (QStringList{QStringLiteral("Jeton"), QStringLiteral("Passerelle"), QStringLiteral("Project"),
                          QStringLiteral("Libelle"), QStringLiteral("Detail"), QStringLiteral("Repere"),
                          QStringLiteral("EcoTaxe"), QStringLiteral("Quantite"), QStringLiteral("PrixPublic"),
                          QStringLiteral("PrixAchat"), QStringLiteral("Image")}));
    // The repère comes back wrapped in double quotes.
    QCOMPARE(QString::fromUtf8(racine.child_value("Repere")), QStringLiteral("\"Salon\""));
    QCOMPARE(QString::fromUtf8(racine.child_value("Quantite")), QStringLiteral("2"));
    QVERIFY(QString::fromUtf8(racine.child_value("Detail"))
                .contains(QStringLiteral("Largeur 1200 mm\nHauteur 1350 mm\n")));
    // The picture sits beside the result file, named after the project, and the Image element
    // holds its full path. The file must start with BMP's "BM" signature and load in QImage.
    const QString image = m_dossier.filePath(project + QStringLiteral(".bmp"));
    QCOMPARE(QString::fromUtf8(racine.child_value("Image")), image);
    QVERIFY(lireFichier(image).startsWith("BM"));
    QVERIFY(!QImage(image).isNull());
}

void TestRecupDevis::sessionRefusee()
{
    RepondeurMessages repondeur;
    // With a wrong password the dialog closes by itself within five seconds, after exactly one
    // message. That message is compared character for character, including the space before \n and
    // the final \r\n. Nothing is opened and the result file stays as init wrote it.
    auto f = fiche(QStringLiteral("mauvais"));
    QSignalSpy fin(f.get(), &QDialog::finished);
    f->open();
    QVERIFY(fin.wait(5000));
    QCOMPARE(repondeur.textes(),
             QStringList{QStringLiteral("Configurateur olka : GetJetonEtUrlsErreurs \nL'information de "
                                        "connexion n'a pas été obtenue.\r\n")});
    QVERIFY(m_navigateur.ouvertes.isEmpty());
    QCOMPARE(lireFichier(m_resultat), QByteArray("ancien"));
}

void TestRecupDevis::echecPuisSecondEssai()
{
    RepondeurMessages repondeur;
    auto f = fiche();
    QSignalSpy fin(f.get(), &QDialog::finished);
    f->open();
    QTRY_COMPARE(m_navigateur.ouvertes.size(), 1);
    chiffrer(m_navigateur.ouvertes.first());

    // The platform fails the priced record's first GET.
    const QString recuperation = f->session().UrlRecuperation;
    // Fetches the record-retrieval URL directly, path and query only, to learn the project id the
    // dialog will ask the platform for.
    const QByteArray reponse =
        m_sandbox.appeler("GET", QUrl(recuperation).path() + QLatin1Char('?') + QUrl(recuperation).query());
    pugi::xml_document lu;
    QVERIFY(lu.load_buffer(reponse.constData(), static_cast<size_t>(reponse.size())));
    const QString project = QString::fromUtf8(lu.child("Configurateur").child_value("Project"));
    // Makes the platform answer 500 to that record's next GET only; times 1 lets the second press
    // through.
    m_sandbox.surcharger({{"method", "GET"},
                          {"path", QStringLiteral("/api/v2.0/quotation-records/") + project},
                          {"status", 500},
                          {"body", ""},
                          {"times", 1}});

    bouton(*f, "btnDevisRecuperer")->click();
    // Checked right after the click with no wait, so the first press must report the failure
    // before click returns.
    QCOMPARE(repondeur.textes().size(), 1);
    QVERIFY2(repondeur.textes().first().contains(QStringLiteral("statut HTTP 500")),
             qPrintable(repondeur.textes().first()));
    // After a failure the dialog stays open with both buttons usable and the result file
    // untouched.
    QVERIFY(f->isVisible());
    QVERIFY(bouton(*f, "btnDevisRecuperer")->isEnabled());
    QVERIFY(bouton(*f, "btnAnnulerRecuperation")->isEnabled());
    QCOMPARE(lireFichier(m_resultat), QByteArray("ancien"));

    bouton(*f, "btnDevisRecuperer")->click();
    QTRY_COMPARE(fin.size(), 1);
    QVERIFY(lireFichier(m_resultat).contains("<Project>" + project.toLatin1() + "</Project>"));
}

void TestRecupDevis::annuler()
{
    auto f = fiche();
    QSignalSpy fin(f.get(), &QDialog::finished);
    f->open();
    QTRY_COMPARE(m_navigateur.ouvertes.size(), 1);
    chiffrer(m_navigateur.ouvertes.first());
    // Escape does nothing; "Annuler" closes without writing.
    QTest::keyClick(f.get(), Qt::Key_Escape);
    QVERIFY(f->isVisible());
    bouton(*f, "btnAnnulerRecuperation")->click();
    // Cancel finishes the dialog synchronously: fin already holds its entry without any wait.
    QCOMPARE(fin.size(), 1);
    QCOMPARE(lireFichier(m_resultat), QByteArray("ancien"));
}

void TestRecupDevis::adressesRefusees_data()
{
    QTest::addColumn<QByteArray>("reponse");
    QTest::addColumn<QString>("message");
    // Session answers whose login address is a Windows path or a file URL. The expected text uses
    // a typographic apostrophe (U+2019), which must match exactly.
    QTest::newRow("UrlConnexion fichier")
        << QByteArray("<Configurateur><Jeton>T</Jeton><UrlConnexion>C:\\Windows\\calc.exe"
                      "</UrlConnexion><UrlRecuperation>http://127.0.0.1:1/r</UrlRecuperation>"
                      "</Configurateur>")
        << QStringLiteral("n’est pas une adresse web");
    QTest::newRow("UrlConnexion file:")
        << QByteArray("<Configurateur><Jeton>T</Jeton><UrlConnexion>file:///etc/passwd"
                      "</UrlConnexion><UrlRecuperation>http://127.0.0.1:1/r</UrlRecuperation>"
                      "</Configurateur>")
        << QStringLiteral("n’est pas une adresse web");
}

void TestRecupDevis::adressesRefusees()
{
    QFETCH(QByteArray, reponse);
    QFETCH(QString, message);
    // Replaces the session endpoint's answer with the row's XML and status 200.
    m_sandbox.surcharger({{"method", "GET"},
                          {"path", "/index.php/Services/jeton"},
                          {"status", 200},
                          {"body", QString::fromUtf8(reponse)},
                          {"skipAuth", true}});
    RepondeurMessages repondeur;
    auto f = fiche();
    f->open();
    // Exactly one message naming the refusal, then every message box closed, nothing opened, and
    // the dialog still shown.
    QTRY_COMPARE(repondeur.textes().size(), 1);
    QVERIFY2(repondeur.textes().first().contains(message), qPrintable(repondeur.textes().first()));
    QTRY_COMPARE(repondeur.ouverts(), 0);
    QVERIFY(m_navigateur.ouvertes.isEmpty());
    QVERIFY(f->isVisible());
}

void TestRecupDevis::sessionEnErreur()
{
    // The session endpoint answers 503 with an empty body; the message must carry that status.
    m_sandbox.surcharger({{"method", "GET"},
                          {"path", "/index.php/Services/jeton"},
                          {"status", 503},
                          {"body", ""},
                          {"skipAuth", true}});
    RepondeurMessages repondeur;
    auto f = fiche();
    f->open();
    QTRY_COMPARE(repondeur.textes().size(), 1);
    QVERIFY2(repondeur.textes().first().contains(QStringLiteral("503")),
             qPrintable(repondeur.textes().first()));
    QTRY_COMPARE(repondeur.ouverts(), 0);
    QVERIFY(m_navigateur.ouvertes.isEmpty());
    QVERIFY(f->isVisible());
    // Without a session the press is refused, no request is sent to an empty address.
    m_sandbox.viderJournal();
    bouton(*f, "btnDevisRecuperer")->click();
    QCOMPARE(repondeur.textes().size(), 2);
    QVERIFY(repondeur.textes().last().startsWith(QStringLiteral("Aucune session")));
    QVERIFY(m_sandbox.journal().isEmpty());
    QCOMPARE(lireFichier(m_resultat), QByteArray("ancien"));
}

// Behind a web server that compresses its answers, the press gives the same files, byte
// for byte.
void TestRecupDevis::memeResultatEnGzip()
{
    // A second server, started with --gzip, that compresses its answers.
    Sandbox compressee(QStringList{QStringLiteral("--gzip")});
    QVERIFY(compressee.demarre());
    // A picture that arrives in many reads and inflates many times over (an uncompressed
    // bitmap), the same text in both.
    m_sandbox.enregistrer(
        QStringLiteral("6100"),
        R"({"id":6100,"location":"Salon","product":{"name":"Fen\u00eatre PVC","quantity":2,)"
        R"("descriptions":["Deux vantaux"]},"pricing":{"totalPurchaseBasePrice":1250.00,)"
        R"("totalPurchasePrice":980.50,"ecoTax":12.50},"printImage":{"value":"@IMAGE@"}})",
        QStringLiteral("image=bmp&largeur=1000&hauteur=750"));
    // The record read back must exceed 1000 × 750 × 4 = 3,000,000 bytes, which shows the picture
    // went in. Registering those very bytes on the compressed server makes both servers hold the
    // same record.
    const QByteArray record = m_sandbox.appeler("GET", QStringLiteral("/_sandbox/records/6100"));
    QVERIFY(record.size() > 1000 * 750 * 4);
    compressee.enregistrer(QStringLiteral("6100"), record);

    QList<QMap<QString, QByteArray>> fichiers;
    for (Sandbox* sandbox : {&m_sandbox, &compressee}) {
        // On each server the retrieval answer is replaced by a Latin-1 XML naming project 6100, so
        // both runs fetch the same record.
        sandbox->surcharger(
            {{"method", "GET"},
             {"path", "/recuperation"},
             {"contentType", "application/xml; charset=ISO-8859-1"},
             {"body", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Configurateur><Jeton>T</Jeton>"
                      "<Passerelle>olka</Passerelle><Project>6100</Project></Configurateur>"}});
        // QTRY_COMPARE below waits for exactly one opened URL, so the previous server's entry must
        // go.
        m_navigateur.ouvertes.clear();
        RepondeurMessages repondeur;
        auto f = fiche(*sandbox, QStringLiteral("d&mo #pass=+"));
        QSignalSpy fin(f.get(), &QDialog::finished);
        f->open();
        QTRY_COMPARE(m_navigateur.ouvertes.size(), 1);
        // Cleared after login, so the journal holds only the press's requests: exactly two. The
        // second must be the record fetch, and its Accept-Encoding must offer gzip.
        sandbox->viderJournal();
        bouton(*f, "btnDevisRecuperer")->click();
        QTRY_COMPARE(fin.size(), 1);
        QVERIFY(repondeur.textes().isEmpty());

        const QJsonArray journal = sandbox->journal();
        QCOMPARE(journal.size(), 2);
        QCOMPARE(journal.at(1).toObject().value("path").toString(),
                 QStringLiteral("/api/v2.0/quotation-records/6100"));
        QVERIFY(Sandbox::entetes(journal.at(1).toObject(), QStringLiteral("Accept-Encoding"))
                    .join(QLatin1Char(','))
                    .contains(QLatin1String("gzip")));
        QMap<QString, QByteArray> lus;
        // Files are read, then deleted here, because cleanup runs only after the whole test
        // function. The second server's run must start from an empty directory so that it is
        // judged on what it alone wrote.
        for (const QString& nom : QDir(m_dossier.path()).entryList(QDir::Files)) {
            lus.insert(nom, lireFichier(m_dossier.filePath(nom)));
            QFile::remove(m_dossier.filePath(nom));
        }
        fichiers.append(lus);
    }
    // QMap keys come sorted, so the picture precedes resultat.xml. The BMP must exceed 1000 × 750
    // × 3 = 2,250,000 bytes. Both runs must give identical names and bytes.
    QCOMPARE(fichiers.at(0).keys(),
             (QStringList{QStringLiteral("6100.bmp"), QStringLiteral("resultat.xml")}));
    QVERIFY(fichiers.at(0).value(QStringLiteral("resultat.xml")).contains("<Project>6100</Project>"));
    QVERIFY(fichiers.at(0).value(QStringLiteral("6100.bmp")).size() > 1000 * 750 * 3);
    QVERIFY(fichiers.at(1) == fichiers.at(0));
}

// QTEST_MAIN, unlike QTEST_GUILESS_MAIN, sets up a GUI application, which the dialog's widgets
// need.
QTEST_MAIN(TestRecupDevis)
#include "tst_recupdevis.moc"
