/*
 * Message boxes and exception text for the error boundary. Both boxes share one title and run
 * modally, and texteExceptionCourante rethrows the active exception to sort it by type.
 */
#include "forms/Frontiere.h"

#include "base/Erreur.h"

#include <QMessageBox>

namespace Frontiere {

QString titreMessages()
{
    return QStringLiteral("configurateur-quelt");
}

void afficherMessage(QWidget* parent, const QString& texte)
{
    QMessageBox boite(QMessageBox::NoIcon, titreMessages(), texte, QMessageBox::Ok, parent);
    boite.exec();
}

void signalerErreur(QWidget* parent, const QString& texte)
{
    QMessageBox boite(QMessageBox::Critical, titreMessages(), texte, QMessageBox::Ok, parent);
    boite.exec();
}

QString texteExceptionCourante()
{
    try {
        // Rethrowing with no active exception calls std::terminate, hence the catch-only rule.
        // Exception types other than Erreur and std::exception give an empty text.
        throw;
    } catch (const Erreur& erreur) {
        return erreur.texte();
    } catch (const std::exception& erreur) {
        return QString::fromLocal8Bit(erreur.what());
    } catch (...) {
        return QString();
    }
}

} // namespace Frontiere
