#pragma once

#include <QImage>
#include <QMap>

#include <cstdint>
#include <cstdlib>

namespace zktest {

// True when a pixel is within tolerance of an 0xRRGGBB colour on every channel.
inline bool Near(QRgb a, uint32_t rgb, int tolerance = 30) {
    return std::abs(qRed(a) - static_cast<int>(rgb >> 16)) <= tolerance &&
           std::abs(qGreen(a) - static_cast<int>((rgb >> 8) & 0xFF)) <= tolerance &&
           std::abs(qBlue(a) - static_cast<int>(rgb & 0xFF)) <= tolerance;
}

// The colour most of a picture has, coarsely quantised: a test picture's background, whatever
// the moving ball and the caption cover.
inline QRgb Dominant(const QImage& image) {
    QMap<QRgb, int> counts;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            ++counts[image.pixel(x, y) & 0xF0F0F0];
        }
    }
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}

}  // namespace zktest
