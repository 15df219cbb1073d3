#pragma once

#include "playback/QELPlaybackGraph.h"

#include <QObject>

#include <array>
#include <memory>

namespace zk {

// Playback for the main window: remembers the panes and options, and holds one graph per
// opened recording. Window thread only. Besides the window's polling, the graph's outcomes
// arrive as signals on the window thread; none comes from a graph already closed.
class CQELPlayer : public QObject {
    Q_OBJECT
public:
    CQELPlayer();
    ~CQELPlayer();

    void Attach(IQELVideoWindow* pane1, IQELVideoWindow* pane2);
    // 1 when every element the graph needs exists; -1 parse, -2 H.264 decoder, -3 AAC decoder,
    // -4 brightness.
    int CheckFilters();
    bool Open(const QString& path, KvFSDevice* device, int32_t fileNumber);
    void Close();
    bool Play();
    bool SetRate(float rate);
    bool SeekMs(int32_t ms);
    bool SkipBackward(double seconds);
    bool SkipForward(double seconds);
    uint64_t GetPositionMs();
    uint64_t GetDurationMs();
    bool CaptureFrame(int camera, QImage& image);

    CQELPlaybackGraph* graph() const { return m_graph.get(); }
    void setParseOption(bool option) { m_parseOption = option; }
    int channelCount() const { return m_channels; }

    // Queued from the graph's threads (see CQELPlaybackGraph::SetEventReceiver).
    Q_INVOKABLE void OnGraphEvent(quint64 generation, int kind, const QString& text);

    // Names of the element factories CheckFilters looks for, in order.
    static const std::array<const char*, 4> kOutsideFilters;

signals:
    void playbackError(const QString& message);
    void endOfStream();
    void stateChanged(const QString& state);

private:
    std::unique_ptr<CQELPlaybackGraph> NewGraph(bool parseOption);

    int m_channels = 0;
    std::array<IQELVideoWindow*, 4> m_windows{};
    std::unique_ptr<CQELPlaybackGraph> m_graph;
    bool m_parseOption = true;
    quint64 m_generation = 0;  // of the graph whose events are delivered; 0: none
    quint64 m_lastGeneration = 0;
};

}  // namespace zk
