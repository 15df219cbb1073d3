#pragma once

#include <QPainter>
#include <QPixmap>
#include <QRect>

namespace zk {

// Flicker-free painting: everything drawn through this painter lands in an off-screen picture
// of the rectangle, which is copied to the target in one go when the object is destroyed. It
// lives for one paint pass, inside the target painter's lifetime.
//
// copyFirst on: the buffer starts as what the target shows (a picture target is copied; a
// widget target keeps its pixels wherever this pass draws nothing). Off: the buffer starts as
// the target's background colour.
class CQELMemDC : public QPainter {
public:
    CQELMemDC(QPainter* target, const QRect& rect, bool copyFirst);
    ~CQELMemDC();
    CQELMemDC(const CQELMemDC&) = delete;
    CQELMemDC& operator=(const CQELMemDC&) = delete;

private:
    QPainter* m_target;
    QRect m_rect;
    QPixmap m_buffer;
};

// A skin picture by resource number (":/skin/<id>.png"); an unknown number gives an empty
// picture, which callers test for.
QPixmap LoadSkinBitmap(int id);

// Draws a picture repeated from the rectangle's top-left corner, the last column and row cut
// to what is left of the rectangle.
void TileBitmap(QPainter& painter, const QPixmap& bitmap, const QRect& rect);

}  // namespace zk
