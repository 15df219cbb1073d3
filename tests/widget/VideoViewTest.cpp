// The video panes on a real graph, offscreen.
#include "playback/QELPlayer.h"
#include "playback/view/QELVideoView.h"
#include "support/ImageSupport.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Plays a recording, made once in initTestCase, through two video panes and checks frame sizes,
// colours and the picture a pane keeps.
class VideoViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void panesShowTheirCameraStretched();
    void aPaneWithoutPictureKeepsWhatItShowed();

private:
    QTemporaryDir m_dir;
    QString m_recording;
};

using zktest::Dominant;
using zktest::Near;

void VideoViewTest::initTestCase() {
    // Audio goes to fakesink so playback needs no sound device; the recording lasts 3 seconds at
    // 15 fps, with one 320x240 stream and one 160x120 stream, and zkrecord is allowed up to 60
    // seconds.
    qputenv("ZK_AUDIO_SINK", "fakesink");
    m_recording = m_dir.filePath("NORMAL_20150321_143000.avi");
    QProcess zkrecord;
    zkrecord.start(QStringLiteral(ZK_BIN_DIR "/zkrecord"),
                   {"record", m_recording, "--seconds", "3", "--fps", "15", "--size",
                    "320x240,160x120"});
    QVERIFY(zkrecord.waitForFinished(60000));
    QCOMPARE(zkrecord.exitCode(), 0);
}

void VideoViewTest::panesShowTheirCameraStretched() {
    QWidget window;
    window.resize(400, 200);
    zk::CQELVideoView front(&window);
    zk::CQELVideoView rear(&window);
    front.setGeometry(0, 0, 200, 100);   // wider than the picture: stretched, no bars
    // This pane is taller than it is wide, unlike its picture, yet its frames must come out at
    // exactly 120 by 160.
    rear.setGeometry(200, 0, 120, 160);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(front.testAttribute(Qt::WA_OpaquePaintEvent));

    zk::CQELPlayer player;
    player.Attach(&front, &rear);
    QVERIFY(player.Open(m_recording, nullptr, -1));
    QVERIFY(player.Play());
    QTRY_VERIFY_WITH_TIMEOUT(front.framesPresented() > 3 && rear.framesPresented() > 3, 5000);
    QCOMPARE(front.currentFrame().size(), QSize(200, 100));
    QCOMPARE(rear.currentFrame().size(), QSize(120, 160));

    // Each pane's dominant colour identifies its camera; on failure the colour that was seen is
    // printed in hex.
    QVERIFY2(Near(Dominant(front.grab().toImage()), 0x1F4E8C),
             qPrintable(QString::number(Dominant(front.grab().toImage()), 16)));
    QVERIFY(Near(Dominant(rear.grab().toImage()), 0x1E7A46));

    // A new layout: pictures follow the pane's size.
    front.setGeometry(0, 0, 100, 60);
    // Called after the resize so that the graph picks up the new pane size before the 100 by 60
    // frame is awaited.
    player.graph()->RepositionVideo();
    QTRY_COMPARE_WITH_TIMEOUT(front.currentFrame().size(), QSize(100, 60), 5000);
    player.Close();
}

void VideoViewTest::aPaneWithoutPictureKeepsWhatItShowed() {
    zk::CQELVideoView view;
    view.resize(40, 30);
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    view.PresentFrame(red);
    QTRY_COMPARE(view.grab().toImage().pixel(20, 15), qRgb(255, 0, 0));
    view.PresentFrame(QImage());  // nothing to show: the pane keeps its last picture
    QCOMPARE(view.currentFrame().pixel(20, 15), qRgb(255, 0, 0));
    QCOMPARE(view.grab().toImage().pixel(20, 15), qRgb(255, 0, 0));
    // Both calls count, the empty one included, which makes the count 2.
    QCOMPARE(view.framesPresented(), 2);
}

QTEST_MAIN(VideoViewTest)
#include "VideoViewTest.moc"
