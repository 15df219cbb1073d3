/*
 * Draws the G-sensor pop-up, a fixed-size frameless tool window centred on the primary screen. It
 * paints a skin background, a title and axis captions, the traces from the text data and a marker
 * at the playback position. SetPosition repaints only when the position actually changes. The
 * close button only emits closeRequested, so hiding the window is left to the owner.
 */
#include "dialogs/gsensor/GSensorDlg.h"

#include "ui/skin/SkinText.h"
#include "drivingdata/GSensorGraph.h"
#include "ui/shell/BodyDrag.h"
#include "ui/skin/QELButton.h"
#include "ui/skin/QELMemDC.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace zk {

namespace {
// Plot area shared by the traces, the position marker and the centred time caption, in the
// dialog's own pixels.
constexpr GraphRect kPlot{54, 80, 534, 248};
}

CGSensorDlg::CGSensorDlg(QWidget* owner) : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint) {
    // paintEvent covers the whole rect with the background picture, so Qt does not need to clear
    // it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    new CBodyDrag(this);  // dragged by its body
    setFixedSize(550, 290);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The window is 550 × 290, so moving it by half that, (275, 145), from the screen centre
        // centres it.
        move(screen->geometry().center() - QPoint(275, 145));
    }
    m_close = new CQELButton(this);
    m_close->setObjectName(QStringLiteral("1130"));
    m_close->LoadStateBitmaps(145, 147, 146, 0, 145, 145);
    m_close->setGeometry(476, 8, 65, 28);
    SetSkinCaption(m_close, tr("닫기"));
    connect(m_close, &CQELButton::clicked, this, &CGSensorDlg::closeRequested);
}

void CGSensorDlg::SetPosition(uint32_t positionMs) {
    if (positionMs != m_position) {
        m_position = positionMs;
        update();
    }
}

void CGSensorDlg::paintEvent(QPaintEvent*) {
    QPainter screen(this);
    CQELMemDC painter(&screen, rect(), false);
    painter.drawPixmap(rect(), LoadSkinBitmap(130));
    DrawSkinText(painter, QRect(16, 8, 300, 30), Qt::AlignVCenter, tr("G-Sensor 그래프"), 15, true,
                 kSkinTitleColor);
    DrawSkinText(painter, QRect(4, 50, 90, 20), Qt::AlignLeft | Qt::AlignVCenter, tr("센서값"), 11,
                 true, kSkinTextColor);
    // The time caption is 90 px wide and centred under the plot: (54 + 534) / 2 − 45 = 249.
    DrawSkinText(painter, QRect((kPlot.left + kPlot.right) / 2 - 45, 266, 90, 18), Qt::AlignCenter, tr("시간"),
                 11, true, kSkinTextColor);
    DrawGSensorTraces(painter, kPlot, m_data);
    DrawPositionMarker(painter, kPlot, m_position);
}

}  // namespace zk
