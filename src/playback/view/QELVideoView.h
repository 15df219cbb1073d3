#pragma once

#include "playback/VideoWindow.h"

#include <QImage>
#include <QMutex>
#include <QWidget>

#include <atomic>
#include <memory>

namespace zk {

class CXShmPresenter;

// A video pane: paints the latest picture of its camera stretched to its whole area (no
// aspect correction) and never erases its background, so nothing flickers between pictures.
// Pictures arrive on a streaming thread already scaled to the pane. On an X display the pane
// has a window of its own and each picture goes to it from that thread through shared memory;
// elsewhere, and whenever that is not possible, the window thread paints it.
class CQELVideoView : public QWidget, public IQELVideoWindow {
    Q_OBJECT
public:
    explicit CQELVideoView(QWidget* parent = nullptr);
    ~CQELVideoView() override;

    QSize PaneSize() const override { return m_paneSize.load(); }
    void PresentFrame(const QImage& frame) override;
    // Forgets the picture: the pane is empty (black) until the next recording's first one.
    void Clear();

    // The last picture painted (for tests and the repaint of a paused pane).
    QImage currentFrame() const;
    int framesPresented() const { return m_presented.load(); }
    // How many of them went to the pane's own window without the window thread.
    int framesPutDirectly() const { return m_putDirectly.load(); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FollowNativeWindow();

    mutable QMutex m_mutex;
    QImage m_frame;
    std::atomic<QSize> m_paneSize;
    std::atomic<int> m_presented{0};
    std::atomic<int> m_putDirectly{0};
    const bool m_direct;  // an X display: the pane is a window of its own
    QMutex m_presenterMutex;
    std::unique_ptr<CXShmPresenter> m_presenter;  // guarded by m_presenterMutex
    std::atomic<bool> m_unitScale{true};  // one picture pixel per window pixel
    QRect m_covered;  // the parent's area under the pane's window; window thread only
};

}  // namespace zk
