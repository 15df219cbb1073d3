/*
 * Draws a skinned push button from per-state bitmaps and can shape it with an optional mask
 * bitmap. LoadStateBitmaps loads the pictures and sets the widget mask from BuildRegionFromMask.
 * paintEvent picks a picture by state and draws the caption over it. The enter, leave, press and
 * move handlers keep m_hovering up to date, and paintEvent reads it to choose the hover picture.
 */
#include "ui/skin/QELButton.h"

#include "ui/skin/QELMemDC.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

namespace zk {

CQELButton::CQELButton(QWidget* parent) : QAbstractButton(parent) {
    m_textColor = palette().color(QPalette::ButtonText);
    setAttribute(Qt::WA_OpaquePaintEvent);  // the picture covers the whole button
    setAttribute(Qt::WA_Hover);
}

void CQELButton::LoadStateBitmaps(int normal, int pressed, int hover, int disabled, int focus,
                                  int mask) {
    // An id of zero or less gives a null pixmap, which paintEvent replaces with the palette's
    // button colour; a missing disabled picture falls back to the normal one.
    auto load = [](int id) { return id > 0 ? LoadSkinBitmap(id) : QPixmap(); };
    m_normal = load(normal);
    m_pressed = load(pressed);
    m_hover = load(hover);
    m_focus = load(focus);
    m_disabled = disabled > 0 ? load(disabled) : load(normal);
    m_mask = load(mask);
    if (!m_mask.isNull()) {
        setMask(BuildRegionFromMask(m_mask.toImage()));
    }
    update();
}

void CQELButton::SetTipText(const QString& text) {
    setToolTip(text);
}

void CQELButton::SetCheck(int state) {
    m_checked = state != 0;
    update();
}

QRegion CQELButton::BuildRegionFromMask(const QImage& mask) {
    QRegion region;
    if (mask.isNull()) {
        return region;
    }
    const QImage image = mask.convertToFormat(QImage::Format_RGB32);
    const QRgb white = qRgb(255, 255, 255);
    // Each row is scanned for runs of non-white pixels, and each run is added as a rectangle one
    // pixel high. Example: a row of white, dark, dark, white, dark gives x 1 width 2, then x 4
    // width 1, closed at the last column.
    for (int y = image.height() - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int start = -1;
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is forced to opaque first, so only the colour decides what lies outside the
            // shape.
            const bool shape = (row[x] | 0xFF000000u) != white;
            if (shape && start < 0) {
                start = x;
            }
            if (start >= 0 && (!shape || x == image.width() - 1)) {
                // A run that reaches the last column ends there, that column included.
                const int end = shape ? x + 1 : x;
                region += QRect(start, y, end - start, 1);
                start = -1;
            }
        }
    }
    return region;
}

void CQELButton::paintEvent(QPaintEvent*) {
    QPainter screen(this);
    CQELMemDC painter(&screen, rect(), false);
    const QRect r = rect();
    // Two pixels of margin on each side of the caption.
    QRect text = r.adjusted(2, 0, -2, 0);
    painter.setFont(font());
    const QColor face = palette().color(QPalette::Button);
    auto draw = [&](const QPixmap& picture) {
        if (picture.isNull()) {
            painter.fillRect(r, face);
        } else {
            TileBitmap(painter, picture, r);
        }
    };
    if (!isEnabled()) {
        draw(m_disabled);
        // Engraved: a light caption, then the grey one a pixel up and to the left.
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, this->text());
        text.translate(-1, -1);
        painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    } else if (isDown() || m_checked) {
        draw(m_pressed);
        text.translate(1, 1);
        painter.setPen(m_textColor);
    } else {
        // Without a normal picture the plain face colour is used even if hover or focus pictures
        // exist; hover takes priority over focus.
        if (m_normal.isNull()) {
            painter.fillRect(r, face);
        } else if (m_hovering && !m_hover.isNull()) {
            TileBitmap(painter, m_hover, r);
        } else if (hasFocus() && !m_focus.isNull()) {
            TileBitmap(painter, m_focus, r);
        } else {
            TileBitmap(painter, m_normal, r);
        }
        painter.setPen(m_textColor);
    }
    painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, this->text());
}

void CQELButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CQELButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CQELButton::mousePressEvent(QMouseEvent* event) {
    m_hovering = false;  // pressed, not hovering, until the pointer moves again
    QAbstractButton::mousePressEvent(event);
}

void CQELButton::mouseMoveEvent(QMouseEvent* event) {
    // Hover returns only on a move inside the button with no button held, after a press has
    // cleared it.
    if (event->buttons() == Qt::NoButton && !m_hovering && rect().contains(event->position().toPoint())) {
        m_hovering = true;
        update();
    }
    QAbstractButton::mouseMoveEvent(event);
}

void CQELButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click is a second press, so it gives a second click.
    mousePressEvent(event);
}

}  // namespace zk
