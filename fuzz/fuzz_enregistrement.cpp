// The quote's two answers: the retrieval answer (XML) and the priced record (JSON)
// with its picture, up to the result document. Input: the XML, a NUL, the JSON.
#include "fuzz/Commun.h"
#include "quote/RecupererDevis.h"

#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    initialiserFuzz();
    // On a RAM file system, so that syncing the picture costs nothing.
    static QTemporaryDir dossier(QStringLiteral("/dev/shm/fuzz-enregistrement-XXXXXX"));
    const QByteArray entree = octets(donnees, taille);
    const qsizetype separation = entree.indexOf('\0');
    const QByteArray reponse = separation < 0 ? entree : entree.left(separation);
    const QByteArray enregistrement = separation < 0 ? QByteArray() : entree.mid(separation + 1);
    try {
        // The step's own path: the answer read once, the record converted, the document built.
        LectureXml lue(reponse);
        const QString project = Devis::lireProject(lue);
        const Devis::Conversion conversion =
            Devis::convertirEnregistrement(enregistrement, dossier.filePath(QStringLiteral("image.bmp")));
        const QByteArray document = Devis::documentDevis(std::move(lue), conversion.elements).serialiser();
        EXIGER(document.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"));
        (void)project;
    } catch (const Erreur&) {
    }
    return 0;
}
