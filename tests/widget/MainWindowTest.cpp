// The main window offscreen: its skin, its controls in their places, the layout registry's
// anchoring rule, dragging and the window commands, driven like a user would.
#include "core/config/ViewerConfig.h"
#include "mainwnd/LayoutRegistry.h"
#include "mainwnd/ZkViewerDlg.h"
#include "ui/shell/QELDialogs.h"
#include "playback/view/QELVideoView.h"
#include "ui/skin/QELButton.h"
#include "ui/skin/QELText.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace zk;

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void anchoredRectangles();
    void theRegistryKeepsTheFirstEntryAndPlacesFullScreens();
    void skinnedWindowWithItsControls();
    void backgroundIsComposedOnce();
    void draggedMinimisedAndClosed();
    void timesDropWholeHours();
    void openAFolderPlayToTheEndAndAdvance();
    void cancelledOpenKeepsTheList();

private:
    // Opens the folder through the drive selection's last entry and the folder browser.
    void OpenFolder(const QString& folder);
    QTemporaryDir m_recordings;
};

void MainWindowTest::initTestCase() {
    qputenv("ZK_AUDIO_SINK", "fakesink");
    qunsetenv("ZK_SIMULATED_DRIVES");
    CQELDialogs::SetAnswering(true);
    for (const char* name : {"NORMAL_20150321_143000.avi", "NORMAL_20150321_143100.avi"}) {
        QProcess record;
        record.start(QStringLiteral(ZK_BIN_DIR "/zkrecord"),
                     {QStringLiteral("record"), m_recordings.filePath(QString::fromLatin1(name)),
                      "--seconds", "2", "--fps", "10", "--size", "160x120,128x96"});
        QVERIFY(record.waitForFinished(60000));
        QCOMPARE(record.exitCode(), 0);
    }
    QVERIFY(CViewerConfig::GetInstance()->LoadFile(QStringLiteral(ZK_BIN_DIR "/viewerconfig.cfg")));
}

void MainWindowTest::anchoredRectangles() {
    const struct {
        uint32_t flags;
        QRect full;
        QRect expected;
    } kCases[] = {
        {0x2 | 0x8, {40, 10, 30, 30}, {1240, 10, 30, 30}},        // flags 10
        {0x4 | 0x10, {-188, 60, 30, 30}, {452, 964, 30, 30}},     // flags 20
        {0x2 | 0x4 | 0x10 | 0x20, {5, 7, 1, 1}, {645, 519, 1, 1}},  // centre wins
        {0x22, {550, 720, 140, 40}, {730, 1232, 140, 40}},         // flags 34
        {0x40000009, {0, 62, 1280, 826}, {0, 62, 1280, 826}},
    };
    for (const auto& c : kCases) {
        QCOMPARE(AnchoredRect(1280, 1024, c.full, c.flags), c.expected);
    }
    QCOMPARE(AnchoredRect(1281, 1025, {-188, 60, 30, 30}, 0x14), QRect(452, 965, 30, 30));
}

void MainWindowTest::theRegistryKeepsTheFirstEntryAndPlacesFullScreens() {
    QWidget parent;
    QWidget first(&parent), second(&parent), hidden(&parent), moved(&parent);
    CLayoutRegistry registry;
    QVERIFY(registry.RegisterLayout(2003, &first, 0x2 | 0x8, {986, 10, 30, 30}, {40, 10, 30, 30}));
    QVERIFY(!registry.RegisterLayout(2003, &second, 0, {1, 1, 1, 1}, {}));
    QCOMPARE(registry.Find(2003)->control, &first);
    QVERIFY(registry.RegisterLayout(5000, &hidden, 0, {703, 340, 320, 410}, {}));
    QVERIFY(registry.RegisterLayout(6000, &moved, 0x20000000, {}, {}));
    parent.show();
    for (const QSize screen : {QSize(1280, 1024), QSize(1920, 1080)}) {
        QVERIFY(registry.ApplyLayout(true, screen));
        QCOMPARE(first.geometry(), QRect(screen.width() - 40, 10, 30, 30));
        QVERIFY(first.isVisible());
        QVERIFY(!hidden.isVisible());
    }
    QVERIFY(registry.ApplyLayout(false, {}));
    QCOMPARE(first.geometry(), QRect(986, 10, 30, 30));
    QVERIFY(hidden.isVisible());
    QCOMPARE(moved.geometry(), QRect(0, 0, 0, 0));
    CLayoutRegistry broken;
    broken.RegisterLayout(1, nullptr, 0, {}, {});
    QVERIFY(!broken.ApplyLayout(false, {}));
}

void MainWindowTest::skinnedWindowWithItsControls() {
    CZkViewerDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), QSize(1026, 770));
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    const QPoint offCentre = window.geometry().center() -
                             QGuiApplication::primaryScreen()->availableGeometry().center();
    QVERIFY(offCentre.manhattanLength() <= 2);  // centred, to the rounding of a half pixel
    const struct {
        int id;
        QRect rect;
        const char* tip;
        bool enabled;
    } kButtons[] = {
        {1001, {986, 10, 30, 30}, "MAIN_BTIP_CLOSE", true},
        {1115, {866, 10, 30, 30}, "MAIN_BTIP_SETTING", false},
        {1019, {826, 10, 30, 30}, "MAIN_BTIP_FORMAT", false},
        {1114, {586, 10, 30, 30}, "MAIN_BTIP_SAVE", false},
        {1012, {546, 10, 30, 30}, "MAIN_BTIP_OPEN", true},
        {1006, {100, 490, 30, 30}, "MAIN_BTIP_PLAY", false},  // nothing to play yet
        {1023, {356, 730, 20, 20}, "MAIN_BTIP_VOLUME", false},  // no recording
    };
    for (const auto& b : kButtons) {
        auto* button = window.findChild<CQELButton*>(QString::number(b.id));
        QVERIFY2(button, qPrintable(QString::number(b.id)));
        QCOMPARE(button->geometry(), b.rect);
        QVERIFY(button->isVisible());
        QCOMPARE(button->isEnabled(), b.enabled);
        QString tip;
        CViewerConfig::GetInstance()->GetString(b.tip, tip);
        QCOMPARE(button->toolTip(), tip);
    }
    QCOMPARE(window.findChild<CQELButton*>("1124")->toolTip(), QStringLiteral("영상복구"));
    auto* list = window.findChild<QTreeWidget*>("1013");
    QCOMPARE(list->geometry(), QRect(703, 340, 320, 410));
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("파일이름"));
    // Nothing plays yet: the panes have no size.
    QVERIFY(window.findChild<QWidget*>("1155")->geometry().isEmpty());
    QVERIFY(window.findChild<QWidget*>("1157")->geometry().isEmpty());
    for (const char* hidden : {"1022", "1024", "1025", "1243", "1244", "1247"}) {
        QVERIFY2(!window.findChild<QWidget*>(hidden)->isVisible(), hidden);
    }
    QVERIFY(window.findChild<QWidget*>("1021")->isVisible());
}

void MainWindowTest::backgroundIsComposedOnce() {
    CZkViewerDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage first = window.grab().toImage();
    for (int i = 0; i < 3; ++i) {
        window.repaint();
    }
    QCOMPARE(window.backgroundCompositions(), 1);
    // The skin is there: a pixel of the frame between the panes is the picture's.
    QCOMPARE(first.pixelColor(5, 400), QImage(QStringLiteral(":/skin/306.png")).pixelColor(5, 400));
}

void MainWindowTest::draggedMinimisedAndClosed() {
    CZkViewerDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint before = window.pos();
    const QPoint grab(300, 30);  // the skin's title band, no control there
    QVERIFY(!window.childAt(grab));
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, grab);
    QMouseEvent move(QEvent::MouseMove, QPointF(grab + QPoint(30, 20)),
                     QPointF(window.mapToGlobal(grab + QPoint(30, 20))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, grab + QPoint(30, 20));
    QCOMPARE(window.pos(), before + QPoint(30, 20));

    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::keyClick(&window, Qt::Key_F4, Qt::AltModifier);
    window.close();
    QVERIFY(window.isVisible());  // only the close button closes the viewer
    QTest::mouseClick(window.findChild<CQELButton*>("1001"), Qt::LeftButton, Qt::NoModifier,
                      QPoint(15, 15));
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Accepted));
}

void MainWindowTest::timesDropWholeHours() {
    QCOMPARE(CZkViewerDlg::FormatMinutesSeconds(65 * 60 * 1000), QStringLiteral("05:00"));
    QCOMPARE(CZkViewerDlg::FormatMinutesSeconds(125500), QStringLiteral("02:05"));
    QCOMPARE(CZkViewerDlg::FormatMinutesSeconds(0), QStringLiteral("00:00"));
}

void MainWindowTest::OpenFolder(const QString& folder) {
    CQELDialogs::QueueAnswer({QMessageBox::Ok, std::nullopt, [](QDialog& dialog) {
                                  auto* box = dialog.findChild<QComboBox*>(QStringLiteral("1024"));
                                  box->setCurrentIndex(box->count() - 1);  // the folder choice
                                  QTest::mouseClick(dialog.findChild<CQELButton*>(QStringLiteral("1")),
                                                    Qt::LeftButton, Qt::NoModifier, QPoint(79, 18));
                                  return dialog.result();
                              }});
    CQELDialogs::QueueAnswer({QMessageBox::Ok, folder, {}});
}

void MainWindowTest::openAFolderPlayToTheEndAndAdvance() {
    CZkViewerDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CQELDialogs::TakeShown();
    OpenFolder(m_recordings.path());
    QTest::mouseClick(window.findChild<CQELButton*>("1012"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    auto* list = window.findChild<QTreeWidget*>("1013");
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("NORMAL_20150321_143000.avi"));
    QCOMPARE(CQELDialogs::TakeShown().size(), size_t{2});  // the selection and the browser
    // A folder: no saving, formatting or settings; the repair tool stays.
    for (const char* off : {"1114", "1019", "1115"}) {
        QVERIFY2(!window.findChild<QWidget*>(off)->isEnabled(), off);
    }
    QVERIFY(window.findChild<QWidget*>("1124")->isEnabled());
    QVERIFY(!window.findChild<QWidget*>("1244")->isVisible());

    // Double click the first row: it plays in both panes, with the time running.
    auto* time = window.findChild<CQELText*>("1021");
    const QRect row = list->visualItemRect(list->topLevelItem(0));
    // A user's double click: a click, then the second press that makes it a double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QCOMPARE(window.currentPlayIndex(), 0);
    QVERIFY(time->text().endsWith(QStringLiteral(" / 00:02")));
    auto* pane = window.findChild<CQELVideoView*>("1155");
    QTRY_VERIFY(pane->framesPresented() > 3);
    QCOMPARE(pane->geometry(), QRect(15, 60, 678, 392));
    QVERIFY(window.findChild<CQELVideoView*>("1157")->isVisible());
    QTRY_VERIFY(time->text().startsWith(QStringLiteral("00:01")));

    // Its end selects the next row at once; the next recording starts about a second later.
    QTRY_COMPARE_WITH_TIMEOUT(window.currentPlayIndex(), 1, 5000);
    QVERIFY(list->topLevelItem(1)->isSelected());
    QTRY_VERIFY_WITH_TIMEOUT(window.player().graph() && window.player().graph()->state() == Running, 5000);
    // The end of the last one leaves empty panes and no time.
    QTRY_COMPARE_WITH_TIMEOUT(window.currentPlayIndex(), -1, 8000);
    QCOMPARE(time->text(), QStringLiteral("00:00 / 00:00"));
    QVERIFY(pane->geometry().isEmpty());
    QCOMPARE(list->topLevelItemCount(), 2);  // the list stays
}

void MainWindowTest::cancelledOpenKeepsTheList() {
    CZkViewerDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    OpenFolder(m_recordings.path());
    QTest::mouseClick(window.findChild<CQELButton*>("1012"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    auto* list = window.findChild<QTreeWidget*>("1013");
    QCOMPARE(list->topLevelItemCount(), 2);
    CQELDialogs::TakeShown();
    CQELDialogs::QueueAnswer({QMessageBox::Ok, std::nullopt, {}});  // the selection cancelled
    QTest::mouseClick(window.findChild<CQELButton*>("1012"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    const auto shown = CQELDialogs::TakeShown();
    QCOMPARE(shown.size(), size_t{2});
    QString noFiles;
    CViewerConfig::GetInstance()->GetString("MAIN_MSG_NO_FILES", noFiles);
    QCOMPARE(shown[1].text, noFiles);
    QCOMPARE(shown[1].icon, CQELDialogs::Error);
    QCOMPARE(list->topLevelItemCount(), 2);
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
