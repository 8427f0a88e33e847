#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <pugixml.hpp>

// An XML answer read (the gateway's token answer, the retrieval answer): refused
// unless well-formed and nested at most Limites::ProfondeurMaxXml deep; every text,
// attribute value, comment and processing instruction kept whole, with what XML 1.0
// cannot carry replaced by U+FFFD; CDATA sections as plain text.
class LectureXml
{
public:
    // pugixml honours the text's own declaration or BOM. Throws Erreur when the
    // text is not well-formed XML, or nests too deep.
    explicit LectureXml(const QByteArray& texte);

    // The Configurateur root among the top-level nodes, or an empty node.
    pugi::xml_node racine() const;

    // The text of the root's child element of that name; empty when absent.
    QString texte(const char* element) const;

    // The document read, for the result document built on it.
    pugi::xml_document prendreDocument() &&;

private:
    pugi::xml_document m_document;
};

namespace Xml {

// The text with each character XML 1.0 cannot carry (control characters, U+FFFE,
// U+FFFF, a lone surrogate) replaced by U+FFFD, so that it reads back under any
// conforming parser; nullopt when the text is fine as it is.
std::optional<QString> remplacerInterdits(const QString& texte);

} // namespace Xml
