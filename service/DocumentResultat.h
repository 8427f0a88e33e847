#pragma once

#include "service/FichierRemplace.h"
#include "service/LectureXml.h"

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

// The XML document a step hands the host through the result file: root
// Configurateur, ISO-8859-1, the declaration and the root each on one line ended
// by CR LF.
class DocumentResultat
{
public:
    // An empty Configurateur root.
    DocumentResultat();
    // Starts from an answer read (the retrieval answer), its content kept.
    explicit DocumentResultat(LectureXml depart);

    // The Configurateur root among the top-level nodes, or an empty node.
    pugi::xml_node racine() const;

    // Appends an element as the last child of parent; with a text, sets it.
    static pugi::xml_node ajouter(pugi::xml_node parent, const char* nom, const QString& texte = QString());

    // The file's bytes: characters outside ISO-8859-1 as numeric references.
    QByteArray serialiser() const;

    // Replaces the file atomically with the serialised document and one more CR LF;
    // a failed write leaves an earlier file whole. Throws Erreur naming the file.
    void ecrire(const QString& chemin) const;

    // The same, up to the last step: the new file is complete on the disk and
    // replaces the old one when validated.
    FichierRemplace preparer(const QString& chemin) const;

private:
    pugi::xml_document m_document;
};

namespace Resultat {

// The status envelope of the check and order steps: Project, then etape with Code and Libelle.
DocumentResultat enveloppe(const char* etape, const QString& recordId, const QString& code,
                           const QString& libelle);

inline const QString ObjetFichierResultat = QStringLiteral("le fichier résultat");

} // namespace Resultat
