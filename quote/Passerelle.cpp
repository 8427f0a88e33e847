/*
 * Builds the gateway token request, sends it through ClientHttp and reads the XML answer into a
 * SessionPasserelle. It also formats the text shown when no session was obtained, and checks that
 * an address is an absolute http or https one. adresseJeton feeds demanderSession, which hands the
 * answer's body to lireSession; the last two functions stand alone.
 */
#include "quote/Passerelle.h"

#include "base/Erreur.h"
#include "base/Texte.h"
#include "service/ClientHttp.h"
#include "service/LectureXml.h"

namespace Passerelle {

namespace {

// QUrl::toPercentEncoding works on the UTF-8 bytes and escapes everything but unreserved
// characters, so an '&', '=' or '+' in a password cannot split the query; the result is plain
// ASCII, hence fromLatin1.
QString encoder(const QString& valeur)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(valeur));
}

} // namespace

QUrl adresseJeton(const DemandeSession& demande)
{
    QString requete = QStringLiteral("email=") + encoder(demande.Identifiant) + QStringLiteral("&mdp=") +
                      encoder(demande.MotDePasse) + QStringLiteral("&passerelle=") + encoder(demande.Marque);
    // An empty DevisId adds no jeton parameter at all, not an empty one.
    if (!demande.DevisId.isEmpty())
        requete += QStringLiteral("&jeton=") + encoder(demande.DevisId);
    // In strict mode a malformed gateway address gives an invalid QUrl instead of one Qt repaired;
    // the query, already encoded, is set as it is.
    QUrl adresse(demande.AdressePasserelle + QLatin1String(CheminJeton), QUrl::StrictMode);
    adresse.setQuery(requete, QUrl::StrictMode);
    return adresse;
}

SessionPasserelle demanderSession(const DemandeSession& demande, ClientHttp& client)
{
    RequeteHttp requete;
    requete.url = adresseJeton(demande);
    requete.objet = QStringLiteral("la demande de session au service de connexion");
    return lireSession(client.envoyer(requete).corps);
}

SessionPasserelle lireSession(const QByteArray& reponse)
{
    const LectureXml lecture(reponse);
    if (!lecture.racine())
        throw Erreur(QStringLiteral("La réponse du service de connexion n’a pas d’élément Configurateur."));
    // Absent children give empty strings here; whether a session was really obtained is left to
    // SessionPasserelle::obtenue.
    SessionPasserelle session;
    session.Jeton = lecture.texte("Jeton");
    session.UrlConnexion = lecture.texte("UrlConnexion");
    session.UrlRecuperation = lecture.texte("UrlRecuperation");
    return session;
}

QString messageErreurs(const QString& marque, const QStringList& erreurs)
{
    QString message = QStringLiteral("Configurateur ") + Texte::citer(marque) +
                      QStringLiteral(" : GetJetonEtUrlsErreurs \n");
    for (const QString& ligne : erreurs)
        message += ligne + QStringLiteral("\r\n");
    return message;
}

bool estAdresseWeb(const QUrl& url)
{
    // The scheme is lowered so "HTTPS" passes; the empty-host test refuses forms such as
    // "http:chemin" that have a scheme but no server.
    const QString schema = url.scheme().toLower();
    return url.isValid() && !url.isRelative() && !url.host().isEmpty() &&
           (schema == QLatin1String("http") || schema == QLatin1String("https"));
}

} // namespace Passerelle
