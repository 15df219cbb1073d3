// The drive dialog and the formatter as an ordinary user, on a card that the system's disk
// service manages. Run by udisks-card-test.sh as the bed's user: ZK_BED_DISK names the card's
// whole disk and ZK_BED_MOUNT where the service mounted one of its partitions.
#include "dialogs/formatter/KVFSFormatterDlg.h"
#include "dialogs/selectdrive/SelectDriveDlg.h"
#include "library/QELFileManager.h"
#include "ui/shell/QELDialogs.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace zk;

namespace {

bool Mounted(const QString& mountPoint) {
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4 && QString::fromUtf8(fields[4]) == mountPoint) {
            return true;
        }
    }
    return false;
}

}  // namespace

class BedWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        m_disk = qEnvironmentVariable("ZK_BED_DISK");
        m_mount = qEnvironmentVariable("ZK_BED_MOUNT");
        QVERIFY2(!m_disk.isEmpty() && !m_mount.isEmpty(), "ZK_BED_DISK and ZK_BED_MOUNT");
        QVERIFY(geteuid() != 0);  // the point is an ordinary user
        QVERIFY(Mounted(m_mount));
        CQELDialogs::SetAnswering(true);
    }

    // The card reaches the drive dialog as a removable drive of this user's.
    void theDriveDialogListsTheCard() {
        CQELFileManager catalogue;
        const int count = catalogue.ScanDrives();
        int found = -1;
        for (int i = 0; i < count; ++i) {
            const DriveEntry* d = catalogue.GetDrive(i);
            if (QString::fromUtf8(d->diskPath) == m_disk && d->label.startsWith(m_mount)) {
                found = i;
                QCOMPARE(d->sourceKind, int(SOURCE_REMOVABLE));
            }
        }
        QVERIFY2(found >= 0, qPrintable(m_disk));
        CSelectDriveDlg dlg;
        dlg.SetCatalogue(&catalogue);
        dlg.show();
        auto* box = dlg.findChild<QComboBox*>(QStringLiteral("1024"));
        QVERIFY(box);
        QCOMPARE(box->itemText(found), m_mount);
    }

    // The formatter offers it, unmounts it through the service and formats it.
    void theFormatterFormatsTheCard() {
        CKVFSFormatterDlg dlg;
        bool ended = false;
        FormatFailure failure = FormatFailure::None;
        connect(&dlg, &CKVFSFormatterDlg::runEnded, this, [&](FormatFailure f) {
            ended = true;
            failure = f;
        });
        dlg.SetOpenDisk(m_disk);
        dlg.show();
        QTRY_VERIFY(!dlg.drives().empty());
        const int selected = dlg.findChild<QComboBox*>(QStringLiteral("1000"))->currentIndex();
        QCOMPARE(QString::fromUtf8(dlg.drives()[static_cast<size_t>(selected)].diskPath), m_disk);
        QVERIFY(dlg.plan().canFormat);
        CQELDialogs::TakeShown();
        QTest::mouseClick(dlg.findChild<QPushButton*>(QStringLiteral("1010")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(ended, 120000);
        QVERIFY2(failure == FormatFailure::None,
                 qPrintable(dlg.findChild<QWidget*>(QStringLiteral("1044"))->toolTip()));
        QVERIFY(dlg.formatSucceeded());
        QVERIFY(!Mounted(m_mount));
        const auto shown = CQELDialogs::TakeShown();
        QCOMPARE(shown.size(), size_t{2});
        QCOMPARE(shown[1].text, QStringLiteral("Format Completed."));
    }

private:
    QString m_disk;
    QString m_mount;
};

QTEST_MAIN(BedWindowsTest)
#include "BedWindowsTest.moc"
