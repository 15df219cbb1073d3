#include "dialogs/zoom/ZoomDlg.h"

#include "ui/shell/BodyDrag.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace zk {

namespace {

const QColor kOwnArea(150, 150, 150);

}  // namespace

CZoomDlg::CZoomDlg(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(tr("Zoom"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    new CBodyDrag(this);  // dragged by its body
    setSizeGripEnabled(false);
    setGeometry(kInitialRect);
    m_pointer = [] { return QCursor::pos(); };
    // Reading the screen needs an X server; other display servers do not let a client read it.
    m_readsScreen = QGuiApplication::platformName() == QLatin1String("xcb");
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &CZoomDlg::MagnifyTick);
    m_timer->start(kTimerPeriodMs);
}

QRect CZoomDlg::SourceRect(QSize screen, QSize clientSize, QPoint pointer, int factor) {
    const int width = clientSize.width() / factor;
    const int height = clientSize.height() / factor;
    int x = pointer.x() - width / 2;
    int y = pointer.y() - height / 2;
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (x + width > screen.width()) {
        x = screen.width() - width;
    }
    if (y + height > screen.height()) {
        y = screen.height() - height;
    }
    return QRect(x, y, width, height);
}

void CZoomDlg::MagnifyTick() {
    // Hidden, nothing would show the picture: the tick costs nothing then.
    if (!isVisible()) {
        return;
    }
    const QPoint pointer = m_pointer();
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen) {
        screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return;
    }
    const QRect screenRect = screen->geometry();
    const QRect local = SourceRect(screenRect.size(), size(), pointer - screenRect.topLeft());
    if (local.width() <= 0 || local.height() <= 0) {
        return;
    }
    const QRect source = local.translated(screenRect.topLeft());
    QImage picture = GrabSource(source, screenRect);
    {
        QPainter painter(&picture);
        // The zoom window's own area is grey: it never magnifies its own picture.
        const QRect own = QRect(mapToGlobal(QPoint(0, 0)), size()).intersected(source);
        if (!own.isEmpty()) {
            painter.fillRect(own.translated(-source.topLeft()), kOwnArea);
        }
    }
    if (m_picture.size() != size()) {
        m_picture = QImage(size(), QImage::Format_RGB32);
        m_picture.fill(Qt::black);
    }
    QPainter enlarge(&m_picture);
    enlarge.setRenderHint(QPainter::SmoothPixmapTransform, false);
    enlarge.drawImage(QRect(0, 0, local.width() * kZoomFactor, local.height() * kZoomFactor), picture);
    enlarge.end();
    update();
}

QImage CZoomDlg::GrabSource(const QRect& source, const QRect& screenRect) {
    if (m_readsScreen) {
        QScreen* screen = QGuiApplication::screenAt(source.center());
        if (!screen) {
            screen = QGuiApplication::primaryScreen();
        }
        // Only the source rectangle travels from the display server.
        const QPoint at = source.topLeft() - screenRect.topLeft();
        const QImage grabbed =
            screen->grabWindow(0, at.x(), at.y(), source.width(), source.height()).toImage();
        if (grabbed.size() == source.size()) {
            return grabbed.convertToFormat(QImage::Format_RGB32);
        }
    }
    // The viewer's own windows, each where it stands on the screen.
    QImage image(source.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == this || !window->isVisible() || window->isMinimized()) {
            continue;
        }
        const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
        const QRect shown = area.intersected(source);
        if (shown.isEmpty()) {
            continue;
        }
        window->render(&painter, shown.topLeft() - source.topLeft(),
                       QRegion(shown.translated(-area.topLeft())), QWidget::DrawChildren);
    }
    return image;
}

void CZoomDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_picture.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    painter.drawImage(0, 0, m_picture);
}

void CZoomDlg::keyPressEvent(QKeyEvent* event) {
    // Escape and Enter hide the window, as its close box does.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        hide();
        emit hiddenByUser();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void CZoomDlg::closeEvent(QCloseEvent* event) {
    // The close box hides; the window lives as long as the main window.
    event->ignore();
    hide();
    emit hiddenByUser();
}

}  // namespace zk
