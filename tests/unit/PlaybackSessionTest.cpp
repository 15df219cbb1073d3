// The playback session's state machine, over a fake engine and a fake list: every case is a
// row of steps and what the session must have done afterwards.
#include "mainwnd/PlaybackSession.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <map>
#include <ostream>
#include <string>

namespace {

using zk::PlaybackState;

// The driving records of one recording: a resting G-sensor sample every 100 ms, and a shock at
// each of the given stamps.
class FakeRecords : public zk::IDrivingRecordSource {
public:
    FakeRecords(uint32_t durationMs, std::vector<uint32_t> shocks)
        : m_duration(durationMs), m_shocks(std::move(shocks)) {}
    // Yields one record per call at stamps 0, 100, 200 and so on up to and including the duration,
    // so a 5000 ms recording gives 51 records. On entry *length must hold the buffer's capacity,
    // because that many bytes are zeroed before the record is written; on return it is set to 16.
    bool NextRecord(uint8_t* buffer, uint32_t* length, uint32_t* stamp) override {
        if (m_next > m_duration) {
            return false;
        }
        // A shock is found only when the current stamp equals a listed stamp exactly, so a shock
        // that is not a multiple of 100 would never appear.
        const bool shock = std::find(m_shocks.begin(), m_shocks.end(), m_next) != m_shocks.end();
        std::fill(buffer, buffer + *length, 0);
        buffer[0] = 'M';
        buffer[1] = shock ? 0xFF : 0x80;
        buffer[2] = buffer[3] = 0x80;
        *length = 16;
        *stamp = m_next;
        // Each call advances by 100 ms, which keeps every record on the grid that the shock lookup
        // above depends on.
        m_next += 100;
        return true;
    }

private:
    uint32_t m_duration;
    std::vector<uint32_t> m_shocks;
    uint32_t m_next = 0;
};

// One entry per path in the fake engine; with opens set to false, FinishOpen reports failure and
// the engine stays without a file.
struct FakeRecording {
    uint32_t durationMs = 5000;
    std::vector<uint32_t> shocks;
    bool opens = true;
};

// A player that does what it is told at once, except opening: an open waits for the test.
class FakeEngine : public zk::IPlaybackEngine {
public:
    explicit FakeEngine(std::map<QString, FakeRecording> recordings)
        : m_recordings(std::move(recordings)) {}

    // Closes first, so during the open the engine has no file, a zero position and zero channels.
    // The callback is only stored here: nothing completes until the test calls FinishOpen.
    void OpenAsync(const zk::PlaybackSource& source, std::function<void(bool)> done) override {
        Close();
        m_openingPath = source.path;
        m_done = std::move(done);
        ++opens;
    }
    // The open under way ends as the recording says.
    bool FinishOpen() {
        if (!m_done) {
            return false;
        }
        const FakeRecording& r = m_recordings[m_openingPath];
        // The callback is taken out before it runs, so a callback that starts another open keeps
        // that new pending callback instead of having it wiped afterwards.
        auto done = std::exchange(m_done, nullptr);
        if (r.opens) {
            m_open = m_openingPath;
            m_state = zk::Stopped;
            m_position = 0;
        }
        // On failure the engine is left as Close left it, with no file, no path and position 0.
        done(r.opens);
        return true;
    }
    // Dropping m_done means an open still in flight never completes.
    void Close() override {
        m_done = nullptr;
        m_state = zk::NoFile;
        m_open.clear();
        m_position = 0;
    }
    // Play with no file reports success but changes nothing, so the state stays NoFile.
    bool Play() override {
        if (m_state == zk::NoFile) {
            return true;
        }
        m_state = zk::Running;
        return true;
    }
    // Pausing only moves Running to Paused; from Stopped or NoFile it is a successful no-op.
    bool Pause() override {
        if (m_state == zk::Running) {
            m_state = zk::Paused;
        }
        return true;
    }
    // Unlike Close, Stop keeps the recording open and its position. It only leaves NoFile alone.
    bool Stop() override {
        if (m_state != zk::NoFile) {
            m_state = zk::Stopped;
        }
        return true;
    }
    PlaybackState state() const override { return m_state; }
    // Any open recording reports two channels, which is why every "opened" note in the table
    // begins with 2.
    int channelCount() const override { return m_state == zk::NoFile ? 0 : 2; }
    uint64_t GetPositionMs() override { return m_position; }
    uint64_t GetDurationMs() override {
        return m_state == zk::NoFile ? 0 : m_recordings[m_open].durationMs;
    }
    bool SeekMs(int32_t ms) override {
        // Clamps into [0, duration], so negative targets land on 0. With no file the duration is
        // 0, so any seek leaves the position at 0.
        m_position = static_cast<uint64_t>(std::clamp<int64_t>(ms, 0, GetDurationMs()));
        return true;
    }
    bool SkipBackward(double seconds) override {
        // Seconds are truncated to whole milliseconds. In the skip case, 1500 minus 2000 gives
        // -500, which clamps to 0; two skips forward of one second then reach 2000.
        return SeekMs(static_cast<int32_t>(m_position) - static_cast<int32_t>(seconds * 1000));
    }
    bool SkipForward(double seconds) override {
        return SeekMs(static_cast<int32_t>(m_position) + static_cast<int32_t>(seconds * 1000));
    }
    bool SetRate(float rate) override {
        this->rate = rate;
        return true;
    }
    void SetBrightness(int value) override { brightness = value; }
    void SetVolume(uint16_t level) override { volume = level; }
    // The image is always replaced with a 4x4 picture, but success is reported only while a
    // recording is open.
    bool CaptureFrame(int, QImage& image) override {
        image = QImage(4, 4, QImage::Format_RGB32);
        return m_state != zk::NoFile;
    }
    // Builds a fresh source on every call, so each caller reads the records from stamp 0 with the
    // shocks of the open recording.
    std::unique_ptr<zk::IDrivingRecordSource> DrivingRecords() override {
        const FakeRecording& r = m_recordings[m_open];
        return std::make_unique<FakeRecords>(r.durationMs, r.shocks);
    }
    void SetErrorHandler(std::function<void(const QString&)> handler) override {
        m_onError = std::move(handler);
    }
    // With no handler installed the error is dropped, so the session only hears errors after it
    // has registered itself.
    void Fail() {
        if (m_onError) {
            m_onError(QStringLiteral("decoding failed"));
        }
    }
    // Moves the position without any playback; only the session's own tick can notice the change,
    // for example reaching the end.
    void PlayTo(uint64_t ms) { m_position = ms; }
    bool openPending() const { return m_done != nullptr; }
    const QString& openPath() const { return m_open; }

    // Public so the test can read what the session sent. The starting values differ from the ones
    // an open should set (brightness 0, volume 0x7FFF), so the later checks prove the session set
    // them.
    int opens = 0;
    float rate = 1.0f;
    int brightness = 99;
    uint16_t volume = 1;

private:
    std::map<QString, FakeRecording> m_recordings;
    QString m_openingPath;
    QString m_open;
    std::function<void(bool)> m_done;
    std::function<void(const QString&)> m_onError;
    PlaybackState m_state = zk::NoFile;
    uint64_t m_position = 0;
};

// Rows are plain paths; an empty string stands for a row that has no recording to open.
class FakeList : public zk::IPlaylist {
public:
    explicit FakeList(std::vector<QString> rows) : m_rows(std::move(rows)) {}
    int rowCount() const override { return static_cast<int>(m_rows.size()); }
    std::optional<zk::PlaybackSource> SourceAt(int row) const override {
        // Out-of-range rows and empty rows both give no source, which the session must treat as a
        // failed open without touching the engine.
        if (row < 0 || row >= rowCount() || m_rows[static_cast<size_t>(row)].isEmpty()) {
            return std::nullopt;
        }
        return zk::PlaybackSource{m_rows[static_cast<size_t>(row)], nullptr, -1};
    }
    QString NameAt(int row) const override {
        // Out-of-range rows give an empty name rather than failing.
        return row >= 0 && row < rowCount() ? m_rows[static_cast<size_t>(row)] : QString();
    }

private:
    std::vector<QString> m_rows;
};

// Pumps the Qt event loop in slices of up to 10 ms so the session's timers can fire. It returns
// false once more than `ms` ms have passed with the condition still false. A condition that is
// already true returns at once, without pumping.
bool WaitFor(const std::function<bool()>& condition, int ms = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// One step of a case: what the user or the engine does.
enum class Do {
    PlayPause,     // the play button, with `arg` the selected row (-1: none)
    OpenRow,       // a double click on row `arg`
    Previous,
    Next,
    JumpForward,   // Page Down
    JumpBack,      // Page Up
    SeekTo,        // the seek bar at `arg` ms
    SkipBack,
    SkipForward,
    Speed,         // the speed slider at `arg`
    Stop,          // Escape
    OpenDone,      // the engine ends the open under way (waits for it first)
    PlayToEnd,     // the recording plays to its end and a tick sees it
    StreamError,   // the engine reports a streaming error
};

// When a step is written without an argument, arg is 0; for PlayPause that means row 0 is given as
// the selected row.
struct Step {
    Do what;
    int arg = 0;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    int row;                 // the session's row afterwards
    PlaybackState state;     // the engine's state afterwards
    const char* path;        // the recording open afterwards ("" for none)
    uint64_t position;       // the engine's position afterwards
    const char* signalsSeen; // the session's signals, in order
    // By default there are five rows: three that open, bad.avi, which fails at FinishOpen, and an
    // empty row, which SourceAt refuses.
    std::vector<QString> rows = {"a.avi", "b.avi", "c.avi", "bad.avi", ""};
};

// Lets gtest print a case by its name instead of as a dump of its bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const std::map<QString, FakeRecording> kRecordings = {
    {"a.avi", {5000, {3000}, true}},
    {"b.avi", {4000, {1000, 3500}, true}},
    {"c.avi", {6000, {}, true}},
    {"bad.avi", {5000, {}, false}},
};

class PlaybackSessionTest : public ::testing::TestWithParam<Case> {};

TEST_P(PlaybackSessionTest, Runs) {
    const Case& c = GetParam();
    // Each parameter gets its own engine, with a copy of the recordings, and its own list, so no
    // case sees state from another.
    FakeEngine engine(kRecordings);
    FakeList list(c.rows);
    zk::PlaybackSession session(engine, list);
    std::string seen;
    // Notes are joined by single spaces, and signalsSeen is compared as an exact string, so both
    // the order and the number of signals matter.
    auto note = [&seen](const std::string& what) { seen += (seen.empty() ? "" : " ") + what; };
    QObject::connect(&session, &zk::PlaybackSession::rowSelected,
                     [&](int row) { note("select" + std::to_string(row)); });
    QObject::connect(&session, &zk::PlaybackSession::opened, [&](int channels, qint64 ms) {
        note("opened" + std::to_string(channels) + "/" + std::to_string(ms));
    });
    QObject::connect(&session, &zk::PlaybackSession::openFailed, [&] { note("failed"); });
    QObject::connect(&session, &zk::PlaybackSession::playingChanged,
                     [&](bool playing) { note(playing ? "playing" : "paused"); });
    QObject::connect(&session, &zk::PlaybackSession::stopped, [&] { note("stopped"); });
    QObject::connect(&session, &zk::PlaybackSession::recordingFinished, [&] { note("finished"); });

    // An ASSERT inside the switch ends the whole test body at that step, and the checks below then
    // do not run.
    for (const Step& step : c.steps) {
        switch (step.what) {
        case Do::PlayPause: session.PlayOrPause(step.arg); break;
        case Do::OpenRow: session.OpenRow(step.arg); break;
        case Do::Previous: session.Previous(); break;
        case Do::Next: session.Next(); break;
        case Do::JumpForward: session.JumpToEvent(true); break;
        case Do::JumpBack: session.JumpToEvent(false); break;
        case Do::SeekTo: session.SeekTo(step.arg); break;
        case Do::SkipBack: session.SkipBack(); break;
        case Do::SkipForward: session.SkipForward(); break;
        case Do::Speed: session.SetSpeed(step.arg); break;
        case Do::Stop: session.Stop(); break;
        case Do::OpenDone:
            // A delayed open (after play, or a second after the end) comes by its timer.
            ASSERT_TRUE(WaitFor([&] { return engine.openPending(); })) << c.name;
            ASSERT_TRUE(engine.FinishOpen());
            break;
        case Do::PlayToEnd:
            // Moves the position to the end and waits for the session's tick to emit
            // recordingFinished; the fake engine itself stays Running.
            engine.PlayTo(engine.GetDurationMs());
            ASSERT_TRUE(WaitFor([&] { return seen.find("finished") != std::string::npos; }))
                << c.name;
            break;
        case Do::StreamError: engine.Fail(); break;
        }
    }
    EXPECT_EQ(session.currentRow(), c.row) << c.name;
    EXPECT_EQ(engine.state(), c.state) << c.name;
    EXPECT_EQ(engine.openPath().toStdString(), c.path) << c.name;
    EXPECT_EQ(engine.GetPositionMs(), c.position) << c.name;
    EXPECT_EQ(seen, c.signalsSeen) << c.name;
}

using D = Do;
// Each row gives a name, its steps, the expected row, engine state, open path and position, the
// signals in order, and optionally its own list rows.
const Case kCases[] = {
    {"play with nothing selected opens the first row",
     {{D::PlayPause, -1}, {D::OpenDone}},
     0, zk::Running, "a.avi", 0, "select0 opened2/5000 playing"},
    {"play opens the selected row; play again pauses, and again plays",
     {{D::PlayPause, 2}, {D::OpenDone}, {D::PlayPause}, {D::PlayPause}},
     2, zk::Running, "c.avi", 0, "select2 opened2/6000 playing paused playing"},
    {"a press of play while the open is under way changes nothing",
     {{D::OpenRow, 1}, {D::PlayPause, 0}, {D::OpenDone}},
     1, zk::Running, "b.avi", 0, "select1 opened2/4000 playing"},
    {"the end opens the next row a second later",
     {{D::OpenRow, 0}, {D::OpenDone}, {D::PlayToEnd}, {D::OpenDone}},
     1, zk::Running, "b.avi", 0, "select0 opened2/5000 playing select1 finished opened2/4000 playing"},
    {"the end of the last row stops",
     {{D::OpenRow, 1}, {D::OpenDone}, {D::PlayToEnd}},
     -1, zk::NoFile, "", 0, "select1 opened2/6000 playing stopped finished", {"a.avi", "c.avi"}},
    {"the recording that ended stays until the next one opens",
     {{D::OpenRow, 2}, {D::OpenDone}, {D::PlayToEnd}},
     3, zk::Running, "c.avi", 6000, "select2 opened2/6000 playing select3 finished"},
    {"a recording that does not open stops and says so",
     {{D::OpenRow, 3}, {D::OpenDone}},
     -1, zk::NoFile, "", 0, "select3 stopped failed"},
    {"a row without a recording fails at once",
     {{D::OpenRow, 4}},
     -1, zk::NoFile, "", 0, "select4 stopped failed"},
    {"a streaming error ends the recording once and the next row follows",
     {{D::OpenRow, 0}, {D::OpenDone}, {D::StreamError}, {D::StreamError}, {D::OpenDone}},
     1, zk::Running, "b.avi", 0,
     "select0 opened2/5000 playing select1 finished opened2/4000 playing"},
    {"an error while nothing is open is nobody's",
     {{D::StreamError}},
     -1, zk::NoFile, "", 0, ""},
    {"previous at the first row stays; next at the last row stops",
     {{D::OpenRow, 0}, {D::OpenDone}, {D::Previous}, {D::OpenRow, 1}, {D::OpenDone}, {D::Next}},
     -1, zk::NoFile, "", 0, "select0 opened2/5000 playing select1 opened2/4000 playing stopped",
     {"a.avi", "b.avi"}},
    {"next with no row opens the first",
     {{D::Next}, {D::OpenDone}},
     0, zk::Running, "a.avi", 0, "select0 opened2/5000 playing"},
    {"next and previous open their rows",
     {{D::OpenRow, 1}, {D::OpenDone}, {D::Next}, {D::OpenDone}, {D::Previous}, {D::OpenDone}},
     1, zk::Running, "b.avi", 0,
     "select1 opened2/4000 playing select2 opened2/6000 playing select1 opened2/4000 playing"},
    {"page down goes to the next event of the recording",
     {{D::OpenRow, 1}, {D::OpenDone}, {D::JumpForward}, {D::JumpForward}},
     1, zk::Running, "b.avi", 3500, "select1 opened2/4000 playing"},
    {"page down past the last event opens the next recording at its first, still paused",
     {{D::OpenRow, 0}, {D::OpenDone}, {D::SeekTo, 3500}, {D::PlayPause}, {D::JumpForward},
      {D::OpenDone}},
     1, zk::Paused, "b.avi", 1000, "select0 opened2/5000 playing paused select1 opened2/4000 playing paused"},
    {"page up just after an event goes to the one before it",
     {{D::OpenRow, 1}, {D::OpenDone}, {D::SeekTo, 2900}, {D::JumpBack}},
     1, zk::Running, "b.avi", 1000, "select1 opened2/4000 playing"},
    {"page up before the first event opens the previous recording at its last",
     {{D::OpenRow, 1}, {D::OpenDone}, {D::JumpBack}, {D::OpenDone}},
     0, zk::Running, "a.avi", 3000, "select1 opened2/4000 playing select0 opened2/5000 playing"},
    {"a jump into a recording without events starts it at the beginning",
     {{D::OpenRow, 1}, {D::OpenDone}, {D::SeekTo, 3600}, {D::JumpForward}, {D::OpenDone}},
     2, zk::Running, "c.avi", 0, "select1 opened2/4000 playing select2 opened2/6000 playing"},
    {"skips move two seconds back and one ahead, within the recording",
     {{D::OpenRow, 0}, {D::OpenDone}, {D::SeekTo, 1500}, {D::SkipBack}, {D::SkipForward},
      {D::SkipForward}},
     0, zk::Running, "a.avi", 2000, "select0 opened2/5000 playing"},
    {"escape closes the recording and forgets the row; a pending next row does not open",
     {{D::OpenRow, 0}, {D::OpenDone}, {D::PlayToEnd}, {D::Stop}},
     -1, zk::NoFile, "", 0, "select0 opened2/5000 playing select1 finished stopped"},
};

INSTANTIATE_TEST_SUITE_P(Table, PlaybackSessionTest, ::testing::ValuesIn(kCases));

// What an opened recording starts with, and the options that are not steps of the table.
TEST(PlaybackSessionOptions, OpenSetsNormalPlayingAndSlidersReachTheEngine) {
    FakeEngine engine(kRecordings);
    FakeList list({"a.avi"});
    zk::PlaybackSession session(engine, list);
    session.OpenRow(0);
    // The session reports itself as opening from OpenRow until the engine's callback has run.
    EXPECT_TRUE(session.opening());
    ASSERT_TRUE(engine.FinishOpen());
    EXPECT_FALSE(session.opening());
    EXPECT_EQ(engine.brightness, 0);
    EXPECT_EQ(engine.volume, 0x7FFF);
    EXPECT_EQ(engine.rate, 1.0f);
    // The events come from the driving records, and a.avi has one shock at 3000.
    ASSERT_EQ(session.events().size(), 1u);
    EXPECT_EQ(session.events()[0].stampMs, 3000u);
    EXPECT_EQ(session.currentName(), QStringLiteral("a.avi"));

    session.SetVolume(30);
    EXPECT_EQ(engine.volume, 19660);  // trunc(30 x 655.35)
    session.Mute();
    EXPECT_EQ(engine.volume, 0);
    session.SetBrightness(-20);
    EXPECT_EQ(engine.brightness, -20);
    session.SetSpeed(8);
    EXPECT_EQ(engine.rate, 2.0f);
    // Paused, a new speed waits for the next change while playing.
    session.PlayOrPause(0);
    session.SetSpeed(2);
    EXPECT_EQ(engine.rate, 2.0f);

    // A dialog pauses a playing recording and plays it again; a paused one stays paused.
    EXPECT_FALSE(session.PauseForDialog());
    session.ResumeAfterDialog(false);
    EXPECT_EQ(engine.state(), zk::Paused);
    session.PlayOrPause(0);
    // While playing, it pauses and returns true, and that value then tells ResumeAfterDialog to
    // play again.
    EXPECT_TRUE(session.PauseForDialog());
    EXPECT_EQ(engine.state(), zk::Paused);
    session.ResumeAfterDialog(true);
    EXPECT_EQ(engine.state(), zk::Running);
    int64_t at = -1;
    // Two images come back for the two-channel recording, and `at` receives the position, which is
    // still 0 here.
    EXPECT_EQ(session.CaptureFrames(&at).size(), 2u);
    EXPECT_EQ(at, 0);

    // The tick reports the position; held by the user, it stays quiet.
    bool held = true;
    session.SetHoldDisplay([&held] { return held; });
    int ticks = 0;
    QObject::connect(&session, &zk::PlaybackSession::ticked, [&ticks] { ++ticks; });
    engine.PlayTo(1200);
    QElapsedTimer waited;
    waited.start();
    // While the hold callback returns true, no tick may arrive within 350 ms, even though the
    // position has moved to 1200.
    ASSERT_FALSE(WaitFor([&] { return ticks > 0; }, 350));
    held = false;
    // Once the hold is released, a tick must arrive within the default three seconds.
    ASSERT_TRUE(WaitFor([&] { return ticks > 0; }));
}

}  // namespace
