// Fetches one address with the program's HTTP client and prints the status and the
// body's size: under /usr/bin/time -v, the client's peak memory for that answer
// (identity or compressed, HTTP/1.1 or HTTP/2), or its time for a big answer.
// Usage: quelt-bench-reception URL [CA.pem] [-H 'Name: value']...
#include "base/Erreur.h"
#include "service/ClientHttp.h"

#include <QCoreApplication>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s URL [CA.pem]\n", argv[0]);
        return 2;
    }
    ClientHttp client;
    RequeteHttp requete;
    requete.url = QUrl::fromUserInput(QString::fromLocal8Bit(argv[1]));
    for (int i = 2; i < argc; ++i) {
        if (QByteArray(argv[i]) == "-H" && i + 1 < argc) {
            const QByteArray entete(argv[++i]);
            const qsizetype deuxPoints = entete.indexOf(':');
            requete.entetes.append({entete.left(deuxPoints).trimmed(), entete.mid(deuxPoints + 1).trimmed()});
            continue;
        }
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(QSslCertificate::fromPath(QString::fromLocal8Bit(argv[i])));
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    try {
        const ReponseHttp reponse = client.envoyer(requete);
        std::printf("%d %lld\n", reponse.statut, static_cast<long long>(reponse.corps.size()));
    } catch (const Erreur& erreur) {
        std::fprintf(stderr, "%s\n", erreur.texte().toUtf8().constData());
        return 1;
    }
    return 0;
}
