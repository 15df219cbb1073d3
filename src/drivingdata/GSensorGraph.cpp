/*
 * Draws a 60-second G-sensor graph: one polyline per axis around the rectangle's vertical centre,
 * and an orange line at the playback position. Both save and restore the painter, so the caller's
 * state is kept.
 */
#include "drivingdata/GSensorGraph.h"

#include "drivingdata/QELTextData.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>

namespace zk {

void DrawGSensorTraces(QPainter& painter, const GraphRect& rect, const CQELTextData* data) {
    if (!data || data->m_gsensor.empty()) {
        return;
    }
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const int centre = rect.top + height / 2;
    const double xScale = width / 60000.0;
    // Full scale comes from the first sample's kind; with height 200 and kind 2, a value of 256
    // sits 50 pixels above centre.
    const double yScale = height * 0.5 / (data->m_gsensor.front().kind == 2 ? 512.0 : 128.0);
    const struct {
        int32_t GSensorSample::*axis;
        QColor colour;
    } kTraces[] = {
        {&GSensorSample::x, QColor(0, 255, 0)},
        {&GSensorSample::y, QColor(255, 0, 0)},
        {&GSensorSample::z, QColor(0, 0, 255)},
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const auto& trace : kTraces) {
        QPolygon line;
        line.reserve(static_cast<int>(data->m_gsensor.size()) + 1);
        // Each trace starts at the left edge on the centre line, so the first sample is joined to
        // it.
        line << QPoint(rect.left, centre);
        for (const GSensorSample& s : data->m_gsensor) {
            // Samples past 60 s lie beyond the graph's width and are left out.
            if (s.stamp > 60000) {
                continue;
            }
            line << QPoint(static_cast<int>(rect.left + s.stamp * xScale),
                           static_cast<int>(centre - s.*(trace.axis) * yScale));
        }
        painter.setPen(QPen(trace.colour, 1));
        painter.drawPolyline(line);
    }
    painter.restore();
}

int PositionMarkerX(const GraphRect& rect, uint32_t positionMs) {
    // Zero means no position: -1 tells DrawPositionMarker to draw nothing.
    if (positionMs == 0) {
        return -1;
    }
    // Widened to 64 bits before multiplying; 30000 ms over a 600-pixel width gives left + 300.
    return rect.left + static_cast<int>(static_cast<int64_t>(positionMs) * (rect.right - rect.left) / 60000);
}

void DrawPositionMarker(QPainter& painter, const GraphRect& rect, uint32_t positionMs) {
    const int x = PositionMarkerX(rect, positionMs);
    if (x < 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(255, 138, 72), 1));
    painter.drawLine(x, rect.top, x, rect.bottom);
    painter.restore();
}

}  // namespace zk
