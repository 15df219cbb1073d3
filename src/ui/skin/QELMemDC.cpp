#include "ui/skin/QELMemDC.h"

#include <QImage>
#include <QWidget>

// The pictures are compiled into this static library; their registration has to be asked for.
static void InitSkinResources() {
    static const bool done = [] {
        Q_INIT_RESOURCE(skin);
        return true;
    }();
    (void)done;
}

namespace zk {

namespace {

QColor BackgroundOf(QPainter* target) {
    if (auto* widget = dynamic_cast<QWidget*>(target->device())) {
        return widget->palette().color(widget->backgroundRole());
    }
    return target->background().color();
}

}  // namespace

CQELMemDC::CQELMemDC(QPainter* target, const QRect& rect, bool copyFirst)
    : m_target(target), m_rect(rect.normalized()), m_buffer(m_rect.size().expandedTo(QSize(1, 1))) {
    QPaintDevice* device = target->device();
    if (copyFirst) {
        if (auto* image = dynamic_cast<QImage*>(device)) {
            m_buffer = QPixmap::fromImage(image->copy(m_rect));
        } else if (auto* pixmap = dynamic_cast<QPixmap*>(device)) {
            m_buffer = pixmap->copy(m_rect);
        } else {
            // A widget's pixels cannot be read back while it paints: start transparent, so
            // the flush leaves them wherever nothing was drawn.
            m_buffer.fill(Qt::transparent);
        }
    } else {
        m_buffer.fill(BackgroundOf(target));
    }
    begin(&m_buffer);
    // Drawing at the target's coordinates lands in the buffer; anything outside is clipped.
    translate(-m_rect.topLeft());
}

CQELMemDC::~CQELMemDC() {
    end();
    if (!m_rect.isEmpty()) {
        m_target->drawPixmap(m_rect.topLeft(), m_buffer, QRect(QPoint(0, 0), m_rect.size()));
    }
}

QPixmap LoadSkinBitmap(int id) {
    InitSkinResources();
    return QPixmap(QStringLiteral(":/skin/%1.png").arg(id));
}

void TileBitmap(QPainter& painter, const QPixmap& bitmap, const QRect& rect) {
    if (bitmap.isNull()) {
        return;
    }
    for (int y = rect.top(); y <= rect.bottom(); y += bitmap.height()) {
        for (int x = rect.left(); x <= rect.right(); x += bitmap.width()) {
            const int w = std::min(bitmap.width(), rect.right() + 1 - x);
            const int h = std::min(bitmap.height(), rect.bottom() + 1 - y);
            painter.drawPixmap(QPoint(x, y), bitmap, QRect(0, 0, w, h));
        }
    }
}

}  // namespace zk
