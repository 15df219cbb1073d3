#pragma once

#include "playback/PlaybackEngine.h"
#include "playback/QELPlaybackGraph.h"

#include <QObject>

#include <array>
#include <memory>
#include <thread>
#include <vector>

namespace zk {

// Playback for the main window and the tools: remembers the panes and options, and holds one
// graph per opened recording. The only way to the graph: callers play, pause, seek and set
// options here. Lives on one thread (the window thread in the viewer). An open reads the card
// and waits for the first pictures on a worker of its own, so that thread never waits on a
// slow card; the graph's outcomes arrive as queued calls, and none from a graph already closed.
class CQELPlayer : public QObject, public IPlaybackEngine {
    Q_OBJECT
public:
    CQELPlayer();
    ~CQELPlayer() override;

    void Attach(IQELVideoWindow* pane1, IQELVideoWindow* pane2);
    // 1 when every element the graph needs exists; -1 parse, -2 H.264 decoder, -3 AAC decoder,
    // -4 brightness.
    int CheckFilters();
    // Opens and waits for the first pictures on the calling thread: for tools and tests.
    bool Open(const QString& path, KvFSDevice* device, int32_t fileNumber);
    void OpenAsync(const PlaybackSource& source, std::function<void(bool opened)> done) override;
    // An open is under way.
    bool opening() const { return m_openingGeneration != 0; }
    void Close() override;
    // Waits until no abandoned open still reads: before the card they read from is closed.
    // Short: an abandoned open stops at its next step.
    void WaitForOpenings();
    bool Play() override;
    bool Pause() override;
    bool Stop() override;
    PlaybackState state() const override;
    int channelCount() const override;
    bool SetRate(float rate) override;
    float rate() const;
    void SetBrightness(int value) override;
    void SetVolume(uint16_t level) override { SetOutputVolume(level); }
    bool SeekMs(int32_t ms) override;
    bool SkipBackward(double seconds) override;
    bool SkipForward(double seconds) override;
    uint64_t GetPositionMs() override;
    uint64_t GetDurationMs() override;
    bool CaptureFrame(int camera, QImage& image) override;
    std::unique_ptr<IDrivingRecordSource> DrivingRecords() override;
    void SetErrorHandler(std::function<void(const QString& message)> handler) override {
        m_onError = std::move(handler);
    }
    // The panes changed size: the next pictures are made at the new sizes.
    void RepositionVideo();

    // For inspection by tests and the probe: the open recording's graph, null when none.
    CQELPlaybackGraph* graph() const { return m_graph.get(); }
    void setParseOption(bool option) { m_parseOption = option; }

    // Queued from the graph's threads (see CQELPlaybackGraph::SetEventReceiver).
    Q_INVOKABLE void OnGraphEvent(quint64 generation, int kind, const QString& text);

    // Names of the element factories CheckFilters looks for, in order.
    static const std::array<const char*, 4> kOutsideFilters;

signals:
    void playbackError(const QString& message);
    void endOfStream();
    void stateChanged(const QString& state);

private:
    struct Opening {
        std::unique_ptr<CQELPlaybackGraph> graph;
        std::thread worker;
        GraphResult result = GraphResult::Failed;
        quint64 generation = 0;
        std::function<void(bool)> done;
    };
    std::unique_ptr<CQELPlaybackGraph> NewGraph(bool parseOption);
    void OnOpenBuilt(quint64 generation);
    bool Usable(const CQELPlaybackGraph& graph, GraphResult built) const;

    int m_panes = 0;
    std::array<IQELVideoWindow*, 4> m_windows{};
    std::unique_ptr<CQELPlaybackGraph> m_graph;
    bool m_parseOption = true;
    quint64 m_generation = 0;  // of the graph whose events are delivered; 0: none
    quint64 m_lastGeneration = 0;
    quint64 m_openingGeneration = 0;  // of the open still wanted; 0: none
    std::vector<std::unique_ptr<Opening>> m_openings;  // workers not joined yet
    std::function<void(const QString&)> m_onError;
};

}  // namespace zk
