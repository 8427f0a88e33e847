#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <utility>

class QTcpServer;
class QTcpSocket;

using Entetes = QList<std::pair<QByteArray, QByteArray>>;

// One answer as a server sends it, faults included: the headers as given (a wrong
// Content-Length too) and the body's bytes as they go over the wire.
struct ReponseBrute
{
    int statut = 200;
    Entetes entetes;
    QByteArray corps;
};
Q_DECLARE_METATYPE(ReponseBrute)

// A loopback server that answers every request with one crafted answer: HTTP/1.1 in
// clear (then closes the connection, as a server cutting an answer does), or HTTP/2
// over TLS (ALPN "h2", the stream ended with the last byte given, whatever the
// content-length said).
class ServeurBrut : public QObject
{
public:
    explicit ServeurBrut(ReponseBrute reponse, const QSslConfiguration* tls = nullptr);

    QString url() const;
    // The head of the last HTTP/1.1 request received.
    QByteArray derniereRequete() const { return m_requete; }
    // Requests that came over TLS without HTTP/2 negotiated.
    bool sansH2() const { return m_sansH2; }

private:
    void accepter();
    void lireH1(QTcpSocket* socket, QByteArray& tampon);
    void lireH2(QTcpSocket* socket, QByteArray& tampon);
    void repondreH2(QTcpSocket* socket, quint32 flux);

    ReponseBrute m_reponse;
    QTcpServer* m_serveur;
    QByteArray m_requete;
    bool m_sansH2 = false;
};

// gzip (bits 31), zlib (15) or raw deflate (-15), of `fois` copies of `donnees`.
QByteArray compresser(const QByteArray& donnees, int bits, int fois = 1);
