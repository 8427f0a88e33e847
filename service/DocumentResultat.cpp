#include "service/DocumentResultat.h"

#include "base/Erreur.h"
#include "base/Limites.h"
#include "base/Texte.h"

#include <QList>
#include <algorithm>
#include <sstream>

namespace {

constexpr unsigned OptionsLecture = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;

bool permisEnXml(char32_t point)
{
    return point == 0x9 || point == 0xA || point == 0xD || (point >= 0x20 && point <= 0xD7FF) ||
           (point >= 0xE000 && point <= 0xFFFD) || (point >= 0x10000 && point <= 0x10FFFF);
}

// XML 1.0 cannot carry control characters (not even as &#7;), U+FFFE, U+FFFF or a
// lone surrogate: each becomes U+FFFD, so that the file reads back under any
// conforming parser. nullopt when the text is fine as it is.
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

std::optional<QString> remplacerInterdits(const char* utf8)
{
    // Plain ASCII text, the usual case, needs no decoding.
    for (const char* c = utf8; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20 || static_cast<unsigned char>(*c) >= 0x80)
            return remplacerInterdits(Texte::depuisUtf8(utf8));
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

DocumentResultat::DocumentResultat(const QByteArray& texteDepart)
{
    // pugixml honours the text's own declaration or BOM; a declaration is rewritten on output.
    const pugi::xml_parse_result lu = m_document.load_buffer(
        texteDepart.constData(), static_cast<size_t>(texteDepart.size()), OptionsLecture);
    if (!lu)
        throw Erreur(QStringLiteral("Le document XML reçu est illisible : %1 (position %2).")
                         .arg(QString::fromUtf8(lu.description()))
                         .arg(lu.offset));
    if (!assainir(m_document))
        throw Erreur(QStringLiteral("Le document XML reçu est imbriqué sur plus de %1 niveaux.")
                         .arg(Limites::ProfondeurMaxXml));
}

pugi::xml_node DocumentResultat::racine() const
{
    return m_document.child("Configurateur");
}

pugi::xml_node DocumentResultat::ajouter(pugi::xml_node parent, const char* nom, const QString& texte)
{
    pugi::xml_node element = parent.append_child(nom);
    if (element && !texte.isEmpty()) {
        const std::optional<QString> remplace = remplacerInterdits(texte);
        element.text().set(Texte::versUtf8(remplace ? *remplace : texte).constData());
    }
    return element;
}

QByteArray DocumentResultat::serialiser() const
{
    std::ostringstream flux;
    flux << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n";
    for (pugi::xml_node noeud : m_document.children()) {
        if (noeud.type() == pugi::node_declaration)
            continue;
        std::ostringstream texte;
        noeud.print(texte, "", pugi::format_raw, pugi::encoding_utf8);
        // A carriage return inside a text would read back as a line feed: it goes out
        // as a reference. The document's own line ends are added here, outside.
        for (const char c : texte.str()) {
            if (c == '\r')
                flux << "&#13;";
            else
                flux << c;
        }
        flux << "\r\n";
    }
    const std::string utf8 = flux.str();
    return Texte::versLatin1AvecReferences(
        QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

FichierRemplace DocumentResultat::preparer(const QString& chemin) const
{
    FichierRemplace fichier(chemin, Resultat::ObjetFichierResultat);
    fichier.ecrire(serialiser());
    // The document is followed by one more line end: the file ends with an empty
    // line, the layout hosts have always read.
    fichier.ecrire("\r\n");
    fichier.terminer();
    return fichier;
}

void DocumentResultat::ecrire(const QString& chemin) const
{
    preparer(chemin).valider();
}

namespace Resultat {

DocumentResultat enveloppe(const char* etape, const QString& recordId, const QString& code,
                           const QString& libelle)
{
    DocumentResultat document;
    if (pugi::xml_node racine = document.racine()) {
        DocumentResultat::ajouter(racine, "Project", recordId);
        pugi::xml_node element = DocumentResultat::ajouter(racine, etape);
        DocumentResultat::ajouter(element, "Code", code);
        DocumentResultat::ajouter(element, "Libelle", libelle);
    }
    return document;
}

} // namespace Resultat
