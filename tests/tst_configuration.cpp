/*
 * Tests lireFichierConfiguration, which reads an INI-like file into a Configuration of nine string
 * fields. Each test writes bytes into one temporary folder with ecrireFichier and compares every
 * field of the result. Data-driven rows cover section and key case, whitespace, duplicates,
 * comments, quotes and four text encodings. Other slots check a missing path, a file rewritten and
 * then removed, and the size limits whose breach throws Erreur. Rows reuse the same file name in
 * the one QTemporaryDir, so each write replaces the previous content.
 */
#include "base/Configuration.h"
#include "base/Erreur.h"
#include "support/Fichiers.h"

#include <QTemporaryDir>
#include <QTest>

// Lets Configuration travel through a QTest data column; QFETCH needs it copyable and
// default-constructible.
Q_DECLARE_METATYPE(Configuration)

class TestConfiguration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lecture_data();
    void lecture();
    void fichierAbsentOuDossier();
    void secondeLectureApresDisparition();
    void bornes_data();
    void bornes();

private:
    // One temporary folder for the whole test object; it and its files are removed when the object
    // is destroyed.
    QTemporaryDir m_dossier;
};

namespace {

// Builds an expected Configuration from the defaults, overriding only the listed fields through
// pointer-to-member pairs. For example, {{&Configuration::Version, "1"}} gives a default
// Configuration whose Version is "1". A field listed twice keeps its last value.
Configuration avec(std::initializer_list<std::pair<QString Configuration::*, QString>> valeurs)
{
    Configuration c;
    for (const auto& [champ, valeur] : valeurs)
        c.*champ = valeur;
    return c;
}

// Gives UTF-16 bytes preceded by the two-byte FF FE byte-order mark.
QByteArray utf16AvecBom(const QString& texte)
{
    QByteArray octets("\xFF\xFE", 2);
    // size() counts UTF-16 code units of two bytes each, so a 10-unit string adds 20 bytes after
    // the mark.
    octets.append(reinterpret_cast<const char*>(texte.utf16()), texte.size() * 2);
    return octets;
}

} // namespace

void TestConfiguration::lecture_data()
{
    QTest::addColumn<QByteArray>("contenu");
    QTest::addColumn<Configuration>("attendu");

    // 1000 characters, well below the 2048-character value limit checked in bornes.
    const QString mille(1000, QLatin1Char('x'));
    // An empty file still counts as read: the result is all defaults, not an empty optional.
    QTest::newRow("fichier vide") << QByteArray() << Configuration();
    // A full file with CRLF endings. The nine values follow the field order compared in lecture:
    // Version, Marque (from Configurateur), Mode, Identifiant, MotDePasse, DevisId, RecordId (from
    // Valeur), NumeroCommande, ReferenceCommande.
    QTest::newRow("neuf valeurs")
        << QByteArray("[General]\r\nVersion=1\r\nConfigurateur=olka\r\nMode=commande\r\n"
                      "[Utilisateur]\r\nIdentifiant=jean@ex.fr\r\nMotDePasse=s3cret\r\n"
                      "[Update]\r\nDevisId=D123\r\n[RecordId]\r\nValeur=4711\r\n"
                      "[Commande]\r\nNumero=2021-042\r\nReference=Chantier Nord\r\n")
        << Configuration{
               QStringLiteral("1"),          QStringLiteral("olka"),     QStringLiteral("commande"),
               QStringLiteral("jean@ex.fr"), QStringLiteral("s3cret"),   QStringLiteral("D123"),
               QStringLiteral("4711"),       QStringLiteral("2021-042"), QStringLiteral("Chantier Nord")};
    // A key is looked up only in its own section: Mode under [Autre] is ignored, so Mode keeps its
    // default.
    QTest::newRow("cles absentes: defauts")
        << QByteArray("[General]\nConfigurateur=trun\n[Autre]\nMode=commande\n")
        << avec({{&Configuration::Marque, QStringLiteral("trun")}});
    // Keys that are present with nothing after = are expected to read as empty strings.
    QTest::newRow("valeurs vides") << QByteArray("[General]\nVersion=\nMode=\n")
                                   << avec({{&Configuration::Version, QString()},
                                            {&Configuration::Mode, QString()}});
    // Section and key names are matched without regard to case.
    QTest::newRow("casse des noms")
        << QByteArray("[GENERAL]\nversion=1\nMODE=verification\n[recordid]\nVALEUR=812\n")
        << avec({{&Configuration::Version, QStringLiteral("1")},
                 {&Configuration::Mode, QStringLiteral("verification")},
                 {&Configuration::RecordId, QStringLiteral("812")}});
    // Spaces and tabs around the key, the = and the value are trimmed.
    QTest::newRow("blancs autour") << QByteArray("[General]\nVersion =   1  \n Configurateur\t=\tpavesc \n")
                                   << avec({{&Configuration::Version, QStringLiteral("1")},
                                            {&Configuration::Marque, QStringLiteral("pavesc")}});
    // The first occurrence wins, both for a key repeated in a section and for a section repeated
    // under any case, so Version stays 1 and Mode stays commande.
    QTest::newRow("doublons: le premier")
        << QByteArray("[General]\nVersion=1\nVersion=2\n[General]\nMode=commande\n"
                      "[general]\nMode=verification\n")
        << avec({{&Configuration::Version, QStringLiteral("1")},
                 {&Configuration::Mode, QStringLiteral("commande")}});
    // Lines starting with ; or # are skipped, even when they look like a key and even before the
    // first section.
    QTest::newRow("commentaires")
        << QByteArray("; Version=9\n[General]\n# Mode=commande\n;Configurateur=trun\nVersion=1\n")
        << avec({{&Configuration::Version, QStringLiteral("1")}});
    // ; and # start a comment only at the beginning of a line; inside a value they are kept.
    QTest::newRow("pas de commentaire en ligne")
        << QByteArray("[Utilisateur]\nMotDePasse=abc ;def #ghi\n")
        << avec({{&Configuration::MotDePasse, QStringLiteral("abc ;def #ghi")}});
    // A long value does not disturb the reading of the next line.
    QTest::newRow("valeur de 1000 caracteres")
        << (QByteArray("[Commande]\nReference=") + mille.toLatin1() + "\nNumero=7\n")
        << avec({{&Configuration::ReferenceCommande, mille},
                 {&Configuration::NumeroCommande, QStringLiteral("7")}});
    // Indentation before a key is ignored.
    QTest::newRow("cles indentees") << QByteArray(
                                           "[General]\nVersion=1\n    Mode=commande\n\tConfigurateur=olka\n")
                                    << avec({{&Configuration::Version, QStringLiteral("1")},
                                             {&Configuration::Mode, QStringLiteral("commande")},
                                             {&Configuration::Marque, QStringLiteral("olka")}});
    // Double quotes are not stripped; they stay part of the value.
    QTest::newRow("guillemets gardes")
        << QByteArray("[Commande]\nReference=\"Nord\"\n")
        << avec({{&Configuration::ReferenceCommande, QStringLiteral("\"Nord\"")}});
    // The UTF-8 byte-order mark before the first section is skipped, so [General] is still
    // recognised.
    QTest::newRow("utf-8 avec BOM")
        << QByteArray("\xEF\xBB\xBF[General]\nVersion=1\n[Commande]\nReference=Fenêtre "
                      "séjour\n")
        << avec({{&Configuration::Version, QStringLiteral("1")},
                 {&Configuration::ReferenceCommande, QStringLiteral("Fenêtre séjour")}});
    // Without a mark, valid UTF-8 bytes are decoded as UTF-8.
    QTest::newRow("utf-8 sans BOM") << QByteArray("[Commande]\nReference=Baie vitrée\n")
                                    << avec({{&Configuration::ReferenceCommande,
                                              QStringLiteral("Baie vitrée")}});
    // With the FF FE mark, the file is decoded as UTF-16.
    QTest::newRow("utf-16 avec BOM")
        << utf16AvecBom(QStringLiteral("[General]\r\nVersion=1\r\n[Commande]\r\nReference=Façade été\r\n"))
        << avec({{&Configuration::Version, QStringLiteral("1")},
                 {&Configuration::ReferenceCommande, QStringLiteral("Façade été")}});
    // Bytes that are not valid UTF-8 are decoded as Windows-1252, which gives the expected text
    // shown.
    QTest::newRow("windows-1252") << QByteArray("[Commande]\nReference=Fen\xEAtre l\x92\xE9t\xE9 \x80\n")
                                  << avec({{&Configuration::ReferenceCommande,
                                            QStringLiteral("Fenêtre l’été €")}});
    // Value case is kept even for Mode, so Chiffrage is returned as written.
    QTest::newRow("Mode en capitale garde") << QByteArray("[General]\nMode=Chiffrage\n")
                                            << avec({{&Configuration::Mode, QStringLiteral("Chiffrage")}});
}

// Compares the nine fields one by one, so a failure names the field that differs.
void TestConfiguration::lecture()
{
    QFETCH(QByteArray, contenu);
    QFETCH(Configuration, attendu);
    const QString chemin = m_dossier.filePath(QStringLiteral("config.ini"));
    ecrireFichier(chemin, contenu);

    // An empty optional would mean no readable file; every row here expects a value.
    const std::optional<Configuration> lue = lireFichierConfiguration(chemin);
    QVERIFY(lue);
    QCOMPARE(lue->Version, attendu.Version);
    QCOMPARE(lue->Marque, attendu.Marque);
    QCOMPARE(lue->Mode, attendu.Mode);
    QCOMPARE(lue->Identifiant, attendu.Identifiant);
    QCOMPARE(lue->MotDePasse, attendu.MotDePasse);
    QCOMPARE(lue->DevisId, attendu.DevisId);
    QCOMPARE(lue->RecordId, attendu.RecordId);
    QCOMPARE(lue->NumeroCommande, attendu.NumeroCommande);
    QCOMPARE(lue->ReferenceCommande, attendu.ReferenceCommande);
    // Only ever read.
    QCOMPARE(lireFichier(chemin), contenu);
}

// A missing file, a folder path and an empty path all give an empty optional rather than an
// exception.
void TestConfiguration::fichierAbsentOuDossier()
{
    QVERIFY(!lireFichierConfiguration(m_dossier.filePath(QStringLiteral("absent.ini"))));
    QVERIFY(!lireFichierConfiguration(m_dossier.path()));
    QVERIFY(!lireFichierConfiguration(QString()));
    // The message embeds the path verbatim, backslashes and spaces included.
    QCOMPARE(messageConfigurationManquante(QStringLiteral("C:\\Hote\\config 1.ini")),
             QStringLiteral("Le configurateur Quelt n'est pas configuré. Le fichier : C:\\Hote\\config 1.ini "
                            "n'existe pas."));
}

// Results are not kept between calls: a rewrite shows on the next read, and after removal the read
// gives nothing.
void TestConfiguration::secondeLectureApresDisparition()
{
    const QString chemin = m_dossier.filePath(QStringLiteral("ephemere.ini"));
    ecrireFichier(chemin, "[General]\nVersion=1\n");
    QCOMPARE(lireFichierConfiguration(chemin)->Version, QStringLiteral("1"));
    ecrireFichier(chemin, "[General]\nVersion=3\n");
    QCOMPARE(lireFichierConfiguration(chemin)->Version, QStringLiteral("3"));
    // Removal must succeed, or the last check would be about a file that is still present.
    QVERIFY(QFile::remove(chemin));
    QVERIFY(!lireFichierConfiguration(chemin));
}

// An empty attendu means the file must be accepted; otherwise attendu is a fragment expected in
// the Erreur text.
void TestConfiguration::bornes_data()
{
    QTest::addColumn<QByteArray>("contenu");
    QTest::addColumn<QString>("attendu");
    // 2048 characters is the longest value accepted.
    QTest::newRow("valeur a la limite") << "[Commande]\nReference=" + QByteArray(2048, 'r') + '\n'
                                        << QString();
    // One more character throws, and the message gives both the actual and the maximum length.
    QTest::newRow("valeur trop longue")
        << "[Commande]\nReference=" + QByteArray(2049, 'r') + '\n'
        << QStringLiteral("La valeur Reference de la section [Commande] du fichier de "
                          "configuration est trop longue : 2049 caractères, 2048 "
                          "au plus.");
    // Another key may be long: only the nine values are read.
    QTest::newRow("autre cle longue") << "[Hote]\nDonnees=" + QByteArray(500000, 'd') + '\n' << QString();
    // 1048577 newlines is one byte over the 1024 × 1024 = 1048576-byte limit, although the content
    // holds no values.
    QTest::newRow("fichier trop grand")
        << QByteArray(1024 * 1024 + 1, '\n')
        << QStringLiteral("est trop volumineux : 1048577 octets, 1048576 au plus.");
}

// An accepted file must come back without throwing; a refused one must throw an Erreur whose text
// contains the expected fragment.
void TestConfiguration::bornes()
{
    QFETCH(QByteArray, contenu);
    QFETCH(QString, attendu);
    const QString chemin = m_dossier.filePath(QStringLiteral("bornes.ini"));
    ecrireFichier(chemin, contenu);
    try {
        const std::optional<Configuration> lue = lireFichierConfiguration(chemin);
        // Reached only when nothing was thrown, so any row with a non-empty attendu fails here.
        QVERIFY2(attendu.isEmpty(), "the file must be refused");
        QVERIFY(lue);
    } catch (const Erreur& erreur) {
        // The error text is printed on failure, so a wrong message is visible.
        QVERIFY2(!attendu.isEmpty() && erreur.texte().contains(attendu), qPrintable(erreur.texte()));
    }
}

// Uses a console application object, with no GUI.
QTEST_GUILESS_MAIN(TestConfiguration)
#include "tst_configuration.moc"
