#pragma once

#include <QImage>
#include <QSize>

namespace zk {

// Where a camera's pictures go: a video pane, or a counter in tools and tests. Frames arrive
// on a streaming thread; an implementation hands them to its own thread.
class IQELVideoWindow {
public:
    virtual ~IQELVideoWindow() = default;
    // The size pictures are scaled to before they arrive; empty: native size, not converted
    // (the picture then arrives as a null image and only counts).
    virtual QSize PaneSize() const = 0;
    virtual void PresentFrame(const QImage& frame) = 0;
};

// The viewer's sound level, 0 (silent) to 65535 (full), for every graph now and later.
void SetOutputVolume(uint16_t level);
uint16_t OutputVolume();

}  // namespace zk
