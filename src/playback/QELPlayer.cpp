#include "playback/QELPlayer.h"

#include <QSettings>

#include <cmath>

namespace zk {

// The demuxer of the parse element, the H.264 decoder, the AAC decoder and the brightness.
const std::array<const char*, 4> CQELPlayer::kOutsideFilters = {"avidemux", "avdec_h264",
                                                                "avdec_aac", "videobalance"};

CQELPlayer::CQELPlayer() {
    // A marker for other components that this viewer plays through the media framework; it
    // is never read back.
    QSettings marker(QSettings::UserScope, QStringLiteral("Brelvo"));
    marker.setValue(QStringLiteral("usingDShow"), 1);
}

CQELPlayer::~CQELPlayer() {
    Close();
}

std::unique_ptr<CQELPlaybackGraph> CQELPlayer::NewGraph(bool parseOption) {
    auto graph = std::make_unique<CQELPlaybackGraph>(m_channels, m_windows);
    graph->Initialise(parseOption);
    m_generation = ++m_lastGeneration;
    graph->SetEventReceiver(this, m_generation);
    return graph;
}

void CQELPlayer::OnGraphEvent(quint64 generation, int kind, const QString& text) {
    if (generation != m_generation || !m_graph) {
        return;  // from a graph already closed or replaced
    }
    switch (kind) {
    case GRAPH_ERROR:
        emit playbackError(text);
        break;
    case GRAPH_END:
        emit endOfStream();
        break;
    case GRAPH_STATE:
        emit stateChanged(text);
        break;
    default:
        break;
    }
}

void CQELPlayer::Attach(IQELVideoWindow* pane1, IQELVideoWindow* pane2) {
    m_channels = 2;
    m_windows = {pane1, pane2, nullptr, nullptr};
    if (!m_graph) {
        m_graph = NewGraph(true);
    }
}

int CQELPlayer::CheckFilters() {
    if (!m_graph) {
        return -1;
    }
    int code = -1;
    for (const char* factory : kOutsideFilters) {
        GstElementFactory* f = gst_element_factory_find(factory);
        if (!f) {
            return code;
        }
        gst_object_unref(f);
        --code;
    }
    return 1;
}

bool CQELPlayer::Open(const QString& path, KvFSDevice* device, int32_t fileNumber) {
    if (!m_windows[0] || path.isNull()) {
        return false;
    }
    if (m_graph) {
        m_graph->Stop();
        SeekMs(0);
        Close();
    }
    m_graph = NewGraph(m_parseOption);
    const GraphResult status = m_graph->Build(path, device, fileNumber);
    // A graph that failed at a step, or could not preroll, is a failed open: the window says
    // so instead of showing a dead picture.
    if (status != GraphResult::Ok || !m_graph->parseFilter() || !m_graph->pipeline()) {
        Close();
        return false;
    }
    return true;
}

void CQELPlayer::Close() {
    m_generation = 0;
    if (m_graph) {
        m_graph->Teardown();
        m_graph.reset();
    }
}

bool CQELPlayer::Play() {
    if (!m_graph) {
        return true;
    }
    const GraphResult hr = m_graph->Play();
    return Succeeded(hr);
}

bool CQELPlayer::SetRate(float rate) {
    if (!m_graph) {
        return false;
    }
    const PlaybackState was = m_graph->state();
    m_graph->Pause();
    m_graph->setRate(rate);
    if (was == Running) {
        m_graph->Play();
    }
    return true;
}

bool CQELPlayer::SeekMs(int32_t ms) {
    if (!m_graph || !m_graph->pipeline()) {
        return true;
    }
    return Succeeded(m_graph->SetPosition(std::chrono::milliseconds(ms)));
}

bool CQELPlayer::SkipBackward(double seconds) {
    if (!m_graph || (m_graph->state() != Running && m_graph->state() != Paused)) {
        return true;
    }
    std::chrono::milliseconds position{0};
    m_graph->GetPosition(&position);
    const auto back = std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
    return Succeeded(m_graph->SetPosition(std::max(std::chrono::milliseconds(0), position - back)));
}

bool CQELPlayer::SkipForward(double seconds) {
    if (!m_graph || (m_graph->state() != Running && m_graph->state() != Paused)) {
        return true;
    }
    std::chrono::milliseconds position{0};
    std::chrono::milliseconds duration{0};
    m_graph->GetPosition(&position);
    m_graph->GetDuration(&duration);
    const auto ahead = std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
    return Succeeded(m_graph->SetPosition(std::min(duration, position + ahead)));
}

uint64_t CQELPlayer::GetPositionMs() {
    std::chrono::milliseconds position{0};
    if (!m_graph || !Succeeded(m_graph->GetPosition(&position)) || position.count() <= 0) {
        return 0;
    }
    return static_cast<uint64_t>(position.count());
}

uint64_t CQELPlayer::GetDurationMs() {
    std::chrono::milliseconds duration{0};
    if (!m_graph || !Succeeded(m_graph->GetDuration(&duration)) || duration.count() <= 0) {
        return 0;
    }
    return static_cast<uint64_t>(duration.count());
}

bool CQELPlayer::CaptureFrame(int camera, QImage& image) {
    return m_graph && m_graph->CaptureFrame(camera, image);
}

}  // namespace zk
