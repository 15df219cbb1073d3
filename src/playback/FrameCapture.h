#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <chrono>
#include <vector>

namespace zk {

// "%d%02d%02d_%02d%02d%02d" of when a recording was made plus offsetMs, in UTC, or in the PC's
// local time when local is set.
QString MakeNameFromCreationTime(std::chrono::system_clock::time_point created, int64_t offsetMs,
                                 bool local);

// The recorder's clock from a recording name (YYYYMMDD_HHMMSS after the first "_", or at the
// start when the name starts with a digit) plus offsetMs. False for names shorter than 15.
bool MakeNameFromFileName(const QString& path, int64_t offsetMs, QString* name);

// Saves a picture with the image writer whose format matches the file's extension (any case);
// false when none does or writing fails.
bool SaveImageByExtension(const QImage& image, const QString& path);

// Saves one capture: picture i as basePath + (i + 1) + ".jpg". An earlier capture under those
// names is kept: this one takes the first counted names free for every picture
// (basePath + "1(1).jpg", ...). Written as new files, never over or through what is there.
// Returns the files written (a picture that is null or cannot be encoded is left out).
QStringList SaveCapture(const QString& basePath, const std::vector<QImage>& pictures);

}  // namespace zk
