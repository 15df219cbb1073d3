#include "playback/view/QELVideoView.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QPainter>

namespace zk {

CQELVideoView::CQELVideoView(QWidget* parent) : QWidget(parent), m_paneSize(QSize(0, 0)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

void CQELVideoView::PresentFrame(const QImage& frame) {
    if (!frame.isNull()) {
        QMutexLocker lock(&m_mutex);
        m_frame = frame;  // a frame without a picture leaves the last one showing
    }
    ++m_presented;
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

void CQELVideoView::Clear() {
    {
        QMutexLocker lock(&m_mutex);
        m_frame = QImage();
    }
    update();
}

QImage CQELVideoView::currentFrame() const {
    QMutexLocker lock(&m_mutex);
    return m_frame;
}

void CQELVideoView::paintEvent(QPaintEvent*) {
    const QImage frame = currentFrame();
    QPainter painter(this);
    if (frame.isNull()) {
        painter.fillRect(rect(), Qt::black);  // no picture yet, or none any more
        return;
    }
    painter.setCompositionMode(QPainter::CompositionMode_Source);  // opaque: no blending
    if (frame.size() == size()) {
        painter.drawImage(QPoint(0, 0), frame);  // the usual case: scaled in the pipeline
    } else {
        painter.drawImage(rect(), frame);  // between a resize and the next picture
    }
}

void CQELVideoView::resizeEvent(QResizeEvent* event) {
    m_paneSize = size();
    QWidget::resizeEvent(event);
}

}  // namespace zk
