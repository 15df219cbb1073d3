#include "mainwnd/PlaybackSession.h"

#include "core/log/DebugLog.h"

#include <cmath>

namespace zk {

PlaybackSession::PlaybackSession(IPlaybackEngine& engine, IPlaylist& playlist, QObject* parent)
    : QObject(parent), m_engine(engine), m_playlist(playlist) {
    m_tick.setObjectName(QStringLiteral("tick"));  // found by the benchmarks that time it
    m_tick.setSingleShot(true);
    connect(&m_tick, &QTimer::timeout, this, &PlaybackSession::OnTick);
    m_openTimer.setSingleShot(true);
    connect(&m_openTimer, &QTimer::timeout, this, &PlaybackSession::OnOpenTimer);
    m_engine.SetErrorHandler([this](const QString& message) { OnError(message); });
}

float PlaybackSession::SpeedRate(int value) {
    static constexpr float kRates[] = {0.1f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f};
    return value >= 1 && value <= 10 ? kRates[value - 1] : 1.0f;
}

bool PlaybackSession::open() const {
    const PlaybackState now = m_engine.state();
    return now == Running || now == Paused;
}

void PlaybackSession::Close() {
    m_opening = false;
    m_jumpAfterOpen.reset();
    m_engine.Close();
}

void PlaybackSession::PlayOrPause(int selectedRow) {
    if (m_opening) {
        return;  // the recording opening now plays by itself
    }
    const PlaybackState now = m_engine.state();
    if (now == Paused) {
        m_engine.Play();
        m_tick.start(100);
        emit playingChanged(true);
    } else if (now == Running) {
        m_engine.Pause();
        emit playingChanged(false);
    } else if (m_playlist.rowCount() > 0) {
        m_row = selectedRow < 0 ? 0 : selectedRow;
        emit rowSelected(m_row);
        m_openTimer.start(1);
    }
}

void PlaybackSession::OnOpenTimer() {
    m_openTimer.stop();
    OpenCurrent();
}

void PlaybackSession::OpenCurrent() {
    m_tick.stop();
    const std::optional<PlaybackSource> source = m_playlist.SourceAt(m_row);
    if (!source) {
        Close();
        OnOpened(false);
        return;
    }
    // The recording before is closed with the open: its driving data and events go with it.
    m_textData.Clear();
    m_events.clear();
    emit aboutToOpen(m_row);
    m_opening = true;
    m_engine.OpenAsync(*source, [this](bool ok) { OnOpened(ok); });
}

void PlaybackSession::OnOpened(bool ok) {
    m_opening = false;
    if (!ok) {
        m_jumpAfterOpen.reset();
        Stop();
        emit openFailed();
        return;
    }
    m_currentName = m_playlist.NameAt(m_row);
    LoadDrivingData(*m_engine.DrivingRecords(), m_textData);
    m_events = FindGSensorEvents(m_textData.m_gsensor, m_eventThreshold);
    emit opened(m_engine.channelCount(), static_cast<qint64>(m_engine.GetDurationMs()));
    // Playing, at the normal brightness, half volume and normal speed.
    m_engine.Play();
    m_engine.SetBrightness(0);
    m_engine.SetVolume(0x7FFF);
    m_engine.SetRate(1.0f);
    emit playingChanged(true);
    m_tick.start(100);
    if (const std::optional<Jump> jump = std::exchange(m_jumpAfterOpen, std::nullopt)) {
        if (!m_events.empty()) {
            m_engine.SeekMs(static_cast<int32_t>(jump->forward ? m_events.front().stampMs
                                                               : m_events.back().stampMs));
        }
        if (jump->paused) {
            m_engine.Pause();  // paused before: paused now
            emit playingChanged(false);
        }
        emit moved();
    }
}

void PlaybackSession::OnTick() {
    m_tick.stop();
    if (m_holdDisplay && m_holdDisplay()) {
        m_tick.start(100);
        return;
    }
    if (m_engine.state() == NoFile) {
        return;
    }
    const uint64_t position = m_engine.GetPositionMs();
    const uint64_t duration = m_engine.GetDurationMs();
    if (position >= duration) {
        Finish();
        return;
    }
    m_tick.start(100);
    emit ticked(static_cast<qint64>(position), static_cast<qint64>(duration));
}

// The recording is over: the next row plays about a second later, or after the last one the
// panes empty.
void PlaybackSession::Finish() {
    m_tick.stop();
    emit moved();
    if (m_row + 1 < m_playlist.rowCount()) {
        ++m_row;
        emit rowSelected(m_row);
        m_openTimer.start(1000);
    } else {
        Stop();
    }
    emit recordingFinished();
}

// A graph that stops on a streaming error never reaches its end: without this the picture
// would freeze and the list would never go on. Its elements may each report the same stop,
// so only the first report of a recording still playing counts.
void PlaybackSession::OnError(const QString& message) {
    if (m_openTimer.isActive() || m_engine.state() == NoFile) {
        return;
    }
    g_logMessage = QStringLiteral("[%1, %2] [%3] [%4]")
                       .arg(QStringLiteral("CZkViewerDlg::OnPlaybackError"))
                       .arg(m_row)
                       .arg(m_currentName, message);
    WriteDebugLog();
    Finish();
}

void PlaybackSession::OpenRow(int row) {
    if (row < 0) {
        return;  // below the last row: what plays goes on
    }
    m_row = row;
    m_openTimer.stop();
    emit rowSelected(m_row);
    OpenCurrent();
}

void PlaybackSession::Previous() {
    if (m_row > 0 && m_row - 1 < m_playlist.rowCount()) {
        --m_row;
        emit rowSelected(m_row);
        OpenCurrent();
    }
}

void PlaybackSession::Next() {
    if (m_row + 1 < m_playlist.rowCount()) {
        ++m_row;
        emit rowSelected(m_row);
        OpenCurrent();
    } else {
        Stop();
    }
}

void PlaybackSession::JumpToEvent(bool forward) {
    const bool isOpen = open();
    if (isOpen) {
        // Back from just after an event goes to the one before it, not to the same one again.
        constexpr int64_t kSameEventMs = 1000;
        const auto at = static_cast<int64_t>(m_engine.GetPositionMs());
        const GSensorEvent* target = nullptr;
        for (const GSensorEvent& event : m_events) {
            const int64_t stamp = event.stampMs;
            if (forward && stamp > at && !target) {
                target = &event;
            } else if (!forward && stamp < at - kSameEventMs) {
                target = &event;
            }
        }
        if (target) {
            m_engine.SeekMs(static_cast<int32_t>(target->stampMs));
            emit moved();
            return;
        }
    }
    const bool paused = isOpen && m_engine.state() == Paused;
    const int before = m_row;
    if (forward) {
        Next();
    } else {
        Previous();
    }
    if (m_row != before && m_row >= 0 && m_opening) {
        m_jumpAfterOpen = Jump{forward, paused};
    }
}

void PlaybackSession::Forget() {
    m_tick.stop();
    m_openTimer.stop();  // a next row asked for at the end does not open after a stop
    Close();
    m_row = -1;
    // The recording is gone: so are its driving data and its events.
    m_textData.Clear();
    m_events.clear();
}

void PlaybackSession::Stop() {
    Forget();
    emit stopped();
}

void PlaybackSession::Reset() {
    Forget();
    m_engine.SetVolume(0x7FFF);
}

void PlaybackSession::SeekTo(int ms) {
    m_engine.SeekMs(ms);
    emit moved();
}

void PlaybackSession::SkipBack() {
    if (open()) {
        m_engine.SkipBackward(2.0);
        emit moved();
    }
}

void PlaybackSession::SkipForward() {
    if (open()) {
        m_engine.SkipForward(1.0);
        emit moved();
    }
}

void PlaybackSession::SetSpeed(int sliderValue) {
    if (m_engine.state() == Running) {
        m_engine.SetRate(SpeedRate(sliderValue));
    }
}

void PlaybackSession::SetVolume(int percent) {
    m_engine.SetVolume(static_cast<uint16_t>(std::trunc(percent * 655.35)));
}

void PlaybackSession::Mute() {
    m_engine.SetVolume(0);
}

void PlaybackSession::SetBrightness(int value) {
    m_engine.SetBrightness(value);
}

bool PlaybackSession::PauseForDialog() {
    const bool playing = m_engine.state() == Running;
    if (playing) {
        m_engine.Pause();
    }
    return playing;
}

void PlaybackSession::ResumeAfterDialog(bool wasPlaying) {
    if (wasPlaying && m_engine.state() == Paused) {
        m_engine.Play();
    }
}

std::vector<QImage> PlaybackSession::CaptureFrames(int64_t* positionMs) {
    *positionMs = static_cast<int64_t>(m_engine.GetPositionMs());
    std::vector<QImage> pictures(static_cast<size_t>(std::max(0, m_engine.channelCount())));
    for (size_t i = 0; i < pictures.size(); ++i) {
        m_engine.CaptureFrame(static_cast<int>(i), pictures[i]);
    }
    return pictures;
}

}  // namespace zk
