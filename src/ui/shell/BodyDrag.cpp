/*
 * Moves a frameless window when the user drags its body with the left button, by filtering the
 * window's own mouse events. A press records the pointer's offset from the frame's top-left, each
 * later move with the button held puts the frame at the pointer minus that offset, and a release
 * ends the drag.
 */
#include "ui/shell/BodyDrag.h"

#include <QMouseEvent>
#include <QWidget>

namespace zk {

CBodyDrag::CBodyDrag(QWidget* window, std::function<bool()> allowed)
    : QObject(window), m_window(window), m_allowed(std::move(allowed)) {
    window->installEventFilter(this);
}

bool CBodyDrag::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && (!m_allowed || m_allowed())) {
            m_dragging = true;
            m_offset = mouse->globalPosition().toPoint() - m_window->frameGeometry().topLeft();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The button test stops the move if the release was never seen here.
        if (m_dragging && (mouse->buttons() & Qt::LeftButton)) {
            m_window->move(mouse->globalPosition().toPoint() - m_offset);
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        break;
    default:
        break;
    }
    return false;  // the window handles the event as well
}

}  // namespace zk
