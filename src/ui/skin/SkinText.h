#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>
#include <QString>

namespace zk {

// Texts drawn on the skin's pictures at run time, so that they are in the user's language: the
// artwork's face (it covers Hangul, kana, Han and Cyrillic) at a size in pixels, and its colours.
inline QFont SkinFont(int pixels, bool bold = false) {
    QFont font(QStringLiteral("Noto Sans CJK KR"));
    font.setPixelSize(pixels);
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    return font;
}

inline const QColor kSkinTitleColor(0xe4, 0xe7, 0xea);
inline const QColor kSkinTextColor(0xa9, 0xa9, 0xa9);
inline const QColor kSkinCaptionColor(0xd6, 0xda, 0xdf);

// One line in the given rectangle, shrunk (down to 9 pixels) until it fits.
inline void DrawSkinText(QPainter& painter, const QRect& rect, int flags, const QString& text,
                         int pixels, bool bold, const QColor& color) {
    QFont font = SkinFont(pixels, bold);
    while (pixels > 9 && QFontMetrics(font).horizontalAdvance(text) > rect.width()) {
        font = SkinFont(--pixels, bold);
    }
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, flags | Qt::TextSingleLine, text);
}

// A skinned button's caption (its picture has none): the artwork's size and colour for it.
template <typename Button>
void SetSkinCaption(Button* button, const QString& caption) {
    button->setFont(SkinFont(button->height() / 2 - 1, true));
    button->setTextColor(kSkinCaptionColor);
    button->setText(caption);
}

}  // namespace zk
