// The video panes on an X display: each picture goes to the pane's own window from the thread
// that made it, and the window thread paints nothing for it.
#include "playback/QELPlayer.h"
#include "playback/view/QELVideoView.h"
#include "support/ImageSupport.h"

#include <QApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

class VideoViewXTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void picturesGoStraightToThePaneWindow();
    void playbackNeedsNoPaintingOnTheWindowThread();

private:
    QTemporaryDir m_dir;
    QString m_recording;
};

using zktest::Dominant;
using zktest::Near;

namespace {

// Counts a pane's paint events and the exposures of its window and of the top-level window.
// A picture put to the window directly needs no paint; an exposure (the display server's, at
// any time: a loaded server may send the top-level's late) repaints the pane with the rest.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(zk::CQELVideoView& pane) {
        pane.installEventFilter(this);
        pane.windowHandle()->installEventFilter(this);
        pane.window()->windowHandle()->installEventFilter(this);
    }
    int paints = 0;
    int exposures = 0;
    QByteArray Counts() const {
        return QByteArray::number(paints) + " paints, " + QByteArray::number(exposures) + " exposures";
    }
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        exposures += event->type() == QEvent::Expose;
        return false;
    }
};

QImage Pattern(QSize size, int seed) {
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            line[x] = qRgb((x * 7 + seed) & 255, (y * 5 + 3 * seed) & 255, (x ^ y ^ seed) & 255);
        }
    }
    return picture;
}

// What the X server shows in rect of window (window coordinates).
QImage OnScreen(QWidget& window, const QRect& rect) {
    return window.screen()
        ->grabWindow(window.winId(), rect.x(), rect.y(), rect.width(), rect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

void VideoViewXTest::initTestCase() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    qputenv("ZK_AUDIO_SINK", "fakesink");
    m_recording = m_dir.filePath("NORMAL_20150321_143000.avi");
    QProcess zkrecord;
    zkrecord.start(QStringLiteral(ZK_BIN_DIR "/zkrecord"),
                   {"record", m_recording, "--seconds", "3", "--fps", "15", "--size", "320x240,160x120"});
    QVERIFY(zkrecord.waitForFinished(60000));
    QCOMPARE(zkrecord.exitCode(), 0);
}

void VideoViewXTest::picturesGoStraightToThePaneWindow() {
    QWidget window;
    window.resize(400, 260);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(10, 200, 30));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    zk::CQELVideoView pane(&window);
    const QRect area(20, 30, 320, 180);
    pane.setGeometry(area);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(pane.internalWinId() != 0);
    QVERIFY(QTest::qWaitForWindowExposed(pane.windowHandle()));
    QVERIFY(window.internalWinId() != pane.internalWinId());
    PaintCounter counter(pane);
    QTRY_COMPARE(OnScreen(window, area).pixel(5, 5), qRgb(0, 0, 0));  // empty: black

    // Pictures made on another thread, as the camera's streaming thread makes them.
    std::thread streaming([&] {
        for (int seed = 0; seed < 12; ++seed) {
            pane.PresentFrame(Pattern(area.size(), seed));
        }
    });
    streaming.join();
    QCOMPARE(pane.framesPutDirectly(), 12);
    const QImage last = Pattern(area.size(), 11);
    QTRY_COMPARE(OnScreen(window, area), last);
    QTest::qWait(0);  // any queued repaint would run here
    QVERIFY2(counter.paints <= counter.exposures, counter.Counts());
    QCOMPARE(pane.currentFrame(), last);  // kept for a repaint of the pane

    // A picture of another size (the pane was just resized) is painted, stretched.
    pane.PresentFrame(Pattern(QSize(160, 90), 3));
    QCOMPARE(pane.framesPutDirectly(), 12);
    QTRY_VERIFY(counter.paints > 0);
    QTRY_COMPARE(OnScreen(window, area).pixel(2, 2), Pattern(QSize(160, 90), 3).pixel(1, 1));

    // Uncovered after another window was over it, the pane shows the last picture again,
    // and so it does after being hidden.
    pane.PresentFrame(last);
    QTRY_COMPARE(OnScreen(window, area), last);
    {
        QWidget cover;
        cover.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        cover.setGeometry(QRect(window.mapToGlobal(area.topLeft()), QSize(100, 80)));
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        QTRY_VERIFY(OnScreen(window, area) != last);
    }
    QTRY_COMPARE(OnScreen(window, area), last);
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(OnScreen(window, area), last);

    // Where the pane no longer is, its parent shows again, not the last picture.
    pane.setGeometry(QRect());
    QTRY_COMPARE(OnScreen(window, area), [&] {
        QImage parent(area.size(), QImage::Format_RGB32);
        parent.fill(QColor(10, 200, 30));
        return parent;
    }());
}

void VideoViewXTest::playbackNeedsNoPaintingOnTheWindowThread() {
    QWidget window;
    window.resize(400, 200);
    zk::CQELVideoView front(&window);
    zk::CQELVideoView rear(&window);
    front.setGeometry(0, 0, 200, 100);
    rear.setGeometry(200, 0, 120, 160);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(QTest::qWaitForWindowExposed(front.windowHandle()));
    QVERIFY(QTest::qWaitForWindowExposed(rear.windowHandle()));
    zk::CQELPlayer player;
    player.Attach(&front, &rear);
    QVERIFY(player.Open(m_recording, nullptr, -1));
    // The first pictures may meet the panes' first paint; from here on only exposures are.
    QTRY_VERIFY(front.framesPutDirectly() > 0 && rear.framesPutDirectly() > 0);
    PaintCounter frontPaints(front);
    PaintCounter rearPaints(rear);
    QVERIFY(player.Play());
    QTRY_VERIFY_WITH_TIMEOUT(front.framesPutDirectly() > 15 && rear.framesPutDirectly() > 15, 5000);
    QVERIFY(Near(Dominant(OnScreen(window, front.geometry())), 0x1F4E8C));
    QVERIFY(Near(Dominant(OnScreen(window, rear.geometry())), 0x1E7A46));
    QVERIFY2(frontPaints.paints <= frontPaints.exposures, frontPaints.Counts());
    QVERIFY2(rearPaints.paints <= rearPaints.exposures, rearPaints.Counts());
    QCOMPARE(front.framesPutDirectly(), front.framesPresented());
    player.Close();
}

QTEST_MAIN(VideoViewXTest)
#include "VideoViewXTest.moc"
