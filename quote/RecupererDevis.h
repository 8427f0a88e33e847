#pragma once

#include "service/DocumentResultat.h"
#include "service/FichierRemplace.h"
#include "service/Json.h"
#include "service/LectureXml.h"
#include "service/Plateforme.h"

#include <optional>

class ClientHttp;

// The eight quote elements, in the order they are written.
struct ElementsDevis
{
    QString Libelle;
    QString Detail;
    QString Repere;
    QString EcoTaxe;
    QString Quantite;
    QString PrixPublic;
    QString PrixAchat;
    QString Image;
};

namespace Devis {

// The product's detail text: six blocks, LF line breaks, absent members adding nothing.
QString composerDetail(const ValeurJson& produit);

// Where the picture goes: next to the result file, named after the record.
QString cheminImage(const QString& fichierTemp, const QString& project);

// A record id usable as a file name: no separator, not "." or "..", no control character.
bool estNomDeFichierSimple(const QString& project);

// Project from the retrieval answer; throws Erreur when it has no Configurateur root.
QString lireProject(const LectureXml& reponseRecuperation);

// A quotation record converted: its quote elements and, when it carries a picture
// and a path was given, the picture's bitmap complete on the disk, not yet in place.
struct Conversion
{
    ElementsDevis elements;
    std::optional<FichierRemplace> image;
};

// The record's JSON to the eight elements and the picture, through EnregistrerImage
// at cheminImage. The text is taken and worked on in place: the picture's Base64 is
// decoded where it stands, so a large record is never copied. Throws Erreur when the
// record is no JSON object with an id, or its picture is unreadable; then nothing is
// left on the disk.
Conversion convertirEnregistrement(QByteArray enregistrementJson, const QString& cheminImage);

// The result document: the retrieval answer with the eight elements appended.
DocumentResultat documentDevis(LectureXml reponseRecuperation, const ElementsDevis& elements);

} // namespace Devis

struct EntreesRecuperation
{
    AccesPlateforme acces;
    QString UrlRecuperation;
    QString FichierTemp;
};

// "Récupérer le devis": the retrieval answer (clientPasserelle, nothing prepared),
// the priced record (clientPlateforme, platform set-up), the picture and the result
// document. Throws Erreur on any failure, and then leaves the result file and the
// picture as they were: the picture replaces an earlier one only together with its
// document.
ElementsDevis RecupererDevis(const EntreesRecuperation& entrees, ClientHttp& clientPlateforme,
                             ClientHttp& clientPasserelle);
