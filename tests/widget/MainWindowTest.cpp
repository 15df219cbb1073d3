// The main window offscreen: its skin, its controls in their places, the layout registry's
// anchoring rule, dragging and the window commands, driven like a user would.
#include "core/config/ViewerConfig.h"
#include "mainwnd/LayoutRegistry.h"
#include "mainwnd/ZkViewerDlg.h"
#include "ui/shell/QELDialogs.h"
#include "ui/skin/QELButton.h"

#include <QGuiApplication>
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
};

void MainWindowTest::initTestCase() {
    qputenv("ZK_AUDIO_SINK", "fakesink");
    CQELDialogs::SetAnswering(true);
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
        {1023, {356, 730, 20, 20}, "MAIN_BTIP_VOLUME", true},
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
    QCOMPARE(window.findChild<QWidget*>("1155")->geometry(), QRect(15, 60, 678, 392));
    QCOMPARE(window.findChild<QWidget*>("1157")->geometry(), QRect(700, 60, 320, 240));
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

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
