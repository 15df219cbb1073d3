/*
 * Stands in for a local map service: the constructor encodes one single-colour 256 x 256 PNG once
 * and listens on a free local port. Each accepted socket's bytes are parsed into request heads,
 * and every head is recorded as method, path and User-Agent for requests() and count(). Paths
 * under /tiles/ get the PNG and other paths get a short text; HEAD gets the same headers with no
 * body. The static helpers give an address with nothing listening and point the viewer's
 * configuration at a service.
 */
#pragma once

// A small HTTP server on 127.0.0.1 that stands for the web map service in tests: it answers the
// connection check (HEAD) and serves one PNG for every tile, and records what it was asked.

#include "core/config/ViewerConfig.h"

#include <QBuffer>
#include <QFile>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

class MapServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray userAgent;
    };

    // silent: accept connections and never answer (a service that hangs).
    explicit MapServer(bool silent = false) : m_silent(silent) {
        // The PNG is encoded once here, so every tile answer sends the same bytes.
        QImage tile(256, 256, QImage::Format_RGB32);
        tile.fill(QColor(90, 140, 90));
        QBuffer buffer(&m_tile);
        buffer.open(QIODevice::WriteOnly);
        tile.save(&buffer, "PNG");
        // Port 0 lets the system choose a free port, which baseUrl() reads back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { Accept(); });
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }
    QString tileUrl() const { return baseUrl() + QStringLiteral("tiles/{z}/{x}/{y}.png"); }
    const QList<Request>& requests() const { return m_requests; }
    int count(const QByteArray& method, const QByteArray& pathPrefix = "/") const {
        int n = 0;
        for (const Request& r : m_requests) {
            // The comparison adds 0 or 1, and the default prefix "/" counts every path of that
            // method.
            n += r.method == method && r.path.startsWith(pathPrefix);
        }
        return n;
    }
    void close() { m_server.close(); }

    // A 127.0.0.1 address where nothing listens.
    static QString ClosedUrl() {
        QTcpServer probe;
        // The probe takes a free port and releases it at once, so the returned URL has no
        // listener.
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1/").arg(port);
    }

    // Points the configuration's map service at base and tiles (windows made afterwards use it),
    // through a small configuration file written into folder. True when it was loaded.
    static bool UseInConfiguration(const QString& base, const QString& tiles, const QString& folder) {
        QFile file(folder + QStringLiteral("/map.cfg"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return false;
        }
        file.write(QStringLiteral("<viewerconfig><configs><map base=\"%1\" tiles=\"%2\"/></configs>"
                                  "<lstrings/></viewerconfig>")
                       .arg(base, tiles)
                       .toUtf8());
        file.close();
        return zk::CViewerConfig::GetInstance()->LoadFile(file.fileName());
    }

private:
    void Accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // Parenting the socket to this server frees it with the server.
            socket->setParent(this);
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
        }
    }

    void Serve(QTcpSocket* socket) {
        // Bytes stay per socket until a head is complete, because readyRead can bring half a head.
        QByteArray& pending = m_pending[socket];
        pending += socket->readAll();
        qsizetype end;
        // Several pipelined heads in one read give one record each; for example, a HEAD and a GET
        // in one chunk make two records.
        while ((end = pending.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray head = pending.left(end);
            // The 4 removes the blank-line separator itself.
            pending.remove(0, end + 4);
            const QList<QByteArray> lines = head.split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            Request request{first.value(0), first.value(1), {}};
            for (const QByteArray& line : lines) {
                if (line.toLower().startsWith("user-agent:")) {
                    // 11 is the length of "user-agent:"; for "User-Agent: zkviewer/1" the rest
                    // trims to "zkviewer/1".
                    request.userAgent = line.mid(11).trimmed();
                }
            }
            m_requests.append(request);
            // Silent mode still records the request, so tests can count requests that got no
            // answer.
            if (m_silent) {
                continue;
            }
            const bool tile = request.path.startsWith("/tiles/");
            const QByteArray body = tile ? m_tile : QByteArray("map service\n");
            QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: ";
            answer += tile ? "image/png" : "text/plain";
            // HEAD gets the Content-Length of the body it would receive, as HTTP expects.
            answer += "\r\nCache-Control: max-age=604800\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\n\r\n";
            if (request.method != "HEAD") {
                answer += body;
            }
            socket->write(answer);
        }
    }

    bool m_silent;
    QTcpServer m_server;
    QByteArray m_tile;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_pending;
};
