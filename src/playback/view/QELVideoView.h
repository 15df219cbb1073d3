#pragma once

#include "playback/VideoWindow.h"

#include <QImage>
#include <QMutex>
#include <QWidget>

#include <atomic>

namespace zk {

// A video pane: paints the latest picture of its camera stretched to its whole area (no
// aspect correction) and never erases its background, so nothing flickers between pictures.
// Pictures arrive on a streaming thread already scaled to the pane; the paint happens on the
// window thread.
class CQELVideoView : public QWidget, public IQELVideoWindow {
    Q_OBJECT
public:
    explicit CQELVideoView(QWidget* parent = nullptr);

    QSize PaneSize() const override { return m_paneSize.load(); }
    void PresentFrame(const QImage& frame) override;
    // Forgets the picture: the pane is empty (black) until the next recording's first one.
    void Clear();

    // The last picture painted (for tests and the repaint of a paused pane).
    QImage currentFrame() const;
    int framesPresented() const { return m_presented.load(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    mutable QMutex m_mutex;
    QImage m_frame;
    std::atomic<QSize> m_paneSize;
    std::atomic<int> m_presented{0};
};

}  // namespace zk
