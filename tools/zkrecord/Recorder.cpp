/*
 * Encodes a multi-camera AVI with GStreamer. Describe turns the options into one gst_parse_launch
 * description, with a branch per camera ending in an appsink named v0, v1 and so on, and an
 * optional sound branch ending in appsink a; the sources are either test pictures and tones
 * encoded here, or H.264 and AAC files that are only parsed. RecordRecording checks the options,
 * starts the pipeline and pulls the first sample of each branch so the AAC config is known before
 * it opens a CAviWriter. It then repeatedly writes the pending sample with the earliest position,
 * putting simulated text records in front of it once their time has come. When every appsink has
 * run dry it checks the bus, closes the writer with the requested damage and may cut the file.
 */
#include "Recorder.h"

#include "TestPicture.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <QFile>

#include <cmath>
#include <memory>

namespace {

// One background per camera; channels is capped at 4, so kBackgrounds[c] in Describe stays in
// range.
constexpr uint32_t kBackgrounds[4] = {0x1F4E8C, 0x1E7A46, 0x8C2A1F, 0x6B2F8C};

// Deleters, so references from gst_bin_get_by_name and pulled samples are released on every return
// path.
struct GstObjectUnref {
    void operator()(gpointer p) const { gst_object_unref(p); }
};
using ElementPtr = std::unique_ptr<GstElement, GstObjectUnref>;

struct SampleUnref {
    void operator()(GstSample* s) const { gst_sample_unref(s); }
};
using SamplePtr = std::unique_ptr<GstSample, SampleUnref>;

// camera is 0-based here, and cameras past the end of sizes reuse the last size: sizes {A, B} give
// camera 3 size B. sizes must be non-empty, which RecordRecording checks.
QSize SizeOf(const RecordOptions& options, int camera) {
    return options.sizes[std::min<size_t>(camera, options.sizes.size() - 1)];
}

// Draws the camera number and the running time into each raw frame before it is encoded.
GstPadProbeReturn StampFrame(GstPad* pad, GstPadProbeInfo* info, gpointer cameraPtr) {
    const int camera = GPOINTER_TO_INT(cameraPtr);
    // Making the buffer writable may hand back a copy, so that copy is put back into the probe
    // info for downstream elements to receive.
    GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    GstVideoInfo videoInfo;
    // Without negotiated caps the layout is unknown, and the frame passes through unstamped.
    const bool known = caps && gst_video_info_from_caps(&videoInfo, caps);
    if (caps) {
        gst_caps_unref(caps);
    }
    GstVideoFrame frame;
    if (known && gst_video_frame_map(&frame, &videoInfo, buffer, GST_MAP_WRITE)) {
        // Running time in milliseconds from the PTS, or 0 when the buffer has none.
        const int64_t ms = GST_BUFFER_PTS_IS_VALID(buffer)
                               ? static_cast<int64_t>(GST_BUFFER_PTS(buffer) / GST_MSECOND)
                               : 0;
        I420Planes planes{static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                          static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 1)),
                          static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 2)),
                          GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0),
                          GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 1),
                          GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 2),
                          GST_VIDEO_FRAME_WIDTH(&frame),
                          GST_VIDEO_FRAME_HEIGHT(&frame)};
        DrawCaption(planes, camera, ms);
        gst_video_frame_unmap(&frame);
    }
    return GST_PAD_PROBE_OK;
}

QString Describe(const RecordOptions& options) {
    QString launch;
    // Wraps a path in double quotes for gst_parse_launch, escaping backslashes before quotes so
    // the added backslashes are not doubled again.
    const auto quoted = [](const QString& path) {
        return QStringLiteral("\"%1\"").arg(QString(path).replace('\\', "\\\\").replace('"', "\\\""));
    };
    // Files are only parsed here; this loop and the test-picture loop below exclude each other
    // through videoFrom.isEmpty().
    for (int c = 0; c < options.channels && !options.videoFrom.isEmpty(); ++c) {
        launch += QStringLiteral(
                      "filesrc location=%1 ! h264parse config-interval=-1 ! "
                      "video/x-h264,stream-format=byte-stream,alignment=au ! "
                      "appsink name=v%2 sync=false max-buffers=16 ")
                      .arg(quoted(options.videoFrom[c]))
                      .arg(c);
    }
    if (!options.audioFrom.isEmpty()) {
        launch += QStringLiteral(
                      "filesrc location=%1 ! aacparse ! audio/mpeg,mpegversion=4,stream-format=raw ! "
                      "appsink name=a sync=false max-buffers=64 ")
                      .arg(quoted(options.audioFrom));
    }
    for (int c = 0; c < options.channels && options.videoFrom.isEmpty(); ++c) {
        const QSize size = SizeOf(options, c);
        // Rounded frame count: 10.5 s at 25 fps is 262.5, which becomes 263.
        const int frames = static_cast<int>(std::lround(options.seconds * options.fps));
        launch += QStringLiteral(
                      "videotestsrc name=src%1 pattern=ball background-color=%2 "
                      "foreground-color=0xFFF0F0F0 num-buffers=%3 ! "
                      "video/x-raw,format=I420,width=%4,height=%5,framerate=%6/1 ! ")
                      .arg(c)
                      .arg(0xFF000000u | kBackgrounds[c])
                      .arg(frames)
                      .arg(size.width())
                      .arg(size.height())
                      .arg(options.fps);
        if (options.codec == "MJPG") {
            launch += QStringLiteral("jpegenc quality=85 ! ");
        } else {
            // arg fills the lowest placeholder first, so %1 takes fps and %2 the preset: a key
            // frame at least every fps frames, that is once a second, and no B-frames.
            launch += QStringLiteral(
                          "x264enc speed-preset=%2 bframes=0 key-int-max=%1 "
                          "byte-stream=true ! h264parse config-interval=-1 ! "
                          "video/x-h264,stream-format=byte-stream,alignment=au ! ")
                          .arg(options.fps)
                          .arg(options.preset);
        }
        launch += QStringLiteral("appsink name=v%1 sync=false max-buffers=16 ").arg(c);
    }
    if (options.audio != RecordOptions::Audio::None && options.audioFrom.isEmpty()) {
        const int samples = 1024;
        // Enough 1024-sample buffers to cover the length: 10 s at 16000 Hz needs 156.25, so 157.
        const int buffers = static_cast<int>(
            std::ceil(options.seconds * options.audioRate / static_cast<double>(samples)));
        launch += QStringLiteral(
                      "audiotestsrc wave=ticks freq=880 volume=0.4 samplesperbuffer=%1 "
                      "num-buffers=%2 ! audio/x-raw,format=S16LE,rate=%3,channels=1 ! ")
                      .arg(samples)
                      .arg(buffers)
                      .arg(options.audioRate);
        // Without Aac the branch delivers raw 16-bit mono PCM.
        if (options.audio == RecordOptions::Audio::Aac) {
            launch += QStringLiteral(
                "audioconvert ! avenc_aac ! aacparse ! audio/mpeg,mpegversion=4,stream-format=raw ! ");
        }
        launch += QStringLiteral("appsink name=a sync=false max-buffers=64 ");
    }
    return launch;
}

// One output branch of the pipeline with the sample it holds back for ordering.
// Times come from what the file holds so far, as a player will see them (encoders shift their
// own time stamps, by an hour-long offset or by codec delay).
struct Branch {
    GstAppSink* sink = nullptr;
    int camera = -1;  // -1: the sound
    // The next sample of this branch, pulled but not yet written.
    SamplePtr pending;
    // Set once pulling returns nothing; the branch is never pulled again.
    bool done = false;
    uint64_t units = 0;         // frames, AAC frames or PCM samples written
    uint64_t unitsPerSecond = 1;
    uint64_t unitSamples = 1;   // samples per unit (1024 for AAC)

    // Start time of the pending sample: 50 frames at 25 fps give 2000 ms, and 10 AAC frames at
    // 48000 Hz give 10*1024*1000/48000 = 213 ms.
    uint64_t PositionMs() const { return units * unitSamples * 1000 / unitsPerSecond; }
};

// Copies the mapped bytes out; a null or unmappable buffer gives an empty array.
QByteArray CopyBuffer(GstBuffer* buffer) {
    GstMapInfo map;
    if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return {};
    }
    QByteArray out(reinterpret_cast<const char*>(map.data), static_cast<qsizetype>(map.size));
    gst_buffer_unmap(buffer, &map);
    return out;
}

QByteArray Bytes(GstSample* sample) {
    return CopyBuffer(gst_sample_get_buffer(sample));
}

// Reads the codec_data buffer from the sample's caps; empty when the caps carry none.
QByteArray CodecData(GstSample* sample) {
    const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
    const GValue* value = gst_structure_get_value(s, "codec_data");
    if (!value || !GST_VALUE_HOLDS_BUFFER(value)) {
        return {};
    }
    return CopyBuffer(gst_value_get_buffer(value));
}

// Takes only the first error message queued on the bus; empty when there is none.
QString BusError(GstElement* pipeline) {
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    gst_object_unref(bus);
    if (!message) {
        return {};
    }
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    const QString text = QString::fromUtf8(error ? error->message : "unknown error");
    g_clear_error(&error);
    gst_message_unref(message);
    return text;
}

}  // namespace

// camera is 1-based here and wraps every four, so camera 5 gets the same colour as camera 1.
uint32_t CameraBackground(int camera) {
    return kBackgrounds[(camera - 1) & 3];
}

// Initialises GStreamer on the first call only; later calls do nothing.
void InitGStreamer() {
    if (!gst_is_initialized()) {
        gst_init(nullptr, nullptr);
    }
}

bool RecordRecording(const QString& path, const RecordOptions& options, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    // Rejects channel counts outside 1 to 4, an empty size list, fps under 1, a length that is not
    // positive, a file list that does not match the channels, sound files without Aac, and video
    // files unless the codec is H264.
    if (options.channels < 1 || options.channels > 4 || options.sizes.empty() ||
        options.fps < 1 || options.seconds <= 0 ||
        (!options.videoFrom.isEmpty() && options.videoFrom.size() != options.channels) ||
        (!options.audioFrom.isEmpty() && options.audio != RecordOptions::Audio::Aac) ||
        (!options.videoFrom.isEmpty() && options.codec != "H264")) {
        return fail(QStringLiteral("invalid recording options"));
    }
    InitGStreamer();
    GError* parseError = nullptr;
    ElementPtr pipeline(gst_parse_launch(Describe(options).toUtf8().constData(), &parseError));
    // A pipeline returned together with an error still counts as failure, and ElementPtr releases
    // it.
    if (!pipeline || parseError) {
        const QString why = QString::fromUtf8(parseError ? parseError->message : "no pipeline");
        g_clear_error(&parseError);
        return fail(QStringLiteral("cannot build the encoder pipeline: ") + why);
    }

    std::vector<Branch> branches;
    for (int c = 0; c < options.channels; ++c) {
        // The test pictures carry their frame number; pictures from elsewhere stay as they are.
        if (options.videoFrom.isEmpty()) {
            // The probe gets the 1-based camera number, which DrawCaption draws.
            ElementPtr source(gst_bin_get_by_name(GST_BIN(pipeline.get()), ("src" + std::to_string(c)).c_str()));
            GstPad* pad = gst_element_get_static_pad(source.get(), "src");
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, StampFrame, GINT_TO_POINTER(c + 1),
                              nullptr);
            gst_object_unref(pad);
        }
        ElementPtr sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), ("v" + std::to_string(c)).c_str()));
        // Video branches count frames at fps per second, one sample per unit.
        branches.push_back({GST_APP_SINK(sink.get()), c, nullptr, false, 0,
                            static_cast<uint64_t>(options.fps), 1});
    }
    int audioRate = options.audioRate;
    if (options.audio != RecordOptions::Audio::None) {
        ElementPtr sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "a"));
        const bool aac = options.audio == RecordOptions::Audio::Aac;
        // AAC counts frames of 1024 samples and PCM counts single samples, both at the configured
        // rate until a sound file's caps say otherwise.
        branches.push_back({GST_APP_SINK(sink.get()), -1, nullptr, false, 0,
                            static_cast<uint64_t>(audioRate), aac ? 1024u : 1u});
    }
    // The bin keeps the sinks alive for as long as the pipeline lives.

    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        const QString why = BusError(pipeline.get());
        return fail(QStringLiteral("cannot start the encoders: ") + why);
    }
    auto stop = [&pipeline] { gst_element_set_state(pipeline.get(), GST_STATE_NULL); };

    // The first sample of every branch: the sound needs its AudioSpecificConfig before the
    // headers are written.
    for (Branch& b : branches) {
        // Blocks until the branch has a sample; null means it ended or failed before producing
        // any.
        b.pending.reset(gst_app_sink_pull_sample(b.sink));
        if (!b.pending) {
            const QString why = BusError(pipeline.get());
            stop();
            return fail(QStringLiteral("an encoder produced nothing: ") + why);
        }
    }

    std::vector<zk::AviVideoStream> video;
    for (int c = 0; c < options.channels; ++c) {
        const QSize size = SizeOf(options, c);
        // Camera 0 is named front, the others rear1, rear2 and so on.
        video.push_back({options.codec, size.width(), size.height(),
                         static_cast<uint32_t>(options.fps), 1,
                         c == 0 ? QByteArray("front") : "rear" + QByteArray::number(c)});
    }
    std::optional<zk::AviAudioStream> audio;
    if (options.audio != RecordOptions::Audio::None) {
        zk::AviAudioStream a;
        a.sampleRate = audioRate;
        a.channels = 1;
        // Sound from elsewhere has its own rate and channels.
        if (const GstCaps* caps = gst_sample_get_caps(branches.back().pending.get());
            caps && !options.audioFrom.isEmpty()) {
            // Rate and channels come from the parsed file's caps, and fields missing there keep
            // the configured values. The branch clock follows the real rate, never below 1, so
            // PositionMs cannot divide by zero.
            const GstStructure* s = gst_caps_get_structure(caps, 0);
            gst_structure_get_int(s, "rate", &a.sampleRate);
            gst_structure_get_int(s, "channels", &a.channels);
            branches.back().unitsPerSecond = static_cast<uint64_t>(std::max(1, a.sampleRate));
        }
        if (options.audio == RecordOptions::Audio::Aac) {
            a.format = zk::AviAudioStream::Format::Aac;
            // The AVI headers need this config up front, which is why the first samples were
            // pulled before the writer is opened.
            a.audioSpecificConfig = CodecData(branches.back().pending.get());
            if (a.audioSpecificConfig.isEmpty()) {
                stop();
                return fail(QStringLiteral("the AAC encoder gave no AudioSpecificConfig"));
            }
        }
        audio = a;
    }

    const std::vector<zk::TextRecord> records = [&] {
        zk::DrivingOptions driving = options.driving;
        // The simulated records span the whole recording: 12.5 s gives 12500 ms.
        driving.durationMs = static_cast<int>(std::lround(options.seconds * 1000));
        return zk::SimulateDrivingRecords(driving);
    }();
    // A recorder without GPS and with the G-sensor off may still declare its text stream.
    const bool withText = !records.empty() || options.emptyText;

    zk::CAviWriter writer;
    if (!writer.Open(path, video, audio, withText)) {
        stop();
        return fail(writer.errorString());
    }
    size_t nextRecord = 0;
    // Writes, in order, each text record stamped at or before ms that is not yet written;
    // nextRecord only moves forward.
    auto writeRecordsUpTo = [&](uint64_t ms) {
        while (nextRecord < records.size() && records[nextRecord].stampMs <= ms) {
            if (!writer.WriteTextRecord(records[nextRecord].stampMs, records[nextRecord].bytes)) {
                return false;
            }
            ++nextRecord;
        }
        return true;
    };

    // Interleave by time, as a recorder writes what its encoders hand over.
    for (;;) {
        // Refills drained branches, then picks the pending sample with the smallest position. On a
        // tie the earlier branch wins, so lower camera numbers come first and sound comes last.
        Branch* earliest = nullptr;
        for (Branch& b : branches) {
            if (!b.pending && !b.done) {
                b.pending.reset(gst_app_sink_pull_sample(b.sink));
                b.done = !b.pending;
            }
            if (b.pending && (!earliest || b.PositionMs() < earliest->PositionMs())) {
                earliest = &b;
            }
        }
        // No branch has a sample left: every appsink has run dry.
        if (!earliest) {
            break;
        }
        SamplePtr sample = std::move(earliest->pending);
        // Text records due up to this sample's start go in first, so the file stays ordered by
        // time.
        if (!writeRecordsUpTo(earliest->PositionMs())) {
            stop();
            return fail(writer.errorString());
        }
        const QByteArray bytes = Bytes(sample.get());
        bool written;
        if (earliest->camera >= 0) {
            // A buffer without the delta-unit flag is a key frame.
            const bool key =
                !GST_BUFFER_FLAG_IS_SET(gst_sample_get_buffer(sample.get()), GST_BUFFER_FLAG_DELTA_UNIT);
            written = writer.WriteVideoFrame(earliest->camera, bytes, key);
        } else {
            written = writer.WriteAudio(bytes);
        }
        // Raw PCM advances by samples at 2 bytes each in 16-bit mono, so 2048 bytes are 1024
        // samples; video frames and AAC frames advance by one.
        earliest->units += earliest->camera >= 0 || earliest->unitSamples > 1
                               ? 1
                               : static_cast<uint64_t>(bytes.size() / 2);
        if (!written) {
            stop();
            return fail(writer.errorString());
        }
    }
    // An appsink also runs dry when an element fails, so the bus is checked before the file is
    // finished.
    const QString busError = BusError(pipeline.get());
    stop();
    if (!busError.isEmpty()) {
        return fail(QStringLiteral("encoding failed: ") + busError);
    }
    // Records stamped after the last sample are written before closing, and Close applies the
    // requested damage.
    if (!writeRecordsUpTo(UINT64_MAX) || !writer.Close(options.damage)) {
        return fail(writer.errorString());
    }
    if (options.cutPercent >= 0) {
        QFile file(path);
        // Keeps cutPercent of the bytes: a 1000000-byte file at 40 keeps 400000, and 100 keeps it
        // whole.
        if (!file.resize(file.size() * options.cutPercent / 100)) {
            return fail(file.errorString());
        }
    }
    return true;
}
