/*
 * Paints a text label over a saved copy of the parent's pixels. CaptureBackground has to come
 * after the label has its geometry, because it cuts the parent image at that rectangle. Each paint
 * draws that copy, then the text at the top left in a font sized by FontHeight.
 */
#include "ui/skin/QELText.h"

#include "ui/skin/QELMemDC.h"

#include <QFont>
#include <QPainter>

namespace zk {

CQELText::CQELText(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CQELText::CaptureBackground(const QImage& parentBackground) {
    m_background = parentBackground.copy(geometry());
    update();
}

void CQELText::setText(const QString& text) {
    if (text == m_text) {
        return;  // the ticks set the same time and place many times a second
    }
    m_text = text;
    update();
}

int CQELText::FontHeight(int points, int dpi) {
    // MulDiv: the product divided with rounding to the nearest integer.
    const long long product = static_cast<long long>(points) * dpi;
    // Example: 10 points at 96 dpi gives (960 + 36) / 72 = 13, returned as -13, which paintEvent
    // negates back to 13 pixels.
    return -static_cast<int>((product + 36) / 72);
}

void CQELText::paintEvent(QPaintEvent*) {
    QPainter screen(this);
    const QRect r = rect();
    CQELMemDC painter(&screen, r, false);
    if (!m_background.isNull()) {
        painter.drawImage(QPoint(0, 0), m_background, QRect(QPoint(0, 0), r.size()));
    }
    QFont font(m_fontFace);
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Normal);
    font.setPixelSize(-FontHeight(m_fontSize, logicalDpiY()));
    painter.setFont(font);
    painter.setPen(m_textColor);
    painter.setClipRect(r);
    painter.drawText(r, Qt::AlignLeft | Qt::AlignTop, m_text);
}

}  // namespace zk
