#pragma once

#include "playback/PlaybackEngine.h"
#include "playback/StreamParseFilter.h"
#include "playback/VideoWindow.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace zk {

enum GraphEvent : int { GRAPH_ERROR = 1, GRAPH_END = 2, GRAPH_STATE = 3 };

// The decoder parameters (brightness 202) of one camera's decoder. Holds its own reference to
// the element, so it never dangles when the graph is torn down first.
class CQELDecoderParams {
public:
    explicit CQELDecoderParams(GstRef<GstElement> balance) : m_balance(std::move(balance)) {}
    GraphResult PutParam(unsigned parameter, int value);

private:
    GstRef<GstElement> m_balance;
};

// One recording's playback pipeline: the parse element, a decoder, a converter and a renderer
// per camera, and the sound chain, under the element names the viewer has always used. The
// pipeline's own threads deliver pictures and messages; everything else runs on the window
// thread. Stopped and Paused are both PAUSED underneath; the graph keeps its own state code.
class CPaneRenderer;

class CQELPlaybackGraph {
public:
    CQELPlaybackGraph(int channels, const std::array<IQELVideoWindow*, 4>& windows);
    ~CQELPlaybackGraph();
    CQELPlaybackGraph(const CQELPlaybackGraph&) = delete;
    CQELPlaybackGraph& operator=(const CQELPlaybackGraph&) = delete;

    void Initialise(bool parseOption);
    // Where the graph's errors, end of stream and state changes go: queued to the receiver's
    // thread as a call of its invokable OnGraphEvent(quint64 generation, int kind, QString text),
    // kind one of GraphEvent. The generation tells the receiver which graph spoke, so a message
    // from a graph already torn down can be dropped.
    void SetEventReceiver(QObject* receiver, quint64 generation);
    // Builds the graph of a recording and waits until it has prerolled its first pictures (at
    // most 10 s). Reads the card, so it runs on an opening worker or a tool's own thread, never
    // the window thread.
    GraphResult Build(const QString& path, KvFSDevice* device, int32_t fileNumber);
    // Any thread: an open nobody wants any more stops waiting and shows nothing further.
    void Cancel();
    GraphResult Play();
    GraphResult Pause();
    GraphResult Stop();
    GraphResult GetPosition(std::chrono::milliseconds* position);
    GraphResult GetDuration(std::chrono::milliseconds* duration);
    // A flushing, accurate seek that returns at once; a paused graph shows the pictures of the
    // new position once they are decoded, and GetPosition reports the target meanwhile.
    GraphResult SetPosition(std::chrono::milliseconds position);
    bool seekPending();
    GraphResult RepaintMainVideo();
    GraphResult RepositionVideo();
    bool CaptureFrame(int camera, QImage& image);
    void Teardown();

    PlaybackState state() const { return m_state; }
    int videoPinCount() const { return m_videoPinCount; }
    float rate() const { return m_rate; }
    void setRate(float rate) { m_rate = rate; }
    bool ready() const { return m_ready; }
    void setParseOption(bool option) { m_parseOption = option; }
    CStreamParseFilter* parseFilter() const { return m_parse.get(); }
    // The decoder parameters of camera i (0-based); null without that decoder.
    std::unique_ptr<CQELDecoderParams> Decoder(int camera) const;
    GstElement* pipeline() const { return m_graph.get(); }
    // Element names in the pipeline, for inspection.
    QStringList ElementNames() const;
    int durationQueries() const { return m_durationQueries; }

private:
    GraphResult BuildChains(int cameras, bool single);
    int ClassifyAudio() const;
    GraphResult AddElement(GstElement* element, GstRef<GstElement>& slot);
    GraphResult MakeAudioChain(int score, const char* decoderName);
    GraphResult MakeVideoChain(int camera, const char* decoder, const char* converter,
                           const char* renderer);
    GraphResult ConnectFilters(GstElement* upstream, GstElement* downstream);
    void ConnectSound();
    GraphResult StopWhenReady();
    void PruneUnconnected();
    bool Seek(int64_t positionNs, double rate);
    static GstBusSyncReply OnBusMessage(GstBus* bus, GstMessage* message, gpointer self);

    int m_channels;
    int m_cameras = 1;  // video chains of the open recording
    std::array<IQELVideoWindow*, 4> m_windows;
    GstRef<GstElement> m_graph;
    std::unique_ptr<CStreamParseFilter> m_parse;
    std::array<GstRef<GstElement>, 4> m_decoder, m_converter, m_renderer;
    std::array<std::unique_ptr<CPaneRenderer>, 4> m_renderers;
    GstRef<GstElement> m_audioDecoder, m_audioRenderer;
    bool m_ready = false;
    bool m_built = false;
    float m_rate = 1.0f;
    float m_appliedRate = 1.0f;  // the rate the pipeline plays at
    int64_t m_cachedDuration = 0;  // nanoseconds, as the pipeline tells them
    PlaybackState m_state = NoFile;
    int m_videoPinCount = 0;
    QString m_path;
    bool m_parseOption = true;
    int m_durationQueries = 0;
    std::atomic<QObject*> m_events{nullptr};  // read by the streaming threads
    quint64 m_generation = 0;
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_failed{false};
    // Where a seek that has not settled yet goes (nanoseconds), -1 for none; cleared once the
    // pipeline has settled and tells its position again.
    std::atomic<int64_t> m_seekTarget{-1};
    std::atomic<bool> m_seekSettled{true};  // the pipeline reported the last seek done
    // The first preroll of an open: reported by the bus, waited for by Build.
    std::mutex m_prerollMutex;
    std::condition_variable m_prerollDone;
    bool m_prerolled = false;        // guarded by m_prerollMutex
    std::atomic<bool> m_cancelled{false};
};

}  // namespace zk
