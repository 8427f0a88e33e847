#include "quote/Image.h"
#include "support/Fichiers.h"
#include "support/Pannes.h"
#include "support/PetitDisque.h"
#include "support/Plateformes.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Pannes;

// The rows of the fault table that need a file system of their own: a small tmpfs
// (full, read-only) or a file mounted over the result file (which then cannot be
// replaced). Mounting needs root (the CI runs as root); without it every row is
// skipped, and the ctest test says "skipped", not "passed".
class TestPannesRacine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void fichiers_data();
    void fichiers();
    void chiffrageSansDemiMesure_data();
    void chiffrageSansDemiMesure();
    void remplacementInterrompu_data();
    void remplacementInterrompu();
    void commandePasseeSurDisquePlein();

private:
    QString executer(Etape etape, const QString& fichierTemp, const StatutEtape& statut = {})
    {
        return Pannes::executer(etape, fichierTemp, accesSandbox(m_sandbox.url()), m_sandbox.url(), 0,
                                statut);
    }
    void enregistrerAvecImage()
    {
        m_sandbox.enregistrer(QStringLiteral("4711"), R"({"id":4711,"printImage":{"value":"@IMAGE@"}})",
                              QStringLiteral("image=png&largeur=300&hauteur=200"));
    }

    Sandbox m_sandbox;
    QTemporaryDir m_dossier;
    QString m_image;
};

namespace {

constexpr char PasRoot[] = "mounting a file system needs root";

} // namespace

void TestPannesRacine::initTestCase()
{
    Image::fixerLimiteAllocation();
    QVERIFY(m_sandbox.demarre());
    m_image = m_dossier.filePath(QStringLiteral("4711.bmp"));
}

void TestPannesRacine::init()
{
    m_sandbox.reinitialiser();
    preparerPasserelle(m_sandbox);
    ecrireFichier(m_image, AncienneImage);
}

void TestPannesRacine::fichiers_data()
{
    QTest::addColumn<int>("etape");
    QTest::addColumn<QString>("cas");
    for (const auto& [nom, etape] :
         {std::pair{"verification", Etape::Verification}, std::pair{"commande", Etape::Commande},
          std::pair{"chiffrage", Etape::Chiffrage}})
        for (const char* cas : {"lecture seule", "disque plein"})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(nom), QLatin1String(cas))))
                << int(etape) << QString::fromLatin1(cas);
}

void TestPannesRacine::fichiers()
{
    QFETCH(int, etape);
    QFETCH(QString, cas);
    PetitDisque disque(1024 * 1024);
    if (!disque.disponible())
        QSKIP(PasRoot);
    const QString resultat = disque.chemin(QStringLiteral("resultat.xml"));
    ecrireFichier(resultat, AncienResultat);
    if (cas == QLatin1String("lecture seule"))
        QVERIFY(disque.lectureSeule());
    else
        disque.remplir();
    const QString message = executer(Etape(etape), resultat);
    verifierRienEcrit(Etape(etape), message, resultat, m_image, m_sandbox);
}

void TestPannesRacine::chiffrageSansDemiMesure_data()
{
    QTest::addColumn<QString>("cas");
    QTest::newRow("place pour l'image seule") << QStringLiteral("disque");
    QTest::newRow("resultat sur un dossier") << QStringLiteral("dossier");
}

// The picture is complete before the result document is written, but it replaces an
// earlier one only together with that document.
void TestPannesRacine::chiffrageSansDemiMesure()
{
    QFETCH(QString, cas);
    enregistrerAvecImage();
    constexpr qint64 TailleBitmap = 54 + 900 * 200;
    PetitDisque disque(1024 * 1024);
    if (!disque.disponible())
        QSKIP(PasRoot);
    QString resultat = disque.chemin(QStringLiteral("resultat.xml"));
    const QString image = disque.chemin(QStringLiteral("4711.bmp"));
    ecrireFichier(image, AncienneImage);
    if (cas == QLatin1String("dossier")) {
        QVERIFY(QDir().mkpath(resultat));
    } else {
        ecrireFichier(resultat, AncienResultat);
        disque.remplir((TailleBitmap + 4095) / 4096 * 4096);
    }
    const QString message = executer(Etape::Chiffrage, resultat);
    QVERIFY2(message.contains(QStringLiteral("Impossible d’écrire le fichier résultat")),
             qPrintable(message));
    QCOMPARE(lireFichier(image), AncienneImage);
    if (cas == QLatin1String("disque"))
        QCOMPARE(lireFichier(resultat), AncienResultat);
    QCOMPARE(QDir(disque.chemin(QString())).entryList(QDir::Files | QDir::NoDotAndDotDot).size(),
             cas == QLatin1String("disque") ? 3 : 1);
}

void TestPannesRacine::remplacementInterrompu_data()
{
    QTest::addColumn<bool>("imagePrecedente");
    QTest::newRow("image precedente") << true;
    QTest::newRow("sans image precedente") << false;
}

// Everything is ready and the new picture has taken its name when the result file
// refuses to be replaced (on Windows: the host holds it open): the earlier picture
// comes back, and nothing of the run is left in the folder.
void TestPannesRacine::remplacementInterrompu()
{
    QFETCH(bool, imagePrecedente);
    enregistrerAvecImage();
    QTemporaryDir dossier;
    const QString resultat = dossier.filePath(QStringLiteral("resultat.xml"));
    const QString image = dossier.filePath(QStringLiteral("4711.bmp"));
    if (imagePrecedente)
        ecrireFichier(image, AncienneImage);
    FichierOccupe occupe(resultat, AncienResultat);
    if (!occupe.disponible())
        QSKIP(PasRoot);
    const QString message = executer(Etape::Chiffrage, resultat);
    QVERIFY2(
        message.startsWith(QStringLiteral("Impossible d’écrire le fichier résultat « %1 »").arg(resultat)),
        qPrintable(message));
    QCOMPARE(lireFichier(resultat), AncienResultat);
    if (imagePrecedente)
        QCOMPARE(lireFichier(image), AncienneImage);
    else
        QVERIFY(!QFileInfo::exists(image));
    QCOMPARE(QDir(dossier.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
             imagePrecedente ? QStringList({QStringLiteral("4711.bmp"), QStringLiteral("resultat.xml")})
                             : QStringList{QStringLiteral("resultat.xml")});
}

// The disk fills up while the platform places the order: the host will find no
// result file, so the user is given the order's reference.
void TestPannesRacine::commandePasseeSurDisquePlein()
{
    PetitDisque disque(1024 * 1024);
    if (!disque.disponible())
        QSKIP(PasRoot);
    const QString resultat = disque.chemin(QStringLiteral("resultat.xml"));
    const QString message = executer(Etape::Commande, resultat, [&](const QString& statut) {
        if (statut == QStringLiteral("Traitement des données du configurateur"))
            disque.remplir();
    });
    QVERIFY2(message.startsWith(QStringLiteral("Impossible d’écrire le fichier résultat")),
             qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("la plateforme l’a enregistrée sous la référence « CDE-815 »")),
             qPrintable(message));
    QCOMPARE(m_sandbox.journal().size(), 1);
    QVERIFY(!QFileInfo::exists(resultat));
}

QTEST_GUILESS_MAIN(TestPannesRacine)
#include "tst_pannes_racine.moc"
