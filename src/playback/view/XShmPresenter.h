#pragma once

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace zk {

// Puts a pane's pictures straight into its own X window through shared memory, from the
// camera's streaming thread: the window thread neither paints nor flushes them, and the server
// is never waited for (each put is answered by a completion event, read before its buffer is
// written again). Only for a local X server with MIT-SHM and a 24-bit true-colour window whose
// pixels are laid out as the pane's 32-bit RGB pictures; Create answers null otherwise.
class CXShmPresenter {
public:
    // display: the X display's name (a local one: ":0", "unix:0"); window: the pane's own X
    // window.
    static std::unique_ptr<CXShmPresenter> Create(const QString& display, uint32_t window);
    ~CXShmPresenter();
    CXShmPresenter(const CXShmPresenter&) = delete;
    CXShmPresenter& operator=(const CXShmPresenter&) = delete;

    // Shows picture (32-bit RGB) at the window's top-left corner. False when it cannot (the
    // window or the connection is gone): the caller paints it the ordinary way, and so do all
    // later pictures. One caller at a time.
    bool Put(const QImage& picture);

private:
    struct Buffer {
        uint32_t segment = 0;  // the server's name of the shared memory
        uint8_t* memory = nullptr;
        bool pending = false;  // the server may still be reading it
    };

    CXShmPresenter(xcb_connection_t* connection, uint32_t window, uint8_t depth, uint8_t completion);
    bool Allocate(QSize size);
    void Release();
    // Reads the completions (and errors) that have arrived, and waits until waitFor is free.
    bool Drain(Buffer& waitFor);

    xcb_connection_t* m_connection;
    uint32_t m_window;
    uint32_t m_gc = 0;
    uint8_t m_depth;
    uint8_t m_completionEvent;  // the extension's completion event code
    QSize m_size;
    std::array<Buffer, 2> m_buffers{};
    size_t m_next = 0;
    bool m_failed = false;
};

}  // namespace zk
