// The main window offscreen: its skin, its controls in their places, the layout registry's
// anchoring rule, dragging and the window commands, driven like a user would.
#include "MapServer.h"
#include "core/config/ViewerConfig.h"
#include "ui/map/QELMapView.h"
#include "dialogs/zoom/ZoomDlg.h"
#include "core/log/DebugLog.h"
#include "platform/DriveMonitor.h"
#include "dialogs/formatter/KVFSFormatterDlg.h"
#include "dialogs/gsensor/GSensorDlg.h"
#include "card/SettingFiles.h"
#include "mainwnd/LayoutRegistry.h"
#include "mainwnd/ZkViewerDlg.h"
#include "ui/shell/QELDialogs.h"
#include "playback/RecordingSource.h"
#include "playback/view/QELVideoView.h"
#include "ui/skin/QELButton.h"
#include "ui/skin/QELSlider.h"
#include "ui/skin/QELText.h"

#include <QComboBox>
#include <array>
#include <functional>
#include <QElapsedTimer>
#include <QMenu>
#include <QProgressBar>
#include <QTimer>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QAction>
#include <QTest>
#include <QTreeWidget>

#include <gst/gst.h>

#include <chrono>
#include <cstdlib>
#include <thread>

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
    void aStreamingErrorEndsTheRecording();
    void keysAndTransport();
    void soundSpeedAndBrightness();
    void fullScreenAndBack();
    void swapAndMapForOneTwoAndFourCameras();
    void aCardsTypeFilterSettingsAndFormat();
    void gsensorStripAndWindowFollowPlayback();
    void savingRecordingsOfACard();
    void capturingTheFramesOfAFile();
    void positionLabelsAndMarkerWithAServedMap();
    void zoomWindowAndRepairTool();
    void pausedSeeksShowTheirPicturesAndStopEmptiesEverything();
    void incidentEventsMarkedJumpedToAndPackaged();
    void aSlowCardKeepsTheWindowResponsive();

private:
    // Opens the folder through the drive selection's last entry and the folder browser.
    void OpenFolder(const QString& folder);
    // Opens a folder in a new window and plays its row.
    void OpenAndPlay(CZkViewerDlg& window, const QString& folder, int row);
    static void Record(const QString& path, const QStringList& options);
    // A card of three short recordings: a folder for its FAT partition and an image for KvFS.
    static void MakeCard(const QString& cardRoot, const QString& image, int seconds);
    // Points the map service of the configuration somewhere (windows made afterwards use it).
    void UseMapService(const QString& base, const QString& tiles);
    QTemporaryDir m_recordings;
    QTemporaryDir m_cameras;  // one, two and four cameras
};

void MainWindowTest::initTestCase() {
    qputenv("ZK_AUDIO_SINK", "fakesink");
    qputenv("ZK_DATA_DIR", ZK_BIN_DIR);  // the map page of the build
    qunsetenv("ZK_SIMULATED_DRIVES");
    CQELDialogs::SetAnswering(true);
    for (const char* name : {"NORMAL_20150321_143000.avi", "NORMAL_20150321_143100.avi"}) {
        Record(m_recordings.filePath(QString::fromLatin1(name)),
               {"--seconds", "2", "--fps", "10", "--size", "160x120,128x96"});
    }
    Record(m_cameras.filePath("NORMAL_20150321_150000.avi"),
           {"--seconds", "6", "--fps", "10", "--channels", "1", "--size", "160x120"});
    Record(m_cameras.filePath("NORMAL_20150321_150100.avi"),
           {"--seconds", "6", "--fps", "10", "--size", "160x120,128x96"});
    Record(m_cameras.filePath("NORMAL_20150321_150200.avi"),
           {"--seconds", "6", "--fps", "10", "--channels", "4", "--size", "128x96"});
    QVERIFY(CViewerConfig::GetInstance()->LoadFile(QStringLiteral(ZK_BIN_DIR "/viewerconfig.cfg")));
    // No test reaches the public map service.
    UseMapService(MapServer::ClosedUrl(), MapServer::ClosedUrl());
}

void MainWindowTest::UseMapService(const QString& base, const QString& tiles) {
    QVERIFY(MapServer::UseInConfiguration(base, tiles, m_recordings.path()));
    QCOMPARE(CViewerConfig::GetInstance()->mapService().baseUrl, base);
}

// Points environment variables elsewhere for one test and puts them back however it ends
// (a failed QCOMPARE returns early).
class ScopedEnvironment {
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char*, QString>> values) {
        for (const auto& [name, value] : values) {
            m_saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            qputenv(name, QFile::encodeName(value));
        }
    }
    ~ScopedEnvironment() {
        for (const Saved& s : m_saved) {
            if (s.wasSet) {
                qputenv(s.name, s.value);
            } else {
                qunsetenv(s.name);
            }
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    struct Saved {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    std::vector<Saved> m_saved;
};

static QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What a slider reports when the user lets go of it at value.
static void SendSliderChanged(CZkViewerDlg& window, int id, int value) {
    auto* slider = window.findChild<CQELSlider*>(QString::number(id));
    slider->SetSliderPos(value);
    emit slider->changed(value);
    QCoreApplication::processEvents();  // the window takes it after the slider's own event
}

void MainWindowTest::Record(const QString& path, const QStringList& options) {
    QProcess record;
    record.start(QStringLiteral(ZK_BIN_DIR "/zkrecord"), QStringList{"record", path} + options);
    QVERIFY(record.waitForFinished(60000));
    QCOMPARE(record.exitCode(), 0);
}

void MainWindowTest::MakeCard(const QString& cardRoot, const QString& image, int seconds) {
    QProcess make;
    make.start(QStringLiteral(ZK_BIN_DIR "/zkrecord"),
               {"card", cardRoot, "--kvfs-image", image, "--size-mb", "300", "--count", "3",
                "--seconds", QString::number(seconds), "--size", "128x96"});
    QVERIFY(make.waitForFinished(120000));
    QCOMPARE(make.exitCode(), 0);
}

void MainWindowTest::OpenAndPlay(CZkViewerDlg& window, const QString& folder, int row) {
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    OpenFolder(folder);
    QTest::mouseClick(window.findChild<CQELButton*>("1012"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    auto* list = window.findChild<QTreeWidget*>("1013");
    QVERIFY(list->topLevelItemCount() > row);
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTRY_VERIFY(window.player().state() == Running);
    CQELDialogs::TakeShown();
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
    // Whole names, dates and sizes, in this platform's fonts, inside the list.
    int total = 0;
    for (int column = 0; column < 3; ++column) {
        total += list->columnWidth(column);
        for (int row = 0; row < 2; ++row) {
            const QString text = list->topLevelItem(row)->text(column);
            QVERIFY2(list->fontMetrics().horizontalAdvance(text) + 6 <= list->columnWidth(column),
                     qPrintable(text));
            QCOMPARE(list->visualItemRect(list->topLevelItem(row)).isEmpty(), false);
        }
    }
    QVERIFY(total <= list->viewport()->width() + 1);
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
    QTRY_VERIFY(time->text().endsWith(QStringLiteral(" / 00:02")));
    auto* pane = window.findChild<CQELVideoView*>("1155");
    QTRY_VERIFY(pane->framesPresented() > 3);
    QCOMPARE(pane->geometry(), QRect(15, 60, 678, 392));
    // The pictures arrive at the panes' own sizes.
    QCOMPARE(pane->currentFrame().size(), QSize(678, 392));
    // The picture fills the pane: no black borders at its sides.
    const QColor edge = pane->currentFrame().pixelColor(2, 300);
    QVERIFY2(edge.red() + edge.green() + edge.blue() > 90, qPrintable(edge.name()));
    QTRY_COMPARE(window.findChild<CQELVideoView*>("1157")->currentFrame().size(), QSize(320, 240));
    QVERIFY(window.findChild<CQELVideoView*>("1157")->isVisible());
    QTRY_VERIFY(time->text().startsWith(QStringLiteral("00:01")));
    // While the seek bar is held the display stays; letting go seeks to where it was let go.
    auto* seek = window.findChild<CQELSlider*>("1002");
    QTest::mousePress(seek, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    const int held = seek->GetSliderPos();
    QTest::qWait(400);
    QCOMPARE(seek->GetSliderPos(), held);
    QTest::mouseRelease(seek, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QTRY_VERIFY(time->text().startsWith(QStringLiteral("00:00")));  // sought back near the start

    // Its end selects the next row at once; the next recording starts about a second later.
    QTRY_COMPARE_WITH_TIMEOUT(window.currentPlayIndex(), 1, 5000);
    QVERIFY(list->topLevelItem(1)->isSelected());
    QTRY_VERIFY_WITH_TIMEOUT(window.player().state() == Running, 5000);
    // The end of the last one leaves empty panes and no time.
    QTRY_COMPARE_WITH_TIMEOUT(window.currentPlayIndex(), -1, 8000);
    QCOMPARE(time->text(), QStringLiteral("00:00 / 00:00"));
    QVERIFY(pane->geometry().isEmpty());
    QCOMPARE(list->topLevelItemCount(), 2);  // the list stays
}

// A graph that stops on a streaming error (each of its elements reporting it) ends its
// recording once: the next row plays, as at the end, and the log says why.
void MainWindowTest::aStreamingErrorEndsTheRecording() {
    QTemporaryDir home;
    zk::OpenDebugLogAt(home.filePath("DebugMsg.log"));
    CZkViewerDlg window;
    OpenAndPlay(window, m_cameras.path(), 0);
    QTRY_VERIFY(window.player().GetPositionMs() > 300);
    GstElement* pipeline = window.player().graph()->pipeline();
    for (const char* text : {"Internal data stream error.", "Internal data stream error."}) {
        GError* error = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_FAILED, text);
        gst_element_post_message(pipeline, gst_message_new_error(GST_OBJECT(pipeline), error, "test"));
        g_error_free(error);
    }
    // Well before the six-second recording could have ended.
    QTRY_COMPARE_WITH_TIMEOUT(window.currentPlayIndex(), 1, 1000);
    QTRY_VERIFY_WITH_TIMEOUT(window.player().state() == Running &&
                                 window.player().GetPositionMs() > 300,
                             5000);
    QCOMPARE(window.currentPlayIndex(), 1);  // the second report moved nothing
    QFile log(home.filePath("DebugMsg.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray raw = log.readAll();
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
    QCOMPARE(text.count(QStringLiteral("[CZkViewerDlg::OnPlaybackError, 0]")), 1);
    QVERIFY(text.contains(QStringLiteral("[NORMAL_20150321_150000.avi] [Internal data stream error.]")));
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

void MainWindowTest::keysAndTransport() {
    CZkViewerDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Space without a source opens the drive selection; F1 the about box; Enter and Alt+F4
    // do nothing.
    CQELDialogs::TakeShown();
    QTest::keyClick(&window, Qt::Key_Space);
    QTest::keyClick(&window, Qt::Key_F1);
    QTest::keyClick(&window, Qt::Key_Return);
    QTest::keyClick(&window, Qt::Key_F4, Qt::AltModifier);
    auto shown = CQELDialogs::TakeShown();
    QCOMPARE(shown.size(), size_t{3});  // the selection, its "no files", the about box
    QCOMPARE(shown[0].kind, CQELDialogs::Shown::Dialog);
    QVERIFY(shown[2].title.endsWith(QStringLiteral(" 정보")));
    QVERIFY(window.isVisible());

    OpenAndPlay(window, m_recordings.path(), 0);
    // Previous on the first row does nothing; Page Down goes to the next one.
    QTest::keyClick(&window, Qt::Key_PageUp);
    QCOMPARE(window.currentPlayIndex(), 0);
    // Page Down goes to the recording's shock first, then to the next recording.
    QTest::keyClick(window.findChild<QTreeWidget*>("1013"), Qt::Key_PageDown);  // keys never reach the list
    QCOMPARE(window.currentPlayIndex(), 0);
    QCOMPARE(window.events().size(), size_t{1});
    QTest::keyClick(window.findChild<QTreeWidget*>("1013"), Qt::Key_PageDown);
    QCOMPARE(window.currentPlayIndex(), 1);
    // Next on the last row stops, and the list stays.
    QTest::mouseClick(window.findChild<CQELButton*>("1008"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QCOMPARE(window.currentPlayIndex(), -1);
    QCOMPARE(window.findChild<QTreeWidget*>("1013")->topLevelItemCount(), 2);
    // Space plays the selected row again; Escape stops.
    QTest::keyClick(&window, Qt::Key_Space);
    QTRY_VERIFY(window.player().state() == Running);
    QTest::keyClick(&window, Qt::Key_Escape);
    QCOMPARE(window.currentPlayIndex(), -1);
    QVERIFY(window.isVisible());
}

void MainWindowTest::soundSpeedAndBrightness() {
    CZkViewerDlg window;
    OpenAndPlay(window, m_cameras.path(), 1);
    auto* volume = window.findChild<CQELSlider*>("1004");
    auto* sound = window.findChild<CQELButton*>("1023");
    QCOMPARE(volume->GetSliderPos(), 50);
    volume->SetSliderPos(30);
    SendSliderChanged(window, 1004, 30);
    QCOMPARE(OutputVolume(), 19660u);  // trunc(30 x 655.35)
    QTest::mouseClick(sound, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(sound->GetCheck(), 1);
    QCOMPARE(volume->GetSliderPos(), 0);
    QVERIFY(!volume->isEnabled());
    QCOMPARE(OutputVolume(), 0u);
    QTest::mouseClick(sound, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(volume->GetSliderPos(), 30);
    QVERIFY(volume->isEnabled());

    // Speed changed while paused: the rate stays until the next change while running.
    QTest::mouseClick(window.findChild<CQELButton*>("1006"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QCOMPARE(window.player().state(), Paused);
    auto* speed = window.findChild<CQELSlider*>("1003");
    speed->SetSliderPos(8);
    SendSliderChanged(window, 1003, 8);
    QTest::mouseClick(window.findChild<CQELButton*>("1006"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QCOMPARE(window.player().state(), Running);
    QCOMPARE(window.player().graph()->rate(), 1.0f);
    QCOMPARE(CZkViewerDlg::SpeedRate(8), 2.0f);
    QCOMPARE(CZkViewerDlg::SpeedRate(0), 1.0f);
    // Brightness reaches every decoder.
    auto* brightness = window.findChild<CQELSlider*>("1112");
    brightness->SetSliderPos(40);
    SendSliderChanged(window, 1112, 40);
    GstElement* balance = gst_bin_get_by_name(GST_BIN(window.player().graph()->pipeline()), "balance");
    QVERIFY(balance);
    double level = 0;
    g_object_get(balance, "brightness", &level, nullptr);
    QCOMPARE(level, 0.4);
    gst_object_unref(balance);
}

void MainWindowTest::fullScreenAndBack() {
    CZkViewerDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect normal = window.geometry();
    // A double click outside the main rectangle does nothing.
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 30));
    QCOMPARE(window.viewMode(), 0);
    QTest::mouseClick(window.findChild<CQELButton*>("1018"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QCOMPARE(window.viewMode(), 2);
    const QRect screen = window.screen()->availableGeometry();
    QCOMPARE(window.geometry(), screen);
    const int W = screen.width();
    const int H = screen.height();
    QCOMPARE(window.findChild<QWidget*>("1001")->geometry(), QRect(W - 40, 10, 30, 30));
    QCOMPARE(window.findChild<QWidget*>("1006")->geometry(), QRect(W / 2 + 12, H - 60, 30, 30));
    QCOMPARE(window.findChild<QWidget*>("1002")->geometry(), QRect(W / 2 - 624, H - 133, 1145, 20));
    QVERIFY(!window.findChild<QWidget*>("1013")->isVisible());
    QVERIFY(!(window.viewFlags() & CZkViewerDlg::kDraggable));
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(window.viewMode(), 0);
    QCOMPARE(window.geometry(), normal);
    QCOMPARE(window.findChild<QWidget*>("1002")->geometry(), QRect(32, 460, 532, 20));
    QVERIFY(window.findChild<QWidget*>("1013")->isVisible());
    QVERIFY(window.viewFlags() & CZkViewerDlg::kDraggable);
}

void MainWindowTest::swapAndMapForOneTwoAndFourCameras() {
    const QRect mainRect(15, 60, 678, 392);
    const QRect smallRect(700, 60, 320, 240);
    for (int row = 0; row < 3; ++row) {  // one, two and four cameras
        CZkViewerDlg window;
        OpenAndPlay(window, m_cameras.path(), row);
        auto* pane0 = window.findChild<QWidget*>("1155");
        auto* pane1 = window.findChild<QWidget*>("1157");
        auto* map = window.findChild<QWidget*>("1106");
        auto* swap = window.findChild<CQELButton*>("1097");
        QCOMPARE(pane0->geometry(), mainRect);
        QCOMPARE(pane1->geometry(), row == 0 ? QRect() : smallRect);
        QCOMPARE(swap->isEnabled(), row == 1);
        if (row == 1) {
            QTest::mouseClick(swap, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
            QCOMPARE(pane1->geometry(), mainRect);
            QCOMPARE(pane0->geometry(), smallRect);
            QTest::mouseClick(swap, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
        }
        // The map switch: the map service does not answer here, yet the page loads from the
        // viewer's files (cached tiles, none yet): the map takes the small place, and the
        // position labels show and are logged once playback passes a valid fix.
        QTRY_COMPARE(window.mapView()->pageLoaded(), 1);
        QTest::mouseClick(window.findChild<CQELButton*>("1099"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
        QCOMPARE(map->geometry(), smallRect);
        QCOMPARE(pane0->geometry(), mainRect);
        QVERIFY(pane1->geometry().isEmpty());
        QVERIFY(window.findChild<QWidget*>("1158")->geometry().isEmpty());
        QVERIFY(window.findChild<QWidget*>("1156")->geometry().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(window.player().GetPositionMs() > 2500, 10000);
        QTRY_VERIFY(window.findChild<QWidget*>("1022")->isVisible());
        for (const char* id : {"1022", "1024", "1025"}) {
            QVERIFY(window.findChild<QWidget*>(id)->isVisible());
        }
        QVERIFY(window.drivingLog().contains(QStringLiteral("위도: ")));
    }

    // While the service has not answered yet, the map has no page: the second camera keeps its
    // place and goes on playing (never a frozen pane); once the check gives up, the page loads
    // and the map takes the place.
    MapServer silent(/*silent=*/true);
    UseMapService(silent.baseUrl(), silent.tileUrl());
    {
        CZkViewerDlg window;
        OpenAndPlay(window, m_cameras.path(), 1);
        QCOMPARE(window.mapView()->pageLoaded(), 0);
        QTest::mouseClick(window.findChild<CQELButton*>("1099"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
        auto* second = window.findChild<CQELVideoView*>("1157");
        QVERIFY(window.findChild<QWidget*>("1106")->geometry().isEmpty());
        QCOMPARE(second->geometry(), smallRect);
        const int shown = second->framesPresented();
        QTRY_VERIFY(second->framesPresented() > shown + 3);
        QCOMPARE(second->currentFrame().size(), smallRect.size());
        QTRY_COMPARE_WITH_TIMEOUT(window.mapView()->pageLoaded(), 1, CQELMapView::kCheckTimeoutMs + 3000);
        QTRY_COMPARE(window.findChild<QWidget*>("1106")->geometry(), smallRect);
        QVERIFY(second->geometry().isEmpty());
    }
    UseMapService(MapServer::ClosedUrl(), MapServer::ClosedUrl());
}

void MainWindowTest::positionLabelsAndMarkerWithAServedMap() {
    MapServer server;
    UseMapService(server.baseUrl(), server.tileUrl());
    QTemporaryDir home;
    zk::OpenDebugLogAt(home.filePath("DebugMsg.log"));
    {
        CZkViewerDlg window;
        window.show();  // the map's engine starts after the window's first paint
        QTRY_COMPARE_WITH_TIMEOUT(window.mapView()->pageLoaded(), 1, 5000);
        OpenAndPlay(window, m_cameras.path(), 1);
        auto* latitude = window.findChild<CQELText*>("1022");
        auto* longitude = window.findChild<CQELText*>("1024");
        auto* speed = window.findChild<CQELText*>("1025");
        // The second camera holds the small place until the map is switched on.
        QTRY_VERIFY(window.player().GetPositionMs() > 300);
        QVERIFY(!latitude->isVisible());
        QTest::mouseClick(window.findChild<CQELButton*>("1099"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
        QCOMPARE(window.mapView()->geometry(), QRect(700, 60, 320, 240));
        QTRY_VERIFY_WITH_TIMEOUT(latitude->isVisible() && latitude->text() != QStringLiteral("위도: 0.000000"),
                                 10000);
        QVERIFY(longitude->isVisible() && speed->isVisible());
        // The labels' text stands on the skin beneath them, not on a box of their own.
        const QImage skin(QStringLiteral(":/skin/306.png"));
        for (CQELText* label : {latitude, longitude, speed}) {
            const QPoint corner = label->geometry().topLeft() + QPoint(1, 1);
            QCOMPARE(label->grab().toImage().pixelColor(1, 1), skin.pixelColor(corner));
        }
        // Paused, the position stays: the labels, the view and the page's marker agree.
        QTest::mouseClick(window.findChild<CQELButton*>("1006"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
        QTRY_VERIFY(window.player().state() == Paused);
        const uint32_t position = static_cast<uint32_t>(window.player().GetPositionMs());
        const CQELGPSData* fix = window.textData().FindFix(position);
        QVERIFY(fix && fix->valid);
        const double lat = CQELMapView::ToDecimalDegrees(fix->latitude);
        const double lon = CQELMapView::ToDecimalDegrees(fix->longitude);
        QTRY_COMPARE(latitude->text(), QString::asprintf("위도: %1.6f", lat));
        QCOMPARE(longitude->text(), QString::asprintf("경도: %1.6f", lon));
        QCOMPARE(speed->text(), QString::asprintf("%3.0f Km/h", fix->speed));
        QString marker;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                bool answered = false;
                window.mapView()->CallScript(QStringLiteral("javascript:markerPosition()"), [&](const QString& r) {
                    marker = r;
                    answered = true;
                });
                return QTest::qWaitFor([&] { return answered; }, 5000) &&
                       marker == QString::asprintf("%.6f,%.6f", lon, lat);
            }(),
            10000);
        QVERIFY(window.drivingLog().contains(QString::asprintf("위도: %1.6f, 경도: %1.6f", lat, lon)));
        // In full screen, while playback goes on, neither the labels nor the log change.
        QTest::mouseClick(window.findChild<CQELButton*>("1006"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
        QTest::mouseClick(window.findChild<CQELButton*>("1018"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
        QVERIFY(!latitude->isVisible());
        const QString log = window.drivingLog();
        const uint64_t entered = window.player().GetPositionMs();
        QTRY_VERIFY(window.player().GetPositionMs() > entered + 400);
        QVERIFY(!latitude->isVisible());
        QCOMPARE(window.drivingLog(), log);
        QTest::mouseClick(window.findChild<CQELButton*>("1018"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
        QVERIFY(latitude->isVisible());
        // At the end of the recording its lines go to the log once, and the text starts afresh.
        QTRY_VERIFY_WITH_TIMEOUT(window.currentPlayIndex() == 2, 15000);
        QVERIFY(!window.drivingLog().contains(QString::asprintf("위도: %1.6f, 경도: %1.6f", lat, lon)));
        QFile file(home.filePath("DebugMsg.log"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();  // UTF-16LE after its byte order mark
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        QVERIFY(text.contains(QString::asprintf("위도: %1.6f, 경도: %1.6f", lat, lon)));
        QCOMPARE(server.count("HEAD"), 1);
        QVERIFY(server.count("GET", "/tiles/") > 0);
    }
    UseMapService(MapServer::ClosedUrl(), MapServer::ClosedUrl());
}

void MainWindowTest::aCardsTypeFilterSettingsAndFormat() {
    QTemporaryDir home;
    const ScopedEnvironment environment{{"XDG_CONFIG_HOME", home.filePath("config")},
                                        {"XDG_STATE_HOME", home.filePath("state")}};
    const QString cardRoot = home.filePath("card");
    const QString image = home.filePath("card.img");
    const QString other = home.filePath("usb");  // an ordinary drive with one recording
    QDir().mkpath(other + "/NORMAL");
    QVERIFY(QFile::copy(m_recordings.filePath("NORMAL_20150321_143000.avi"),
                        other + "/NORMAL/NORMAL_20150321_143000.avi"));
    MakeCard(cardRoot, image, 1);
    if (QTest::currentTestFailed()) {
        return;
    }
    QFile installer(QDir(cardRoot).filePath("ZKViewerInstaller.msi"));
    QVERIFY(installer.open(QIODevice::WriteOnly));
    installer.write("the installer");
    installer.close();
    qputenv("ZK_SIMULATED_DRIVES", (cardRoot + '|' + image + ';' + other).toUtf8());

    zk::OpenDebugLogAt(home.filePath("DebugMsg.log"));
    CZkViewerDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto open = [&](int entry) {
        CQELDialogs::QueueAnswer({QMessageBox::Ok, std::nullopt, [entry](QDialog& dialog) {
                                      dialog.findChild<QComboBox*>(QStringLiteral("1024"))->setCurrentIndex(entry);
                                      QTest::mouseClick(dialog.findChild<CQELButton*>(QStringLiteral("1")),
                                                        Qt::LeftButton, Qt::NoModifier, QPoint(79, 18));
                                      return dialog.result();
                                  }});
        QTest::mouseClick(window.findChild<CQELButton*>("1012"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    };
    open(0);  // the card, with its private partition
    auto* list = window.findChild<QTreeWidget*>("1013");
    QVERIFY(list->topLevelItemCount() >= 3);
    auto* events = window.findChild<QRadioButton*>("1246");
    QVERIFY(events->isVisible());
    QTest::mouseClick(events, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    QCOMPARE(list->topLevelItemCount(), 1);  // only the event recording
    QVERIFY(window.findChild<QWidget*>("1019")->isEnabled());
    QVERIFY(window.findChild<QWidget*>("1115")->isEnabled());
    // Opening it again keeps the choice; an ordinary drive afterwards resets it.
    open(0);
    QVERIFY(events->isChecked());
    QCOMPARE(list->topLevelItemCount(), 1);
    CQELDialogs::TakeShown();
    open(1);
    QCOMPARE(list->topLevelItemCount(), 1);
    QVERIFY(!events->isVisible());
    QVERIFY(window.findChild<QRadioButton*>("1244")->isChecked());
    // Another drive going away changes nothing; the current one resets the window once.
    CQELDialogs::TakeShown();
    window.OnDriveNotify(kDriveEventMediaRemoved, cardRoot);
    QCOMPARE(CQELDialogs::TakeShown().size(), size_t{0});
    window.OnDriveNotify(kDriveEventMediaRemoved, other);
    const auto removal = CQELDialogs::TakeShown();
    QCOMPARE(removal.size(), size_t{1});
    QCOMPARE(removal[0].text,
             QStringLiteral("선택된 drive가 제거되었습니다. drive를 다시 선택하여 주세요."));
    QCOMPARE(list->topLevelItemCount(), 0);
    open(0);
    // The log follows what happened: every open with its source kind.
    QFile log(home.filePath("DebugMsg.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray raw = log.readAll();
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
    QVERIFY(text.contains(QStringLiteral("[CZkViewerDlg::OnClickOpen, 1122] [1]")));
    QVERIFY(text.contains(QStringLiteral("[CZkViewerDlg::OnClickOpen, 1122] [0]")));

    // Settings of the card: the dialog runs for the card's root.
    CQELDialogs::QueueAnswer({QMessageBox::Ok, std::nullopt, [](QDialog& dialog) {
                                  return dialog.windowTitle() == QStringLiteral("환경 설정")
                                             ? int(QDialog::Rejected) : -1;
                              }});
    QTest::mouseClick(window.findChild<CQELButton*>("1115"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QVERIFY(QFile::exists(QDir(cardRoot).filePath("setup.cfg")));

    // Format: the card keeps its installer and gets default settings; the window has no source.
    bool succeeded = false;
    CQELDialogs::QueueAnswer({QMessageBox::Ok, std::nullopt, [&succeeded](QDialog& dialog) {
                                  auto& formatter = static_cast<CKVFSFormatterDlg&>(dialog);
                                  if (!QTest::qWaitFor([&] { return formatter.drives().size() == 1; })) {
                                      return -1;
                                  }
                                  QTest::mouseClick(formatter.findChild<QPushButton*>("1010"), Qt::LeftButton);
                                  succeeded = QTest::qWaitFor([&] { return formatter.formatSucceeded(); }, 30000);
                                  QTest::mouseClick(formatter.findChild<QPushButton*>("1"), Qt::LeftButton);
                                  return formatter.result();
                              }});
    QTest::mouseClick(window.findChild<CQELButton*>("1019"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QVERIFY(succeeded);
    QCOMPARE(list->topLevelItemCount(), 0);
    QVERIFY(!window.findChild<QWidget*>("1019")->isEnabled());
    const QString out = home.filePath("out");
    for (const char* name : {"setup.cfg", "ZKViewerInstaller.msi"}) {
        QProcess copy;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MTOOLS_SKIP_CHECK", "1");
        copy.setProcessEnvironment(env);
        copy.start("mcopy", {"-n", "-i", image + "@@" + QString::number(2048 * 512),
                             QStringLiteral("::") + name, out});
        QVERIFY(copy.waitForFinished(30000));
        QCOMPARE(copy.exitCode(), 0);
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        if (QByteArray(name) == "setup.cfg") {
            RecorderSettingData defaults;
            ResetRecorderSettingData(defaults);
            const auto bytes = RecorderSettingFileBytes(defaults);
            QCOMPARE(file.readAll(), QByteArray(reinterpret_cast<const char*>(bytes.data()), 240));
        } else {
            QCOMPARE(file.readAll(), QByteArray("the installer"));
        }
        file.remove();
    }
    qunsetenv("ZK_SIMULATED_DRIVES");
}

void MainWindowTest::gsensorStripAndWindowFollowPlayback() {
    CZkViewerDlg window;
    OpenAndPlay(window, m_cameras.path(), 1);
    QVERIFY(!window.textData().m_gsensor.empty());
    const QRect strip = CZkViewerDlg::kGSensorStrip;
    auto stripImage = [&] { return window.grab(strip.adjusted(0, 0, 1, 1)).toImage(); };
    // The traces are drawn on the skin's strip, and the marker moves between ticks.
    const QImage skin = QImage(QStringLiteral(":/skin/306.png")).copy(strip.adjusted(0, 0, 1, 1))
                            .convertToFormat(QImage::Format_RGB32);
    QTRY_VERIFY(stripImage().convertToFormat(QImage::Format_RGB32) != skin);
    const QImage first = stripImage();
    QTRY_VERIFY(stripImage() != first);

    // The pop-up: toggled by its button, closed by its own button.
    QCOMPARE(window.gsensorWindow(), nullptr);
    QTest::mouseClick(window.findChild<CQELButton*>("1098"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QVERIFY(window.gsensorWindow() && window.gsensorWindow()->isVisible());
    QCOMPARE(window.gsensorWindow()->size(), QSize(550, 290));
    QCOMPARE(window.findChild<CQELButton*>("1098")->GetCheck(), 1);
    QTest::mouseClick(window.gsensorWindow()->findChild<CQELButton*>("1130"), Qt::LeftButton,
                      Qt::NoModifier, QPoint(30, 14));
    QTRY_VERIFY(!window.gsensorWindow()->isVisible());
    QCOMPARE(window.findChild<CQELButton*>("1098")->GetCheck(), 0);

    // The user reaches it through its button on the strip's frame, which full screen hides.
    auto* button = window.findChild<CQELButton*>("1098");
    QVERIFY(button->isVisible() && button->isEnabled());
    QCOMPARE(button->geometry(), QRect(663, 539, 30, 30));
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QVERIFY(window.gsensorWindow()->isVisible());
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QVERIFY(!window.gsensorWindow()->isVisible());
    // In full screen the ticks leave the G-sensor drawing alone: the pop-up's marker stands
    // still while playback goes on, and moves again in normal view.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QVERIFY(window.gsensorWindow()->isVisible());
    QTest::mouseClick(window.findChild<CQELButton*>("1018"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QVERIFY(!button->isVisible());
    const uint64_t entered = window.player().GetPositionMs();
    QTRY_VERIFY(window.player().GetPositionMs() > entered + 150);  // past a tick under way
    const QImage still = window.gsensorWindow()->grab().toImage();
    const uint64_t from = window.player().GetPositionMs();
    QTRY_VERIFY(window.player().GetPositionMs() > from + 400);
    QCOMPARE(window.gsensorWindow()->grab().toImage(), still);
    QTest::mouseClick(window.findChild<CQELButton*>("1018"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QVERIFY(button->isVisible());
    QTRY_VERIFY(window.gsensorWindow()->grab().toImage() != still);
}

void MainWindowTest::savingRecordingsOfACard() {
    QTemporaryDir home;  // the save folder defaults to the home folder
    const ScopedEnvironment environment{{"HOME", home.path()},
                                        {"XDG_CONFIG_HOME", home.filePath("config")}};
    const QString cardRoot = home.filePath("card");
    const QString image = home.filePath("card.img");
    MakeCard(cardRoot, image, 2);
    if (QTest::currentTestFailed()) {
        return;
    }
    qputenv("ZK_SIMULATED_DRIVES", (cardRoot + '|' + image).toUtf8());

    CZkViewerDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CQELDialogs::QueueAnswer({QMessageBox::Ok, std::nullopt, [](QDialog& dialog) {
                                  QTest::mouseClick(dialog.findChild<CQELButton*>(QStringLiteral("1")),
                                                    Qt::LeftButton, Qt::NoModifier, QPoint(79, 18));
                                  return dialog.result();
                              }});
    auto* save = window.findChild<CQELButton*>("1114");
    QTest::mouseClick(window.findChild<CQELButton*>("1012"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    auto* list = window.findChild<QTreeWidget*>("1013");
    QCOMPARE(list->topLevelItemCount(), 3);
    QCOMPARE(window.savePath(), home.path());
    QVERIFY(save->isEnabled());
    CQELDialogs::TakeShown();
    QString text;
    auto textOf = [&](const char* id) {
        CViewerConfig::GetInstance()->GetString(id, text);
        return text;
    };

    // Nothing playing, nothing focused.
    list->setCurrentItem(nullptr);
    QTest::mouseClick(save, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    auto shown = CQELDialogs::TakeShown();
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(shown[0].text, textOf("MAIN_MSG_NO_SELECT"));
    // A focused row, and "No".
    list->setCurrentItem(list->topLevelItem(0));
    CQELDialogs::QueueAnswer({QMessageBox::No, std::nullopt, {}});
    QTest::mouseClick(save, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    shown = CQELDialogs::TakeShown();
    QCOMPARE(shown.size(), size_t{2});
    QCOMPARE(shown[1].text, textOf("MAIN_MSG_COPY_CANCELED"));
    QCOMPARE(QDir(home.path()).entryList({"*.avi"}).size(), 0);

    // While a recording plays, Save saves that one and playback goes on.
    const QRect row = list->visualItemRect(list->topLevelItem(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTRY_VERIFY(window.player().state() == Running);
    list->setCurrentItem(list->topLevelItem(0));  // focus elsewhere: the playing one is saved
    CQELDialogs::TakeShown();
    CQELDialogs::QueueAnswer({QMessageBox::Yes, std::nullopt, {}});
    QTest::mouseClick(save, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    shown = CQELDialogs::TakeShown();
    QCOMPARE(shown.size(), size_t{2});
    QCOMPARE(shown[1].text, textOf("MAIN_MSG_COPY_COMPLETED") + "(경로 : " + home.path() + "/)");
    QCOMPARE(QDir(home.path()).entryList({"*.avi"}), QStringList{list->topLevelItem(1)->text(0)});
    QCOMPARE(window.player().state(), Running);

    // Capture from the private partition: straight into the capture folder, no save dialog.
    const QString playing = list->topLevelItem(1)->text(0).chopped(4);
    QTest::mouseClick(window.findChild<CQELButton*>("1017"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    shown = CQELDialogs::TakeShown();
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(shown[0].kind, CQELDialogs::Shown::MessageBox);
    const QStringList pictures = QDir(window.capturePath()).entryList({"*.jpg"}, QDir::Files, QDir::Name);
    QVERIFY2(!pictures.isEmpty(), qPrintable(window.capturePath()));
    for (int i = 0; i < pictures.size(); ++i) {
        QCOMPARE(pictures[i], QStringLiteral("%1_CH%2.jpg").arg(playing).arg(i + 1));
        QVERIFY(!QImage(QDir(window.capturePath()).filePath(pictures[i])).isNull());
    }
    QCOMPARE(window.player().state(), Running);

    // Save all from the list's menu: the progress bar runs through the rows and goes away.
    std::vector<int> progress;
    auto* bar = window.findChild<QProgressBar*>("1243");
    connect(bar, &QProgressBar::valueChanged, this, [&](int v) { progress.push_back(v); });
    auto saveAll = [&] {
        // The list's menu offers it; its second item is what the user picks.
        emit list->customContextMenuRequested(row.center());
        auto* menu = window.findChild<QMenu*>("304");
        QTRY_VERIFY(menu->isVisible());
        menu->findChild<QAction*>("32774")->trigger();
        menu->close();
    };
    CQELDialogs::QueueAnswer({QMessageBox::Yes, std::nullopt, {}});
    saveAll();
    // The copies run on a worker: the command returns at once, with the window still usable.
    QVERIFY(bar->isVisible());
    QTRY_VERIFY(!bar->isVisible());
    QCOMPARE(progress, (std::vector<int>{0, 1, 2, 3}));
    QCOMPARE(QDir(home.path()).entryList({"*.avi"}).size(), 4);
    // Escape stops saving all between files: what was copied stays.
    progress.clear();
    CQELDialogs::TakeShown();
    CQELDialogs::QueueAnswer({QMessageBox::Yes, std::nullopt, {}});
    // The user presses Escape while the first file is being copied.
    const auto pressed = connect(bar, &QProgressBar::valueChanged, this, [&window](int v) {
        if (v == 1) {
            QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        }
    });
    saveAll();
    QTRY_VERIFY(!bar->isVisible());
    shown = CQELDialogs::TakeShown();
    QCOMPARE(shown.back().text, textOf("MAIN_MSG_COPY_CANCELED"));
    const auto copied = std::count_if(progress.begin(), progress.end(), [](int v) { return v > 0; });
    disconnect(pressed);
    QCOMPARE(copied, 1);
    QCOMPARE(QDir(home.path()).entryList({"*.avi"}).size(), 4 + static_cast<int>(copied));
    qunsetenv("ZK_SIMULATED_DRIVES");
}

void MainWindowTest::capturingTheFramesOfAFile() {
    CZkViewerDlg window;
    OpenAndPlay(window, m_cameras.path(), 1);  // two cameras, 160x120 and 128x96, 6 seconds
    QTemporaryDir out;
    auto* capture = window.findChild<CQELButton*>("1017");
    // Cancelled: nothing written, playback goes on.
    CQELDialogs::QueueAnswer({QMessageBox::Ok, std::nullopt, {}});
    QTest::mouseClick(capture, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    auto shown = CQELDialogs::TakeShown();
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(shown[0].kind, CQELDialogs::Shown::SaveFile);
    QCOMPARE(shown[0].text, QStringLiteral("NORMAL_20150321_150100_CH.jpg"));
    QCOMPARE(window.player().state(), Running);
    // Confirmed: one JPEG per camera at its own size; the message names the folder.
    CQELDialogs::QueueAnswer({QMessageBox::Ok, out.filePath("shot_CH.jpg"), {}});
    QTest::mouseClick(capture, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    shown = CQELDialogs::TakeShown();
    QCOMPARE(shown.back().text, QStringLiteral("영상을 ") + out.path() + QStringLiteral("/ 에 캡처하였습니다."));
    QCOMPARE(QImage(out.filePath("shot_CH1.jpg")).size(), QSize(160, 120));
    QCOMPARE(QImage(out.filePath("shot_CH2.jpg")).size(), QSize(128, 96));
    QCOMPARE(window.player().state(), Running);
    // The same name again keeps the first pair: the second one takes the counted names.
    const QByteArray firstShot = ReadBytes(out.filePath("shot_CH1.jpg"));
    CQELDialogs::QueueAnswer({QMessageBox::Ok, out.filePath("shot_CH.jpg"), {}});
    QTest::mouseClick(capture, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QCOMPARE(ReadBytes(out.filePath("shot_CH1.jpg")), firstShot);
    QCOMPARE(QImage(out.filePath("shot_CH1(1).jpg")).size(), QSize(160, 120));
    QCOMPARE(QImage(out.filePath("shot_CH2(1).jpg")).size(), QSize(128, 96));
    // A paused recording stays paused.
    QTest::mouseClick(window.findChild<CQELButton*>("1006"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    CQELDialogs::QueueAnswer({QMessageBox::Ok, out.filePath("again_CH.jpg"), {}});
    QTest::mouseClick(capture, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QVERIFY(QFile::exists(out.filePath("again_CH2.jpg")));
    QCOMPARE(window.player().state(), Paused);
}

void MainWindowTest::zoomWindowAndRepairTool() {
    CZkViewerDlg window;
    OpenAndPlay(window, m_recordings.path(), 0);
    auto* zoomButton = window.findChild<CQELButton*>("1121");
    QVERIFY(zoomButton->isEnabled());
    QCOMPARE(window.zoomWindow(), nullptr);
    QTest::mouseClick(zoomButton, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QVERIFY(window.zoomWindow() && window.zoomWindow()->isVisible());
    QCOMPARE(window.zoomWindow()->geometry(), QRect(850, 465, 425, 330));
    QCOMPARE(zoomButton->GetCheck(), 1);
    QTRY_VERIFY(!window.zoomWindow()->picture().isNull());  // its own 40 ms timer draws
    QTest::mouseClick(zoomButton, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QVERIFY(!window.zoomWindow()->isVisible());
    QCOMPARE(zoomButton->GetCheck(), 0);
    // Hidden by its own key, the button follows; the button shows it again.
    QTest::mouseClick(zoomButton, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QTest::keyClick(window.zoomWindow(), Qt::Key_Escape);
    QVERIFY(!window.zoomWindow()->isVisible());
    QCOMPARE(zoomButton->GetCheck(), 0);
    QTest::mouseClick(zoomButton, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QVERIFY(window.zoomWindow()->isVisible());

    // The repair tool beside the program starts on its own with the playing recording.
    QTemporaryDir work;
    const QString tool = QCoreApplication::applicationDirPath() + "/zkrepair";
    QFile script(tool);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$ZK_TEST_REPAIR_ARGS.part\" && "
                 "mv \"$ZK_TEST_REPAIR_ARGS.part\" \"$ZK_TEST_REPAIR_ARGS\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("ZK_TEST_REPAIR_ARGS", QFile::encodeName(work.filePath("args")));
    CQELDialogs::TakeShown();
    QTest::mouseClick(window.findChild<CQELButton*>("1124"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QTRY_VERIFY(QFile::exists(work.filePath("args")));
    QFile args(work.filePath("args"));
    QVERIFY(args.open(QIODevice::ReadOnly));
    const QRect frame = window.frameGeometry();
    QCOMPARE(QString::fromUtf8(args.readAll()),
             QStringLiteral("--gui\n--over\n%1,%2,%3,%4\n")
                     .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()) +
                 m_recordings.filePath("NORMAL_20150321_143000.avi") + "\n");
    QCOMPARE(CQELDialogs::TakeShown().size(), size_t{0});
    // Without the tool the user is told.
    QVERIFY(QFile::remove(tool));
    QTest::mouseClick(window.findChild<CQELButton*>("1124"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    const auto shown = CQELDialogs::TakeShown();
    QCOMPARE(shown.size(), size_t{1});
    QVERIFY(shown[0].text.contains("zkrepair"));

    // Stopping playback hides the zoom window.
    QTest::keyClick(&window, Qt::Key_Escape);
    QVERIFY(!window.zoomWindow()->isVisible());
    QCOMPARE(zoomButton->GetCheck(), 0);
}

// Paused, a seek by the bar, the buttons or the keys shows the pictures of the new position in
// both panes; a stop leaves empty panes and an empty G-sensor strip in every view mode.
void MainWindowTest::pausedSeeksShowTheirPicturesAndStopEmptiesEverything() {
    CZkViewerDlg window;
    const QRect strip = CZkViewerDlg::kGSensorStrip.adjusted(0, 0, 1, 1);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage emptyStrip = window.grab(strip).toImage();
    OpenAndPlay(window, m_cameras.path(), 1);  // two cameras, 6 seconds
    std::array<CQELVideoView*, 2> panes{window.findChild<CQELVideoView*>("1155"),
                                        window.findChild<CQELVideoView*>("1157")};
    QTRY_VERIFY(window.player().GetPositionMs() > 300);
    QTRY_VERIFY(window.grab(strip).toImage() != emptyStrip);  // the traces are drawn
    QTest::mouseClick(window.findChild<CQELButton*>("1006"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    CQELPlaybackGraph* graph = window.player().graph();
    QCOMPARE(graph->state(), Paused);
    // Settled: the pipeline has its paused picture.
    QTRY_COMPARE(gst_element_get_state(graph->pipeline(), nullptr, nullptr, 0), GST_STATE_CHANGE_SUCCESS);
    // The ticks repaint only what changed (the marker's columns, the knob when it moves, a
    // label whose text changed): the window as shown must still be what a whole repaint draws.
    const QRect seekArea = window.findChild<CQELSlider*>("1002")->geometry();
    const QRect timeLabel = window.findChild<CQELText*>("1021")->geometry();
    auto shownAsPainted = [&](const QRect& area) {
        const QImage shown = window.screen()->grabWindow(window.winId(), area.x(), area.y(),
                                                         area.width(), area.height()).toImage();
        return shown.convertToFormat(QImage::Format_RGB32) ==
               window.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    };
    for (const QRect& area : {strip, seekArea, timeLabel}) {
        QTRY_VERIFY(shownAsPainted(area));
    }
    auto seeksTo = [&](const std::function<void()>& seek, const char* how) {
        const std::array<int, 2> presented{panes[0]->framesPresented(), panes[1]->framesPresented()};
        const std::array<QImage, 2> before{panes[0]->currentFrame(), panes[1]->currentFrame()};
        QElapsedTimer clock;
        clock.start();
        seek();
        QVERIFY2(clock.elapsed() < 500, how);  // the window thread does not wait for the seek
        for (size_t i = 0; i < panes.size(); ++i) {
            QTRY_VERIFY2(panes[i]->framesPresented() > presented[i] &&
                             panes[i]->currentFrame() != before[i], how);
        }
        QCOMPARE(graph->state(), Paused);
    };
    auto* seekBar = window.findChild<CQELSlider*>("1002");
    seeksTo([&] {
        seekBar->SetSliderPos(4000);
        SendSliderChanged(window, 1002, 4000);
    }, "seek bar");
    QVERIFY(window.findChild<CQELText*>("1021")->text().startsWith(QStringLiteral("00:04 / ")));
    QTRY_VERIFY(!graph->seekPending());
    const uint64_t before = window.player().GetPositionMs();
    seeksTo([&] { QTest::keyClick(&window, Qt::Key_Left); }, "left key");
    // Two seconds back (the label was written at the key, from the seek's target).
    QVERIFY(std::llabs(static_cast<long long>(window.player().GetPositionMs()) -
                       static_cast<long long>(before - 2000)) <= 50);
    QVERIFY(window.findChild<CQELText*>("1021")->text().startsWith(
        CZkViewerDlg::FormatMinutesSeconds(before - 2000) + QStringLiteral(" / ")));
    QTRY_VERIFY(!graph->seekPending());
    seeksTo([&] {
        QTest::mouseClick(window.findChild<CQELButton*>("1010"), Qt::LeftButton, Qt::NoModifier,
                          QPoint(15, 15));
    }, "forward button");
    QTRY_VERIFY(!graph->seekPending());
    QVERIFY(window.player().GetPositionMs() >= 2900 && window.player().GetPositionMs() <= 3100);

    // Full screen, Escape stops, back to the normal view: nothing of the recording is left.
    QTest::keyClick(&window, Qt::Key_Space);
    QCOMPARE(graph->state(), Running);
    QTest::mouseClick(window.findChild<CQELButton*>("1018"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    QCOMPARE(window.viewMode(), 2);
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(window.viewMode(), 0);
    for (const char* id : {"1155", "1157", "1158", "1156"}) {
        auto* pane = window.findChild<CQELVideoView*>(id);
        QVERIFY2(pane->geometry().isEmpty() && pane->currentFrame().isNull(), id);
    }
    QVERIFY(window.findChild<QWidget*>("1106")->geometry().isEmpty());
    QVERIFY(window.textData().m_gsensor.empty());
    QCOMPARE(window.grab(strip).toImage(), emptyStrip);
}

// A drive with two recordings, each with one shock: the seek bar marks it, Page Down and Page
// Up jump from shock to shock across the recordings (paused stays paused), and the list's menu
// makes an evidence package of the selected recording.
void MainWindowTest::incidentEventsMarkedJumpedToAndPackaged() {
    QTemporaryDir home;
    const ScopedEnvironment environment{{"HOME", home.path()},
                                        {"XDG_CONFIG_HOME", home.filePath("config")}};
    const QString cardRoot = home.filePath("card");
    QVERIFY(QDir().mkpath(cardRoot + "/NORMAL"));
    Record(cardRoot + "/NORMAL/NORMAL_20150321_160000.avi",
           {"--seconds", "6", "--fps", "10", "--size", "160x120,128x96", "--shock-at", "3000"});
    Record(cardRoot + "/NORMAL/NORMAL_20150321_160100.avi",
           {"--seconds", "6", "--fps", "10", "--size", "160x120,128x96", "--shock-at", "1000"});
    qputenv("ZK_SIMULATED_DRIVES", cardRoot.toUtf8());
    {
        CZkViewerDlg window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        CQELDialogs::QueueAnswer({QMessageBox::Ok, std::nullopt, [](QDialog& dialog) {
                                      QTest::mouseClick(dialog.findChild<CQELButton*>(QStringLiteral("1")),
                                                        Qt::LeftButton, Qt::NoModifier, QPoint(79, 18));
                                      return dialog.result();
                                  }});
        QTest::mouseClick(window.findChild<CQELButton*>("1012"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
        auto* list = window.findChild<QTreeWidget*>("1013");
        QCOMPARE(list->topLevelItemCount(), 2);
        const QRect row = list->visualItemRect(list->topLevelItem(0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QTRY_VERIFY(window.player().state() == Running);
        QCOMPARE(window.events().size(), size_t{1});
        const uint32_t shock = window.events()[0].stampMs;
        QVERIFY2(shock >= 3000 && shock < 3200, qPrintable(QString::number(shock)));
        // The seek bar carries a red notch where the shock is.
        auto* seek = window.findChild<CQELSlider*>("1002");
        QVERIFY(seek);
        QCOMPARE(seek->marks(), std::vector<int>{static_cast<int>(shock)});
        const QImage bar = seek->grab().toImage();
        const QColor notch = bar.pixelColor(seek->ValueToPixel(static_cast<int>(shock)), bar.height() - 2);
        QVERIFY2(notch.red() > 180 && notch.green() < 80, qPrintable(notch.name()));

        const auto near = [&window](uint32_t at) {
            const uint64_t position = window.player().GetPositionMs();
            return position + 150 >= at && position <= at + 400;
        };
        QTest::mouseClick(window.findChild<CQELButton*>("1006"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
        QTRY_VERIFY(window.player().state() == Paused);
        QTest::keyClick(&window, Qt::Key_PageDown);
        QTRY_VERIFY(near(shock));
        QCOMPARE(window.player().state(), Paused);
        // Past the last shock: the next recording, at its shock, still paused.
        QTest::keyClick(&window, Qt::Key_PageDown);
        QCOMPARE(window.currentPlayIndex(), 1);
        QTRY_COMPARE(window.events().size(), size_t{1});
        const uint32_t second = window.events()[0].stampMs;
        QVERIFY(second >= 1000 && second < 1200);
        QTRY_VERIFY(near(second));
        QTRY_COMPARE(window.player().state(), Paused);
        // Before its first shock: back to the first recording, at its shock.
        QTest::keyClick(&window, Qt::Key_PageUp);
        QCOMPARE(window.currentPlayIndex(), 0);
        QTRY_VERIFY(near(shock));
        QTRY_COMPARE(window.player().state(), Paused);

        // The list's menu: an evidence package of the selected recording, on a worker.
        auto* action = window.findChild<QAction*>("exportEvidence");
        QVERIFY(action);
        QSignalSpy made(&window, &CZkViewerDlg::evidenceMade);
        CQELDialogs::TakeShown();
        action->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(made.count(), 1, 30000);
        QVERIFY(made[0][0].toBool());
        const QString folder = made[0][1].toString();
        QCOMPARE(folder, home.filePath("NORMAL_20150321_160000_evidence"));
        for (const char* name : {"NORMAL_20150321_160000.avi", "SHA256SUMS", "track.gpx",
                                 "driving.csv", "report.html"}) {
            QVERIFY2(QFile::exists(folder + "/" + name), name);
        }
        const auto shown = CQELDialogs::TakeShown();
        QCOMPARE(shown.size(), size_t{1});
        QVERIFY(shown[0].text.contains(folder));
        QVERIFY(ReadBytes(folder + "/report.html").contains("class=\"event\""));
    }
    qunsetenv("ZK_SIMULATED_DRIVES");
}

int main(int argc, char** argv) {
    // Chromium refuses to start as root with its sandbox; the tests run as root in CI.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    PrepareMapEngine();  // as the viewer prepares it
    QApplication app(argc, argv);
    MainWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
namespace {

// A card reader that takes its time over every read.
class SlowReader : public zk::IRecordingReader {
public:
    explicit SlowReader(std::unique_ptr<zk::IRecordingReader> inner) : m_inner(std::move(inner)) {}
    bool Open() override { return m_inner->Open(); }
    int64_t Size() const override { return m_inner->Size(); }
    int64_t Read(uint64_t offset, void* buffer, uint32_t length) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        return m_inner->Read(offset, buffer, length);
    }
    void Close() override { m_inner->Close(); }

private:
    std::unique_ptr<zk::IRecordingReader> m_inner;
};

}  // namespace

// A recording on a card that answers slowly opens while the window goes on: its timers fire,
// the click returns at once, and the recording plays once it is ready.
void MainWindowTest::aSlowCardKeepsTheWindowResponsive() {
    CZkViewerDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    OpenFolder(m_recordings.path());
    QTest::mouseClick(window.findChild<CQELButton*>("1012"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    auto* list = window.findChild<QTreeWidget*>("1013");
    QCOMPARE(list->topLevelItemCount(), 2);
    zk::SetRecordingReaderWrapper([](std::unique_ptr<zk::IRecordingReader> reader) {
        return std::make_unique<SlowReader>(std::move(reader));
    });
    int fired = 0;
    QTimer beat;
    connect(&beat, &QTimer::timeout, [&fired] { ++fired; });
    beat.start(20);
    QElapsedTimer clock;
    clock.start();
    const QRect row = list->visualItemRect(list->topLevelItem(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    const qint64 clicked = clock.elapsed();
    QVERIFY(window.session().opening());
    QTRY_VERIFY_WITH_TIMEOUT(window.player().state() == Running, 15000);
    const qint64 opened = clock.elapsed();
    zk::SetRecordingReaderWrapper(nullptr);
    beat.stop();
    QVERIFY2(clicked < 200, qPrintable(QString::number(clicked)));
    QVERIFY2(opened > 300, qPrintable(QString::number(opened)));  // the card was slow indeed
    // The beat went on all the while: at least half of its 20 ms slots.
    QVERIFY2(fired >= opened / 40, qPrintable(QStringLiteral("%1 beats in %2 ms").arg(fired).arg(opened)));
    QCOMPARE(window.currentPlayIndex(), 1);
    auto* pane = window.findChild<CQELVideoView*>("1155");
    QTRY_VERIFY(pane->framesPresented() > 3);
    CQELDialogs::TakeShown();
}

#include "MainWindowTest.moc"
