/*
 * Brand display: masquerLogos hides all three logos at creation. Then appliquerMarque compares the
 * brand with each known name and, on a match, sets the caption and shows that logo.
 */
#include "forms/Marque.h"

#include <QWidget>

void appliquerMarque(QWidget& fiche, const QString& marque, const QString& suffixe, const LogosMarque& logos)
{
    const std::pair<const char*, QWidget*> marques[] = {
        {"olka", logos.olka},
        {"trun", logos.trun},
        {"pavesc", logos.pavesc},
    };
    for (const auto& [nom, logo] : marques) {
        // The comparison is case-sensitive, so a name differing only in case matches nothing and
        // leaves the caption and logos unchanged.
        if (marque == QLatin1String(nom)) {
            fiche.setWindowTitle(QStringLiteral("Calvenor - Configurateur ") + marque + suffixe);
            logo->setVisible(true);
        }
    }
}

void masquerLogos(const LogosMarque& logos)
{
    for (QWidget* logo : {logos.olka, logos.trun, logos.pavesc})
        logo->setVisible(false);
}
