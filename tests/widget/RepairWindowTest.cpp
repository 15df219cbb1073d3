// zkrepair's window: a recording chosen through the open dialog, its damage shown, the repair
// run on a worker thread into a new file beside it.
#include "dialogs/repair/RepairWindow.h"
#include "ui/shell/QELDialogs.h"

#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace zk;

class RepairWindowTest : public QObject {
    Q_OBJECT
private slots:
    void pickShowAndRepair();
};

void RepairWindowTest::pickShowAndRepair() {
    QTemporaryDir dir;
    const QString damaged = dir.filePath("EVENT_20260512_083000.avi");
    QProcess record;
    // The flags ask zkrecord for a short one-channel recording, cut at half its length, with no
    // index and zeroed sizes, which are the three damages the details pane must name below.
    record.start(QStringLiteral(ZK_BIN_DIR "/zkrecord"),
                 {"record", damaged, "--seconds", "2", "--fps", "10", "--channels", "1", "--size", "160x120",
                  "--cut", "50%", "--no-index", "--zero-sizes"});
    QVERIFY(record.waitForFinished(60000));
    QCOMPARE(record.exitCode(), 0);

    // With answering on, CQELDialogs takes its replies from QueueAnswer instead of waiting for a
    // user, and records each dialog it would have shown.
    CQELDialogs::SetAnswering(true);
    CRepairWindow window;
    window.show();
    auto* repair = window.findChild<QPushButton*>("repair");
    // Repair stays disabled until a recording has been chosen.
    QVERIFY(!repair->isEnabled());
    // The second field of the queued answer is the path the open dialog returns.
    CQELDialogs::QueueAnswer({QMessageBox::Ok, damaged, {}});
    QTest::mouseClick(window.findChild<QPushButton*>("open"), Qt::LeftButton);
    QCOMPARE(CQELDialogs::TakeShown().at(0).kind, CQELDialogs::Shown::OpenFile);
    const QString details = window.findChild<QPlainTextEdit*>("details")->toPlainText();
    QVERIFY2(details.contains("cut short") && details.contains("no index") && details.contains("movi size is zero"),
             qPrintable(details));
    QVERIFY(repair->isEnabled());

    // The spy exists before the click, so the finish signal from the worker cannot be missed.
    QSignalSpy finished(&window, &CRepairWindow::repairFinished);
    QTest::mouseClick(repair, Qt::LeftButton);
    // busy() is already true right after the click, while the repair is still running; wait()
    // spins the event loop so the worker's signal is delivered.
    QVERIFY(window.busy());
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    // The output keeps the recording's base name with "_repaired" added and sits in the same
    // folder.
    const QString out = dir.filePath("EVENT_20260512_083000_repaired.avi");
    QCOMPARE(window.result(), QStringLiteral("Repaired: ") + out);
    QVERIFY(QFileInfo(out).size() > 0);

    // A file with nothing to save cannot be repaired.
    QFile garbage(dir.filePath("garbage.avi"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(1000, 'g'));
    garbage.close();
    // SetRecording bypasses the open dialog; 1000 'g' bytes carry no AVI header, so there is
    // nothing to repair.
    window.SetRecording(garbage.fileName());
    QVERIFY(!repair->isEnabled());
    QVERIFY(window.findChild<QPlainTextEdit*>("details")->toPlainText().contains("not an AVI recording"));
}

QTEST_MAIN(RepairWindowTest)
#include "RepairWindowTest.moc"
