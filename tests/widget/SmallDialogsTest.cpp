// The drive selection and the about box offscreen, driven like a user would.
#include "dialogs/about/SystemInfo.h"
#include "dialogs/selectdrive/SelectDriveDlg.h"
#include "library/QELFileManager.h"
#include "ui/shell/QELDialogs.h"
#include "ui/skin/QELButton.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace zk;

// Drives the drive-selection dialog, the about box and the skin palette through their widgets,
// finding controls by object name and checking geometry, texts and results.
class SmallDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void driveBoxPositionsAreDriveListPositions();
    void closingLeavesNoSelection();
    void aboutShowsTheBuildsIdentity();
    void longDriveNamesAreShownWhole();
    void dialogsAndMessagesLookLikeTheSkin();
};

void SmallDialogsTest::driveBoxPositionsAreDriveListPositions() {
    QTemporaryDir one;
    QTemporaryDir two;
    // The catalogue below is built after this variable is set, and the assertions expect its two
    // ';'-separated directories as the box's first two entries, in that order.
    qputenv("ZK_SIMULATED_DRIVES", (one.path() + ';' + two.path()).toUtf8());
    CQELFileManager catalogue;
    QWidget owner;
    // The dialog's frame centre must equal this owner's frame centre, so the owner is placed and
    // shown first.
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
    // At its place, or wider (centred) when the drive names need it.
    QCOMPARE(box->geometry().top(), 90);
    QCOMPARE(box->height(), 30);
    QVERIFY(box->width() >= 240);
    // Either the box keeps its 240-pixel width at x 110, or it grew and its centre lies within one
    // pixel of the dialog's, which allows for integer rounding of both centres.
    QVERIFY(box->width() == 240 ? box->x() == 110
                                : std::abs(box->geometry().center().x() - dlg.rect().center().x()) <= 1);
    // Picks the last entry, which is not a drive; the selection reported after OK is this combo
    // index, 2.
    box->setCurrentIndex(2);
    auto* ok = dlg.findChild<CQELButton*>(QStringLiteral("1"));
    QCOMPARE(ok->geometry(), QRect(143, 130, 158, 36));
    // Clicks the middle of the 158 by 36 button.
    QTest::mouseClick(ok, Qt::LeftButton, Qt::NoModifier, QPoint(79, 18));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.selection(), 2);
    // Cleared so catalogues built by later tests do not see the two directories.
    qunsetenv("ZK_SIMULATED_DRIVES");
}

void SmallDialogsTest::closingLeavesNoSelection() {
    CQELFileManager catalogue;
    // Way 0 closes through the close button and way 1 with Escape; both must reject and leave the
    // selection at -1.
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
    // The checked suffix is three characters long, so a length above three means some text comes
    // before it.
    QVERIFY(about.windowTitle().size() > 3);  // the description is there for every user
    const QString text = about.findChild<QLabel*>(QStringLiteral("1254"))->text();
    QCOMPARE(text, CSystemInfo::Text());
    const QStringList parts = text.split(QStringLiteral("\r\n\r\n"));
    QCOMPARE(parts.size(), 3);
    QVERIFY(parts[0].contains(QStringLiteral(" ")) && parts[0].size() > 3);
    QVERIFY(parts[1].startsWith(QStringLiteral("버전 ")));
    // The version prefix is three characters long, so at least two more characters must follow it.
    QVERIFY(parts[1].size() > 4);
    QVERIFY(parts[2].contains(QStringLiteral("Copyright")));
}

// Mount points are long: the box widens (centred, inside the dialog) to show them whole, and a
// name too long even for that keeps its end, where " (KVFS)" stands.
void SmallDialogsTest::longDriveNamesAreShownWhole() {
    QTemporaryDir dir;
    const QString card = dir.filePath(QStringLiteral("SD_CARD_01"));
    // 120 'N's plus "_END" make a name too long for the dialog, so its middle must be elided.
    const QString huge = dir.filePath(QString(120, QLatin1Char('N')) + QStringLiteral("_END"));
    QVERIFY(QDir().mkpath(card) && QDir().mkpath(huge));
    qputenv("ZK_SIMULATED_DRIVES", (card + ';' + huge).toUtf8());
    CQELFileManager catalogue;
    CSelectDriveDlg dlg;
    dlg.SetCatalogue(&catalogue);
    dlg.show();
    auto* box = dlg.findChild<QComboBox*>(QStringLiteral("1024"));
    QCOMPARE(box->count(), 3);
    QVERIFY(box->width() > 240);
    QVERIFY(box->geometry().left() >= 0 && box->geometry().right() < dlg.width());
    QVERIFY(std::abs(box->geometry().center().x() - dlg.rect().center().x()) <= 1);
    // A name the dialog has room for is shown whole, whatever this platform's font.
    if (box->fontMetrics().horizontalAdvance(card) < dlg.width() - 120) {
        QCOMPARE(box->itemText(0), card);
    } else {
        QVERIFY(box->itemText(0).endsWith(QStringLiteral("SD_CARD_01")));
    }
    // Whichever branch ran, the text drawn must fit inside the box with more than 20 pixels to
    // spare.
    QVERIFY(box->fontMetrics().horizontalAdvance(box->itemText(0)) < box->width() - 20);
    QVERIFY(box->itemText(1).endsWith(QStringLiteral("NNN_END")));
    QVERIFY(box->itemText(1).contains(QChar(0x2026)));  // the middle gave way
    // The elided entry keeps the whole path as its tooltip.
    QCOMPARE(box->itemData(1, Qt::ToolTipRole).toString(), huge);
    qunsetenv("ZK_SIMULATED_DRIVES");
}

// Message boxes and the viewer's own dialogs are dark with light text, like the skin.
void SmallDialogsTest::dialogsAndMessagesLookLikeTheSkin() {
    // Lightness runs from 0 to 255: backgrounds must be under 80 and texts over 180.
    const QPalette palette = CQELDialogs::SkinPalette();
    QVERIFY(palette.color(QPalette::Window).lightness() < 80);
    QVERIFY(palette.color(QPalette::WindowText).lightness() > 180);
    QVERIFY(palette.color(QPalette::Base).lightness() < 80);
    QVERIFY(palette.color(QPalette::Text).lightness() > 180);
    QVERIFY(palette.color(QPalette::ButtonText).lightness() > 180);
    // While answering is on, Exec hands the dialog to the queued callback, which records the
    // palette the dialog carries and answers Accepted; the test then expects that palette to be
    // the skin's.
    CQELDialogs::SetAnswering(true);
    CSystemInfo about;
    QPalette seen;
    CQELDialogs::QueueAnswer({QMessageBox::Ok, {}, [&](QDialog& d) {
                                  seen = d.palette();
                                  return int(QDialog::Accepted);
                              }});
    CQELDialogs::Exec(about);
    // Turned off so the message box below is a real one.
    CQELDialogs::SetAnswering(false);
    QCOMPARE(seen.color(QPalette::Window), palette.color(QPalette::Window));
    QCOMPARE(seen.color(QPalette::WindowText), palette.color(QPalette::WindowText));
    // A real message box, closed as soon as it shows.
    QPalette boxPalette;
    QTimer closer;
    // Message waits on its box, so this timer, firing every 10 ms, finds the visible message box
    // among the top-level windows, records its palette and accepts it.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                boxPalette = box->palette();
                box->accept();
            }
        }
    });
    closer.start(10);
    CQELDialogs::Message(nullptr, QStringLiteral("t"), QStringLiteral("text"), CQELDialogs::Information);
    QCOMPARE(boxPalette.color(QPalette::Window), palette.color(QPalette::Window));
}

QTEST_MAIN(SmallDialogsTest)
#include "SmallDialogsTest.moc"
