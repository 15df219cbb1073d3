#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

// Keeps one viewer per user session.
//
// The lock file plays the named mutex: whoever holds it is the running viewer. The running
// viewer listens on a local socket of the same name; a second start connects to it, asks it to
// come to the front and ends. Both live in the user's runtime folder, so other users' viewers
// neither block nor reach this one.
class CSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Result {
        Primary,    // this process is the viewer; it listens for later starts
        Duplicate,  // another viewer runs and was asked to come to the front
        Failed      // neither could be established; the process ends silently
    };

    // name: the single-instance name; folder: where the lock and socket live (the runtime
    // folder when empty).
    explicit CSingleInstance(const QString& name, const QString& folder = QString());
    ~CSingleInstance() override;

    Result Acquire();

signals:
    // Another start asked the running viewer to come to the front.
    void activationRequested();

private:
    void OnNewConnection();

    QString m_lockPath;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
