#pragma once

#include <QDialog>
#include <functional>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

class QTimer;

namespace zk {

// The screen magnifier: a small resizable pop-up that shows the part of the screen around the
// mouse pointer enlarged twice, refreshed every 40 ms. Its own area shows grey, so it never
// magnifies its own picture; it is dragged by its body.
//
// On X11 each tick reads only the source rectangle from the screen. Where the display server
// forbids reading the screen (Wayland, offscreen), the viewer's own windows are drawn instead.
class CZoomDlg : public QDialog {
    Q_OBJECT
public:
    explicit CZoomDlg(QWidget* owner);

    static constexpr int kZoomFactor = 2;
    static constexpr int kTimerPeriodMs = 40;  // TIMER_ZOOM: the magnifier follows at 25 per second
    static constexpr QRect kInitialRect{850, 465, 425, 330};

    // The part of the screen that a client area of clientSize shows around pointer: client
    // size / factor, centred on the pointer, kept inside the screen.
    static QRect SourceRect(QSize screen, QSize clientSize, QPoint pointer, int factor = kZoomFactor);

    // One refresh: reads the source rectangle around the pointer and draws it enlarged.
    void MagnifyTick();

    // What the last tick drew (client-sized).
    const QImage& picture() const { return m_picture; }
    // True when ticks read the screen; false when they draw the viewer's own windows.
    bool readsScreen() const { return m_readsScreen; }

    // Where the pointer is; a test puts it somewhere else.
    void SetPointerSource(std::function<QPoint()> pointer) { m_pointer = std::move(pointer); }

signals:
    // The user hid the window itself (close box, Escape, Enter).
    void hiddenByUser();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QImage GrabSource(const QRect& source, const QRect& screenRect);

    QTimer* m_timer = nullptr;
    QImage m_picture;
    bool m_readsScreen = false;
    std::function<QPoint()> m_pointer;
};

}  // namespace zk
