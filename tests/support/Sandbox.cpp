/*
 * Runs the sandbox program, or uses one already running, and drives it over HTTP. The started
 * process is told to pick its own port. The first line it prints on standard output becomes the
 * base URL, and demarre() depends on that URL being set. Every control call goes through appeler,
 * which blocks on a local event loop until the answer arrives. The log comes back as JSON objects,
 * and entetes and corps read one header or the Base64 body out of such an object.
 */
#include "Sandbox.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

Sandbox::Sandbox(const QStringList& arguments)
{
    // Error output goes to the test's own stderr so sandbox failures show, while standard output
    // stays readable for the URL line.
    m_processus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_processus.start(QStringLiteral(QUELT_SANDBOX),
                      QStringList{QStringLiteral("--port"), QStringLiteral("0")} + arguments);
    if (!m_processus.waitForStarted(10000))
        return;
    QByteArray ligne;
    QElapsedTimer chrono;
    chrono.start();
    // It polls in 500 ms steps until a whole line has come or 15 s have passed.
    while (!ligne.contains('\n') && chrono.elapsed() < 15000) {
        m_processus.waitForReadyRead(500);
        ligne += m_processus.readAllStandardOutput();
    }
    const QString url = QString::fromLatin1(ligne.left(ligne.indexOf('\n')).trimmed());
    // Without an http line, m_url stays empty and demarre() is false.
    if (url.startsWith(QLatin1String("http")))
        m_url = url;
}

// The trailing slash is stripped so that m_url plus a path starting with '/' never gives a double
// slash.
Sandbox::Sandbox(const QUrl& existante) : m_url(existante.toString(QUrl::StripTrailingSlash)) {}

Sandbox::~Sandbox()
{
    // This also covers the sandbox at an existing address, where no process was ever started.
    if (m_processus.state() == QProcess::NotRunning)
        return;
#ifdef Q_OS_WIN
    // There terminate() only asks the process's windows to close: a console program
    // has none.
    m_processus.kill();
#else
    m_processus.terminate();
#endif
    // It gives 5 s for a clean exit before forcing the process down.
    if (!m_processus.waitForFinished(5000)) {
        m_processus.kill();
        m_processus.waitForFinished(2000);
    }
}

QByteArray Sandbox::appeler(const QByteArray& methode, const QString& chemin, const QByteArray& corps,
                            const QByteArray& typeContenu, int* statut)
{
    // Each call uses a fresh manager. The loop ends on finished or after 15 s, so it outlasts the
    // 10 s transfer timeout.
    QNetworkAccessManager acces;
    QNetworkRequest requete(QUrl(m_url + chemin));
    requete.setHeader(QNetworkRequest::ContentTypeHeader, typeContenu);
    requete.setTransferTimeout(10000);
    QNetworkReply* reponse = acces.sendCustomRequest(requete, methode, corps);
    QEventLoop attente;
    QObject::connect(reponse, &QNetworkReply::finished, &attente, &QEventLoop::quit);
    QTimer::singleShot(15000, &attente, &QEventLoop::quit);
    attente.exec();
    // The status is 0 when the answer carries no HTTP status, for instance after a timeout.
    if (statut)
        *statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray octets = reponse->readAll();
    reponse->deleteLater();
    return octets;
}

void Sandbox::reinitialiser()
{
    appeler("POST", QStringLiteral("/_sandbox/reset"));
}

void Sandbox::enregistrer(const QString& id, const QByteArray& json, const QString& requete)
{
    appeler("PUT",
            QStringLiteral("/_sandbox/records/") + id +
                (requete.isEmpty() ? QString() : QLatin1Char('?') + requete),
            json);
}

void Sandbox::codeErreur(const QString& id, const QByteArray& valeurJson)
{
    appeler("PUT", QStringLiteral("/_sandbox/records/%1/errorCode").arg(id), valeurJson);
}

void Sandbox::surcharger(const QJsonObject& surcharge)
{
    appeler("POST", QStringLiteral("/_sandbox/overrides"),
            QJsonDocument(surcharge).toJson(QJsonDocument::Compact));
}

QJsonArray Sandbox::journal()
{
    return QJsonDocument::fromJson(appeler("GET", QStringLiteral("/_sandbox/log"))).array();
}

void Sandbox::viderJournal()
{
    appeler("DELETE", QStringLiteral("/_sandbox/log"));
}

QStringList Sandbox::entetes(const QJsonObject& requete, const QString& nom)
{
    QStringList valeurs;
    // Each header is logged as a [name, value] array. Names match without regard to case, so
    // "content-type" finds "Content-Type"; a request without headers gives an empty list.
    for (const QJsonValue paire : requete.value(QLatin1String("headers")).toArray()) {
        const QJsonArray p = paire.toArray();
        if (p.at(0).toString().compare(nom, Qt::CaseInsensitive) == 0)
            valeurs.append(p.at(1).toString());
    }
    return valeurs;
}

QByteArray Sandbox::corps(const QJsonObject& requete)
{
    // A missing bodyBase64 key decodes to an empty body.
    return QByteArray::fromBase64(requete.value(QLatin1String("bodyBase64")).toString().toLatin1());
}
