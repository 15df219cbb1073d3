#pragma once

#include "playback/GstHolder.h"
#include "playback/VideoWindow.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QImage>
#include <QMutex>
#include <QSize>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace zk {

// One camera's renderer: takes the decoder's pictures at their own size and makes each pane's
// picture itself, scaling (bilinear) and converting in one pass over the small result with
// libyuv. A size change of the pane needs no renegotiation of the graph: the next picture is
// simply made at the new size. The last native frame is kept for capture. Its callbacks run on
// the camera's streaming thread.
class CPaneRenderer {
public:
    // The decoded formats taken as they come (the planar YUV layouts the decoders give); the
    // camera's converter turns any other into the nearest of them, at its own size.
    static const char* const kTakenCaps;

    // window may be null (the pictures are then only kept); cancelled is the graph's flag of
    // an abandoned open, which shows nothing.
    CPaneRenderer(IQELVideoWindow* window, const std::atomic<bool>* cancelled);
    CPaneRenderer(const CPaneRenderer&) = delete;
    CPaneRenderer& operator=(const CPaneRenderer&) = delete;

    // Takes the pictures of appsink, and keeps each one entering bin (the renderer's bin).
    void Attach(GstElement* appsink, GstElement* bin);
    // The pane changed size: the next picture is made at its new size.
    void FollowPane();
    // A decoded picture has arrived.
    bool HasPicture();
    // The last decoded picture at its own size, as 32-bit RGB.
    bool Capture(QImage& image);
    // The format of the last decoded picture as it arrived.
    GstVideoFormat NativeFormat();

private:
    QSize PaneSize();
    GstSampleRef LastNative();  // a reference to the kept native picture, or none
    void Present(GstSample* sample);
    QImage MakePicture(GstSample* sample, QSize pane);
    QImage& FreePicture(QSize size);
    static GstPadProbeReturn OnPicture(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    static GstFlowReturn NewSample(GstAppSink* sink, gpointer data);
    static GstFlowReturn NewPreroll(GstAppSink* sink, gpointer data);

    IQELVideoWindow* m_window;
    const std::atomic<bool>* m_cancelled;
    QMutex m_mutex;
    GstSampleRef m_native;         // guarded by m_mutex
    QSize m_size;                  // the pane's size, empty while out of sight; guarded by m_mutex
    std::vector<uint8_t> m_planes;  // the scaled picture's planes; streaming thread only
    std::array<QImage, 4> m_pictures;  // the pane's pictures, reused; streaming thread only
    size_t m_nextPicture = 0;
    // The picture made of the last frame to enter, until the sink shows that frame; the buffer
    // is only compared, never used. Streaming thread only.
    struct Early {
        const GstBuffer* buffer = nullptr;
        GstClockTime pts = GST_CLOCK_TIME_NONE;
        QImage picture;
    };
    Early m_early;
};

}  // namespace zk
