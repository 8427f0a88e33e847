// The result writer's round trip: whatever text a step hands it, the file is XML 1.0
// that reads back, under its declared encoding, as that text (characters XML cannot
// carry replaced by U+FFFD).
#include "base/Texte.h"
#include "fuzz/Commun.h"
#include "service/DocumentResultat.h"

#include <QXmlStreamReader>

namespace {

bool permis(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    initialiserFuzz();
    const QString texte = Texte::depuisUtf8(
        QByteArrayView(reinterpret_cast<const char*>(donnees), static_cast<qsizetype>(taille)));
    QList<uint> attendu = texte.toUcs4();
    for (uint& c : attendu)
        if (!permis(c))
            c = 0xFFFD;

    const QByteArray fichier =
        Resultat::enveloppe("Commande", texte, QStringLiteral("C"), texte).serialiser();
    // Qt's stream reader is a conforming XML 1.0 parser: it refuses what XML forbids.
    QXmlStreamReader relu(fichier);
    QString libelle;
    bool trouve = false;
    while (!relu.atEnd()) {
        if (relu.readNext() == QXmlStreamReader::StartElement && relu.name() == QLatin1String("Libelle")) {
            libelle = relu.readElementText();
            trouve = true;
        }
    }
    EXIGER(!relu.hasError() && trouve);
    EXIGER(libelle.toUcs4() == attendu);
    return 0;
}
