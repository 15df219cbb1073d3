/*
 * Drives playback of one recording at a time through a CQELPlaybackGraph, forwarding transport,
 * seek and option calls to it and turning its queued events into signals. Each graph gets a fresh
 * generation number from NewGraph. Events and finished opens carry that number, and any whose
 * number no longer matches m_generation or m_openingGeneration is dropped. OpenAsync builds the
 * graph on a worker thread that stays in m_openings until OnOpenBuilt or WaitForOpenings joins it.
 * Close only cancels such workers, so WaitForOpenings must follow it before the card they read
 * from goes away.
 */
#include "playback/QELPlayer.h"

#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace zk {

namespace {

// The parse element's text records, one after the other.
class ParsedRecords : public IDrivingRecordSource {
public:
    // Holds the parse element without owning it; with null, every NextRecord reports that there
    // are no more records.
    explicit ParsedRecords(CStreamParseFilter* parse) : m_parse(parse) {}
    // True only while the parse element hands out a record. On entry length is the buffer's
    // capacity; on return it is the number of bytes copied.
    bool NextRecord(uint8_t* buffer, uint32_t* length, uint32_t* stamp) override {
        return m_parse && m_parse->ReadTextRecord(buffer, length, stamp) == GraphResult::Ok;
    }

private:
    CStreamParseFilter* m_parse;
};

}  // namespace

// The demuxer of the parse element, the H.264 decoder, the AAC decoder and the brightness.
const std::array<const char*, 4> CQELPlayer::kOutsideFilters = {"avidemux", "avdec_h264",
                                                                "avdec_aac", "videobalance"};

CQELPlayer::CQELPlayer() {
    // A marker for other components that this viewer plays through the media framework; it
    // is never read back.
    QSettings marker(QSettings::UserScope, QStringLiteral("Brelvo"));
    marker.setValue(QStringLiteral("usingDShow"), 1);
}

// Close cancels pending opens and drops the graph. The join after it makes sure no worker still
// touches this player or its graphs once destruction goes on.
CQELPlayer::~CQELPlayer() {
    Close();
    WaitForOpenings();
}

// Every new graph becomes the current generation at once, even one still opening. OnGraphEvent
// still drops its events until m_graph holds it.
std::unique_ptr<CQELPlaybackGraph> CQELPlayer::NewGraph(bool parseOption) {
    auto graph = std::make_unique<CQELPlaybackGraph>(m_panes, m_windows);
    graph->Initialise(parseOption);
    m_generation = ++m_lastGeneration;
    graph->SetEventReceiver(this, m_generation);
    return graph;
}

// An error goes first to the handler set by SetErrorHandler and then out as the signal; kinds not
// listed are ignored.
void CQELPlayer::OnGraphEvent(quint64 generation, int kind, const QString& text) {
    if (generation != m_generation || !m_graph) {
        return;  // from a graph already closed or replaced, or one still opening
    }
    switch (kind) {
    case GRAPH_ERROR:
        if (m_onError) {
            m_onError(text);
        }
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

// Always two panes; the last two window slots stay null.
void CQELPlayer::Attach(IQELVideoWindow* pane1, IQELVideoWindow* pane2) {
    m_panes = 2;
    m_windows = {pane1, pane2, nullptr, nullptr};
}

// Returns -1 without a first pane, before any factory is checked. Otherwise the code counts down
// with each factory found, so the first missing one in kOutsideFilters order picks the result:
// avidemux -1, avdec_h264 -2, avdec_aac -3, videobalance -4.
int CQELPlayer::CheckFilters() {
    if (!m_windows[0]) {
        return -1;
    }
    // Initialises GStreamer on first use so that factories can be looked up.
    if (!gst_is_initialized()) {
        gst_init(nullptr, nullptr);
    }
    int code = -1;
    for (const char* factory : kOutsideFilters) {
        GstElementFactory* f = gst_element_factory_find(factory);
        if (!f) {
            return code;
        }
        // Only existence matters here, so each found factory is released at once.
        gst_object_unref(f);
        --code;
    }
    return 1;
}

// A graph that failed at a step, or could not preroll, is a failed open: the window says so
// instead of showing a dead picture.
bool CQELPlayer::Usable(const CQELPlaybackGraph& graph, GraphResult built) const {
    // A graph counts as opened only when Build returned Ok and both the parse filter and the
    // pipeline exist.
    return built == GraphResult::Ok && graph.parseFilter() && graph.pipeline();
}

// Blocks the caller through the whole Build. The old graph is closed first, even when the new open
// then fails.
bool CQELPlayer::Open(const QString& path, KvFSDevice* device, int32_t fileNumber) {
    if (!m_windows[0] || path.isNull()) {
        return false;
    }
    Close();
    auto graph = NewGraph(m_parseOption);
    const GraphResult built = graph->Build(path, device, fileNumber);
    if (!Usable(*graph, built)) {
        graph->Teardown();
        // Clears the generation NewGraph gave, so no later event from the torn-down graph is
        // delivered.
        m_generation = 0;
        return false;
    }
    m_graph = std::move(graph);
    return true;
}

// Closes the current graph and abandons any earlier open before starting.
void CQELPlayer::OpenAsync(const PlaybackSource& source, std::function<void(bool)> done) {
    Close();
    if (!m_windows[0] || source.path.isNull()) {
        // Even an immediate failure is reported through the event loop, so done never runs inside
        // OpenAsync.
        QTimer::singleShot(0, this, [done = std::move(done)] { done(false); });
        return;
    }
    auto opening = std::make_unique<Opening>();
    opening->graph = NewGraph(m_parseOption);
    opening->generation = m_generation;
    opening->done = std::move(done);
    m_openingGeneration = m_generation;
    Opening* raw = opening.get();
    // The raw pointer stays valid because m_openings owns the Opening until the worker is joined.
    // The source is captured by copy for the worker.
    raw->worker = std::thread([this, raw, source] {
        raw->result = raw->graph->Build(source.path, source.device, source.fileNumber);
        const quint64 generation = raw->generation;
        // Only the generation crosses back; the window thread looks up the Opening by it.
        QMetaObject::invokeMethod(this, [this, generation] { OnOpenBuilt(generation); },
                                  Qt::QueuedConnection);
    });
    m_openings.push_back(std::move(opening));
}

void CQELPlayer::OnOpenBuilt(quint64 generation) {
    const auto found = std::find_if(m_openings.begin(), m_openings.end(),
                                    [&](const auto& o) { return o->generation == generation; });
    if (found == m_openings.end()) {
        return;  // already joined and dropped (WaitForOpenings)
    }
    std::unique_ptr<Opening> opening = std::move(*found);
    m_openings.erase(found);
    opening->worker.join();  // its last step was to queue this call
    // Close or a newer OpenAsync changed m_openingGeneration, so this result is unwanted and its
    // done is never called.
    if (generation != m_openingGeneration) {
        opening->graph->Teardown();  // abandoned: nobody waits for it
        return;
    }
    // Cleared before done runs, so opening() reads false inside the callback.
    m_openingGeneration = 0;
    const bool usable = Usable(*opening->graph, opening->result);
    if (usable) {
        m_graph = std::move(opening->graph);
    } else {
        opening->graph->Teardown();
        m_generation = 0;
    }
    opening->done(usable);
}

void CQELPlayer::Close() {
    m_generation = 0;
    m_openingGeneration = 0;
    // Only asks pending builds to stop. Their workers are joined later by OnOpenBuilt or
    // WaitForOpenings.
    for (const auto& opening : m_openings) {
        opening->graph->Cancel();
    }
    if (m_graph) {
        m_graph->Teardown();
        m_graph.reset();
    }
}

// Cancels, joins and tears down each pending open. Any OnOpenBuilt already queued for them then
// finds nothing.
void CQELPlayer::WaitForOpenings() {
    for (const auto& opening : m_openings) {
        opening->graph->Cancel();
        opening->worker.join();
        opening->graph->Teardown();
    }
    m_openings.clear();
}

// With no graph, Play reports success, while Pause and Stop report failure.
bool CQELPlayer::Play() {
    if (!m_graph) {
        return true;
    }
    return Succeeded(m_graph->Play());
}

bool CQELPlayer::Pause() {
    return m_graph && Succeeded(m_graph->Pause());
}

bool CQELPlayer::Stop() {
    return m_graph && Succeeded(m_graph->Stop());
}

PlaybackState CQELPlayer::state() const {
    return m_graph ? m_graph->state() : NoFile;
}

int CQELPlayer::channelCount() const {
    return m_graph ? m_graph->videoPinCount() : 0;
}

// The new rate takes effect in the graph's Play, which seeks with it when it differs from the
// applied rate. A graph that was paused or stopped keeps the new rate until the next Play. Pause
// does nothing on a graph that is not running.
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

float CQELPlayer::rate() const {
    return m_graph ? m_graph->rate() : 1.0f;
}

void CQELPlayer::SetBrightness(int value) {
    // Applies to each of up to four decoders the graph returns; missing ones are skipped.
    for (int i = 0; m_graph && i < 4; ++i) {
        if (auto decoder = m_graph->Decoder(i)) {
            decoder->PutParam(205, 1);
            decoder->PutParam(202, value);
        }
    }
}

bool CQELPlayer::SeekMs(int32_t ms) {
    // Without a graph or pipeline the seek is skipped and reported as done.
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
    // Seconds are cut to whole milliseconds. At 3000 ms, going back 5 s gives max(0, -2000), a
    // seek to 0.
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
    // The target is capped at the duration: at 58000 ms of 60000, going 5 s ahead seeks to 60000.
    return Succeeded(m_graph->SetPosition(std::min(duration, position + ahead)));
}

uint64_t CQELPlayer::GetPositionMs() {
    std::chrono::milliseconds position{0};
    // A failed query and a position of 0 or less both read as 0.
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

std::unique_ptr<IDrivingRecordSource> CQELPlayer::DrivingRecords() {
    // The returned source reads from the current graph's parse element; with no graph it yields no
    // records.
    return std::make_unique<ParsedRecords>(m_graph ? m_graph->parseFilter() : nullptr);
}

void CQELPlayer::RepositionVideo() {
    if (m_graph) {
        m_graph->RepositionVideo();
    }
}

}  // namespace zk
