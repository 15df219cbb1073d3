#pragma once

#include <cstdint>

class QPainter;

namespace zk {

class CQELTextData;

// The plotting area of a G-sensor graph, as left, top, right, bottom.
struct GraphRect {
    int left, top, right, bottom;
};

// The one drawing rule of G-sensor traces, for the pop-up and the main window's strip: the x,
// y and z samples of the first 60000 ms as green, red and blue polylines from the left end of
// the centre line, scaled to half the height by 128 units (512 when the first sample is a
// 10-bit one), every point truncated to whole pixels. Nothing without samples.
void DrawGSensorTraces(QPainter& painter, const GraphRect& rect, const CQELTextData* data);

// The playback position as a vertical line in RGB(255, 138, 72); none at position 0.
void DrawPositionMarker(QPainter& painter, const GraphRect& rect, uint32_t positionMs);
// The column of that line, or -1 for none.
int PositionMarkerX(const GraphRect& rect, uint32_t positionMs);

}  // namespace zk
