#include "playback/PaneRenderer.h"

#include <gst/video/video.h>
#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>
#include <libyuv/scale_uv.h>

#include <QMutexLocker>

#include <utility>

namespace zk {

CPaneRenderer::CPaneRenderer(IQELVideoWindow* window, const std::atomic<bool>* cancelled)
    : m_window(window), m_cancelled(cancelled), m_size(window ? window->PaneSize() : QSize()) {}

void CPaneRenderer::Attach(GstElement* appsink, GstElement* bin) {
    g_object_set(appsink, "sync", TRUE, "max-buffers", 2, "drop", TRUE, nullptr);
    if (m_window) {
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = NewSample;
        callbacks.new_preroll = NewPreroll;
        gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, this, nullptr);
    } else {
        g_object_set(appsink, "emit-signals", FALSE, nullptr);
    }
    gst_pad_add_probe(StaticPad(bin, "sink").get(), GST_PAD_PROBE_TYPE_BUFFER, OnPicture, this,
                      nullptr);
}

void CPaneRenderer::FollowPane() {
    if (!m_window) {
        return;
    }
    const QSize size = m_window->PaneSize();
    QMutexLocker lock(&m_mutex);
    m_size = size;
}

bool CPaneRenderer::HasPicture() {
    QMutexLocker lock(&m_mutex);
    return static_cast<bool>(m_native);
}

QSize CPaneRenderer::PaneSize() {
    QMutexLocker lock(&m_mutex);
    return m_size;
}

// Keeps each decoded picture, as it enters the renderer, for capture, and makes the pane's
// picture of it there and then: the decoder has just written the frame, so scaling reads it
// from the processor's cache. The sink then holds the frame until its time, by when the other
// cameras' decoding has pushed it out of the cache (about a fifth less scaling time).
GstPadProbeReturn CPaneRenderer::OnPicture(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    auto* self = static_cast<CPaneRenderer*>(data);
    const GstCapsRef caps(gst_pad_get_current_caps(pad));
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstSampleRef sample(gst_sample_new(buffer, caps.get(), nullptr, nullptr));
    if (self->m_window && !self->m_cancelled->load()) {
        self->m_early = {buffer, GST_BUFFER_PTS(buffer), self->MakePicture(sample.get(), self->PaneSize())};
    }
    QMutexLocker lock(&self->m_mutex);
    self->m_native = std::move(sample);
    return GST_PAD_PROBE_OK;
}

GstFlowReturn CPaneRenderer::NewSample(GstAppSink* sink, gpointer data) {
    GstSampleRef sample(gst_app_sink_pull_sample(sink));
    if (!sample) {
        return GST_FLOW_EOS;
    }
    static_cast<CPaneRenderer*>(data)->Present(sample.get());
    return GST_FLOW_OK;
}

// The picture a paused graph settles on, after an open or a seek: without it a paused pane
// would keep the picture of before the seek until playback goes on.
GstFlowReturn CPaneRenderer::NewPreroll(GstAppSink* sink, gpointer data) {
    GstSampleRef sample(gst_app_sink_pull_preroll(sink));
    if (sample) {
        static_cast<CPaneRenderer*>(data)->Present(sample.get());
    }
    return GST_FLOW_OK;
}

namespace {

// The planes of a picture, as libyuv takes them: Y, then U and V (or interleaved UV in plane 1).
struct Planes {
    std::array<const uint8_t*, 3> data{};
    std::array<int, 3> stride{};
};

// The matrix and range the stream says its pictures use; unsaid, BT.601 limited range.
const libyuv::YuvConstants* Matrix(const GstVideoColorimetry& colour) {
    const bool full = colour.range == GST_VIDEO_COLOR_RANGE_0_255;
    switch (colour.matrix) {
    case GST_VIDEO_COLOR_MATRIX_BT709:
        return full ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
    case GST_VIDEO_COLOR_MATRIX_BT2020:
        return full ? &libyuv::kYuvV2020Constants : &libyuv::kYuv2020Constants;
    default:
        return full ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
    }
}

}  // namespace

const char* const CPaneRenderer::kTakenCaps =
    "video/x-raw,format=(string){ I420, YV12, NV12, NV21, Y42B, Y444 }";

// A picture to draw into that nobody else holds any more (the pane lets go of the picture
// before last once it has the next one), so no picture is allocated per frame.
QImage& CPaneRenderer::FreePicture(QSize size) {
    for (QImage& picture : m_pictures) {
        if (picture.size() == size && picture.isDetached()) {
            return picture;
        }
    }
    QImage& oldest = m_pictures[m_nextPicture];
    m_nextPicture = (m_nextPicture + 1) % m_pictures.size();
    oldest = QImage(size, QImage::Format_RGB32);
    return oldest;
}

// The frame's picture as made when it entered the renderer, unless the pane has changed size
// since; a null picture (out of sight) is only counted by the pane.
void CPaneRenderer::Present(GstSample* sample) {
    if (m_cancelled->load()) {
        return;
    }
    const QSize pane = PaneSize();
    const GstBuffer* buffer = gst_sample_get_buffer(sample);
    // The frame that entered last is the one the sink shows next: entering and showing happen
    // in one push on this thread, so only a preroll shown again on play repeats one.
    const bool early = m_early.buffer == buffer && m_early.pts == GST_BUFFER_PTS(buffer) &&
                       m_early.picture.size() == pane && !pane.isEmpty();
    m_window->PresentFrame(early ? m_early.picture : MakePicture(sample, pane));
}

QImage CPaneRenderer::MakePicture(GstSample* sample, QSize pane) {
    GstVideoInfo info;
    GstVideoFrame frame;
    if (pane.isEmpty() || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) ||
        !gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        return {};
    }
    const GstVideoFormat format = GST_VIDEO_INFO_FORMAT(&info);
    Planes in;
    for (guint i = 0; i < GST_VIDEO_FRAME_N_PLANES(&frame) && i < 3; ++i) {
        in.data[i] = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, i));
        in.stride[i] = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, i);
    }
    if (format == GST_VIDEO_FORMAT_YV12) {  // I420 with V before U
        std::swap(in.data[1], in.data[2]);
        std::swap(in.stride[1], in.stride[2]);
    }
    const bool nv = format == GST_VIDEO_FORMAT_NV12 || format == GST_VIDEO_FORMAT_NV21;
    const int sourceWidth = GST_VIDEO_INFO_WIDTH(&info);
    const int sourceHeight = GST_VIDEO_INFO_HEIGHT(&info);
    const int width = pane.width();
    const int height = pane.height();
    // The chroma planes' size at the pane's size, in the source's own subsampling.
    const int chromaWidth = format == GST_VIDEO_FORMAT_Y444 ? width : (width + 1) / 2;
    const int chromaHeight =
        format == GST_VIDEO_FORMAT_Y444 || format == GST_VIDEO_FORMAT_Y42B ? height : (height + 1) / 2;
    Planes out = in;
    if (sourceWidth != width || sourceHeight != height) {
        const size_t luma = static_cast<size_t>(width) * height;
        const size_t chroma = static_cast<size_t>(chromaWidth) * chromaHeight;
        m_planes.resize(luma + 2 * chroma);
        uint8_t* y = m_planes.data();
        uint8_t* u = y + luma;
        uint8_t* v = u + chroma;
        out.data = {y, u, v};
        out.stride = {width, nv ? 2 * chromaWidth : chromaWidth, chromaWidth};
        switch (format) {
        case GST_VIDEO_FORMAT_NV12:
        case GST_VIDEO_FORMAT_NV21:  // the pairs keep their order through the scaling
            libyuv::NV12Scale(in.data[0], in.stride[0], in.data[1], in.stride[1], sourceWidth,
                              sourceHeight, y, out.stride[0], u, out.stride[1], width, height,
                              libyuv::kFilterBilinear);
            break;
        case GST_VIDEO_FORMAT_Y42B:
            libyuv::I422Scale(in.data[0], in.stride[0], in.data[1], in.stride[1], in.data[2],
                              in.stride[2], sourceWidth, sourceHeight, y, width, u, chromaWidth,
                              v, chromaWidth, width, height, libyuv::kFilterBilinear);
            break;
        case GST_VIDEO_FORMAT_Y444:
            libyuv::I444Scale(in.data[0], in.stride[0], in.data[1], in.stride[1], in.data[2],
                              in.stride[2], sourceWidth, sourceHeight, y, width, u, chromaWidth,
                              v, chromaWidth, width, height, libyuv::kFilterBilinear);
            break;
        default:  // I420, and YV12 with its planes swapped above
            libyuv::I420Scale(in.data[0], in.stride[0], in.data[1], in.stride[1], in.data[2],
                              in.stride[2], sourceWidth, sourceHeight, y, width, u, chromaWidth,
                              v, chromaWidth, width, height, libyuv::kFilterBilinear);
            break;
        }
    }
    // libyuv's ARGB is B, G, R, A in memory: the pane's 32-bit RGB picture.
    QImage& picture = FreePicture(pane);
    uint8_t* bits = picture.bits();
    const int bitsStride = static_cast<int>(picture.bytesPerLine());
    const libyuv::YuvConstants* matrix = Matrix(GST_VIDEO_INFO_COLORIMETRY(&info));
    switch (format) {
    case GST_VIDEO_FORMAT_NV12:
        libyuv::NV12ToARGBMatrix(out.data[0], out.stride[0], out.data[1], out.stride[1], bits,
                                 bitsStride, matrix, width, height);
        break;
    case GST_VIDEO_FORMAT_NV21:
        libyuv::NV21ToARGBMatrix(out.data[0], out.stride[0], out.data[1], out.stride[1], bits,
                                 bitsStride, matrix, width, height);
        break;
    case GST_VIDEO_FORMAT_Y42B:
        libyuv::I422ToARGBMatrix(out.data[0], out.stride[0], out.data[1], out.stride[1],
                                 out.data[2], out.stride[2], bits, bitsStride, matrix, width, height);
        break;
    case GST_VIDEO_FORMAT_Y444:
        libyuv::I444ToARGBMatrix(out.data[0], out.stride[0], out.data[1], out.stride[1],
                                 out.data[2], out.stride[2], bits, bitsStride, matrix, width, height);
        break;
    default:
        libyuv::I420ToARGBMatrix(out.data[0], out.stride[0], out.data[1], out.stride[1],
                                 out.data[2], out.stride[2], bits, bitsStride, matrix, width, height);
        break;
    }
    gst_video_frame_unmap(&frame);
    return picture;
}

GstSampleRef CPaneRenderer::LastNative() {
    QMutexLocker lock(&m_mutex);
    return GstSampleRef(m_native ? gst_sample_ref(m_native.get()) : nullptr);
}

GstVideoFormat CPaneRenderer::NativeFormat() {
    const GstSampleRef native = LastNative();
    GstVideoInfo info;
    if (!native || !gst_video_info_from_caps(&info, gst_sample_get_caps(native.get()))) {
        return GST_VIDEO_FORMAT_UNKNOWN;
    }
    return GST_VIDEO_INFO_FORMAT(&info);
}

bool CPaneRenderer::Capture(QImage& image) {
    const GstSampleRef native = LastNative();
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

}  // namespace zk
