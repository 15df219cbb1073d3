/*
 * Keeps a single running viewer by means of a lock file and a local socket, both named from one
 * name. Acquire takes the lock without waiting. The holder removes any leftover socket and listens
 * on it; a process that loses the race sends a raise line to the listener and reports Duplicate.
 * OnNewConnection reads each peer and emits activationRequested for a raise request.
 */
#include "app/SingleInstance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
const QByteArray kRaiseRequest = "raise\n";
constexpr int kPeerTimeoutMs = 2000;
}  // namespace

CSingleInstance::CSingleInstance(const QString& name, const QString& folder) {
    QString base = folder;
    if (base.isEmpty()) {
        // Falls back to the runtime folder, then to the temp folder when no runtime folder is
        // known.
        base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    if (base.isEmpty()) {
        base = QDir::tempPath();
    }
    QDir().mkpath(base);
    m_lockPath = base + QLatin1Char('/') + name + QStringLiteral(".lock");
    m_socketPath = base + QLatin1Char('/') + name;
    // Only the same user may connect to the socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &CSingleInstance::OnNewConnection);
}

CSingleInstance::~CSingleInstance() {
    m_server.close();
}

CSingleInstance::Result CSingleInstance::Acquire() {
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // A lock left by a crashed viewer is recognised by its dead process id and taken over.
    if (!m_lock->tryLock(0)) {
        // Any lock error other than another holder counts as a failure, not a duplicate.
        if (m_lock->error() != QLockFile::LockFailedError) {
            return Result::Failed;
        }
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        // A holder that does not answer within two seconds still counts as a duplicate.
        if (socket.waitForConnected(kPeerTimeoutMs)) {
            socket.write(kRaiseRequest);
            socket.waitForBytesWritten(kPeerTimeoutMs);
            socket.disconnectFromServer();
        }
        return Result::Duplicate;
    }
    // We hold the lock, so a socket file left at the name is a dead viewer's.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server.listen(m_socketPath)) {
        return Result::Failed;
    }
    return Result::Primary;
}

void CSingleInstance::OnNewConnection() {
    while (QLocalSocket* peer = m_server.nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
            const QByteArray request = peer->readAll();
            // The request is matched without its newline, so "raise" alone also counts. Each peer
            // is disconnected after its first read, whatever it sent.
            if (request.startsWith(kRaiseRequest.trimmed())) {
                emit activationRequested();
            }
            peer->disconnectFromServer();
        });
    }
}
