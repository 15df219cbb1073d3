#include "playback/QELPlaybackGraph.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>
#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>

#include <QMutexLocker>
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

// One camera's renderer: takes the decoder's pictures at their own size and makes each pane's
// picture itself, scaling (bilinear) and converting in one pass over the small result with
// libyuv. A size change of the pane needs no renegotiation of the graph: the next picture is
// simply made at the new size. The last native frame is kept for capture. Callbacks run on the
// camera's streaming thread.
struct CQELPlaybackGraph::Renderer {
    IQELVideoWindow* window = nullptr;
    const std::atomic<bool>* cancelled = nullptr;  // the graph's: an abandoned open shows nothing
    QMutex mutex;
    GstSampleRef native;
    QSize size;                  // the pane's size, empty while it is out of sight; guarded by `mutex`
    std::vector<uint8_t> planes;  // the scaled picture's planes; streaming thread only

    QSize PaneSize() {
        QMutexLocker lock(&mutex);
        return size;
    }

    // Keeps each decoded picture, as it enters the renderer, for capture.
    static GstPadProbeReturn OnPicture(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
        auto* self = static_cast<Renderer*>(data);
        const GstCapsRef caps(gst_pad_get_current_caps(pad));
        GstSampleRef sample(
            gst_sample_new(GST_PAD_PROBE_INFO_BUFFER(info), caps.get(), nullptr, nullptr));
        QMutexLocker lock(&self->mutex);
        self->native = std::move(sample);
        return GST_PAD_PROBE_OK;
    }

    static GstFlowReturn NewSample(GstAppSink* sink, gpointer data) {
        GstSampleRef sample(gst_app_sink_pull_sample(sink));
        if (!sample) {
            return GST_FLOW_EOS;
        }
        static_cast<Renderer*>(data)->Present(sample.get());
        return GST_FLOW_OK;
    }

    // The picture a paused graph settles on, after an open or a seek: without it a paused pane
    // would keep the picture of before the seek until playback goes on.
    static GstFlowReturn NewPreroll(GstAppSink* sink, gpointer data) {
        GstSampleRef sample(gst_app_sink_pull_preroll(sink));
        if (sample) {
            static_cast<Renderer*>(data)->Present(sample.get());
        }
        return GST_FLOW_OK;
    }

    void Present(GstSample* sample) {
        if (cancelled->load()) {
            return;
        }
        const QSize pane = PaneSize();
        GstVideoInfo info;
        if (pane.isEmpty() || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) ||
            GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_I420) {
            window->PresentFrame(QImage());  // out of sight: only counted
            return;
        }
        GstVideoFrame frame;
        if (!gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
            window->PresentFrame(QImage());
            return;
        }
        const int width = pane.width();
        const int height = pane.height();
        const int chromaWidth = (width + 1) / 2;
        const int chromaHeight = (height + 1) / 2;
        const auto* y = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
        const auto* u = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 1));
        const auto* v = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 2));
        int yStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
        int uStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 1);
        int vStride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 2);
        if (GST_VIDEO_INFO_WIDTH(&info) != width || GST_VIDEO_INFO_HEIGHT(&info) != height) {
            planes.resize(static_cast<size_t>(width) * height +
                          2 * static_cast<size_t>(chromaWidth) * chromaHeight);
            uint8_t* sy = planes.data();
            uint8_t* su = sy + static_cast<size_t>(width) * height;
            uint8_t* sv = su + static_cast<size_t>(chromaWidth) * chromaHeight;
            libyuv::I420Scale(y, yStride, u, uStride, v, vStride, GST_VIDEO_INFO_WIDTH(&info),
                              GST_VIDEO_INFO_HEIGHT(&info), sy, width, su, chromaWidth, sv,
                              chromaWidth, width, height, libyuv::kFilterBilinear);
            y = sy;
            u = su;
            v = sv;
            yStride = width;
            uStride = vStride = chromaWidth;
        }
        // libyuv's ARGB is B, G, R, A in memory: the pane's 32-bit RGB picture. The matrix is the
        // stream's: BT.709 for HD streams that say so, full-range BT.601 for JPEG pictures, else
        // BT.601.
        QImage picture(width, height, QImage::Format_RGB32);
        const GstVideoColorimetry& colour = GST_VIDEO_INFO_COLORIMETRY(&info);
        auto convert = colour.range == GST_VIDEO_COLOR_RANGE_0_255 ? libyuv::J420ToARGB
                       : colour.matrix == GST_VIDEO_COLOR_MATRIX_BT709 ? libyuv::H420ToARGB
                                                                        : libyuv::I420ToARGB;
        convert(y, yStride, u, uStride, v, vStride, picture.bits(),
                static_cast<int>(picture.bytesPerLine()), width, height);
        gst_video_frame_unmap(&frame);
        window->PresentFrame(picture);
    }
};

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
    auto renderer = std::make_unique<Renderer>();
    renderer->window = m_windows[camera];
    renderer->cancelled = &m_cancelled;
    renderer->size = renderer->window ? renderer->window->PaneSize() : QSize();
    GstElement* appsink = Make("appsink", "sink");
    GstElement* bin = nullptr;
    if (renderer->window) {
        // The decoders give I420, which passes the camera's converter untouched; any other
        // format is converted to it there, at its own size.
        bin = Row(rendererName, {CapsFilter("video/x-raw,format=I420"), appsink});
    } else {
        bin = Row(rendererName, {appsink});
    }
    hr = AddElement(bin, m_renderer[camera]);
    if (hr != GraphResult::Ok) {
        return hr;
    }
    g_object_set(appsink, "sync", TRUE, "max-buffers", 2, "drop", TRUE, nullptr);
    if (renderer->window) {
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = Renderer::NewSample;
        callbacks.new_preroll = Renderer::NewPreroll;
        gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, renderer.get(), nullptr);
    } else {
        g_object_set(appsink, "emit-signals", FALSE, nullptr);
    }
    gst_pad_add_probe(StaticPad(bin, "sink").get(), GST_PAD_PROBE_TYPE_BUFFER, Renderer::OnPicture,
                      renderer.get(), nullptr);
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
        if (renderer) {
            QMutexLocker lock(&renderer->mutex);
            if (renderer->native) {
                return GraphResult::Ok;
            }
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

bool CQELPlaybackGraph::Seek(int64_t positionNs, double rate) {
    return gst_element_seek(m_graph.get(), rate, GST_FORMAT_TIME,
                            static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            GST_SEEK_TYPE_SET, std::max<int64_t>(positionNs, 0), GST_SEEK_TYPE_NONE,
                            GST_CLOCK_TIME_NONE);
}

GraphResult CQELPlaybackGraph::Play() {
    if (!m_ready) {
        return GraphResult::Failed;
    }
    if (m_state != Paused && m_state != Stopped) {
        return GraphResult::WrongState;
    }
    std::chrono::milliseconds position{0};
    std::chrono::milliseconds duration{0};
    GetPosition(&position);
    GetDuration(&duration);
    const bool atEnd = m_ended || (duration.count() > 0 && position == duration);
    if (m_rate != 1.0f) {
        m_rate = std::clamp(m_rate, 0.5f, 2.0f);
    }
    // A flushing seek restarts at 0 from the end and applies a new rate. The pipeline goes on
    // to playing once it has prerolled there, without the window waiting for it; until then
    // the position reads as where it restarts.
    if (atEnd || m_rate != m_appliedRate) {
        const int64_t from = atEnd ? 0 : std::chrono::nanoseconds(position).count();
        m_seekSettled = false;
        m_seekTarget = from;
        if (!Seek(from, m_rate)) {
            m_seekTarget = -1;
            return GraphResult::Failed;
        }
        m_appliedRate = m_rate;
    }
    m_ended = false;
    if (gst_element_set_state(m_graph.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        return GraphResult::Failed;
    }
    m_state = Running;
    return GraphResult::Ok;
}

GraphResult CQELPlaybackGraph::Pause() {
    if (!m_ready) {
        return GraphResult::Failed;
    }
    if (m_state != Running) {
        return GraphResult::Ok;
    }
    gst_element_set_state(m_graph.get(), GST_STATE_PAUSED);
    m_state = Paused;
    return GraphResult::Ok;
}

GraphResult CQELPlaybackGraph::Stop() {
    if (!m_ready) {
        return GraphResult::Failed;
    }
    if (m_state != Running && m_state != Paused) {
        return GraphResult::WrongState;
    }
    gst_element_set_state(m_graph.get(), GST_STATE_PAUSED);
    m_state = Stopped;
    return GraphResult::Ok;
}

GraphResult CQELPlaybackGraph::GetPosition(std::chrono::milliseconds* position) {
    if (!m_graph || !position) {
        return GraphResult::NoObject;
    }
    const auto inMs = [](int64_t ns) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(ns));
    };
    if (m_ended && m_cachedDuration > 0) {
        *position = inMs(m_cachedDuration);  // at the end of the stream
        return GraphResult::Ok;
    }
    const int64_t target = m_seekTarget;
    // A seek still settling reads as its target (asked without waiting). Once the pipeline says
    // it has settled, its own position counts as soon as it can tell one: between the flush and
    // the first picture of the new place it cannot, and would read as 0.
    if (target >= 0 && !m_seekSettled &&
        gst_element_get_state(m_graph.get(), nullptr, nullptr, 0) == GST_STATE_CHANGE_ASYNC) {
        *position = inMs(target);
        return GraphResult::Ok;
    }
    gint64 ns = 0;
    const bool known = gst_element_query_position(m_graph.get(), GST_FORMAT_TIME, &ns) && ns >= 0;
    if (target >= 0) {
        if (!known || (ns == 0 && target > 0)) {
            *position = inMs(target);
            return GraphResult::Ok;
        }
        m_seekTarget = -1;
    }
    if (!known) {
        return GraphResult::Failed;
    }
    *position = inMs(ns);
    return GraphResult::Ok;
}

bool CQELPlaybackGraph::seekPending() {
    std::chrono::milliseconds position{0};
    GetPosition(&position);  // settles the target when the pipeline is done
    return m_seekTarget >= 0;
}

GraphResult CQELPlaybackGraph::GetDuration(std::chrono::milliseconds* duration) {
    if (!m_graph || !duration) {
        return GraphResult::NoObject;
    }
    if (m_cachedDuration != 0) {
        *duration = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::nanoseconds(m_cachedDuration));
        return GraphResult::Ok;
    }
    ++m_durationQueries;
    gint64 ns = 0;
    if (!gst_element_query_duration(m_graph.get(), GST_FORMAT_TIME, &ns) || ns <= 0) {
        return GraphResult::Failed;
    }
    m_cachedDuration = ns;
    *duration = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::nanoseconds(ns));
    return GraphResult::Ok;
}

GraphResult CQELPlaybackGraph::SetPosition(std::chrono::milliseconds position) {
    if (!m_graph) {
        return GraphResult::NoObject;
    }
    m_ended = false;
    const int64_t ns = std::max<int64_t>(std::chrono::nanoseconds(position).count(), 0);
    // Asked for before the seek goes out: its settling may be reported at once.
    m_seekSettled = false;
    m_seekTarget = ns;
    if (!Seek(ns, m_appliedRate)) {
        m_seekTarget = -1;
        return GraphResult::Failed;
    }
    // The seek settles on the streaming threads (a paused graph prerolls the pictures of the
    // new position and shows them); until then the position read is where the user asked to be.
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
        Renderer* r = m_renderers[i].get();
        if (!r || !r->window) {
            continue;
        }
        // The camera's next picture is made at that size.
        const QSize size = r->window->PaneSize();
        QMutexLocker lock(&r->mutex);
        r->size = size;
    }
    return GraphResult::Ok;
}

bool CQELPlaybackGraph::CaptureFrame(int camera, QImage& image) {
    if (camera < 0 || camera > 3 || !m_renderers[camera] || (camera >= 1 && camera >= m_channels)) {
        return false;
    }
    Renderer* r = m_renderers[camera].get();
    GstSampleRef native;
    {
        QMutexLocker lock(&r->mutex);
        native.reset(r->native ? gst_sample_ref(r->native.get()) : nullptr);
    }
    if (!native) {
        return false;
    }
    GstVideoInfo info;
    bool good = false;
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(native.get()))) {
        const GstCapsRef caps(gst_caps_new_simple(
            "video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT,
            GST_VIDEO_INFO_WIDTH(&info), "height", G_TYPE_INT, GST_VIDEO_INFO_HEIGHT(&info), nullptr));
        GError* error = nullptr;
        const GstSampleRef converted(
            gst_video_convert_sample(native.get(), caps.get(), GST_SECOND, &error));
        g_clear_error(&error);
        if (converted) {
            GstVideoInfo out;
            GstMapInfo map;
            GstBuffer* buffer = gst_sample_get_buffer(converted.get());
            if (gst_video_info_from_caps(&out, gst_sample_get_caps(converted.get())) &&
                gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                image = QImage(map.data, GST_VIDEO_INFO_WIDTH(&out), GST_VIDEO_INFO_HEIGHT(&out),
                               GST_VIDEO_INFO_PLANE_STRIDE(&out, 0), QImage::Format_RGB32)
                            .copy();
                gst_buffer_unmap(buffer, &map);
                good = !image.isNull();
            }
        }
    }
    return good;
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
