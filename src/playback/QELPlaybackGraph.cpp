// Building a recording's playback graph: the parse element, each camera's and the sound's chain,
// and waiting for its first pictures. The transport is in QELPlaybackTransport.cpp, the
// panes' pictures in PaneRenderer.cpp.
#include "playback/QELPlaybackGraph.h"

#include "playback/PaneRenderer.h"

#include <QStringList>

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

namespace zk {

namespace {

// How long an open waits for the first pictures before it gives the recording up.
constexpr std::chrono::seconds kPrerollTimeout{10};

std::mutex& VolumeMutex() {
    static std::mutex m;
    return m;
}
std::set<GstElement*>& VolumeElements() {
    static std::set<GstElement*> elements;
    return elements;
}
uint16_t g_outputVolume = 0xFFFF;

double VolumeLevel(uint16_t level) {
    return level / 65535.0;
}

GstElement* Make(const char* factory, const char* name = nullptr) {
    return gst_element_factory_make(factory, name);
}

// A bin of elements linked in a row, with ghost pads on its ends.
GstElement* Row(const char* name, std::initializer_list<GstElement*> elements) {
    GstElement* previous = nullptr;
    for (GstElement* e : elements) {
        if (!e) {
            for (GstElement* made : elements) {
                Adopt(made);  // released with the holder
            }
            return nullptr;
        }
    }
    GstElement* bin = gst_bin_new(name);
    for (GstElement* e : elements) {
        gst_bin_add(GST_BIN(bin), e);
        if (previous) {
            gst_element_link(previous, e);
        }
        previous = e;
    }
    const GstRef<GstPad> sink = StaticPad(*elements.begin(), "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", sink.get()));
    if (const GstRef<GstPad> src = StaticPad(previous, "src")) {
        gst_element_add_pad(bin, gst_ghost_pad_new("src", src.get()));
    }
    return bin;
}

GstElement* CapsFilter(const char* caps) {
    GstElement* filter = Make("capsfilter");
    if (filter) {
        const GstCapsRef c(gst_caps_from_string(caps));
        g_object_set(filter, "caps", c.get(), nullptr);
    }
    return filter;
}

bool PadIsFree(GstPad* pad) {
    return !gst_pad_is_linked(pad);
}

std::vector<GstRef<GstPad>> Pads(GstElement* element, GstPadDirection direction) {
    std::vector<GstRef<GstPad>> pads;
    GST_OBJECT_LOCK(element);
    for (GList* l = direction == GST_PAD_SRC ? element->srcpads : element->sinkpads; l; l = l->next) {
        pads.emplace_back(GST_PAD(gst_object_ref(l->data)));
    }
    GST_OBJECT_UNLOCK(element);
    return pads;
}

bool PadsCanMeet(GstPad* out, GstPad* in) {
    const GstCapsRef a(gst_pad_query_caps(out, nullptr));
    const GstCapsRef b(gst_pad_query_caps(in, nullptr));
    return a && b && gst_caps_can_intersect(a.get(), b.get());
}

void OnDecodedPad(GstElement*, GstPad* pad, gpointer balance) {
    const GstRef<GstPad> sink = StaticPad(GST_ELEMENT(balance), "sink");
    if (!gst_pad_is_linked(sink.get())) {
        gst_pad_link(pad, sink.get());
    }
}

// Threads of each camera's decoder. The cameras already decode side by side, one streaming
// thread each, so a decoder gets its share of the cores rather than all of them: frame threads
// inside every decoder only add hand-offs and copies of reference pictures when the cores are
// busy with the other cameras anyway.
int DecoderThreads(int cameras) {
    const int cores = static_cast<int>(g_get_num_processors());
    return std::max(1, cores / std::max(1, cameras));
}

void OnDecoderAdded(GstBin*, GstBin*, GstElement* element, gpointer threads) {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads")) {
        g_object_set(element, "max-threads", GPOINTER_TO_INT(threads), nullptr);
    }
}

}  // namespace

void SetOutputVolume(uint16_t level) {
    std::lock_guard lock(VolumeMutex());
    g_outputVolume = level;
    for (GstElement* e : VolumeElements()) {
        g_object_set(e, "volume", VolumeLevel(level), nullptr);
    }
}

uint16_t OutputVolume() {
    std::lock_guard lock(VolumeMutex());
    return g_outputVolume;
}

GraphResult CQELDecoderParams::PutParam(unsigned parameter, int value) {
    if (!m_balance) {
        return GraphResult::NoObject;
    }
    if (parameter == 202) {
        // Brightness from the slider, -50 to 50.
        g_object_set(m_balance.get(), "brightness", std::clamp(value / 100.0, -1.0, 1.0), nullptr);
    }
    return GraphResult::Ok;
}

CQELPlaybackGraph::CQELPlaybackGraph(int channels, const std::array<IQELVideoWindow*, 4>& windows)
    : m_channels(std::clamp(channels, 1, 4)), m_windows(windows) {
    if (!gst_is_initialized()) {
        gst_init(nullptr, nullptr);
    }
}

CQELPlaybackGraph::~CQELPlaybackGraph() {
    Teardown();
}

void CQELPlaybackGraph::Initialise(bool parseOption) {
    m_ready = true;
    m_state = NoFile;
    m_rate = 1.0f;
    m_parseOption = parseOption;
}

void CQELPlaybackGraph::SetEventReceiver(QObject* receiver, quint64 generation) {
    m_events = receiver;
    m_generation = generation;
}

// Streaming threads: note the outcome, queue it to the receiver, and drop the message, so none
// piles up on a bus nobody reads.
GstBusSyncReply CQELPlaybackGraph::OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
    auto* self = static_cast<CQELPlaybackGraph*>(data);
    int kind = 0;
    QString text;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        self->m_ended = true;
        kind = GRAPH_END;
        break;
    case GST_MESSAGE_ERROR: {
        {
            std::lock_guard lock(self->m_prerollMutex);  // so a waiting open cannot miss it
            self->m_failed = true;
        }
        self->m_prerollDone.notify_all();
        kind = GRAPH_ERROR;
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        text = QString::fromUtf8(error ? error->message : "");
        g_clear_error(&error);
        break;
    }
    case GST_MESSAGE_ASYNC_DONE:
        // A flushing seek has settled: the pipeline's own position is the new one from now on.
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(self->m_graph.get())) {
            self->m_seekSettled = true;
            {
                std::lock_guard lock(self->m_prerollMutex);
                self->m_prerolled = true;
            }
            self->m_prerollDone.notify_all();
        }
        break;
    case GST_MESSAGE_STATE_CHANGED:
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(self->m_graph.get())) {
            GstState now = GST_STATE_NULL;
            gst_message_parse_state_changed(message, nullptr, &now, nullptr);
            kind = GRAPH_STATE;
            text = QString::fromUtf8(gst_element_state_get_name(now));
        }
        break;
    default:
        break;
    }
    QObject* receiver = self->m_events.load();
    if (kind != 0 && receiver) {
        QMetaObject::invokeMethod(receiver, "OnGraphEvent", Qt::QueuedConnection,
                                  Q_ARG(quint64, self->m_generation), Q_ARG(int, kind),
                                  Q_ARG(QString, text));
    }
    gst_message_unref(message);
    return GST_BUS_DROP;
}

GraphResult CQELPlaybackGraph::AddElement(GstElement* element, GstRef<GstElement>& slot) {
    GstRef<GstElement> held = Adopt(element);
    if (!m_graph) {
        return GraphResult::NoObject;
    }
    if (!held) {
        return GraphResult::Failed;
    }
    if (!gst_bin_add(GST_BIN(m_graph.get()), held.get())) {
        return GraphResult::Failed;
    }
    slot = std::move(held);
    return GraphResult::Ok;
}

GraphResult CQELPlaybackGraph::Build(const QString& path, KvFSDevice* device, int32_t fileNumber) {
    if (m_built) {
        Teardown();
    }
    if (path.isNull()) {
        return GraphResult::Failed;
    }
    m_parse.reset();
    m_path = path;
    m_graph.reset(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("graph"))));
    if (!m_graph) {
        return GraphResult::Failed;
    }
    const GstRef<GstBus> bus(gst_element_get_bus(m_graph.get()));
    gst_bus_set_sync_handler(bus.get(), OnBusMessage, this, nullptr);
    m_ended = false;
    m_failed = false;
    m_appliedRate = 1.0f;
    {
        std::lock_guard lock(m_prerollMutex);
        m_prerolled = false;
    }

    m_parse = std::make_unique<CStreamParseFilter>();
    if (!gst_bin_add(GST_BIN(m_graph.get()), GST_ELEMENT(gst_object_ref(m_parse->element())))) {
        return GraphResult::Failed;
    }
    m_parse->SetOptionFlag(m_parseOption);
    m_parse->SetPrivateSource(device, fileNumber);
    if (m_parse->Load(path) != GraphResult::Ok) {
        return GraphResult::Failed;
    }
    m_videoPinCount = 0;
    for (GstPad* pin : m_parse->OutputPins()) {
        gchar* name = gst_pad_get_name(pin);
        m_videoPinCount += std::strstr(name, "Video") != nullptr;
        g_free(name);
    }
    if (m_videoPinCount == 1) {
        return BuildChains(1, true);
    }
    if (m_videoPinCount >= 2) {
        return BuildChains(std::min({4, m_channels, m_videoPinCount}), false);
    }
    return GraphResult::Ok;  // no picture: the graph holds only the parse element and never plays
}

int CQELPlaybackGraph::ClassifyAudio() const {
    int score = 0;
    for (GstPad* pin : m_parse->OutputPins()) {
        gchar* name = gst_pad_get_name(pin);
        if (std::strstr(name, "Audio")) {
            score += 1 + (m_parse->audioIsPcm() ? 1000 : 0);
        }
        g_free(name);
    }
    return score;
}

GraphResult CQELPlaybackGraph::MakeAudioChain(int score, const char* decoderName) {
    if (score <= 0) {
        return GraphResult::Ok;
    }
    if (score < 1000) {
        const GraphResult hr = AddElement(
            Row(decoderName, {CapsFilter("audio/mpeg"), Make("queue"), Make("aacparse"), Make("avdec_aac")}),
            m_audioDecoder);
        if (hr != GraphResult::Ok) {
            return hr;
        }
    }
    const QByteArray sinkName = qgetenv("ZK_AUDIO_SINK").isEmpty() ? "autoaudiosink" : qgetenv("ZK_AUDIO_SINK");
    GstElement* sink = Make(sinkName.constData());
    if (sink && g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "sync")) {
        g_object_set(sink, "sync", TRUE, nullptr);
    }
    GstElement* volume = Make("volume", "volume");
    if (AddElement(Row("DirectSound Audio Renderer",
                       {Make("queue"), Make("audioconvert"), Make("audioresample"), Make("scaletempo"),
                        Make("audioconvert"), volume, sink}),
                   m_audioRenderer) != GraphResult::Ok) {
        return GraphResult::Ok;  // no sound, the pictures still play
    }
    {
        std::lock_guard lock(VolumeMutex());
        g_object_set(volume, "volume", VolumeLevel(g_outputVolume), nullptr);
        VolumeElements().insert(volume);
    }
    return GraphResult::Ok;
}

GraphResult CQELPlaybackGraph::MakeVideoChain(int camera, const char* decoderName,
                                          const char* converterName, const char* rendererName) {
    // Decoder: whatever decoder the codec needs, then the brightness.
    GstRef<GstElement> balanceHeld = Adopt(Make("videobalance", "balance"));
    GstRef<GstElement> decodebinHeld = Adopt(Make("decodebin"));
    GstElement* decoder = nullptr;
    if (balanceHeld && decodebinHeld) {
        GstElement* balance = balanceHeld.get();
        GstElement* decodebin = decodebinHeld.get();
        decoder = gst_bin_new(decoderName);
        // Every chain starts with a queue: the demuxer feeds all of them from one thread, and a
        // chain that waits in preroll must not keep the others from their first picture.
        GstElement* accept = CapsFilter("video/x-h264;image/jpeg");
        GstElement* queue = Make("queue");
        gst_bin_add_many(GST_BIN(decoder), accept, queue, decodebin, balance, nullptr);
        gst_element_link_many(accept, queue, decodebin, nullptr);
        g_signal_connect(decodebin, "pad-added", G_CALLBACK(OnDecodedPad), balance);
        g_signal_connect(decodebin, "deep-element-added", G_CALLBACK(OnDecoderAdded),
                         GINT_TO_POINTER(DecoderThreads(m_cameras)));
        gst_element_add_pad(decoder, gst_ghost_pad_new("sink", StaticPad(accept, "sink").get()));
        gst_element_add_pad(decoder, gst_ghost_pad_new("src", StaticPad(balance, "src").get()));
    }
    GraphResult hr = AddElement(decoder, m_decoder[camera]);
    if (hr != GraphResult::Ok) {
        return hr;
    }
    hr = AddElement(Row(converterName, {Make("videoconvert")}), m_converter[camera]);
    if (hr != GraphResult::Ok) {
        return hr;
    }
    // Renderer: the decoder's pictures at their own size; the pane's picture is made from each
    // (see Renderer), and the native frame is kept (by reference) for capture.
    auto renderer = std::make_unique<CPaneRenderer>(m_windows[camera], &m_cancelled);
    GstElement* appsink = Make("appsink", "sink");
    GstElement* bin = nullptr;
    if (m_windows[camera]) {
        // The decoders' planar formats pass the camera's converter untouched; any other is
        // converted there to the nearest of them, at its own size.
        bin = Row(rendererName, {CapsFilter(CPaneRenderer::kTakenCaps), appsink});
    } else {
        bin = Row(rendererName, {appsink});
    }
    hr = AddElement(bin, m_renderer[camera]);
    if (hr != GraphResult::Ok) {
        return hr;
    }
    renderer->Attach(appsink, bin);
    m_renderers[camera] = std::move(renderer);
    m_cachedDuration = 0;
    return GraphResult::Ok;
}

GraphResult CQELPlaybackGraph::ConnectFilters(GstElement* upstream, GstElement* downstream) {
    if (!upstream || !downstream) {
        return GraphResult::NoObject;
    }
    int attempts = 0;
    for (const auto& out : Pads(upstream, GST_PAD_SRC)) {
        if (!PadIsFree(out.get())) {
            continue;
        }
        for (const auto& in : Pads(downstream, GST_PAD_SINK)) {
            if (!PadIsFree(in.get())) {
                continue;
            }
            // A pair whose media types cannot meet is not a candidate: otherwise three camera
            // pins in front of the sound pin would use up every attempt and leave a recording
            // of three or four cameras without sound.
            if (!PadsCanMeet(out.get(), in.get())) {
                continue;
            }
            if (attempts == 3) {
                return GraphResult::Failed;  // three pairs tried: no more
            }
            ++attempts;
            if (gst_pad_link(out.get(), in.get()) == GST_PAD_LINK_OK) {
                return GraphResult::Ok;
            }
        }
    }
    return GraphResult::Failed;
}

void CQELPlaybackGraph::PruneUnconnected() {
    // A chain whose input could not be connected shows or plays nothing, and a sink left
    // without input would hold the whole graph in preroll: such chains leave the graph.
    auto prune = [this](GstRef<GstElement>& slot) {
        if (!slot) {
            return false;
        }
        const GstRef<GstPad> sink = StaticPad(slot.get(), "sink");
        if (sink && gst_pad_is_linked(sink.get())) {
            return false;
        }
        gst_element_set_state(slot.get(), GST_STATE_NULL);
        gst_bin_remove(GST_BIN(m_graph.get()), slot.get());
        slot.reset();
        return true;
    };
    for (bool again = true; again;) {
        again = false;
        for (int i = 0; i < 4; ++i) {
            again |= prune(m_decoder[i]);
            again |= prune(m_converter[i]);
            if (prune(m_renderer[i])) {
                m_renderers[i].reset();
                again = true;
            }
        }
        again |= prune(m_audioDecoder);
        if (m_audioRenderer) {
            const GstRef<GstElement> volume(
                gst_bin_get_by_name(GST_BIN(m_audioRenderer.get()), "volume"));
            if (prune(m_audioRenderer)) {
                std::lock_guard lock(VolumeMutex());
                VolumeElements().erase(volume.get());
                again = true;
            }
        }
    }
}

void CQELPlaybackGraph::Cancel() {
    {
        std::lock_guard lock(m_prerollMutex);
        m_cancelled = true;
    }
    m_prerollDone.notify_all();
}

GraphResult CQELPlaybackGraph::StopWhenReady() {
    PruneUnconnected();
    // Paused and prerolled, so the duration is known when the open is done. The pipeline's
    // own report of the preroll (or of an error) ends the wait, and so does a cancelled open.
    const GstStateChangeReturn ret = gst_element_set_state(m_graph.get(), GST_STATE_PAUSED);
    if (ret == GST_STATE_CHANGE_FAILURE) {
        return GraphResult::Failed;
    }
    if (ret == GST_STATE_CHANGE_ASYNC) {
        std::unique_lock lock(m_prerollMutex);
        const bool settled = m_prerollDone.wait_for(lock, kPrerollTimeout, [this] {
            return m_prerolled || m_failed || m_cancelled;
        });
        if (!settled || !m_prerolled) {
            return GraphResult::Failed;
        }
    }
    if (m_failed || m_cancelled) {
        return GraphResult::Failed;
    }
    // A graph that prerolled on an error or an early end without one picture would only show
    // a dead pane: that is a recording that cannot be played.
    for (const auto& renderer : m_renderers) {
        if (renderer && renderer->HasPicture()) {
            return GraphResult::Ok;
        }
    }
    return GraphResult::Failed;
}

void CQELPlaybackGraph::ConnectSound() {
    if (!m_audioRenderer) {
        return;
    }
    if (m_audioDecoder) {
        ConnectFilters(m_parse->element(), m_audioDecoder.get());
        ConnectFilters(m_audioDecoder.get(), m_audioRenderer.get());
    } else {
        ConnectFilters(m_parse->element(), m_audioRenderer.get());  // PCM needs no decoder
    }
}

// The chains of one recording: sound, then each camera's decoder, converter and renderer.
// A single camera keeps its own element names ("COREAAC AUDIO", "Mixing Renderer9"); several
// cameras are numbered.
GraphResult CQELPlaybackGraph::BuildChains(int cameras, bool single) {
    m_cameras = cameras;
    const int score = ClassifyAudio();
    GraphResult hr = MakeAudioChain(score, single ? "COREAAC AUDIO" : "CoreAAC Decoder");
    if (hr != GraphResult::Ok) {
        return hr;
    }
    ConnectSound();
    for (int i = 0; i < cameras; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        const QByteArray decoder = "FFDShow Decoder" + n;
        const QByteArray converter = "Color Space Convertor " + n;
        const QByteArray renderer = single ? QByteArray("Mixing Renderer9") : "Mixing Renderer9-" + n;
        hr = MakeVideoChain(i, decoder.constData(), converter.constData(), renderer.constData());
        if (hr != GraphResult::Ok) {
            return hr;
        }
        ConnectFilters(m_parse->element(), m_decoder[i].get());
        ConnectFilters(m_decoder[i].get(), m_converter[i].get());
        ConnectFilters(m_converter[i].get(), m_renderer[i].get());
    }
    hr = StopWhenReady();
    if (hr != GraphResult::Ok) {
        return hr;
    }
    m_state = Stopped;
    m_built = true;
    std::chrono::milliseconds duration{0};
    GetDuration(&duration);
    return GraphResult::Ok;
}

GraphResult CQELPlaybackGraph::RepaintMainVideo() {
    if (!m_renderers[0] || !m_windows[0]) {
        return GraphResult::Failed;
    }
    return GraphResult::Ok;  // the pane paints its latest picture itself
}

GraphResult CQELPlaybackGraph::RepositionVideo() {
    for (int i = 0; i < 4 && i < m_channels && i < m_videoPinCount; ++i) {
        if (CPaneRenderer* r = m_renderers[i].get()) {
            r->FollowPane();  // the camera's next picture is made at the pane's size
        }
    }
    return GraphResult::Ok;
}

bool CQELPlaybackGraph::CaptureFrame(int camera, QImage& image) {
    if (camera < 0 || camera > 3 || !m_renderers[camera] || (camera >= 1 && camera >= m_channels)) {
        return false;
    }
    return m_renderers[camera]->Capture(image);
}

std::unique_ptr<CQELDecoderParams> CQELPlaybackGraph::Decoder(int camera) const {
    if (camera < 0 || camera > 3 || !m_decoder[camera]) {
        return nullptr;
    }
    // The parameters hold their own reference: they stay harmless after the graph is gone.
    GstRef<GstElement> balance(gst_bin_get_by_name(GST_BIN(m_decoder[camera].get()), "balance"));
    if (!balance) {
        return nullptr;
    }
    return std::make_unique<CQELDecoderParams>(std::move(balance));
}

QStringList CQELPlaybackGraph::ElementNames() const {
    QStringList names;
    if (!m_graph) {
        return names;
    }
    GST_OBJECT_LOCK(m_graph.get());
    for (GList* l = GST_BIN(m_graph.get())->children; l; l = l->next) {
        names << QString::fromUtf8(GST_OBJECT_NAME(l->data));
    }
    GST_OBJECT_UNLOCK(m_graph.get());
    names.sort();
    return names;
}

void CQELPlaybackGraph::Teardown() {
    if (!m_graph) {
        return;
    }
    // No message of this graph is queued after its teardown began; those already queued carry
    // its generation and are dropped by the receiver.
    m_events = nullptr;
    gst_element_set_state(m_graph.get(), GST_STATE_NULL);
    m_seekTarget = -1;
    m_state = Stopped;
    if (m_audioRenderer) {
        const GstRef<GstElement> volume(
            gst_bin_get_by_name(GST_BIN(m_audioRenderer.get()), "volume"));
        if (volume) {
            std::lock_guard lock(VolumeMutex());
            VolumeElements().erase(volume.get());
        }
    }
    m_audioRenderer.reset();
    for (auto& r : m_renderer) {
        r.reset();
    }
    for (auto& d : m_decoder) {
        d.reset();
    }
    m_audioDecoder.reset();
    m_parse.reset();
    for (auto& c : m_converter) {
        c.reset();
    }
    const GstRef<GstBus> bus(gst_element_get_bus(m_graph.get()));
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    m_graph.reset();
    for (auto& r : m_renderers) {
        r.reset();
    }
    m_built = false;
}

}  // namespace zk
