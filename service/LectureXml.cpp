#include "service/LectureXml.h"

#include "base/Erreur.h"
#include "base/Limites.h"
#include "base/Texte.h"

namespace {

constexpr unsigned OptionsLecture = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;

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
        if (noeud.type() == pugi::node_cdata) {
            pugi::xml_node texte = noeud.parent().insert_child_before(pugi::node_pcdata, noeud);
            texte.set_value(noeud.value());
            noeud.parent().remove_child(noeud);
            noeud = texte;
        }
        if (const auto texte = remplacerInterdits(noeud.value()))
            noeud.set_value(Texte::versUtf8(*texte).constData());
        for (pugi::xml_attribute attribut : noeud.attributes())
            if (const auto valeur = remplacerInterdits(attribut.value()))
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
