#pragma once

#include "service/DocumentResultat.h"
#include "service/Json.h"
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

inline const QString ObjetImage = QStringLiteral("l’image du devis");

// Where the picture goes: next to the result file, named after the record.
QString cheminImage(const QString& fichierTemp, const QString& project);

// A record id usable as a file name: no separator, not "." or "..", no control character.
bool estNomDeFichierSimple(const QString& project);

// Reads Project from the retrieval answer; throws Erreur when it is not an XML
// document with a Configurateur root.
QString lireProject(const QByteArray& reponseRecuperation);

// A quotation record read: its quote elements (Image still empty) and, when it
// carries one, its picture's bytes.
struct EnregistrementLu
{
    ElementsDevis elements;
    std::optional<QByteArray> image;
};

// The record's JSON to the eight elements. The text is taken and worked on in
// place: the picture's Base64 is decoded where it stands, so a large record is never
// copied. Throws Erreur when the record is no JSON object with an id, or its
// picture's Base64 text is invalid.
EnregistrementLu lireEnregistrement(QByteArray enregistrementJson);

// lireEnregistrement, then the picture saved at cheminImage. Throws Erreur as
// lireEnregistrement does, or when the picture is unreadable.
ElementsDevis convertirEnregistrement(QByteArray enregistrementJson, const QString& cheminImage);

// The result document: the retrieval answer with the eight elements appended.
DocumentResultat documentDevis(const QByteArray& reponseRecuperation, const ElementsDevis& elements);

} // namespace Devis

struct EntreesRecuperation
{
    AccesPlateforme acces;
    QString UrlRecuperation;
    QString FichierTemp;
};

// "Récupérer le devis": the retrieval answer (client2, nothing prepared), the
// priced record (client1, platform set-up), the picture and the result document.
// Throws Erreur on any failure, and then leaves the result file and the picture as
// they were: the picture replaces an earlier one only together with its document.
ElementsDevis RecupererDevis(const EntreesRecuperation& entrees, ClientHttp& client1, ClientHttp& client2);
