/*
 * Draws a two-line caption into an I420 frame: a dark box, then lit 5 x 7 glyph cells scaled to
 * the frame height. DrawCaption formats the text and derives every size from the frame, then
 * paints the box and each set glyph bit with FillBox, and uses FillChroma to make the chroma under
 * the box neutral. Both fill helpers clamp to the picture, so a box that runs past an edge is cut
 * off there. A character with no glyph leaves a blank gap one advance wide.
 */
#include "TestPicture.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

// 5 x 7 glyphs, one byte per row, bit 4 leftmost.
struct Glyph {
    char c;
    uint8_t rows[7];
};

constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

// A linear search that returns nullptr for any character not in the table, such as a lowercase
// letter.
const Glyph* Find(char c) {
    for (const Glyph& g : kGlyphs) {
        if (g.c == c) {
            return &g;
        }
    }
    return nullptr;
}

// Fills the half-open box [x0, x1) x [y0, y1) of the luma plane only, after clamping it to the
// frame. A box that is empty, inverted or entirely off the picture writes nothing.
void FillBox(const I420Planes& f, int x0, int y0, int x1, int y1, uint8_t luma) {
    x0 = std::clamp(x0, 0, f.width);
    x1 = std::clamp(x1, 0, f.width);
    y0 = std::clamp(y0, 0, f.height);
    y1 = std::clamp(y1, 0, f.height);
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    for (int y = y0; y < y1; ++y) {
        std::memset(f.y + static_cast<std::ptrdiff_t>(y) * f.yStride + x0, luma, x1 - x0);
    }
}

// Maps the luma box onto the half-resolution chroma planes and rounds the end outward, so a box
// edge on an odd pixel still covers its shared sample. For example, x0 = 3 and x1 = 8 give chroma
// columns 1 to 3, which cover luma columns 2 to 7. The value 128 removes any colour tint.
void FillChroma(const I420Planes& f, int x0, int y0, int x1, int y1) {
    const int cx0 = std::clamp(x0 / 2, 0, f.width / 2);
    const int cx1 = std::clamp((x1 + 1) / 2, 0, (f.width + 1) / 2);
    const int cy0 = std::clamp(y0 / 2, 0, f.height / 2);
    const int cy1 = std::clamp((y1 + 1) / 2, 0, (f.height + 1) / 2);
    for (int y = cy0; y < cy1; ++y) {
        std::memset(f.u + static_cast<std::ptrdiff_t>(y) * f.uStride + cx0, 128, cx1 - cx0);
        std::memset(f.v + static_cast<std::ptrdiff_t>(y) * f.vStride + cx0, 128, cx1 - cx0);
    }
}

}  // namespace

void DrawCaption(const I420Planes& frame, int camera, int64_t ms) {
    char lines[2][16];
    std::snprintf(lines[0], sizeof lines[0], "CAM %d", camera);
    // Minutes wrap at 100 so they always take two digits. For example, ms = 754321 prints as
    // 12:34.321.
    std::snprintf(lines[1], sizeof lines[1], "%02d:%02d.%03d",
                  static_cast<int>(ms / 60000 % 100), static_cast<int>(ms / 1000 % 60),
                  static_cast<int>(ms % 1000));
    // At height 720 the scale is 9 and at 360 it is 4. Each advance is 5 glyph columns plus one
    // gap column, and each line is 7 rows plus two gap rows.
    const int scale = std::max(1, frame.height / 80);
    const int advance = 6 * scale;
    const int lineHeight = 9 * scale;
    const int left = frame.width / 24;
    const int top = frame.height / 16;
    const int margin = scale * 2;
    // The width is taken from the time line, which is the longer of the two. For 1280x720: left
    // 53, top 45, margin 18, so the box runs from (35, 27) to (557, 225).
    const int boxRight = left + static_cast<int>(std::strlen(lines[1])) * advance + margin;
    const int boxBottom = top + 2 * lineHeight + margin;
    // Luma 16 and 235 are video-range black and white.
    FillBox(frame, left - margin, top - margin, boxRight, boxBottom, 16);
    FillChroma(frame, left - margin, top - margin, boxRight, boxBottom);
    for (int line = 0; line < 2; ++line) {
        int x = left;
        const int y = top + line * lineHeight;
        for (const char* p = lines[line]; *p; ++p, x += advance) {
            const Glyph* g = Find(*p);
            if (!g) {
                continue;
            }
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if (g->rows[row] & (0x10 >> col)) {
                        FillBox(frame, x + col * scale, y + row * scale, x + (col + 1) * scale,
                                y + (row + 1) * scale, 235);
                    }
                }
            }
        }
    }
}
