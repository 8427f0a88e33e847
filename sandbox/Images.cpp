/*
 * Draws product pictures with QPainter on a white RGB32 image and encodes them as PNG, JPEG or
 * BMP. dessiner chooses one of four drawing routines by Dessin. fenetre draws an outer frame and
 * two vantail halves, each with its own frame, an optional lower panel and a vitrage pane; porte
 * and volet draw their own parts. Every thickness and position is derived from the target
 * rectangle, so a picture scales with the size that tailleProportionnelle gives. The encoded bytes
 * go into a QByteArray through a QBuffer, and dessinerBase64 turns them into text.
 */
#include "sandbox/Images.h"

#include "sandbox/Erreur.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <algorithm>
#include <cmath>

namespace Sandbox::Images {

namespace {

// Colours shared by every drawing; a frame is white or wood according to Apparence::teinteBois.
const QColor Contour(70, 74, 80);
const QColor CadreBlanc(244, 244, 242);
const QColor CadreBois(139, 94, 52);
const QColor Verre(178, 214, 234);
const QColor Reflet(214, 234, 246);
const QColor Poignee(60, 60, 64);

QColor couleurCadre(const Apparence& apparence)
{
    return apparence.teinteBois ? CadreBois : CadreBlanc;
}

// Every part gets the same 1 px outline. This leaves the pen set, so routines that draw lines
// afterwards set their own pen first.
void rectangle(QPainter& p, const QRectF& r, const QColor& fond)
{
    p.setPen(QPen(Contour, 1.0));
    p.setBrush(fond);
    p.drawRect(r);
}

// A glazed pane with a diagonal reflection, and glazing bars when asked for.
void vitrage(QPainter& p, const QRectF& r, const Apparence& apparence)
{
    rectangle(p, r, Verre);
    // The reflection is one twelfth of the pane width, at least 2 px: a 120 px pane gets a 10 px
    // stroke.
    p.setPen(QPen(Reflet, std::max(2.0, r.width() / 12.0)));
    p.drawLine(QPointF(r.left() + r.width() * 0.2, r.bottom() - r.height() * 0.15),
               QPointF(r.left() + r.width() * 0.55, r.top() + r.height() * 0.2));
    if (apparence.croisillons) {
        p.setPen(QPen(QColor(196, 160, 64), std::max(1.5, r.width() / 40.0)));
        p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
        // One vertical bar at the centre and two horizontal bars at one and two thirds of the
        // height cut the pane into six.
        for (int i = 1; i < 3; ++i) {
            const double y = r.top() + r.height() * i / 3.0;
            p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        }
    }
}

// One casement: its own frame around the glazing, and a lower panel when the
// part below the glass is opaque (French window).
void vantail(QPainter& p, const QRectF& r, double epaisseur, double partPanneau, const Apparence& apparence)
{
    rectangle(p, r, couleurCadre(apparence));
    // The glazing sits inside the casement frame, inset by its thickness on every side.
    QRectF interieur = r.adjusted(epaisseur, epaisseur, -epaisseur, -epaisseur);
    if (partPanneau > 0.0) {
        // partPanneau is the share of the inside height given to the panel. With 0.25 and a 200 px
        // inside, the panel is 50 px, and the glass then stops one frame thickness above it.
        const double hauteurPanneau = interieur.height() * partPanneau;
        const QRectF panneau(interieur.left(), interieur.bottom() - hauteurPanneau, interieur.width(),
                             hauteurPanneau);
        rectangle(p, panneau.adjusted(epaisseur / 2, epaisseur / 2, -epaisseur / 2, -epaisseur / 2),
                  couleurCadre(apparence).darker(108));
        interieur.setBottom(panneau.top() - epaisseur);
    }
    vitrage(p, interieur, apparence);
}

void poignee(QPainter& p, QPointF centre, double echelle)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Poignee);
    p.drawRoundedRect(QRectF(centre.x() - echelle / 2, centre.y() - echelle * 2, echelle, echelle * 4),
                      echelle / 3, echelle / 3);
}

void fenetre(QPainter& p, const QRectF& r, const Apparence& apparence, double partPanneau)
{
    // The frame thickness is one eighteenth of the shorter side, at least 3 px: a 299 px wide
    // rectangle gives about 16.6 px.
    const double e = std::max(3.0, std::min(r.width(), r.height()) / 18.0);
    rectangle(p, r, couleurCadre(apparence));
    const QRectF dormant = r.adjusted(e, e, -e, -e);
    const double moitie = dormant.width() / 2.0;
    // The inside is split into two equal casements whose frames are 0.7 times the outer frame
    // thickness.
    vantail(p, QRectF(dormant.left(), dormant.top(), moitie, dormant.height()), e * 0.7, partPanneau,
            apparence);
    vantail(p, QRectF(dormant.left() + moitie, dormant.top(), moitie, dormant.height()), e * 0.7, partPanneau,
            apparence);
    // The handle sits just right of the centre line, on the right casement, and is scaled from the
    // frame thickness with a minimum of 2 px.
    poignee(p, QPointF(dormant.center().x() + e * 0.4, dormant.center().y()), std::max(2.0, e * 0.5));
}

void porte(QPainter& p, const QRectF& r, const Apparence& apparence)
{
    const double e = std::max(3.0, std::min(r.width(), r.height()) / 16.0);
    rectangle(p, r, couleurCadre(apparence));
    // There is no bottom inset, so the leaf reaches the bottom edge like a threshold.
    const QRectF ouvrant = r.adjusted(e, e, -e, 0);
    const QColor teinte = apparence.teinteBois ? CadreBois : QColor(92, 110, 128);
    rectangle(p, ouvrant, teinte);
    const QRectF oculus(ouvrant.left() + ouvrant.width() * 0.35, ouvrant.top() + ouvrant.height() * 0.12,
                        ouvrant.width() * 0.3, ouvrant.height() * 0.4);
    vitrage(p, oculus, apparence);
    p.setPen(QPen(teinte.darker(130), std::max(1.0, e / 4)));
    // Two moulding lines run across the leaf at 62 % and 78 % of its height, with a 15 % margin on
    // each side.
    for (const double y : {0.62, 0.78}) {
        const double hauteur = ouvrant.top() + ouvrant.height() * y;
        p.drawLine(QPointF(ouvrant.left() + ouvrant.width() * 0.15, hauteur),
                   QPointF(ouvrant.right() - ouvrant.width() * 0.15, hauteur));
    }
    poignee(p, QPointF(ouvrant.right() - ouvrant.width() * 0.1, ouvrant.center().y()),
            std::max(2.0, e * 0.6));
}

void volet(QPainter& p, const QRectF& r, const Apparence& apparence)
{
    const QColor cadre = couleurCadre(apparence);
    // The box is 14 % of the height (at least 8 px), and the side rails are one thirtieth of the
    // width (at least 3 px).
    const double coffre = std::max(8.0, r.height() * 0.14);
    const double coulisse = std::max(3.0, r.width() / 30.0);
    rectangle(p, QRectF(r.left(), r.top(), r.width(), coffre), cadre);
    rectangle(p, QRectF(r.left(), r.top() + coffre, coulisse, r.height() - coffre), cadre.darker(110));
    rectangle(p, QRectF(r.right() - coulisse, r.top() + coffre, coulisse, r.height() - coffre),
              cadre.darker(110));
    const QRectF tablier(r.left() + coulisse, r.top() + coffre, r.width() - 2 * coulisse,
                         r.height() - coffre);
    // Slats are about one twenty-fourth of the apron height, at least 4 px. The last slat is cut
    // at the apron bottom, and shades alternate by rank.
    const double lame = std::max(4.0, tablier.height() / 24.0);
    int rang = 0;
    for (double y = tablier.top(); y < tablier.bottom(); y += lame, ++rang) {
        const double bas = std::min(y + lame, tablier.bottom());
        rectangle(p, QRectF(tablier.left(), y, tablier.width(), bas - y),
                  rang % 2 == 0 ? cadre.darker(104) : cadre.darker(114));
    }
}

const char* nomQt(Format format)
{
    // There is no default case: Png, and any value outside the enum, reach the "PNG" return after
    // the switch.
    switch (format) {
    case Format::Jpeg:
        return "JPEG";
    case Format::Bmp:
        return "BMP";
    case Format::Png:
        break;
    }
    return "PNG";
}

} // namespace

// Names match exactly and in lower case only, so "PNG" gives nothing; "jpg" is accepted as well as
// "jpeg".
std::optional<Format> lireFormat(const std::string& nom)
{
    if (nom == "png")
        return Format::Png;
    if (nom == "jpeg" || nom == "jpg")
        return Format::Jpeg;
    if (nom == "bmp")
        return Format::Bmp;
    return std::nullopt;
}

const char* nomFormat(Format format)
{
    switch (format) {
    case Format::Jpeg:
        return "jpeg";
    case Format::Bmp:
        return "bmp";
    case Format::Png:
        break;
    }
    return "png";
}

Taille tailleProportionnelle(int largeurMm, int hauteurMm)
{
    // Dimensions below 1 count as 1, which keeps the division defined. A 1200 x 1350 product gives
    // a scale of 300 / 1350 and a picture of 267 x 300 px. A 3000 x 100 product would give 300 x
    // 10 px, which the 40 px floor raises to 300 x 40.
    const double l = std::max(1, largeurMm);
    const double h = std::max(1, hauteurMm);
    const double echelle = 300.0 / std::max(l, h);
    return {std::max(40, static_cast<int>(std::lround(l * echelle))),
            std::max(40, static_cast<int>(std::lround(h * echelle)))};
}

QByteArray dessiner(Dessin dessin, const Apparence& apparence, Taille taille, Format format)
{
    // A size below 1 is raised to 1 px. The inner braces destroy the painter, which ends painting
    // before image.save reads the pixels.
    QImage image(std::max(1, taille.largeur), std::max(1, taille.hauteur), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel offset puts 1 px outlines on pixel centres, and the rectangle stays
        // inside the image.
        const QRectF zone(0.5, 0.5, image.width() - 1.0, image.height() - 1.0);
        switch (dessin) {
        case Dessin::Fenetre:
            fenetre(p, zone, apparence, 0.0);
            break;
        case Dessin::PorteFenetre:
            fenetre(p, zone, apparence, 0.25);
            break;
        case Dessin::Porte:
            porte(p, zone, apparence);
            break;
        case Dessin::Volet:
            volet(p, zone, apparence);
            break;
        }
    }
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    // JPEG is saved at quality 90 and the other formats with Qt's default (-1). A failed save
    // throws with 500 as the second argument.
    if (!image.save(&tampon, nomQt(format), format == Format::Jpeg ? 90 : -1))
        throw Erreur(std::string("cannot encode picture as ") + nomFormat(format), 500);
    return octets;
}

std::string dessinerBase64(Dessin dessin, const Apparence& apparence, Taille taille, Format format)
{
    return dessiner(dessin, apparence, taille, format).toBase64().toStdString();
}

} // namespace Sandbox::Images
