// The drive selection and the about box offscreen, driven like a user would.
#include "dialogs/about/SystemInfo.h"
#include "dialogs/selectdrive/SelectDriveDlg.h"
#include "library/QELFileManager.h"
#include "ui/skin/QELButton.h"

#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zk;

class SmallDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void driveBoxPositionsAreDriveListPositions();
    void closingLeavesNoSelection();
    void aboutShowsTheBuildsIdentity();
};

void SmallDialogsTest::driveBoxPositionsAreDriveListPositions() {
    QTemporaryDir one;
    QTemporaryDir two;
    qputenv("ZK_SIMULATED_DRIVES", (one.path() + ';' + two.path()).toUtf8());
    CQELFileManager catalogue;
    QWidget owner;
    owner.setGeometry(200, 100, 1026, 770);
    owner.show();
    CSelectDriveDlg dlg(&owner);
    dlg.SetCatalogue(&catalogue);
    dlg.show();
    QCOMPARE(dlg.size(), QSize(455, 181));
    QCOMPARE(dlg.frameGeometry().center(), owner.frameGeometry().center());
    auto* box = dlg.findChild<QComboBox*>(QStringLiteral("1024"));
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(0), one.path());
    QCOMPARE(box->itemText(1), two.path());
    QCOMPARE(box->itemText(2), QStringLiteral("Find in My Computer"));
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(box->geometry(), QRect(110, 90, 240, 30));
    box->setCurrentIndex(2);
    auto* ok = dlg.findChild<CQELButton*>(QStringLiteral("1"));
    QCOMPARE(ok->geometry(), QRect(143, 130, 158, 36));
    QTest::mouseClick(ok, Qt::LeftButton, Qt::NoModifier, QPoint(79, 18));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.selection(), 2);
    qunsetenv("ZK_SIMULATED_DRIVES");
}

void SmallDialogsTest::closingLeavesNoSelection() {
    CQELFileManager catalogue;
    for (int way = 0; way < 2; ++way) {
        CSelectDriveDlg dlg;
        dlg.SetCatalogue(&catalogue);
        dlg.show();
        if (way == 0) {
            auto* close = dlg.findChild<CQELButton*>(QStringLiteral("1181"));
            QTest::mouseClick(close, Qt::LeftButton, Qt::NoModifier, QPoint(32, 14));
        } else {
            QTest::keyClick(&dlg, Qt::Key_Escape);
        }
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(dlg.selection(), -1);
    }
    // Without a catalogue the box is empty and OK gives -1.
    CSelectDriveDlg empty;
    empty.show();
    QCOMPARE(empty.findChild<QComboBox*>(QStringLiteral("1024"))->count(), 0);
    QTest::mouseClick(empty.findChild<CQELButton*>(QStringLiteral("1")), Qt::LeftButton,
                      Qt::NoModifier, QPoint(79, 18));
    QCOMPARE(empty.selection(), -1);
}

void SmallDialogsTest::aboutShowsTheBuildsIdentity() {
    CSystemInfo about;
    QVERIFY(about.windowTitle().endsWith(QStringLiteral(" 정보")));
    QVERIFY(about.windowTitle().size() > 3);  // the description is there for every user
    const QString text = about.findChild<QLabel*>(QStringLiteral("1254"))->text();
    QCOMPARE(text, CSystemInfo::Text());
    const QStringList parts = text.split(QStringLiteral("\r\n\r\n"));
    QCOMPARE(parts.size(), 3);
    QVERIFY(parts[0].contains(QStringLiteral(" ")) && parts[0].size() > 3);
    QVERIFY(parts[1].startsWith(QStringLiteral("버전 ")));
    QVERIFY(parts[1].size() > 4);
    QVERIFY(parts[2].contains(QStringLiteral("Copyright")));
}

QTEST_MAIN(SmallDialogsTest)
#include "SmallDialogsTest.moc"
