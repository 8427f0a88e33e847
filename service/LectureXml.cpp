#include "service/LectureXml.h"

#include "base/Erreur.h"
#include "base/Limites.h"
#include "base/Texte.h"

#include <algorithm>
#include <cstring>

namespace {

// References are resolved here, not by pugixml: it would turn &#0; into a NUL that
// ends the text wherever it is read.
constexpr unsigned OptionsLecture =
    (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_comments | pugi::parse_pi;

bool permisEnXml(char32_t point)
{
    return point == 0x9 || point == 0xA || point == 0xD || (point >= 0x20 && point <= 0xD7FF) ||
           (point >= 0xE000 && point <= 0xFFFD) || (point >= 0x10000 && point <= 0x10FFFF);
}

} // namespace

namespace Xml {

// XML 1.0 cannot carry control characters, not even as &#7;.
std::optional<QString> remplacerInterdits(const QString& texte)
{
    std::optional<QString> sortie;
    const qsizetype n = texte.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texte.at(i);
        bool permis = permisEnXml(c.unicode());
        qsizetype longueur = 1;
        if (c.isHighSurrogate() && i + 1 < n && texte.at(i + 1).isLowSurrogate()) {
            longueur = 2; // a character beyond U+FFFF: always allowed
            permis = true;
        } else if (c.isSurrogate()) {
            permis = false;
        }
        if (!permis && !sortie)
            sortie = texte.left(i);
        if (sortie) {
            if (permis)
                sortie->append(texte.mid(i, longueur));
            else
                sortie->append(QChar(QChar::ReplacementCharacter));
        }
        i += longueur - 1;
    }
    return sortie;
}

} // namespace Xml

namespace {

std::optional<QString> remplacerInterdits(const char* utf8)
{
    // Plain ASCII text, the usual case, needs no decoding.
    for (const char* c = utf8; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || static_cast<unsigned char>(*c) >= 0x80)
            return Xml::remplacerInterdits(Texte::depuisUtf8(utf8));
    return std::nullopt;
}

// The code point of a character reference's digits, or -1 for one pugixml would keep
// as written; past U+10FFFF, or a surrogate, U+FFFD.
qint64 pointReference(const char* debut, const char* fin)
{
    const bool hexadecimal = *debut == 'x';
    const char* c = debut + (hexadecimal ? 1 : 0);
    if (c == fin)
        return -1;
    qint64 point = 0;
    for (; c < fin; ++c) {
        int chiffre = -1;
        if (*c >= '0' && *c <= '9')
            chiffre = *c - '0';
        else if (hexadecimal && (*c | ' ') >= 'a' && (*c | ' ') <= 'f')
            chiffre = (*c | ' ') - 'a' + 10;
        if (chiffre < 0)
            return -1;
        point = std::min<qint64>(point * (hexadecimal ? 16 : 10) + chiffre, 0x110000);
    }
    // A surrogate is no character: two references cannot make a pair.
    return point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF) ? 0xFFFD : point;
}

// A text or attribute value with its references resolved as pugixml resolves them
// (the five named entities, decimal and hexadecimal character references, anything
// else kept as written); nullopt when it holds none.
std::optional<QString> resoudreReferences(const char* utf8)
{
    const char* et = std::strchr(utf8, '&');
    if (!et)
        return std::nullopt;
    static constexpr std::pair<QByteArrayView, char16_t> Nommees[] = {
        {QByteArrayView("lt"), u'<'},    {QByteArrayView("gt"), u'>'},   {QByteArrayView("amp"), u'&'},
        {QByteArrayView("apos"), u'\''}, {QByteArrayView("quot"), u'"'},
    };
    QString texte = Texte::depuisUtf8(QByteArrayView(utf8, et));
    const char* c = et;
    while (*c) {
        const char* suite = std::strchr(c + 1, '&');
        if (!suite)
            suite = c + std::strlen(c);
        const char* pointVirgule = std::find(c, suite, ';');
        const QByteArrayView nom(c + 1, pointVirgule);
        std::optional<char32_t> caractere;
        if (*c == '&' && pointVirgule != suite) {
            if (nom.startsWith('#')) {
                if (const qint64 point = pointReference(nom.data() + 1, pointVirgule); point >= 0)
                    caractere = static_cast<char32_t>(point);
            } else {
                for (const auto& [entite, valeur] : Nommees)
                    if (nom == entite)
                        caractere = valeur;
            }
        }
        if (caractere) {
            // U+0000 and the like stay in the text, to be replaced with U+FFFD.
            if (*caractere > 0xFFFF)
                texte += QString::fromUcs4(&*caractere, 1);
            else
                texte += QChar(static_cast<char16_t>(*caractere));
            c = pointVirgule + 1;
        }
        texte += Texte::depuisUtf8(QByteArrayView(c, suite));
        c = suite;
    }
    return texte;
}

// A value read back: references resolved (but in a CDATA section, which has none),
// then what XML 1.0 cannot carry replaced; nullopt when it is fine as it is.
std::optional<QString> valeurLue(const char* utf8, bool references)
{
    if (const auto resolue = references ? resoudreReferences(utf8) : std::nullopt) {
        const auto remplacee = Xml::remplacerInterdits(*resolue);
        return remplacee ? remplacee : resolue;
    }
    return remplacerInterdits(utf8);
}

// Walks the whole tree without recursion, replacing what XML 1.0 cannot carry in
// every text, attribute value, comment and processing instruction; false when the
// tree nests deeper than allowed.
bool assainir(pugi::xml_node racine)
{
    int profondeur = 0;
    pugi::xml_node noeud = racine.first_child();
    while (noeud) {
        // Text the parser must not normalise: a CDATA section's line ends would not read
        // back, an escaped text's do (see serialiser).
        const bool cdata = noeud.type() == pugi::node_cdata;
        if (cdata) {
            pugi::xml_node texte = noeud.parent().insert_child_before(pugi::node_pcdata, noeud);
            texte.set_value(noeud.value());
            noeud.parent().remove_child(noeud);
            noeud = texte;
        }
        // Only texts and attribute values hold references; comments and processing
        // instructions are taken as written.
        const bool references = noeud.type() == pugi::node_pcdata && !cdata;
        if (const auto texte = valeurLue(noeud.value(), references))
            noeud.set_value(Texte::versUtf8(*texte).constData());
        for (pugi::xml_attribute attribut : noeud.attributes())
            if (const auto valeur = valeurLue(attribut.value(), true))
                attribut.set_value(Texte::versUtf8(*valeur).constData());
        if (noeud.first_child()) {
            if (++profondeur > Limites::ProfondeurMaxXml)
                return false;
            noeud = noeud.first_child();
            continue;
        }
        while (!noeud.next_sibling() && noeud.parent() != racine) {
            noeud = noeud.parent();
            --profondeur;
        }
        noeud = noeud.next_sibling();
    }
    return true;
}

} // namespace

LectureXml::LectureXml(const QByteArray& texte)
{
    const pugi::xml_parse_result lu =
        m_document.load_buffer(texte.constData(), static_cast<size_t>(texte.size()), OptionsLecture);
    if (!lu)
        throw Erreur(QStringLiteral("Le document XML reçu est illisible : %1 (position %2).")
                         .arg(QString::fromUtf8(lu.description()))
                         .arg(lu.offset));
    if (!assainir(m_document))
        throw Erreur(QStringLiteral("Le document XML reçu est imbriqué sur plus de %1 niveaux.")
                         .arg(Limites::ProfondeurMaxXml));
}

pugi::xml_node LectureXml::racine() const
{
    return m_document.child("Configurateur");
}

QString LectureXml::texte(const char* element) const
{
    return Texte::depuisUtf8(racine().child(element).text().get());
}

pugi::xml_document LectureXml::prendreDocument() &&
{
    return std::move(m_document);
}
