/*
 * A loopback server that speaks just enough HTTP/1.1 or HTTP/2 to send one fixed ReponseBrute to
 * every request. accepter gives each connection its own buffer, and each readyRead passes it to
 * lireH1 for a plain socket or to lireH2 for a TLS one. lireH2 checks the preface, answers
 * SETTINGS and hands each HEADERS frame to repondreH2. m_requete and m_sansH2 are shared by all
 * connections and record the last HTTP/1.1 request head and whether any TLS client skipped the
 * HTTP/2 preface. compresser stands apart: it builds compressed bodies with zlib for tests.
 */
#include "support/ServeurBrut.h"

#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <zlib.h>

namespace {

// This is the 9-byte HTTP/2 frame header: a 24-bit length, the type, the flags, then the 32-bit
// stream id. For example, an empty SETTINGS frame is 00 00 00 04 00 00 00 00 00.
QByteArray trame(quint8 type, quint8 drapeaux, quint32 flux, const QByteArray& charge)
{
    QByteArray t;
    const auto longueur = static_cast<quint32>(charge.size());
    t.append(char(longueur >> 16)).append(char(longueur >> 8)).append(char(longueur));
    t.append(char(type)).append(char(drapeaux));
    t.append(char(flux >> 24)).append(char(flux >> 16)).append(char(flux >> 8)).append(char(flux));
    return t + charge;
}

// HPACK, literal without indexing and without Huffman: short names and values only.
QByteArray champ(const QByteArray& nom, const QByteArray& valeur)
{
    // The 0 byte is a literal field with a new name and no indexing. Each length fits in one byte
    // with the Huffman bit clear, so only lengths below 127 come out right. Names are lowercased,
    // as HTTP/2 requires.
    return QByteArray(1, 0) + char(nom.size()) + nom.toLower() + char(valeur.size()) + valeur;
}

} // namespace

ServeurBrut::ServeurBrut(ReponseBrute reponse, const QSslConfiguration* tls) : m_reponse(std::move(reponse))
{
    if (tls) {
        auto* serveur = new QSslServer(this);
        QSslConfiguration configuration = *tls;
        // The copy leaves the caller's configuration as it was, and ALPN offers h2 alone.
        configuration.setAllowedNextProtocols({QByteArrayLiteral("h2")});
        serveur->setSslConfiguration(configuration);
        m_serveur = serveur;
    } else {
        m_serveur = new QTcpServer(this);
    }
    // A TLS connection is pending once its handshake is done (newConnection comes before).
    if (tls)
        connect(m_serveur, &QTcpServer::pendingConnectionAvailable, this, &ServeurBrut::accepter);
    else
        connect(m_serveur, &QTcpServer::newConnection, this, &ServeurBrut::accepter);
    // It listens on IPv4 loopback on a port the system picks, which url() reads back.
    m_serveur->listen(QHostAddress::LocalHost);
}

QString ServeurBrut::url() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(qobject_cast<QSslServer*>(m_serveur) ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_serveur->serverPort());
}
void ServeurBrut::accepter()
{
    // It takes every connection waiting at this signal, not just one.
    while (QTcpSocket* socket = m_serveur->nextPendingConnection()) {
        // Freed with the connection, whichever of the socket and the server goes first.
        const auto tampon = std::make_shared<QByteArray>();
        const auto lire = [this, socket, tampon] {
            tampon->append(socket->readAll());
            if (qobject_cast<QSslSocket*>(socket))
                lireH2(socket, *tampon);
            else
                lireH1(socket, *tampon);
        };
        // With this as context, the handler is dropped if the server goes first.
        connect(socket, &QTcpSocket::readyRead, this, lire);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // What came with the TLS handshake is already waiting.
        if (socket->bytesAvailable() > 0)
            lire();
    }
}

void ServeurBrut::lireH1(QTcpSocket* socket, QByteArray& tampon)
{
    // It waits for the blank line that ends the head. Any request body is ignored, and the buffer
    // is cleared for the next request.
    const qsizetype fin = tampon.indexOf("\r\n\r\n");
    if (fin < 0)
        return;
    m_requete = tampon.left(fin + 4);
    tampon.clear();
    // The reason phrase is a fixed placeholder; only the number carries the status.
    QByteArray envoi = "HTTP/1.1 " + QByteArray::number(m_reponse.statut) + " X\r\n";
    for (const auto& [nom, valeur] : m_reponse.entetes)
        envoi += nom + ": " + valeur + "\r\n";
    // The given headers go out unchanged, then Connection: close and the body. Closing the
    // connection right after ends the body, whatever the headers said.
    socket->write(envoi + "Connection: close\r\n\r\n" + m_reponse.corps);
    socket->disconnectFromHost();
}

void ServeurBrut::lireH2(QTcpSocket* socket, QByteArray& tampon)
{
    static const QByteArray Preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
    // The socket property marks a connection whose 24-byte preface has been seen. A TLS client
    // that opens with anything else is recorded and dropped.
    if (!socket->property("h2").toBool()) {
        if (tampon.size() < Preface.size())
            return;
        if (!tampon.startsWith(Preface)) {
            m_sansH2 = true;
            socket->disconnectFromHost();
            return;
        }
        tampon.remove(0, Preface.size());
        socket->setProperty("h2", true);
        // The server's own empty SETTINGS frame goes first, as HTTP/2 requires.
        socket->write(trame(4, 0, 0, {}));
    }
    // Only complete frames are taken; a partial one waits in the buffer for the next read.
    while (tampon.size() >= 9) {
        const auto octet = [&](int i) { return quint32(quint8(tampon[i])); };
        const quint32 longueur = octet(0) << 16 | octet(1) << 8 | octet(2);
        if (tampon.size() < 9 + qsizetype(longueur))
            return;
        const quint8 type = quint8(octet(3));
        const quint8 drapeaux = quint8(octet(4));
        // The reserved top bit is masked off the stream id.
        const quint32 flux = (octet(5) & 0x7f) << 24 | octet(6) << 16 | octet(7) << 8 | octet(8);
        tampon.remove(0, 9 + longueur);
        // A SETTINGS frame without the ACK flag is acknowledged, and each HEADERS frame gets the
        // answer. Every other frame type, a CONTINUATION included, is dropped.
        if (type == 4 && !(drapeaux & 1))
            socket->write(trame(4, 1, 0, {}));
        else if (type == 1)
            repondreH2(socket, flux);
    }
}

void ServeurBrut::repondreH2(QTcpSocket* socket, quint32 flux)
{
    // :status comes first, since pseudo-headers must come before ordinary fields.
    QByteArray entetes = champ(":status", QByteArray::number(m_reponse.statut));
    for (const auto& [nom, valeur] : m_reponse.entetes)
        entetes += champ(nom, valeur);
    // Flag 4 (END_HEADERS) puts the whole header block in one frame but leaves the stream open for
    // the body.
    socket->write(trame(1, 4, flux, entetes));
    QByteArray reste = m_reponse.corps;
    // do-while, so an empty body still sends one DATA frame that ends the stream. A 40000-byte
    // body goes out as 16384, 16384 and 7232 bytes, with END_STREAM on the last.
    do {
        const QByteArray morceau = reste.left(16384);
        reste.remove(0, morceau.size());
        socket->write(trame(0, reste.isEmpty() ? 1 : 0, flux, morceau));
    } while (!reste.isEmpty());
}

QByteArray compresser(const QByteArray& donnees, int bits, int fois)
{
    z_stream flux{};
    // On a failed setup the result is empty.
    if (deflateInit2(&flux, Z_BEST_COMPRESSION, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray sortie;
    QByteArray bloc(64 * 1024, Qt::Uninitialized);
    // The same input goes fois times into one stream, and only the last pass finishes it. With
    // fois 3 the output is one stream holding the data three times.
    for (int i = 0; i < fois; ++i) {
        flux.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(donnees.constData()));
        flux.avail_in = static_cast<uInt>(donnees.size());
        const int vidage = i + 1 == fois ? Z_FINISH : Z_NO_FLUSH;
        int resultat;
        // It loops while the output block comes back full and, on the last pass, until deflate
        // reports the end of the stream.
        do {
            flux.next_out = reinterpret_cast<Bytef*>(bloc.data());
            flux.avail_out = static_cast<uInt>(bloc.size());
            resultat = deflate(&flux, vidage);
            sortie.append(bloc.constData(), bloc.size() - flux.avail_out);
        } while (flux.avail_out == 0 || (vidage == Z_FINISH && resultat != Z_STREAM_END));
    }
    deflateEnd(&flux);
    return sortie;
}
