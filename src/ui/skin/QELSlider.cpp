/*
 * Draws and drives the skinned horizontal slider. LoadTrackBitmaps sizes the widget to the track
 * picture and LoadKnobBitmaps adds a knob; the owner sets m_minimum and m_maximum before
 * SetSliderPos. ValueToPixel and PixelToValue convert between values and knob-centre pixels, and
 * painting, dragging and the SetSliderPos repaint test all rely on them. paintEvent draws through
 * a CQELMemDC buffer, while presses and moves go through DragTo, which emits dragged; a left
 * release and each handled key emit changed.
 */
#include "ui/skin/QELSlider.h"

#include <algorithm>

#include "ui/skin/QELMemDC.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <cmath>

namespace zk {

CQELSlider::CQELSlider(QWidget* parent, int controlId) : QWidget(parent), m_controlId(controlId) {
    // paintEvent covers its rectangle through a buffer that starts as the background colour, so Qt
    // is told not to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

// On failure both pictures are cleared and false is returned. On success the track picture's size
// becomes the slider's width, height and client rectangle, which ValueToPixel scales against.
bool CQELSlider::LoadTrackBitmaps(int track, int filled) {
    m_track = LoadSkinBitmap(track);
    m_filled = LoadSkinBitmap(filled);
    if (m_track.isNull() || m_filled.isNull()) {
        m_track = QPixmap();
        m_filled = QPixmap();
        return false;
    }
    m_width = m_track.width();
    m_height = m_track.height();
    resize(m_width, m_height);
    m_client = QRect(0, 0, m_width, m_height);
    m_hasTrack = true;
    update();
    return true;
}

// Both knob pictures must load or neither is kept; the knob width sets the margin at each end of
// the travel.
bool CQELSlider::LoadKnobBitmaps(int knob, int pressedKnob) {
    m_knob = LoadSkinBitmap(knob);
    m_knobPressed = LoadSkinBitmap(pressedKnob);
    if (m_knob.isNull() || m_knobPressed.isNull()) {
        m_knob = QPixmap();
        m_knobPressed = QPixmap();
        return false;
    }
    m_knobWidth = m_knob.width();
    m_knobHeight = m_knob.height();
    m_hasKnob = true;
    if (!m_hasTrack) {
        m_width = m_client.width();
        m_height = m_client.height();
    }
    update();
    return true;
}

// The value is clamped first; a repaint is asked for only when it puts the knob on a pixel other
// than the one last painted.
void CQELSlider::SetSliderPos(int value) {
    m_position = std::max(std::min(value, m_maximum), m_minimum);
    if (ValueToPixel(m_position) != m_paintedPixel) {
        update();  // playback moves the value every tick, the knob only now and then
    }
}

// The knob centre travels from knobWidth/2 to width - knobWidth/2. Example: range 0..100, width
// 200, knob 20: value 37 gives 37/100*180 = 66.6, truncated to 66, plus 10 = 76.
int CQELSlider::ValueToPixel(int value) const {
    const double span = m_maximum - m_minimum;
    if (span == 0) {
        return m_knobWidth / 2;  // an empty range sits at the start
    }
    const double fraction = (value - m_minimum) / span * (m_width - m_knobWidth);
    return static_cast<int>(std::trunc(fraction)) + m_knobWidth / 2;
}

// Truncates toward zero. With the same numbers, x = 76 gives 66/180*100 = 36.67, so 36, one below
// the value drawn there.
int CQELSlider::PixelToValue(int x) const {
    const double travel = m_width - m_knobWidth;
    if (travel <= 0) {
        return m_minimum;  // a track no wider than the knob has one value
    }
    return static_cast<int>(
        std::trunc((x - m_knobWidth / 2) / travel * (m_maximum - m_minimum) + m_minimum));
}

void CQELSlider::paintEvent(QPaintEvent*) {
    QPainter screen(this);
    // Without a track the client rectangle is empty, so the buffer covers the whole widget.
    CQELMemDC painter(&screen, m_client.isEmpty() ? rect() : m_client, false);
    const int p = ValueToPixel(m_position);
    m_paintedPixel = p;
    if (m_hasTrack) {
        // A source rectangle of no width would mean "to the end of the picture" to the
        // painter: at the ends of the range only one of the two parts is drawn.
        const int split = std::clamp(p, 0, m_width);
        if (split < m_width) {
            painter.drawPixmap(QPoint(split, 0), m_track, QRect(split, 0, m_width - split, m_height));
        }
        if (split > 0) {
            painter.drawPixmap(QPoint(0, 0), m_filled, QRect(0, 0, split, m_height));
        }
    }
    for (int value : m_marks) {
        // A red notch over the track's lower half, under the knob.
        const int x = ValueToPixel(value);
        painter.fillRect(QRect(x - 1, m_height / 2, 3, m_height - m_height / 2), QColor(220, 30, 30));
    }
    if (m_hasKnob) {
        painter.drawPixmap(QPoint(p - m_knobWidth / 2, 0), m_dragging ? m_knobPressed : m_knob);
    }
    // Focus is tracked by focusInEvent and focusOutEvent; the owner can switch the frame off with
    // m_drawFocusFrame.
    if (m_drawFocusFrame && m_focused) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = m_client;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CQELSlider::SetMarks(std::vector<int> values) {
    m_marks = std::move(values);
    update();
}

// Subtracting the press offset keeps the same point of the knob under the pointer. The centre is
// held inside the travel, and nothing happens unless it lands off the current value's pixel; the
// new value comes from PixelToValue, clamped.
void CQELSlider::DragTo(int x) {
    int a = x - m_dragOffset;
    a = std::max(a, m_knobWidth / 2);
    a = std::min(a, m_width - m_knobWidth / 2);
    if (a != ValueToPixel(m_position)) {
        m_position = std::max(std::min(PixelToValue(a), m_maximum), m_minimum);
        update();
        emit dragged(m_position);
    }
}

void CQELSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_dragging = true;
    const int x = event->position().toPoint().x();
    // A press within half a knob width of the centre keeps that distance. Example: centre 76, knob
    // 20, press at 80 gives offset 4, and DragTo(80) lands on 76 again, so nothing is emitted; a
    // press at 120 resets the offset to 0 and sets the value to 110/180*100 = 61.
    m_dragOffset = x - ValueToPixel(m_position);
    if (std::abs(m_dragOffset) > m_knobWidth / 2) {
        m_dragOffset = 0;  // the press missed the knob: its centre jumps to the pointer
    }
    DragTo(x);
    update();
}

void CQELSlider::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        DragTo(event->position().toPoint().x());
    }
}

void CQELSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    update();
    emit changed(m_position);
}

void CQELSlider::keyPressEvent(QKeyEvent* event) {
    int value;
    switch (event->key()) {
    // Page Up and Left/Up lower the value, Page Down and Right/Down raise it; SetSliderPos clamps,
    // so stepping past an end gives the end.
    case Qt::Key_PageUp:
        value = m_position - m_pageStep;
        break;
    case Qt::Key_PageDown:
        value = m_position + m_pageStep;
        break;
    case Qt::Key_End:
        value = m_maximum;
        break;
    case Qt::Key_Home:
        value = m_minimum;
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        value = m_position - 1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        value = m_position + 1;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    SetSliderPos(value);
    emit changed(m_position);
}

void CQELSlider::focusInEvent(QFocusEvent* event) {
    m_focused = true;
    update();
    QWidget::focusInEvent(event);
}

void CQELSlider::focusOutEvent(QFocusEvent* event) {
    m_focused = false;
    update();
    QWidget::focusOutEvent(event);
}

}  // namespace zk
