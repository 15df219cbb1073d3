#pragma once

#include "drivingdata/GSensorEvents.h"
#include "drivingdata/QELTextData.h"
#include "playback/PlaybackEngine.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace zk {

// The recordings the session plays, in the list's order.
class IPlaylist {
public:
    virtual ~IPlaylist() = default;
    virtual int rowCount() const = 0;
    // What row plays from; none when the row has no recording.
    virtual std::optional<PlaybackSource> SourceAt(int row) const = 0;
    // The recording's file name, for the log and the capture's name.
    virtual QString NameAt(int row) const = 0;
};

// The main window's playback without its widgets: the current row, the delayed open and the
// 100 ms tick, advancing to the next row at the end, the error handled once, previous and
// next, events to jump to, speed, sound and brightness. The window builds the skin, turns the
// user's clicks into these calls and shows what the signals say.
class PlaybackSession : public QObject {
    Q_OBJECT
public:
    PlaybackSession(IPlaybackEngine& engine, IPlaylist& playlist, QObject* parent = nullptr);

    // The playback rate of a speed slider value (1 to 10).
    static float SpeedRate(int value);

    // While this says so (the user holds the seek bar or a slider), the tick leaves the
    // display where it is.
    void SetHoldDisplay(std::function<bool()> hold) { m_holdDisplay = std::move(hold); }
    // G-sensor events are the samples above this, in g.
    void SetEventThreshold(double threshold) { m_eventThreshold = threshold; }

    int currentRow() const { return m_row; }
    // The recording of the current row is being opened.
    bool opening() const { return m_opening; }
    // A delayed open is waiting (after a click on play, or at the end of a recording).
    bool openPending() const { return m_openTimer.isActive(); }
    PlaybackState state() const { return m_engine.state(); }
    // Playing or paused: a recording is open.
    bool open() const;
    const CQELTextData& textData() const { return m_textData; }
    const std::vector<GSensorEvent>& events() const { return m_events; }
    // The file name of the recording open now.
    const QString& currentName() const { return m_currentName; }

    // Play or pause what is open; with nothing open, open the selected row (the first when
    // none is selected) a moment later.
    void PlayOrPause(int selectedRow);
    // Opens the current row now.
    void OpenCurrent();
    // A row chosen in the list: it opens now; below the last row nothing changes.
    void OpenRow(int row);
    void Previous();
    void Next();
    // The next or previous G-sensor event; past the last or before the first, the next or
    // previous recording at its first or last event. Playing or paused stays as it was.
    void JumpToEvent(bool forward);
    // Closes the recording: no row, no driving data.
    void Stop();
    // As Stop, for a new source: no signal, the window clears itself.
    void Reset();

    void SeekTo(int ms);
    void SkipBack();
    void SkipForward();
    // Applied at once while playing; paused, the rate stays until the next change while
    // playing.
    void SetSpeed(int sliderValue);
    // 0 to 100 from the volume slider.
    void SetVolume(int percent);
    void Mute();
    void SetBrightness(int value);
    // Pauses for a dialog; true when it was playing. Resume plays again if so.
    bool PauseForDialog();
    void ResumeAfterDialog(bool wasPlaying);
    // The open recording's camera pictures at their own sizes (an empty one where a camera
    // has none) and where they are.
    std::vector<QImage> CaptureFrames(int64_t* positionMs);

signals:
    // Before a row's recording opens: the panes get a size, so the first pictures fit.
    void aboutToOpen(int row);
    // The list follows the current row.
    void rowSelected(int row);
    // The recording opened: its cameras, its length, its driving data and events are ready.
    void opened(int channels, qint64 durationMs);
    // The row's recording could not be opened (the session has stopped).
    void openFailed();
    void playingChanged(bool playing);
    // Every 100 ms while a recording is open.
    void ticked(qint64 positionMs, qint64 durationMs);
    // The position changed by a seek, a skip or the end.
    void moved();
    // Nothing is open any more: the panes and labels empty.
    void stopped();
    // A recording played to its end or failed while playing (after the next one was asked for).
    void recordingFinished();

private:
    void OnOpenTimer();
    void OnOpened(bool ok);
    void OnTick();
    void Finish();
    void OnError(const QString& message);
    void Close();
    // Nothing open, no row, no driving data.
    void Forget();

    IPlaybackEngine& m_engine;
    IPlaylist& m_playlist;
    QTimer m_tick{this};       // the 100 ms tick, one-shot
    QTimer m_openTimer{this};  // the delayed open
    std::function<bool()> m_holdDisplay;
    double m_eventThreshold = kDefaultEventThreshold;
    int m_row = -1;
    bool m_opening = false;
    QString m_currentName;
    CQELTextData m_textData;
    std::vector<GSensorEvent> m_events;
    struct Jump {
        bool forward;
        bool paused;
    };
    std::optional<Jump> m_jumpAfterOpen;  // a jump across recordings waits for the open
};

}  // namespace zk
