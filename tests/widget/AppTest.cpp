/*
 * Checks the single-instance guard and the startup-script launcher, first in process and then
 * through the built viewer program. CSingleInstance keeps a lock file and a socket of the same
 * name in a folder it is given. Acquire answers Primary for the first holder and Duplicate for a
 * later one, and the duplicate makes the primary emit activationRequested. Each case works in a
 * fresh QTemporaryDir so no lock state is shared between runs. The last test points
 * XDG_RUNTIME_DIR at such a folder so the real program keeps its lock there.
 */
#include "app/SingleInstance.h"
#include "app/StartupScript.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

class AppTest : public QObject {
    Q_OBJECT
private slots:
    void secondInstanceAsksFirstToComeToFront();
    void lockOfDeadViewerIsTakenOver();
    void startupScriptRunsWhenPresent();
    void secondStartOfViewerExitsAndFirstKeepsRunning();
};

void AppTest::secondInstanceAsksFirstToComeToFront() {
    QTemporaryDir folder;
    CSingleInstance first(QStringLiteral("TEST.INSTANCE"), folder.path());
    QCOMPARE(first.Acquire(), CSingleInstance::Result::Primary);
    // The spy must exist before the duplicate starts, or the one activation request could be
    // missed.
    QSignalSpy raised(&first, &CSingleInstance::activationRequested);

    // The duplicate blocks while it talks to the first, so it runs on its own thread.
    CSingleInstance::Result secondResult = CSingleInstance::Result::Failed;
    QThread* thread = QThread::create([&] {
        CSingleInstance second(QStringLiteral("TEST.INSTANCE"), folder.path());
        secondResult = second.Acquire();
    });
    thread->start();
    // Waiting on the spy runs this thread's event loop, which the primary needs in order to answer
    // the duplicate; joining the thread first could leave the duplicate waiting until the timeout.
    QVERIFY(raised.wait(5000));
    QVERIFY(thread->wait(5000));
    delete thread;
    // secondResult is read only after the thread has been joined, so the lambda's write to it is
    // complete.
    QCOMPARE(secondResult, CSingleInstance::Result::Duplicate);
    QCOMPARE(raised.count(), 1);
}

void AppTest::lockOfDeadViewerIsTakenOver() {
    QTemporaryDir folder;
    // A lock file and socket left behind by a process that no longer exists.
    QFile lock(folder.path() + QStringLiteral("/TEST.INSTANCE.lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // One value per line: a process id not expected to be running, the program name, and this
    // machine's host name.
    lock.write("999999\nzkviewer\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    // A plain file, not a listening socket, sits at the socket path, so Acquire must clear it as a
    // leftover to become Primary.
    QFile socket(folder.path() + QStringLiteral("/TEST.INSTANCE"));
    QVERIFY(socket.open(QIODevice::WriteOnly));
    socket.close();

    CSingleInstance instance(QStringLiteral("TEST.INSTANCE"), folder.path());
    QCOMPARE(instance.Acquire(), CSingleInstance::Result::Primary);
}

void AppTest::startupScriptRunsWhenPresent() {
    QTemporaryDir folder;
    // With no script in the folder, the call reports false and launches nothing.
    QVERIFY(!StartStartupScript(folder.path()));

    const QString marker = folder.path() + QStringLiteral("/ran");
    QFile script(folder.path() + QStringLiteral("/registwhitelist"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script touches a relative path, so marker only appears if the script runs with the
    // folder as its working directory.
    script.write("#!/bin/sh\ntouch ran\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(StartStartupScript(folder.path()));
    // The call returns once the script is launched, so the marker is polled for up to five
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
}

void AppTest::secondStartOfViewerExitsAndFirstKeepsRunning() {
    QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // The offscreen platform lets the viewer build its window with no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString program = QStringLiteral(ZK_BIN_DIR "/zkviewer");

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(program, {});
    QVERIFY(first.waitForStarted());
    // This file in the runtime folder shows the first viewer holds the instance; waiting for it
    // keeps the second start from racing the first.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime.path() + QStringLiteral("/ZELKOR.DRENIC.KVPLAYER")),
                             15000);

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(program, {});
    // The second start must end by itself, with code 0, while the first keeps running.
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(first.state(), QProcess::Running);

    // Closing the window ends the process normally and releases the instance.
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    // SIGTERM must lead to an orderly exit with code 0 that removes the lock file, so that a later
    // start can become primary.
    QVERIFY(first.waitForFinished(15000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    QVERIFY(!QFile::exists(runtime.path() + QStringLiteral("/ZELKOR.DRENIC.KVPLAYER.lock")));
}

QTEST_MAIN(AppTest)
#include "AppTest.moc"
