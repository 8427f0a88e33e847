#include "service/DocumentResultat.h"

#include "base/Texte.h"

#include <sstream>

DocumentResultat::DocumentResultat()
{
    m_document.append_child("Configurateur");
}

// A declaration of the answer's own is rewritten on output.
DocumentResultat::DocumentResultat(LectureXml depart) : m_document(std::move(depart).prendreDocument()) {}

pugi::xml_node DocumentResultat::racine() const
{
    return m_document.child("Configurateur");
}

pugi::xml_node DocumentResultat::ajouter(pugi::xml_node parent, const char* nom, const QString& texte)
{
    pugi::xml_node element = parent.append_child(nom);
    if (element && !texte.isEmpty()) {
        const std::optional<QString> remplace = Xml::remplacerInterdits(texte);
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
