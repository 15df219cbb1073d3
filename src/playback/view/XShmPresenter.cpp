/*
 * Shows RGB32 pictures in an X window through MIT-SHM, over an xcb connection of its own. Create
 * accepts only a local display and a window whose visual stores pixels as the pictures do, then
 * makes a trial 16x16 allocation to prove the server can attach our memory. Put fills two shared
 * segments in turn. Before it overwrites one, Drain waits for the server's completion event for
 * that segment's last put. Any failure in Put sets m_failed, and from then on every Put answers
 * false at once.
 */
#include "playback/view/XShmPresenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace zk {

namespace {

// The window's visual keeps red, green and blue in the low three bytes of a 32-bit pixel, as
// the pane's pictures do.
bool TakesOurPixels(const xcb_setup_t* setup, xcb_visualid_t visual, uint8_t depth) {
    // Pixels must sit low byte first in 24- or 32-bit depth, so that QImage's 0xAARRGGBB words
    // read the same on the server.
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || (depth != 24 && depth != 32)) {
        return false;
    }
    bool thirtyTwoBits = false;
    // The last pixmap format listed for this depth decides; a depth stored in 24 bits per pixel is
    // refused, since the pictures use 4 bytes per pixel.
    for (auto format = xcb_setup_pixmap_formats_iterator(setup); format.rem; xcb_format_next(&format)) {
        if (format.data->depth == depth) {
            thirtyTwoBits = format.data->bits_per_pixel == 32;
        }
    }
    if (!thirtyTwoBits) {
        return false;
    }
    // The first visual with this id, on any screen, decides; one found nowhere is refused.
    for (auto screen = xcb_setup_roots_iterator(setup); screen.rem; xcb_screen_next(&screen)) {
        for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem; xcb_depth_next(&d)) {
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == visual) {
                    return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000 &&
                           v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
                }
            }
        }
    }
    return false;
}

}  // namespace

std::unique_ptr<CXShmPresenter> CXShmPresenter::Create(const QString& display, uint32_t window) {
    // Only a server on this machine can share our memory; one reached through the network (a
    // forwarded display, "host:10") could even attach another segment of the same number.
    const bool local = display.startsWith(QLatin1Char(':')) || display.startsWith(QLatin1String("unix:")) ||
                       display.startsWith(QLatin1Char('/'));
    if (window == 0 || !local) {
        return nullptr;
    }
    const QByteArray name = display.toLocal8Bit();
    // Qt's connection is not used: this one's events, the completions, are read only by Drain.
    xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
    // xcb_connect always returns a connection object, which must be disconnected even when it
    // failed.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    // The extension data is cached and needs no round trip; the two replies block and come back
    // null if the window is gone.
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool usable = shm && shm->present && geometry && attributes &&
                        TakesOurPixels(xcb_get_setup(connection), attributes->visual, geometry->depth);
    // The depth is read before the reply is freed.
    const uint8_t depth = geometry ? geometry->depth : 0;
    std::free(geometry);
    std::free(attributes);
    if (!usable) {
        xcb_disconnect(connection);
        return nullptr;
    }
    // The completion code is the extension's first event plus XCB_SHM_COMPLETION; Drain compares
    // each event's type with it.
    std::unique_ptr<CXShmPresenter> presenter(
        new CXShmPresenter(connection, window, depth, static_cast<uint8_t>(shm->first_event + XCB_SHM_COMPLETION)));
    // A server that cannot share our memory says so at the first attach.
    if (!presenter->Allocate(QSize(16, 16))) {
        // The destructor of the discarded presenter detaches whatever was attached and closes the
        // connection.
        return nullptr;
    }
    return presenter;
}

CXShmPresenter::CXShmPresenter(xcb_connection_t* connection, uint32_t window, uint8_t depth,
                               uint8_t completion)
    : m_connection(connection), m_window(window), m_depth(depth), m_completionEvent(completion) {
    // The GC is created on the window, so it has the window's depth.
    m_gc = xcb_generate_id(m_connection);
    const uint32_t noExposures = 0;  // the copies never ask for exposure events
    xcb_create_gc(m_connection, m_gc, m_window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
}

CXShmPresenter::~CXShmPresenter() {
    // The segments are detached before the GC is freed, and the flush sends these requests before
    // the connection closes.
    Release();
    xcb_free_gc(m_connection, m_gc);
    xcb_flush(m_connection);
    xcb_disconnect(m_connection);
}

bool CXShmPresenter::Allocate(QSize size) {
    Release();
    // For example, 1920x1080 needs 8,294,400 bytes in each of the two buffers.
    const size_t bytes = static_cast<size_t>(size.width()) * 4 * static_cast<size_t>(size.height());
    for (Buffer& buffer : m_buffers) {
        // The segment is private to this user; the attach below is read-only for the server.
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) {
            return false;
        }
        void* memory = shmat(id, nullptr, 0);
        const uint32_t segment = xcb_generate_id(m_connection);
        xcb_generic_error_t* error = nullptr;
        if (memory != reinterpret_cast<void*>(-1)) {
            // A checked attach waits for the server's answer, so a refusal shows up here and not
            // at a later put.
            error = xcb_request_check(m_connection, xcb_shm_attach_checked(m_connection, segment, id, 1));
        }
        // Marked for removal straight away, so the segment is freed once both sides detach, even
        // if this process ends.
        shmctl(id, IPC_RMID, nullptr);  // freed once the server and we have let go of it
        // Buffers already set up in this loop stay attached until the next Release, and m_size
        // stays empty.
        if (memory == reinterpret_cast<void*>(-1)) {
            return false;
        }
        if (error) {
            std::free(error);
            shmdt(memory);
            return false;
        }
        buffer = Buffer{segment, static_cast<uint8_t*>(memory), false};
    }
    // m_size is set only once both buffers are attached; Put compares each picture with it.
    m_size = size;
    return true;
}

void CXShmPresenter::Release() {
    // The server handles the detach after every put already sent, so a buffer still being read
    // may go at once.
    for (Buffer& buffer : m_buffers) {
        if (buffer.memory) {
            xcb_shm_detach(m_connection, buffer.segment);
            shmdt(buffer.memory);
        }
        buffer = Buffer{};
    }
    // An empty size makes the next Put allocate again.
    m_size = QSize();
}

bool CXShmPresenter::Drain(Buffer& waitFor) {
    for (;;) {
        const bool wait = waitFor.pending;
        // When waitFor is not pending, this only polls, so the loop ends as soon as the queue is
        // empty; when it is pending, it blocks for the next event.
        xcb_generic_event_t* event = wait ? xcb_wait_for_event(m_connection) : xcb_poll_for_event(m_connection);
        if (!event) {
            // Null from a poll means the queue is empty; null from a wait means the connection
            // failed.
            return !wait && !xcb_connection_has_error(m_connection);
        }
        // The high bit marks events sent by another client; masking it off leaves the event code.
        const uint8_t type = event->response_type & 0x7f;
        if (type == 0) {  // an error: most likely the window is gone
            std::free(event);
            return false;
        }
        if (type == m_completionEvent) {
            const auto* done = reinterpret_cast<const xcb_shm_completion_event_t*>(event);
            for (Buffer& buffer : m_buffers) {
                if (buffer.segment == done->shmseg) {
                    buffer.pending = false;
                }
            }
        }
        std::free(event);
    }
}

bool CXShmPresenter::Put(const QImage& picture) {
    if (m_failed || picture.isNull() ||
        (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32)) {
        return false;
    }
    // A change of picture size reallocates both buffers; if that fails, the presenter is given up
    // for good.
    if (picture.size() != m_size && !Allocate(picture.size())) {
        m_failed = true;
        return false;
    }
    Buffer& buffer = m_buffers[m_next];
    // Buffers alternate 0, 1, 0 ..., so one is filled while the server may still read the other.
    m_next = (m_next + 1) % m_buffers.size();
    if (!Drain(buffer)) {
        m_failed = true;
        return false;
    }
    const int width = picture.width();
    const int height = picture.height();
    const size_t row = static_cast<size_t>(width) * 4;
    // Copied row by row through constScanLine, so the segment is packed at width*4 bytes a row
    // whatever the picture's stride.
    for (int y = 0; y < height; ++y) {
        std::memcpy(buffer.memory + row * static_cast<size_t>(y), picture.constScanLine(y), row);
    }
    // The send_event argument of 1 asks the server for a completion event once it has read the
    // segment.
    xcb_shm_put_image(m_connection, m_window, m_gc, static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                      0, 0, static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, 0, m_depth,
                      XCB_IMAGE_FORMAT_Z_PIXMAP, 1, buffer.segment, 0);
    // Set before the flush, so the next Drain on this buffer waits for this put's completion.
    buffer.pending = true;
    // A flush result of zero or less means the connection has failed.
    if (xcb_flush(m_connection) <= 0) {
        m_failed = true;
        return false;
    }
    return true;
}

}  // namespace zk
