#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QWidget;

namespace zk {

// Lets the user move a caption-less window by dragging its body: a left press that reaches the
// window itself (on its skin, or passed on by a control that did not take it) starts the move.
// The window owns it; the window's own mouse handlers still see every event.
class CBodyDrag : public QObject {
public:
    // allowed, when given, is asked at each press (a window may forbid moving in some modes).
    explicit CBodyDrag(QWidget* window, std::function<bool()> allowed = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    std::function<bool()> m_allowed;
    QPoint m_offset;
    bool m_dragging = false;
};

}  // namespace zk
