#include "playback/PaneRenderer.h"

#include <gst/video/video.h>
#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>

#include <QMutexLocker>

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

// Keeps each decoded picture, as it enters the renderer, for capture.
GstPadProbeReturn CPaneRenderer::OnPicture(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    auto* self = static_cast<CPaneRenderer*>(data);
    const GstCapsRef caps(gst_pad_get_current_caps(pad));
    GstSampleRef sample(gst_sample_new(GST_PAD_PROBE_INFO_BUFFER(info), caps.get(), nullptr, nullptr));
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

void CPaneRenderer::Present(GstSample* sample) {
    if (m_cancelled->load()) {
        return;
    }
    const QSize pane = PaneSize();
    GstVideoInfo info;
    if (pane.isEmpty() || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) ||
        GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_I420) {
        m_window->PresentFrame(QImage());  // out of sight: only counted
        return;
    }
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        m_window->PresentFrame(QImage());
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
        m_planes.resize(static_cast<size_t>(width) * height +
                        2 * static_cast<size_t>(chromaWidth) * chromaHeight);
        uint8_t* sy = m_planes.data();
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
    m_window->PresentFrame(picture);
}

bool CPaneRenderer::Capture(QImage& image) {
    GstSampleRef native;
    {
        QMutexLocker lock(&m_mutex);
        native.reset(m_native ? gst_sample_ref(m_native.get()) : nullptr);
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

}  // namespace zk
