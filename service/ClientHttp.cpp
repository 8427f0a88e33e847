/*
 * Sends HTTP requests through a Qt network manager and waits for each answer in a local event
 * loop. envoyer follows redirects itself, since Qt's own following is off. It refuses non-https
 * targets from https and drops confidential headers when the origin changes. envoyerUneFois builds
 * the Qt request, lets Reception read the body as it arrives (inflating it and enforcing
 * time-outs, a minimum rate and a size cap), then turns every kind of failure into an Erreur
 * naming the request. The checks run in a fixed order, so the reported cause is the first one that
 * fails.
 */
#include "service/ClientHttp.h"

#include "base/ConstantesConstruction.h"
#include "base/Erreur.h"
#include "base/Limites.h"
#include "base/Texte.h"
#include "service/Inflation.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <optional>

namespace Http {

QString adresseAffichable(const QUrl& url)
{
    // Query, user info and fragment are removed, so that credentials and parameters never show in
    // messages.
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString();
}

} // namespace Http

namespace {

bool memeOrigine(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

// Only the causes listed here have their own wording; any other code is reported as a generic
// network error.
QString cause(QNetworkReply::NetworkError code)
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connexion refusée");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("connexion fermée par le serveur avant la fin de la réponse");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("serveur introuvable");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("délai de connexion dépassé");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("connexion sécurisée impossible (certificat refusé)");
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("protocole non pris en charge");
    default:
        return QStringLiteral("erreur réseau");
    }
}

[[noreturn]] void echouer(const RequeteHttp& requete, const QString& detail)
{
    // A request without objet is named generically. The message always gives the method and the
    // displayable address.
    const QString objet = requete.objet.isEmpty() ? QStringLiteral("la requête") : requete.objet;
    throw Erreur(QStringLiteral("Échec de %1.\n%2 %3 : %4.")
                     .arg(objet, QString::fromLatin1(requete.methode),
                          Texte::citer(Http::adresseAffichable(requete.url)), detail));
}

// Receives one answer in a local loop: the body is read as it comes and decoded
// (gzip, deflate) into one buffer; silence and a transfer too slow to ever finish end
// it like a time-out, an answer larger than allowed (once decoded) is stopped at once,
// and what arrived is checked against what was announced.
class Reception : public QObject
{
public:
    // Complete is also the starting value. Only the first other value set through arreter sticks.
    enum class Fin
    {
        Complete,
        Silence,
        TropLente,
        TropGrande,
        EncodageInconnu,
        CompressionInvalide
    };

    Reception(QNetworkReply* reponse, int delaiMs) : m_reponse(reponse), m_delaiMs(delaiMs)
    {
        m_silence.setSingleShot(true);
        m_silence.setTimerType(Qt::PreciseTimer);
        m_silence.setInterval(delaiMs);
        connect(&m_silence, &QTimer::timeout, this, [this] { arreter(Fin::Silence); });
        // The rate is sampled ten times per time-out window, bounded to 50 to 1000 ms. For
        // example, with a 10 s time-out it is sampled every second.
        m_cadence.setInterval(std::clamp(delaiMs / 10, 50, 1000));
        connect(&m_cadence, &QTimer::timeout, this, &Reception::mesurerDebit);
        connect(reponse, &QNetworkReply::metaDataChanged, this, &Reception::enTetes);
        connect(reponse, &QNetworkReply::readyRead, this, &Reception::lire);
        // Progress on sending the request body counts as activity, so a long upload is not taken
        // for silence.
        connect(reponse, &QNetworkReply::uploadProgress, this, [this] { m_silence.start(); });
        // Qt's finished signal ends the loop. arreter also ends it early.
        connect(reponse, &QNetworkReply::finished, &m_boucle, &QEventLoop::quit);
    }

    Fin attendre()
    {
        // A reply already finished skips the loop, and the timers never start.
        if (!m_reponse->isFinished()) {
            m_chrono.start();
            m_silence.start();
            m_cadence.start();
            m_boucle.exec(QEventLoop::ExcludeUserInputEvents);
        }
        // Sets up decoding if the headers signal never came, then drains whatever bytes are still
        // buffered.
        if (m_fin == Fin::Complete) {
            if (!m_inflation)
                enTetes();
            lire();
        }
        return m_fin;
    }

    // Bytes as they came over the wire (before inflating), and what the headers announced (-1: nothing).
    qint64 recus() const { return m_recus; }
    qint64 annonce() const { return m_annonce; }
    // Without decoding set up, it counts as complete. Otherwise the decoder must have reached the
    // end of its stream.
    bool fluxComplet() const { return !m_inflation || m_inflation->complete(); }
    bool compressee() const { return m_compressee; }
    const QByteArray& encodage() const { return m_encodage; }

    QByteArray corps;

private:
    void enTetes()
    {
        m_silence.start();
        // Runs once: it does nothing after an end, or once decoding is set up.
        if (m_fin != Fin::Complete || m_inflation)
            return;
        m_encodage = m_reponse->rawHeader("Content-Encoding");
        const std::optional<Inflation::Codage> codage = Inflation::codage(m_encodage);
        if (!codage) {
            arreter(Fin::EncodageInconnu);
            return;
        }
        // The size cap applies to the decoded body, so a small compressed body cannot inflate past
        // it.
        m_inflation.emplace(*codage, Limites::TailleMaxReponse);
        m_compressee = *codage != Inflation::Codage::Aucun;
        bool lu = false;
        const qint64 annonce = m_reponse->header(QNetworkRequest::ContentLengthHeader).toLongLong(&lu);
        // -1 when the header is missing or not a number.
        m_annonce = lu ? annonce : -1;
        // Compressed, the announced size says nothing of the decoded one.
        if (m_compressee || !lu)
            return;
        // An oversized uncompressed answer is stopped before its body is read. Otherwise the
        // buffer is reserved once for the announced size.
        if (annonce > Limites::TailleMaxReponse)
            arreter(Fin::TropGrande);
        else if (annonce > corps.capacity())
            corps.reserve(annonce);
    }

    void lire()
    {
        // Nothing is read before the headers have set up decoding. The bytes stay in Qt's buffer
        // until they have.
        if (m_fin != Fin::Complete || !m_inflation)
            return;
        const qint64 disponible = m_reponse->bytesAvailable();
        if (disponible <= 0)
            return;
        m_silence.start();
        if (m_premierOctet < 0) {
            // The rate is the answer's: the server's thinking before it is the time-out's.
            m_premierOctet = m_chrono.elapsed();
            // The first measure is (time of the first byte, 0 bytes), so the first window is
            // measured from there.
            m_mesures = {{m_premierOctet, 0}};
        }
        if (!m_compressee) {
            // Straight into the body: over HTTP/2 Qt keeps whatever is not read yet.
            const qsizetype avant = corps.size();
            // The cap is checked before the buffer grows, so the body never goes past it.
            if (avant + disponible > Limites::TailleMaxReponse) {
                arreter(Fin::TropGrande);
                return;
            }
            corps.resize(avant + disponible);
            // A failed read (-1) counts as nothing, and the buffer is shrunk back to what was
            // read.
            const qint64 lus = std::max<qint64>(m_reponse->read(corps.data() + avant, disponible), 0);
            corps.resize(avant + lus);
            m_recus += lus;
            return;
        }
        m_brut.resize(disponible);
        const qint64 lus = std::max<qint64>(m_reponse->read(m_brut.data(), disponible), 0);
        m_recus += lus;
        // Only the bytes actually read are given to the decoder, which appends the decoded output
        // to corps.
        switch (m_inflation->ajouter(m_brut.constData(), lus, corps)) {
        case Inflation::Etat::Correcte:
            break;
        case Inflation::Etat::TropGrande:
            arreter(Fin::TropGrande);
            break;
        case Inflation::Etat::Invalide:
            arreter(Fin::CompressionInvalide);
            break;
        }
    }

    // What arrived over the last time-out window, counted from the answer's first byte,
    // must reach the minimum rate. A window with nothing at all is the silence
    // time-out's to report.
    void mesurerDebit()
    {
        if (m_premierOctet < 0)
            return;
        const qint64 maintenant = m_chrono.elapsed();
        // Bytes still waiting in Qt's buffer count as received.
        const qint64 total = m_recus + m_reponse->bytesAvailable();
        m_mesures.push_back({maintenant, total});
        // No verdict before a full time-out window has passed since the first byte.
        if (maintenant - m_premierOctet < m_delaiMs)
            return;
        const qint64 debutFenetre = maintenant - m_delaiMs;
        // Keeps as front the last measure taken at or before the window's start, so the difference
        // covers at least one full window.
        while (m_mesures.size() > 1 && m_mesures[1].instant <= debutFenetre)
            m_mesures.pop_front();
        const qint64 recus = total - m_mesures.front().octets;
        // recus*1000 < rate*delai is the same as average bytes per second below the minimum,
        // without division. For example, with a 10 s window and 5000 bytes received, it fails when
        // the minimum is above 500 bytes per second.
        if (recus > 0 && recus * 1000 < Limites::DebitMinOctetsParSeconde * m_delaiMs)
            arreter(Fin::TropLente);
    }

    void arreter(Fin fin)
    {
        // Only the first end counts, so a later timer or decoder result cannot replace it.
        if (m_fin != Fin::Complete)
            return;
        m_fin = fin;
        m_silence.stop();
        m_cadence.stop();
        // Aborting makes the reply finish, and quitting the loop ends attendre even if that signal
        // comes later.
        m_reponse->abort();
        m_boucle.quit();
    }

    struct Mesure
    {
        qint64 instant;
        qint64 octets;
    };

    QNetworkReply* m_reponse;
    int m_delaiMs;
    QEventLoop m_boucle;
    QTimer m_silence;
    QTimer m_cadence;
    QElapsedTimer m_chrono;
    std::deque<Mesure> m_mesures;
    // -1 until the first byte has arrived. The rate check waits for it.
    qint64 m_premierOctet = -1;
    std::optional<Inflation> m_inflation;
    QByteArray m_encodage;
    QByteArray m_brut;
    qint64 m_recus = 0;
    qint64 m_annonce = -1;
    bool m_compressee = false;
    Fin m_fin = Fin::Complete;
};

} // namespace

QString ReponseHttp::texte() const
{
    return Texte::decoderCorpsHttp(corps, typeContenu);
}

// The cookie jar is owned by the manager, so cookies last as long as this client.
ClientHttp::ClientHttp(QObject* parent) : QObject(parent), m_acces(this), m_delaiMs(Constantes::DelaiReseauMs)
{
    // Cookies live with the client, that is with its dialog.
    m_acces.setCookieJar(new QNetworkCookieJar(&m_acces));
    // Straight to the platform, as it has always been reached: Qt would otherwise ask
    // the system's proxy configuration (libproxy, WinHTTP) before the first request.
    m_acces.setProxy(QNetworkProxy::NoProxy);
    // Redirects are left to envoyer, which applies its own rules at each hop.
    m_acces.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

ReponseHttp ClientHttp::envoyer(const RequeteHttp& requete)
{
    RequeteHttp courante = requete;
    // saut counts the redirects already followed. Only the schemes http and https are sent at any
    // hop.
    for (int saut = 0;; ++saut) {
        const QString schema = courante.url.scheme().toLower();
        if (schema != QLatin1String("http") && schema != QLatin1String("https"))
            echouer(courante, QStringLiteral("adresse non prise en charge"));

        ReponseHttp reponse = envoyerUneFois(courante);
        const bool redirection = reponse.statut == 301 || reponse.statut == 302 || reponse.statut == 303 ||
                                 reponse.statut == 307 || reponse.statut == 308;
        // A 3xx status that is not a redirect, or a redirect without a usable Location, is an
        // error. Any other status returns as it is.
        if (reponse.statut >= 300 && reponse.statut < 400 && !(redirection && reponse.emplacement.isValid()))
            echouer(courante,
                    redirection
                        ? QStringLiteral("redirection (statut HTTP %1) sans adresse de destination")
                              .arg(reponse.statut)
                        : QStringLiteral("le serveur a répondu par le statut HTTP %1, non pris en charge")
                              .arg(reponse.statut));
        if (!redirection)
            return reponse;
        // Up to RedirectionsMax redirects are followed. The next one fails, so at most
        // RedirectionsMax + 1 requests go out.
        if (saut >= Http::RedirectionsMax)
            echouer(courante, QStringLiteral("trop de redirections"));

        const QUrl cible = reponse.emplacement;
        // https to a non-https target is refused. Moving from http to https is allowed.
        if (courante.url.scheme() == QLatin1String("https") && cible.scheme() != QLatin1String("https"))
            echouer(courante, QStringLiteral("redirection refusée vers une adresse non sécurisée (%1)")
                                  .arg(Texte::citer(Http::adresseAffichable(cible))));
        // Confidential headers go only to the origin they were set for, so a redirect elsewhere
        // drops them.
        if (!memeOrigine(courante.url, cible))
            courante.entetes.removeIf([](const EnTeteHttp& e) { return e.confidentiel; });
        // As browsers do: 303, and 301/302 after a POST, continue as a GET without body.
        if (reponse.statut == 303 ||
            ((reponse.statut == 301 || reponse.statut == 302) && courante.methode == "POST")) {
            courante.methode = "GET";
            courante.corps.clear();
            // With the body gone, its type and encoding headers go too.
            courante.entetes.removeIf([](const EnTeteHttp& e) {
                return e.nom.compare("Content-Type", Qt::CaseInsensitive) == 0 ||
                       e.nom.compare("Content-Encoding", Qt::CaseInsensitive) == 0;
            });
        }
        courante.url = cible;
    }
}

ReponseHttp ClientHttp::envoyerUneFois(const RequeteHttp& requete)
{
    QNetworkRequest demande(requete.url);
    demande.setRawHeader("Accept", Http::Accept);
    demande.setRawHeader("User-Agent", Http::UserAgent);
    // Asked for by us, the answer comes as it was sent and we inflate it (Reception).
    demande.setRawHeader("Accept-Encoding", Http::AcceptEncoding);
    // Headers of the request are set after the defaults, so they replace any default of the same
    // name.
    for (const EnTeteHttp& entete : requete.entetes)
        demande.setRawHeader(entete.nom, entete.valeur);
    // Set on the request too, so that Qt never follows a redirect on its own.
    demande.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    // GET uses get() and sends no body. Every other method goes out with its body as a custom
    // request.
    QNetworkReply* reponseQt = requete.methode == "GET"
                                   ? m_acces.get(demande)
                                   : m_acces.sendCustomRequest(demande, requete.methode, requete.corps);
    // Qt's own buffer stays small: the body goes into ours as it arrives.
    reponseQt->setReadBufferSize(1024 * 1024);
    Reception reception(reponseQt, m_delaiMs);
    const Reception::Fin fin = reception.attendre();

    ReponseHttp reponse;
    // Read before the reply is deleted. A reply without a status gives 0.
    reponse.statut = reponseQt->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reponse.corps = std::move(reception.corps);
    reponse.typeContenu = reponseQt->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // A relative Location is resolved against the current URL. An empty one leaves emplacement
    // invalid, which envoyer refuses.
    if (const QByteArray emplacement = reponseQt->rawHeader("Location").trimmed(); !emplacement.isEmpty())
        reponse.emplacement = requete.url.resolved(QUrl::fromEncoded(emplacement));
    const QNetworkReply::NetworkError code = reponseQt->error();
    const QString texteQt = reponseQt->errorString();
    const QByteArray raison = reponseQt->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    // deleteLater, as the reply may still have events pending.
    reponseQt->deleteLater();

    // echouer never returns, so the time-out and size cases do not fall through.
    switch (fin) {
    case Reception::Fin::Complete:
    case Reception::Fin::EncodageInconnu:
    case Reception::Fin::CompressionInvalide:
        break;
    case Reception::Fin::Silence:
        echouer(requete,
                QStringLiteral("aucune réponse du serveur depuis %1 s").arg(m_delaiMs / 1000.0, 0, 'f', 1));
    case Reception::Fin::TropLente:
        echouer(requete,
                QStringLiteral("réponse trop lente du serveur (moins de %1 octets par seconde pendant %2 s)")
                    .arg(Limites::DebitMinOctetsParSeconde)
                    .arg(m_delaiMs / 1000.0, 0, 'f', 1));
    case Reception::Fin::TropGrande:
        echouer(requete,
                QStringLiteral("réponse trop volumineuse%1 (plus de %2 Mo)")
                    .arg(reception.compressee() ? QStringLiteral(" une fois décompressée") : QString())
                    .arg(Limites::TailleMaxReponse / (1024 * 1024)));
    }
    // An HTTP error status is reported before any encoding or network error, so a failing server
    // is named by its status.
    if (reponse.statut >= 400) {
        QString detail = QStringLiteral("le serveur a répondu par le statut HTTP %1").arg(reponse.statut);
        if (!raison.isEmpty())
            detail += QStringLiteral(" (%1)").arg(QString::fromLatin1(raison));
        echouer(requete, detail);
    }
    const QString encodage = Texte::citer(QString::fromLatin1(reception.encodage()));
    // Unknown and broken encodings are reported only after the status checks.
    if (fin == Reception::Fin::EncodageInconnu)
        echouer(requete, QStringLiteral("réponse dans un encodage non pris en charge (%1)").arg(encodage));
    if (fin == Reception::Fin::CompressionInvalide)
        echouer(requete, QStringLiteral("réponse compressée illisible (données %1 invalides)").arg(encodage));
    // Content errors (a body cut short) come with a status: the status alone is not enough.
    if (code != QNetworkReply::NoError)
        echouer(requete, cause(code) + QStringLiteral(" [") + texteQt + QLatin1Char(']'));
    // A reply that finished without a network error but with no status is still refused.
    if (reponse.statut == 0)
        echouer(requete, QStringLiteral("réponse sans statut HTTP"));
    // Qt does not notice every body cut short (an HTTP/2 stream may end before its
    // content-length): what arrived is checked against what was announced.
    if (reception.annonce() >= 0 && reception.recus() != reception.annonce() && requete.methode != "HEAD")
        echouer(requete, QStringLiteral("réponse incomplète : %1 octets reçus pour %2 annoncés")
                             .arg(reception.recus())
                             .arg(reception.annonce()));
    // The announced and received sizes match, but a compressed stream that stopped before its end
    // is still an incomplete answer.
    if (!reception.fluxComplet())
        echouer(
            requete,
            QStringLiteral("réponse compressée incomplète (le flux %1 s’arrête avant sa fin)").arg(encodage));
    return reponse;
}
