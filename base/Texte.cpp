#include "base/Texte.h"

#include "base/Limites.h"

#include <QList>
#include <QStringDecoder>
#include <array>

namespace Texte {

namespace {

// Windows-1252 differs from ISO-8859-1 only in 0x80-0x9F. The table is ours so that
// the same decoding serves where Qt has no ICU (Windows); the five unassigned bytes
// become the C1 controls of the same value, as ICU does.
constexpr std::array<char16_t, 32> Windows1252_80_9F = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString decoder(QStringDecoder decodeur, QByteArrayView octets)
{
    return decodeur.decode(octets);
}

// The charset parameter of a Content-Type, lower case, without quotes; empty when none.
QByteArray jeuDeCaracteres(const QByteArray& typeContenu)
{
    const qsizetype position = typeContenu.toLower().indexOf("charset=");
    if (position < 0)
        return QByteArray();
    QByteArray jeu = typeContenu.mid(position + 8).trimmed();
    if (const qsizetype fin = jeu.indexOf(';'); fin >= 0)
        jeu.truncate(fin);
    jeu = jeu.trimmed().toLower();
    if (jeu.startsWith('"') && jeu.endsWith('"') && jeu.size() >= 2)
        jeu = jeu.mid(1, jeu.size() - 2);
    return jeu;
}

bool estWindows1252(const QByteArray& jeu)
{
    return jeu == "windows-1252" || jeu == "cp1252" || jeu == "x-cp1252";
}

bool estUtf8(const QByteArray& jeu)
{
    return jeu == "utf-8" || jeu == "utf8";
}

} // namespace

QString depuisWindows1252(QByteArrayView octets)
{
    QString texte(octets.size(), Qt::Uninitialized);
    char16_t* sortie = reinterpret_cast<char16_t*>(texte.data());
    for (const char c : octets) {
        const auto octet = static_cast<unsigned char>(c);
        *sortie++ = octet >= 0x80 && octet <= 0x9F ? Windows1252_80_9F[octet - 0x80] : char16_t(octet);
    }
    return texte;
}

bool estUtf8Valide(const QByteArray& octets)
{
    return QByteArrayView(octets).isValidUtf8();
}

QString decoderFichierHote(const QByteArray& octets)
{
    // The BOM tells the encoding; QStringDecoder drops the BOM itself.
    if (const auto encodage = QStringConverter::encodingForData(octets)) {
        if (octets.startsWith("\xEF\xBB\xBF") || *encodage != QStringConverter::Utf8)
            return decoder(QStringDecoder(*encodage), octets);
    }
    // A whole document: a leading U+FEFF is its byte-order mark.
    if (estUtf8Valide(octets))
        return QString::fromUtf8(octets);
    return depuisWindows1252(octets);
}

QByteArray versUtf8(const QString& texte)
{
    return texte.toUtf8();
}

QString depuisUtf8(QByteArrayView octets)
{
    QStringDecoder decodeur(QStringConverter::Utf8,
                            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decodeur.decode(octets);
}

QByteArray versLatin1AvecReferences(const QString& texte)
{
    QByteArray sortie;
    sortie.reserve(texte.size());
    for (const uint point : texte.toUcs4()) {
        if (point <= 0xFF)
            sortie.append(static_cast<char>(point));
        else
            sortie.append("&#").append(QByteArray::number(point)).append(';');
    }
    return sortie;
}

QString decoderCorpsHttp(const QByteArray& corps, const QByteArray& typeContenu)
{
    const QByteArray jeu = jeuDeCaracteres(typeContenu);
    if (estWindows1252(jeu))
        return depuisWindows1252(corps);
    if (!jeu.isEmpty()) {
        QStringDecoder decodeur(jeu.constData());
        if (decodeur.isValid())
            return decodeur.decode(corps);
    }
    if (estUtf8Valide(corps))
        return QString::fromUtf8(corps);
    return depuisWindows1252(corps);
}

QByteArray corpsHttpEnUtf8(QByteArray corps, const QByteArray& typeContenu)
{
    const QByteArray jeu = jeuDeCaracteres(typeContenu);
    if ((jeu.isEmpty() || estUtf8(jeu)) && estUtf8Valide(corps)) {
        // A byte-order mark opens the body, it is not part of it (dropped without a copy).
        if (corps.startsWith("\xEF\xBB\xBF"))
            corps.remove(0, 3);
        return corps;
    }
    return versUtf8(decoderCorpsHttp(corps, typeContenu));
}

QString citer(const QString& valeur)
{
    if (valeur.size() <= Limites::LongueurMaxCitation)
        return valeur;
    return valeur.left(Limites::LongueurMaxCitation) + QStringLiteral("… (%1 caractères)").arg(valeur.size());
}

} // namespace Texte
