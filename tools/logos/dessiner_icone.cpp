// Draws the program's icon into assets/icone/configurateur-quelt.ico: a neutral
// product picture (a window on a rounded tile), one image per size, each drawn at its
// own size so that the small ones stay sharp. Run once when the artwork changes; the
// icon is committed and compiled into the Windows executable.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>
#include <QtEndian>
#include <cstdio>
#include <vector>

namespace {

QImage dessiner(int taille)
{
    QImage image(taille, taille, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = taille;
    // Lines never thinner than a pixel, so the 16 px image keeps its frame.
    const qreal trait = std::max(1.0, t / 16);

    const QRectF tuile(t * 0.03, t * 0.03, t * 0.94, t * 0.94);
    QLinearGradient fond(tuile.topLeft(), tuile.bottomLeft());
    fond.setColorAt(0, QColor(0x3A6EA5));
    fond.setColorAt(1, QColor(0x1D3557));
    p.setPen(Qt::NoPen);
    p.setBrush(fond);
    p.drawRoundedRect(tuile, t * 0.18, t * 0.18);

    const QRectF fenetre(t * 0.24, t * 0.18, t * 0.52, t * 0.64);
    QLinearGradient verre(fenetre.topLeft(), fenetre.bottomRight());
    verre.setColorAt(0, QColor(0xE3F2FD));
    verre.setColorAt(1, QColor(0x90CAF9));
    p.setBrush(verre);
    p.setPen(QPen(QColor(0xFFFFFF), trait, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawRect(fenetre);
    p.drawLine(QPointF(fenetre.center().x(), fenetre.top()), QPointF(fenetre.center().x(), fenetre.bottom()));
    p.drawLine(QPointF(fenetre.left(), fenetre.center().y()), QPointF(fenetre.right(), fenetre.center().y()));
    // A sill under the window, from 32 px up where there is room for it.
    if (taille >= 32) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFFFFFF));
        p.drawRect(QRectF(fenetre.left() - trait * 1.5, fenetre.bottom() + trait, fenetre.width() + trait * 3,
                          trait));
    }
    p.end();
    return image;
}

// One ICO file of PNG images (read by Windows Vista and later, and by Wine): Qt's own
// ICO writer puts a single image in a file.
QByteArray fichierIco(const std::vector<int>& tailles)
{
    std::vector<QByteArray> images;
    for (const int taille : tailles) {
        QByteArray png;
        QBuffer tampon(&png);
        tampon.open(QIODevice::WriteOnly);
        dessiner(taille).save(&tampon, "PNG");
        images.push_back(png);
    }
    QByteArray ico;
    const auto mot = [&ico](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        ico.append(reinterpret_cast<const char*>(&le), sizeof le);
    };
    const auto double_mot = [&ico](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        ico.append(reinterpret_cast<const char*>(&le), sizeof le);
    };
    mot(0);
    mot(1); // icon
    mot(static_cast<quint16>(tailles.size()));
    quint32 position = static_cast<quint32>(6 + 16 * tailles.size());
    for (size_t i = 0; i < tailles.size(); ++i) {
        const char cote = static_cast<char>(tailles[i] >= 256 ? 0 : tailles[i]); // 0 means 256
        ico.append(cote);
        ico.append(cote);
        ico.append('\0'); // no palette
        ico.append('\0');
        mot(1);  // planes
        mot(32); // bits per pixel
        double_mot(static_cast<quint32>(images[i].size()));
        double_mot(position);
        position += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray& png : images)
        ico.append(png);
    return ico;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString chemin =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("assets/icone/configurateur-quelt.ico");
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly) ||
        fichier.write(fichierIco({16, 20, 24, 32, 40, 48, 64, 128, 256})) < 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(chemin), qPrintable(fichier.errorString()));
        return 1;
    }
    return 0;
}
