#include "playback/view/QELVideoView.h"

#include "playback/view/XShmPresenter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPainter>
#include <QWindow>
#include <QRegion>

namespace zk {

namespace {

bool PanesOwnWindows() {
    // ZK_DIRECT_PANES=0 keeps every picture on the window thread (to compare the two ways).
    return QGuiApplication::platformName() == QLatin1String("xcb") &&
           qgetenv("ZK_DIRECT_PANES") != "0";
}

}  // namespace

CQELVideoView::CQELVideoView(QWidget* parent)
    : QWidget(parent), m_paneSize(QSize(0, 0)), m_direct(PanesOwnWindows()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    if (m_direct) {
        // Only the pane gets a window of its own: its siblings (the skin's buttons and labels)
        // and its parent stay drawn as they are.
        QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_NativeWindow);
    }
}

CQELVideoView::~CQELVideoView() {
    QMutexLocker lock(&m_presenterMutex);
    m_presenter.reset();
}

void CQELVideoView::PresentFrame(const QImage& frame) {
    if (!frame.isNull()) {
        QMutexLocker lock(&m_mutex);
        m_frame = frame;  // a frame without a picture leaves the last one showing
    }
    bool put = false;
    if (!frame.isNull() && frame.size() == m_paneSize.load() && m_unitScale.load()) {
        QMutexLocker lock(&m_presenterMutex);
        put = m_presenter && m_presenter->Put(frame);
    }
    ++m_presented;
    if (put) {
        ++m_putDirectly;
    } else {
        QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
    }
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

bool CQELVideoView::event(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::WinIdChange || type == QEvent::Show) {
        FollowNativeWindow();
    }
    if (m_direct && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show ||
                     type == QEvent::Hide)) {
        // The pane's window covered this area of its parent, whose own picture there is stale
        // (the pictures went to the pane's window only): what the pane leaves is painted anew.
        if (QWidget* parent = parentWidget()) {
            const QRect now = isVisible() ? geometry() : QRect();
            if (!m_covered.isEmpty() && m_covered != now) {
                parent->update(QRegion(m_covered).subtracted(now));
            }
            m_covered = now;
        }
    }
    return QWidget::event(event);
}

bool CQELVideoView::eventFilter(QObject* watched, QEvent* event) {
    // The pictures put to the pane's window never reach the window's backing store: an area
    // uncovered again (a window closed over the pane) is painted from the latest picture, not
    // flushed from that stale store. The repaint is asked for before the window handles the
    // exposure, so both happen in one go.
    if (event->type() == QEvent::Expose && watched == windowHandle()) {
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void CQELVideoView::FollowNativeWindow() {
    if (!m_direct) {
        return;
    }
    if (QWindow* handle = windowHandle()) {
        handle->removeEventFilter(this);
        handle->installEventFilter(this);
    }
    const WId window = internalWinId();
    QMutexLocker lock(&m_presenterMutex);
    m_presenter.reset();  // a new window, or none: the old one's presenter must not draw
    if (window != 0) {
        m_presenter = CXShmPresenter::Create(QString::fromLocal8Bit(qgetenv("DISPLAY")),
                                             static_cast<uint32_t>(window));
    }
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
    m_unitScale = devicePixelRatioF() == 1.0;
    m_paneSize = size();
    QWidget::resizeEvent(event);
}

}  // namespace zk
