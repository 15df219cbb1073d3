// The playback graph on real pipelines, with recordings made by the simulator; sound goes to a
// fake sink.
#include "playback/QELPlayer.h"
#include "drivingdata/QELTextData.h"
#include "kvfs.h"
#include "playback/FrameCapture.h"
#include "playback/PaneRenderer.h"
#include "playback/QELPlayer.h"
#include "support/ImageSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QtEndian>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

using zktest::Dominant;
using zktest::Near;

// A pane of a given size that keeps what it is shown.
class TestWindow : public zk::IQELVideoWindow {
public:
    explicit TestWindow(QSize size = {}) : m_size(size) {}
    QSize PaneSize() const override {
        std::lock_guard lock(m_mutex);
        return m_size;
    }
    void Resize(QSize size) {
        std::lock_guard lock(m_mutex);
        m_size = size;
    }
    void PresentFrame(const QImage& frame) override {
        std::lock_guard lock(m_mutex);
        ++frames;
        last = frame;
    }
    QImage Last() {
        std::lock_guard lock(m_mutex);
        return last;
    }
    std::atomic<int> frames{0};

private:
    QSize m_size;
    mutable std::mutex m_mutex;
    QImage last;
};

QTemporaryDir* g_dir = nullptr;

QString Fixture(const QString& name) {
    return g_dir->filePath(name);
}

void Record(const QString& name, const QStringList& options) {
    const auto run = zktest::Run(zktest::Program("zkrecord"), QStringList{"record", Fixture(name)} + options);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
}

void Wait(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// Waits, dispatching events, until the condition holds or the time is up.
template <typename Condition>
bool WaitFor(Condition condition, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

class PlaybackTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        qputenv("ZK_AUDIO_SINK", "fakesink");
        g_dir = new QTemporaryDir;
        const QStringList small{"--seconds", "3", "--fps", "15"};
        Record("NORMAL_20150321_143000.avi", small + QStringList{"--size", "320x240,160x120"});
        Record("one.avi", small + QStringList{"--channels", "1", "--size", "160x120"});
        Record("four.avi", small + QStringList{"--channels", "4", "--size", "128x96", "--codec",
                                               "mjpeg", "--audio", "pcm"});
        Record("three.avi", small + QStringList{"--channels", "3", "--size", "128x96"});
        Record("cut.avi", small + QStringList{"--size", "160x120", "--cut", "60%"});
        Record("noindex.avi", small + QStringList{"--size", "160x120", "--no-index", "--zero-sizes"});
        // No camera at all: the video stream's type changed to one nothing knows.
        QByteArray bytes = zktest::ReadFile(Fixture("one.avi"));
        bytes.replace("vidsH264", "iavsH264");
        zktest::WriteFile(Fixture("novideo.avi"), bytes);
        zktest::WriteFile(Fixture("empty.avi"), {});
        zktest::WriteFile(Fixture("garbage.avi"), QByteArray("RIFF\0\0\0\0AVI ", 12) + QByteArray(5000, 'g'));
        zktest::WriteFile(Fixture("header-only.avi"),
                          zktest::ReadFile(Fixture("one.avi")).left(1500));
        // A recorder without GPS and G-sensor: the text stream declared, no record written.
        Record("emptytext.avi", small + QStringList{"--size", "160x120,128x96", "--gps", "none",
                                                    "--gsensor", "none", "--empty-text"});
        BreakIndex("NORMAL_20150321_143000.avi", "badindex-all.avi", true);
        BreakIndex("NORMAL_20150321_143000.avi", "badindex-first.avi", false);
        // Every picture zeroed: the headers and the sound are fine, nothing decodes.
        QByteArray dead = zktest::ReadFile(Fixture("one.avi"));
        for (qsizetype at = dead.indexOf("movi") + 4; at + 8 <= dead.lastIndexOf("idx1");) {
            const uint32_t size = qFromLittleEndian<uint32_t>(dead.constData() + at + 4);
            if (dead.mid(at + 2, 2) == "dc") {
                dead.replace(at + 8, size, QByteArray(size, '\0'));
            }
            at += 8 + size + (size & 1);
        }
        zktest::WriteFile(Fixture("nopicture.avi"), dead);
    }
    // Copies a recording with its idx1 entries pointing elsewhere: all of them outside the
    // file, or only the first one off by two bytes.
    static void BreakIndex(const char* from, const char* to, bool all) {
        QByteArray bytes = zktest::ReadFile(Fixture(from));
        const qsizetype index = bytes.lastIndexOf("idx1");
        const uint32_t entries = qFromLittleEndian<uint32_t>(bytes.constData() + index + 4) / 16;
        for (uint32_t i = 0; i < (all ? entries : 1u); ++i) {
            char* offset = bytes.data() + index + 8 + 16 * i + 8;
            const uint32_t wrong = all ? 0xF0000000u + i : qFromLittleEndian<uint32_t>(offset) + 2;
            qToLittleEndian(wrong, offset);
        }
        zktest::WriteFile(Fixture(to), bytes);
    }
    static void TearDownTestSuite() {
        delete g_dir;
        g_dir = nullptr;
    }

    void SetUp() override { m_player.Attach(&m_pane1, &m_pane2); }

    bool Open(const QString& name) {
        m_player.setParseOption(false);
        return m_player.Open(Fixture(name), nullptr, -1);
    }

    TestWindow m_pane1{QSize(64, 48)};
    TestWindow m_pane2{QSize(32, 24)};
    zk::CQELPlayer m_player;
};

TEST_F(PlaybackTest, TheElementsNeededAreThere) {
    EXPECT_EQ(m_player.CheckFilters(), 1);
    zk::CQELPlayer unattached;
    EXPECT_EQ(unattached.CheckFilters(), -1);
    EXPECT_FALSE(unattached.Open(Fixture("one.avi"), nullptr, -1));  // no pane 1
}

TEST_F(PlaybackTest, OneCameraBuildsTheSingleChain) {
    ASSERT_TRUE(Open("one.avi"));
    zk::CQELPlaybackGraph* graph = m_player.graph();
    EXPECT_EQ(graph->state(), zk::Stopped);
    EXPECT_EQ(graph->videoPinCount(), 1);
    EXPECT_EQ(graph->ElementNames(),
              QStringList({"COREAAC AUDIO", "Color Space Convertor 1", "DirectSound Audio Renderer",
                           "FFDShow Decoder1", "Mixing Renderer9", "ZKStreamParseFilter"}));
    EXPECT_NEAR(static_cast<double>(m_player.GetDurationMs()), 3000, 150);
}

TEST_F(PlaybackTest, TwoCamerasPlayInTheirPanesScaledToThePane) {
    ASSERT_TRUE(Open("NORMAL_20150321_143000.avi"));
    zk::CQELPlaybackGraph* graph = m_player.graph();
    EXPECT_EQ(graph->ElementNames(),
              QStringList({"Color Space Convertor 1", "Color Space Convertor 2", "CoreAAC Decoder",
                           "DirectSound Audio Renderer", "FFDShow Decoder1", "FFDShow Decoder2",
                           "Mixing Renderer9-1", "Mixing Renderer9-2", "ZKStreamParseFilter"}));
    ASSERT_TRUE(m_player.Play());
    EXPECT_EQ(graph->state(), zk::Running);
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(WaitFor([&] { return m_pane1.frames.load() > 3 && m_pane2.frames.load() > 3; }));
    EXPECT_EQ(m_pane1.Last().size(), QSize(64, 48));
    EXPECT_EQ(m_pane2.Last().size(), QSize(32, 24));
    EXPECT_TRUE(Near(Dominant(m_pane1.Last()), 0x1F4E8C)) << std::hex << Dominant(m_pane1.Last());
    EXPECT_TRUE(Near(Dominant(m_pane2.Last()), 0x1E7A46)) << std::hex << Dominant(m_pane2.Last());
    // Positions advance with the clock.
    const double position = static_cast<double>(m_player.GetPositionMs());
    const double elapsed = static_cast<double>(clock.elapsed());
    EXPECT_GT(position, elapsed * 0.5) << position << " ms in " << elapsed << " ms";
    EXPECT_LT(position, elapsed * 1.5 + 150) << position << " ms in " << elapsed << " ms";
}

TEST_F(PlaybackTest, APaneOutOfSightAtOpenShowsPicturesOnceItHasASize) {
    // The main window keeps a pane out of sight with an empty size (the map in its place).
    m_pane2.Resize(QSize());
    ASSERT_TRUE(Open("NORMAL_20150321_143000.avi"));
    ASSERT_TRUE(m_player.Play());
    ASSERT_TRUE(WaitFor([&] { return m_pane2.frames.load() > 3; }));
    EXPECT_TRUE(m_pane2.Last().isNull());  // counted, nothing converted for it

    m_pane2.Resize(QSize(40, 30));
    m_player.graph()->RepositionVideo();
    ASSERT_TRUE(WaitFor([&] { return m_pane2.Last().size() == QSize(40, 30); }));
    EXPECT_TRUE(Near(Dominant(m_pane2.Last()), 0x1E7A46)) << std::hex << Dominant(m_pane2.Last());

    // Out of sight again: the last picture stays, later ones only count.
    m_pane2.Resize(QSize());
    m_player.graph()->RepositionVideo();
    const int before = m_pane2.frames.load();
    ASSERT_TRUE(WaitFor([&] { return m_pane2.frames.load() > before + 3; }));
    EXPECT_TRUE(m_pane2.Last().isNull());
    EXPECT_EQ(m_pane1.Last().size(), QSize(64, 48));
}

// The max-threads of every decoder in the open graph.
std::vector<int> DecoderThreads(GstElement* pipeline) {
    std::vector<int> threads;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads")) {
            int n = -1;
            g_object_get(element, "max-threads", &n, nullptr);
            threads.push_back(n);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return threads;
}

TEST_F(PlaybackTest, EachCameraDecoderGetsItsShareOfTheCores) {
    const int cores = static_cast<int>(g_get_num_processors());
    const struct {
        const char* file;
        int cameras;
    } cases[] = {{"one.avi", 1}, {"NORMAL_20150321_143000.avi", 2}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Open(c.file)) << c.file;
        const int expected = std::max(1, cores / c.cameras);
        EXPECT_EQ(DecoderThreads(m_player.graph()->pipeline()), std::vector<int>(c.cameras, expected))
            << c.file << " on " << cores << " cores";
    }
}

TEST_F(PlaybackTest, ThreeAndFourCamerasPlayCamerasOneAndTwoWithSound) {
    for (const char* name : {"three.avi", "four.avi"}) {
        ASSERT_TRUE(Open(name)) << name;
        const QStringList elements = m_player.graph()->ElementNames();
        EXPECT_TRUE(elements.contains("Mixing Renderer9-2")) << name;
        EXPECT_FALSE(elements.contains("Mixing Renderer9-3")) << name;
        EXPECT_TRUE(elements.contains("DirectSound Audio Renderer")) << name;
        EXPECT_EQ(m_player.graph()->videoPinCount(), QByteArray(name) == "four.avi" ? 4 : 3);
    }
    // PCM needs no audio decoder.
    EXPECT_FALSE(m_player.graph()->ElementNames().contains("CoreAAC Decoder"));
    const int before = m_pane2.frames.load();
    ASSERT_TRUE(m_player.Play());
    EXPECT_TRUE(WaitFor([&] { return m_pane2.frames.load() > before + 2; }));
    QImage frame;
    EXPECT_FALSE(m_player.CaptureFrame(2, frame));  // camera 3 has no renderer
}

TEST_F(PlaybackTest, NoCameraOpensButDoesNotPlay) {
    ASSERT_TRUE(Open("novideo.avi"));
    EXPECT_EQ(m_player.graph()->videoPinCount(), 0);
    EXPECT_EQ(m_player.graph()->state(), zk::NoFile);
    EXPECT_EQ(m_player.graph()->Play(), zk::GraphResult::WrongState);
    EXPECT_FALSE(m_player.Play());
    EXPECT_EQ(m_player.GetDurationMs(), 0u);
}

TEST_F(PlaybackTest, RatesAreClampedWhenPlayed) {
    ASSERT_TRUE(Open("one.avi"));
    zk::CQELPlaybackGraph* graph = m_player.graph();
    EXPECT_TRUE(m_player.SetRate(0.1f));
    EXPECT_FLOAT_EQ(graph->rate(), 0.1f);  // stored as given while stopped
    ASSERT_TRUE(m_player.Play());
    EXPECT_FLOAT_EQ(graph->rate(), 0.5f);
    EXPECT_TRUE(m_player.SetRate(3.0f));
    EXPECT_FLOAT_EQ(graph->rate(), 2.0f);
    EXPECT_EQ(graph->state(), zk::Running);
    // At twice the speed the position runs ahead of the clock.
    QElapsedTimer clock;
    const uint64_t start = m_player.GetPositionMs();
    clock.start();
    Wait(500);
    const double advanced = static_cast<double>(m_player.GetPositionMs() - start);
    const double elapsed = static_cast<double>(clock.elapsed());
    EXPECT_GT(advanced, elapsed * 1.4) << advanced << " ms in " << elapsed << " ms";
    EXPECT_LT(advanced, elapsed * 2.6 + 100) << advanced << " ms in " << elapsed << " ms";
    EXPECT_TRUE(m_player.SetRate(1.0f));
    EXPECT_FLOAT_EQ(graph->rate(), 1.0f);
}

TEST_F(PlaybackTest, SeekingSkippingAndTheEnd) {
    ASSERT_TRUE(Open("one.avi"));
    zk::CQELPlaybackGraph* graph = m_player.graph();
    const uint64_t duration = m_player.GetDurationMs();
    const int queries = graph->durationQueries();
    m_player.GetDurationMs();
    m_player.GetDurationMs();
    EXPECT_EQ(graph->durationQueries(), queries);  // cached until the next build

    // Skipping acts only while running or paused.
    EXPECT_TRUE(m_player.SeekMs(1000));
    EXPECT_TRUE(m_player.SkipBackward(2.0));
    EXPECT_EQ(m_player.GetPositionMs(), 1000u);
    ASSERT_TRUE(m_player.Play());
    ASSERT_EQ(graph->Pause(), zk::GraphResult::Ok);
    EXPECT_EQ(graph->state(), zk::Paused);
    EXPECT_TRUE(m_player.SeekMs(1000));
    EXPECT_TRUE(m_player.SkipBackward(2.0));
    EXPECT_EQ(m_player.GetPositionMs(), 0u);
    EXPECT_TRUE(m_player.SeekMs(static_cast<int32_t>(duration) - 500));
    EXPECT_TRUE(m_player.SkipForward(1.0));
    EXPECT_EQ(m_player.GetPositionMs(), duration);

    // Exactly at the end, Play starts again from 0.
    ASSERT_TRUE(m_player.Play());
    Wait(300);
    EXPECT_LT(m_player.GetPositionMs(), 1000u);
    // Played to its end, the recording stays at its duration until played again.
    EXPECT_TRUE(m_player.SeekMs(static_cast<int32_t>(duration) - 300));
    EXPECT_TRUE(WaitFor([&] { return m_player.GetPositionMs() == duration; }));
    graph->Pause();
    ASSERT_TRUE(m_player.Play());
    Wait(200);
    EXPECT_LT(m_player.GetPositionMs(), 1000u);
    EXPECT_EQ(graph->Stop(), zk::GraphResult::Ok);
    EXPECT_EQ(graph->state(), zk::Stopped);
    EXPECT_EQ(graph->Stop(), zk::GraphResult::WrongState);
    EXPECT_EQ(graph->Pause(), zk::GraphResult::Ok);  // not running: nothing to do
    EXPECT_EQ(graph->state(), zk::Stopped);
}

// A pane's picture is the camera's frame scaled smoothly to the pane, in the right colours: it
// matches a reference scaling of the same native frame, pixel for pixel within a small error.
TEST_F(PlaybackTest, PanePicturesMatchAReferenceScaling) {
    ASSERT_TRUE(Open("NORMAL_20150321_143000.avi"));
    m_pane1.Resize(QSize(200, 150));
    m_pane2.Resize(QSize(90, 70));
    m_player.graph()->RepositionVideo();
    ASSERT_TRUE(m_player.SeekMs(1200));  // paused: the frame of that moment is shown
    ASSERT_TRUE(WaitFor([&] {
        return !m_player.graph()->seekPending() && m_pane1.Last().size() == QSize(200, 150) &&
               m_pane2.Last().size() == QSize(90, 70);
    }));
    for (int camera = 0; camera < 2; ++camera) {
        const QImage shown = (camera == 0 ? m_pane1 : m_pane2).Last().convertToFormat(QImage::Format_RGB32);
        QImage native;
        ASSERT_TRUE(m_player.CaptureFrame(camera, native));
        const QImage reference = native.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                     .convertToFormat(QImage::Format_RGB32);
        double total = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y);
                const QRgb b = reference.pixel(x, y);
                total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                         std::abs(qBlue(a) - qBlue(b));
            }
        }
        const double mean = total / (3.0 * shown.width() * shown.height());
        EXPECT_LT(mean, 6.0) << "camera " << camera;
    }
}

TEST_F(PlaybackTest, CaptureIsTheNativeFrameOfTheCamera) {
    ASSERT_TRUE(Open("NORMAL_20150321_143000.avi"));
    ASSERT_TRUE(m_player.SeekMs(1000));
    // The seek returns at once; the picture of the new position follows.
    EXPECT_TRUE(WaitFor([&] { return !m_player.graph()->seekPending(); }));
    QImage first;
    QImage second;
    ASSERT_TRUE(m_player.CaptureFrame(0, first));
    ASSERT_TRUE(m_player.CaptureFrame(1, second));
    EXPECT_EQ(first.size(), QSize(320, 240));
    EXPECT_EQ(second.size(), QSize(160, 120));
    EXPECT_TRUE(Near(first.pixel(318, 238), 0x1F4E8C));
    EXPECT_TRUE(Near(second.pixel(158, 118), 0x1E7A46));
    EXPECT_LT(qGray(first.pixel(320 / 24 - 2, 240 / 16 - 2)), 40);  // the caption box

    const QString jpeg = g_dir->filePath("capture_CH1.jpg");
    ASSERT_TRUE(zk::SaveImageByExtension(first, jpeg));
    EXPECT_TRUE(zktest::ReadFile(jpeg).startsWith("\xFF\xD8\xFF"));
    const QImage back(jpeg);
    EXPECT_EQ(back.size(), QSize(320, 240));
    EXPECT_TRUE(Near(back.pixel(318, 238), 0x1F4E8C));
    EXPECT_FALSE(zk::SaveImageByExtension(first, g_dir->filePath("capture.unknown")));

    // Brightness through the decoder parameters.
    auto params = m_player.graph()->Decoder(0);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->PutParam(205, 1), zk::GraphResult::Ok);
    EXPECT_EQ(params->PutParam(202, 50), zk::GraphResult::Ok);
    ASSERT_TRUE(m_player.SeekMs(1000));
    EXPECT_TRUE(WaitFor([&] { return !m_player.graph()->seekPending(); }));
    QImage brighter;
    ASSERT_TRUE(m_player.CaptureFrame(0, brighter));
    EXPECT_GT(qGray(brighter.pixel(318, 238)), qGray(first.pixel(318, 238)) + 40);
    EXPECT_EQ(m_player.graph()->Decoder(3), nullptr);
}

TEST_F(PlaybackTest, DrivingDataComesThroughTheParseElement) {
    ASSERT_TRUE(Open("NORMAL_20150321_143000.avi"));
    zk::CQELTextData data;
    data.m_gps.emplace_back();  // replaced, not added to
    zk::LoadDrivingData(*m_player.DrivingRecords(), data);
    ASSERT_EQ(data.m_gps.size(), 3u);
    EXPECT_EQ(data.m_gsensor.size(), 30u);
    const zk::CQELGPSData& first = data.m_gps.front();
    EXPECT_EQ(first.hour, 14);  // 05 UTC sent, the recorder's clock shown
    EXPECT_EQ(first.minute, 30);
    EXPECT_EQ(first.valid, 0);
    EXPECT_EQ(data.m_gps.back().valid, 1);
    EXPECT_NEAR(first.latitude, 3733.99, 0.01);
    EXPECT_EQ(data.FindFix(1500)->stamp, 2000u);
}

TEST_F(PlaybackTest, DamagedRecordingsPlayWhatIsWholeOrFailCleanly) {
    for (const char* name : {"cut.avi", "noindex.avi"}) {
        ASSERT_TRUE(Open(name)) << name;
        EXPECT_EQ(m_player.graph()->state(), zk::Stopped) << name;
        EXPECT_GT(m_player.GetDurationMs(), 500u) << name;
        const int before = m_pane1.frames.load();
        ASSERT_TRUE(m_player.Play());
        EXPECT_TRUE(WaitFor([&] { return m_pane1.frames.load() > before + 2; })) << name;
        zk::CQELTextData data;
        zk::LoadDrivingData(*m_player.DrivingRecords(), data);
        EXPECT_FALSE(data.m_gsensor.empty()) << name;
    }
    for (const char* name : {"empty.avi", "garbage.avi", "header-only.avi", "missing.avi"}) {
        const bool opened = Open(name);
        if (opened) {
            // Headers but no pictures: open, never running.
            EXPECT_NE(m_player.graph()->state(), zk::Running) << name;
        } else {
            EXPECT_EQ(m_player.graph(), nullptr) << name;
        }
    }
    EXPECT_FALSE(Open("empty.avi"));
    EXPECT_FALSE(Open("garbage.avi"));
    EXPECT_FALSE(m_player.Open(QString(260, 'x'), nullptr, -1));
}

// GStreamer's criticals (an assertion inside the core or an element) are faults of the graph,
// not noise.
struct CriticalCounter {
    CriticalCounter() {
        for (int i = 0; i < 2; ++i) {
            m_ids[i] = g_log_set_handler(kDomains[i], static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL),
                                         [](const gchar*, GLogLevelFlags, const gchar*, gpointer count) {
                                             ++*static_cast<std::atomic<int>*>(count);
                                         },
                                         &count);
        }
    }
    ~CriticalCounter() {
        for (int i = 0; i < 2; ++i) {
            g_log_remove_handler(kDomains[i], m_ids[i]);
        }
    }
    static constexpr const char* kDomains[2] = {"GStreamer", "GStreamer-Base"};
    std::atomic<int> count{0};
    guint m_ids[2];
};

// A declared text stream without a record, and an index that does not match the file: both
// play every picture to the end, as other players do.
TEST_F(PlaybackTest, RecordingsFromOtherRecordersPlayToTheEnd) {
    for (const char* name : {"emptytext.avi", "badindex-all.avi", "badindex-first.avi"}) {
        CriticalCounter criticals;
        ASSERT_TRUE(Open(name)) << name;
        EXPECT_NEAR(static_cast<double>(m_player.GetDurationMs()), 3000.0, 200.0) << name;
        QSignalSpy ended(&m_player, &zk::CQELPlayer::endOfStream);
        QSignalSpy failed(&m_player, &zk::CQELPlayer::playbackError);
        const int before = m_pane1.frames.load();
        ASSERT_TRUE(m_player.Play());
        EXPECT_TRUE(WaitFor([&] { return ended.count() > 0 || failed.count() > 0; }, 10000)) << name;
        EXPECT_EQ(failed.count(), 0) << name;
        EXPECT_GE(m_pane1.frames.load() - before, 40) << name;  // 45 pictures in 3 s at 15 fps
        EXPECT_GE(m_pane2.frames.load(), 40) << name;
        EXPECT_EQ(criticals.count.load(), 0) << name;
        const zk::AviInfo& info = m_player.graph()->parseFilter()->info();
        EXPECT_FALSE(info.indexMatches && std::string(name).starts_with("badindex")) << name;
        m_player.Close();
        m_pane2.frames = 0;
    }
    ASSERT_TRUE(Open("NORMAL_20150321_143000.avi"));
    EXPECT_TRUE(m_player.graph()->parseFilter()->info().indexMatches);
    zk::CQELTextData data;
    ASSERT_TRUE(Open("emptytext.avi"));
    zk::LoadDrivingData(*m_player.DrivingRecords(), data);
    EXPECT_TRUE(data.m_gps.empty());
    EXPECT_TRUE(data.m_gsensor.empty());
}

// The panes change size all the time while the cameras play (full screen, the map, a swap):
// every change reaches the scaler between two pictures, and the graph plays to its end.
TEST_F(PlaybackTest, PanesResizedWhilePlayingNeverStopTheGraph) {
    CriticalCounter criticals;
    ASSERT_TRUE(Open("NORMAL_20150321_143000.avi"));
    QSignalSpy ended(&m_player, &zk::CQELPlayer::endOfStream);
    QSignalSpy failed(&m_player, &zk::CQELPlayer::playbackError);
    ASSERT_TRUE(m_player.Play());
    const QSize sizes[] = {{64, 48}, {50, 37}, {}, {98, 60}, {33, 25}};
    int turn = 0;
    QElapsedTimer clock;
    clock.start();
    while (ended.isEmpty() && failed.isEmpty() && clock.elapsed() < 10000) {
        m_pane1.Resize(sizes[turn % 5]);
        m_pane2.Resize(sizes[(turn + 2) % 5]);
        m_player.graph()->RepositionVideo();
        ++turn;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(300 + 200 * (turn % 7));
    }
    EXPECT_EQ(failed.count(), 0) << (failed.isEmpty() ? "" : qPrintable(failed.first().at(0).toString()));
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(m_player.GetPositionMs(), m_player.GetDurationMs());
    // Settled, each pane gets pictures of its own size again.
    m_pane1.Resize(QSize(40, 30));
    m_pane2.Resize(QSize(30, 20));
    m_player.graph()->RepositionVideo();
    ASSERT_TRUE(zk::Succeeded(m_player.graph()->SetPosition(std::chrono::milliseconds(0))));  // and again from the start
    EXPECT_TRUE(WaitFor([&] {
        return m_pane1.Last().size() == QSize(40, 30) && m_pane2.Last().size() == QSize(30, 20);
    }));
    EXPECT_TRUE(Near(Dominant(m_pane2.Last()), 0x1E7A46)) << std::hex << Dominant(m_pane2.Last());
    EXPECT_EQ(criticals.count.load(), 0);
}

// A graph that cannot show one picture is a failed open, not a dead pane.
TEST_F(PlaybackTest, ARecordingWithoutAPictureFailsToOpen) {
    EXPECT_FALSE(Open("nopicture.avi"));
    EXPECT_EQ(m_player.graph(), nullptr);
}

// The graph's end and errors arrive once, on the window thread; a closed graph says nothing.
TEST_F(PlaybackTest, EngineEventsArriveOnceAndNeverFromAClosedGraph) {
    ASSERT_TRUE(Open("one.avi"));
    QSignalSpy ended(&m_player, &zk::CQELPlayer::endOfStream);
    QSignalSpy failed(&m_player, &zk::CQELPlayer::playbackError);
    QSignalSpy states(&m_player, &zk::CQELPlayer::stateChanged);
    const Qt::HANDLE windowThread = QThread::currentThreadId();
    Qt::HANDLE deliveredOn = nullptr;
    QObject::connect(&m_player, &zk::CQELPlayer::endOfStream,
                     [&] { deliveredOn = QThread::currentThreadId(); });
    ASSERT_TRUE(m_player.Play());
    ASSERT_TRUE(WaitFor([&] { return ended.count() > 0; }, 10000));
    Wait(300);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_EQ(deliveredOn, windowThread);
    EXPECT_FALSE(states.isEmpty());
    EXPECT_EQ(states.last().at(0).toString(), "PLAYING");

    auto postError = [&] {
        GstElement* pipeline = m_player.graph()->pipeline();
        GError* error = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE, "broken");
        gst_element_post_message(pipeline, gst_message_new_error(GST_OBJECT(pipeline), error, "test"));
        g_error_free(error);
    };
    postError();
    ASSERT_TRUE(WaitFor([&] { return failed.count() > 0; }));
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.first().at(0).toString(), "broken");

    // Posted, then the graph is closed before the window thread gets to it: dropped.
    ASSERT_TRUE(Open("one.avi"));
    postError();
    m_player.Close();
    ASSERT_TRUE(Open("one.avi"));
    postError();
    ASSERT_TRUE(Open("NORMAL_20150321_143000.avi"));
    Wait(300);
    EXPECT_EQ(failed.count(), 1);
}

TEST_F(PlaybackTest, ARecordingOnAPrivatePartition) {
    const QString image = g_dir->filePath("card.img");
    const auto kvfs = [](const QStringList& args) {
        return zktest::Run(zktest::Program("kvfs"), args);
    };
    ASSERT_EQ(kvfs({"mkimage", image, "128"}).exitCode, 0);
    ASSERT_EQ(kvfs({"format", image, "--fat-mb", "8"}).exitCode, 0);
    const auto put = kvfs({"put", image, "EVENT", Fixture("NORMAL_20150321_143000.avi"), "--name",
                           "EVENT_20150321_143000.avi"});
    ASSERT_EQ(put.exitCode, 0) << put.err.constData();
    const int32_t number = put.out.trimmed().toInt();

    KvFSDevice device{};
    ASSERT_EQ(ZK_KvFS_Device_Open(image.toLocal8Bit().constData(), KVFS_DEVICE_OPEN_MODE, &device), 0);
    ASSERT_TRUE(m_player.Open("EVENT_20150321_143000.avi", &device, number));
    EXPECT_EQ(m_player.graph()->videoPinCount(), 2);
    zk::CQELTextData data;
    zk::LoadDrivingData(*m_player.DrivingRecords(), data);
    EXPECT_EQ(data.m_gps.size(), 3u);
    ASSERT_TRUE(m_player.Play());
    EXPECT_TRUE(WaitFor([&] { return m_pane1.frames.load() > 2; }));
    // An export of the same recording from the same device while it plays: both go on, and the
    // copy is the recording byte for byte.
    const QByteArray original = zktest::ReadFile(Fixture("NORMAL_20150321_143000.avi"));
    for (int round = 0; round < 5; ++round) {
        const int handle = ZK_KvFS_File_Open(&device, "/EVENT/EVENT_20150321_143000.avi", "r", 0, 0, number);
        ASSERT_GE(handle, 1);
        QByteArray copy;
        char block[4096];
        int got = 0;
        while ((got = ZK_KvFS_File_Read(&device, block, sizeof block, handle)) > 0) {
            copy.append(block, got);
            QCoreApplication::processEvents();
        }
        ZK_KvFS_File_Close(&device, handle);
        EXPECT_EQ(got, 0);
        EXPECT_TRUE(copy == original);
    }
    const int shown = m_pane1.frames.load();
    EXPECT_TRUE(WaitFor([&] { return m_pane1.frames.load() > shown + 2; }));
    // The wrong number for that name is another file: refused.
    m_player.Close();
    EXPECT_FALSE(m_player.Open("EVENT_20150321_143000.avi", &device, number + 1));
    m_player.Close();
    ZK_KvFS_Device_Close(&device);
}

TEST_F(PlaybackTest, TheSoundLevelReachesTheGraph) {
    ASSERT_TRUE(Open("one.avi"));
    zk::SetOutputVolume(0x8000);
    GstElement* volume = gst_bin_get_by_name(GST_BIN(m_player.graph()->pipeline()), "volume");
    ASSERT_NE(volume, nullptr);
    double level = 0;
    g_object_get(volume, "volume", &level, nullptr);
    EXPECT_NEAR(level, 0.5, 0.01);
    gst_object_unref(volume);
    zk::SetOutputVolume(0xFFFF);
    m_player.Close();
    m_player.Close();  // twice is harmless
    EXPECT_EQ(m_player.GetPositionMs(), 0u);
}

}  // namespace

namespace {

// One picture of videotestsrc in FORMAT and COLORIMETRY, through a camera's converter into a
// renderer as the graph builds it, prerolled into a pane of the given size.
struct RendererRun {
    GstElement* pipeline = nullptr;
    std::atomic<bool> cancelled{false};
    TestWindow pane;
    std::unique_ptr<zk::CPaneRenderer> renderer;

    RendererRun(const char* format, const char* colorimetry, QSize size) : pane(size) {
        gst_init(nullptr, nullptr);
        const QString description =
            QStringLiteral("videotestsrc pattern=smpte num-buffers=1 ! "
                           "video/x-raw,format=%1,width=320,height=240,colorimetry=%2 ! videoconvert name=convert")
                .arg(QLatin1String(format), QLatin1String(colorimetry));
        pipeline = gst_parse_launch(description.toUtf8().constData(), nullptr);
        if (!pipeline) {
            ADD_FAILURE() << "no pipeline for " << format;
            pipeline = gst_pipeline_new(nullptr);
            return;
        }
        GstElement* bin = gst_bin_new("renderer");
        GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
        GstCaps* caps = gst_caps_from_string(zk::CPaneRenderer::kTakenCaps);
        g_object_set(filter, "caps", caps, nullptr);
        gst_caps_unref(caps);
        GstElement* appsink = gst_element_factory_make("appsink", nullptr);
        gst_bin_add_many(GST_BIN(bin), filter, appsink, nullptr);
        gst_element_link(filter, appsink);
        GstPad* sink = gst_element_get_static_pad(filter, "sink");
        gst_element_add_pad(bin, gst_ghost_pad_new("sink", sink));
        gst_object_unref(sink);
        gst_bin_add(GST_BIN(pipeline), bin);
        GstElement* convert = gst_bin_get_by_name(GST_BIN(pipeline), "convert");
        gst_element_link(convert, bin);
        gst_object_unref(convert);
        renderer = std::make_unique<zk::CPaneRenderer>(&pane, &cancelled);
        renderer->Attach(appsink, bin);
        gst_element_set_state(pipeline, GST_STATE_PAUSED);
    }
    ~RendererRun() {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
};

}  // namespace

// The planar layouts a decoder may give reach the pane's renderer as they are (nothing converts
// them at their full size); any other layout is converted to one of them. Either way the pane's
// picture matches a reference scaling of the same frame in the stream's own colours, odd pane
// sizes included.
TEST(PaneRendererTest, TakesDecodedLayoutsAsTheyComeInTheirOwnColours) {
    struct Case {
        const char* format;
        const char* colorimetry;
        GstVideoFormat arrives;  // unknown: any of the taken layouts
    };
    const Case cases[] = {
        {"I420", "bt601", GST_VIDEO_FORMAT_I420},    {"I420", "bt709", GST_VIDEO_FORMAT_I420},
        {"I420", "1:4:0:0", GST_VIDEO_FORMAT_I420},  // full-range BT.601, as JPEG pictures
        {"I420", "bt2020", GST_VIDEO_FORMAT_I420},   {"YV12", "bt709", GST_VIDEO_FORMAT_YV12},
        {"NV12", "bt709", GST_VIDEO_FORMAT_NV12},    {"NV21", "bt601", GST_VIDEO_FORMAT_NV21},
        {"Y42B", "bt709", GST_VIDEO_FORMAT_Y42B},    {"Y444", "bt601", GST_VIDEO_FORMAT_Y444},
        {"YUY2", "bt601", GST_VIDEO_FORMAT_UNKNOWN}, {"RGBx", "sRGB", GST_VIDEO_FORMAT_UNKNOWN},
    };
    for (const Case& c : cases) {
        for (const QSize size : {QSize(213, 161), QSize(320, 240)}) {
            SCOPED_TRACE(testing::Message() << c.format << " " << c.colorimetry << " " << size.width());
            RendererRun run(c.format, c.colorimetry, size);
            ASSERT_TRUE(run.renderer);
            ASSERT_TRUE(WaitFor([&] { return !run.pane.Last().isNull(); }));
            const GstVideoFormat arrived = run.renderer->NativeFormat();
            if (c.arrives != GST_VIDEO_FORMAT_UNKNOWN) {
                EXPECT_EQ(arrived, c.arrives) << gst_video_format_to_string(arrived);
            } else {
                EXPECT_NE(arrived, gst_video_format_from_string(c.format));
            }
            const QImage shown = run.pane.Last();
            ASSERT_EQ(shown.size(), size);
            QImage native;
            ASSERT_TRUE(run.renderer->Capture(native));
            const QImage reference = native.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                         .convertToFormat(QImage::Format_RGB32);
            // Per pixel, the mean difference of the three colours: small nearly everywhere
            // (a wrong matrix or range shifts every coloured area), larger only along the
            // pattern's sharp edges, where scalers and chroma siting differ.
            std::vector<double> errors;
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    const QRgb a = shown.pixel(x, y);
                    const QRgb b = reference.pixel(x, y);
                    errors.push_back((std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                                      std::abs(qBlue(a) - qBlue(b))) / 3.0);
                }
            }
            std::sort(errors.begin(), errors.end());
            // With BT.601 read for BT.709, or limited range for full, the median is 5.7 to 15.
            EXPECT_LE(errors[errors.size() / 2], 5.0);
            EXPECT_LE(errors[errors.size() * 9 / 10], 9.0);
        }
    }
}
