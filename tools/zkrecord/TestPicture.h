#pragma once

#include <cstdint>

// The planes of one I420 frame.
struct I420Planes {
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
    int yStride;
    int uStride;
    int vStride;
    int width;
    int height;
};

// Writes "CAM n" and the running time "mm:ss.mmm" in white on a black box near the top left,
// large enough to read at a glance, and leaves the rest of the picture alone.
void DrawCaption(const I420Planes& frame, int camera, int64_t ms);
