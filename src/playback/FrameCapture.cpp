/*
 * Makes picture file names, either from a recording's creation time or from the recorder's stamp
 * inside its name, and saves captured pictures. MakeNameFromFileName parses the stamp and then
 * formats it through MakeNameFromCreationTime. SaveCapture first finds one counter n under which
 * every picture's name is free. It then encodes each picture to JPEG in memory and writes it as a
 * new file. The name lambda builds the names for both steps, so the check and the writes use the
 * same names.
 */
#include "playback/FrameCapture.h"

#include "platform/NewFile.h"

#include <QBuffer>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

#include <QDateTime>
#include <QFileInfo>
#include <QImageWriter>
#include <QTimeZone>

namespace zk {

namespace {

// atoi on a fixed-width part: digits until the first non-digit.
int Number(const QString& text, qsizetype at, int width) {
    int value = 0;
    // Stops at width, at the text's end or at the first non-digit. For example, "07x9" read at
    // width 4 gives 7, and an empty part gives 0.
    for (qsizetype i = at; i < at + width && i < text.size() && text[i].isDigit(); ++i) {
        value = value * 10 + text[i].digitValue();
    }
    return value;
}

}  // namespace

QString MakeNameFromCreationTime(std::chrono::system_clock::time_point created, int64_t offsetMs,
                                 bool local) {
    // floor rounds times before the epoch down rather than toward zero, and the offset is added
    // before any zone conversion.
    const int64_t ms =
        std::chrono::floor<std::chrono::milliseconds>(created.time_since_epoch()).count() + offsetMs;
    QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    if (local) {
        t = t.toLocalTime();
    }
    const QDate d = t.date();
    const QTime h = t.time();
    return QString::asprintf("%d%02d%02d_%02d%02d%02d", d.year(), d.month(), d.day(), h.hour(),
                             h.minute(), h.second());
}

bool MakeNameFromFileName(const QString& path, int64_t offsetMs, QString* name) {
    if (path.size() < 15) {
        return false;
    }
    qsizetype k = 0;
    // A name starting with a non-digit is read after its first "_". With no "_", reading starts at
    // 0.
    if (!path[0].isDigit()) {
        const qsizetype u = path.indexOf('_');
        k = u < 0 ? 0 : u + 1;
    }
    const QDate date(Number(path, k, 4), Number(path, k + 4, 2), Number(path, k + 6, 2));
    // Position k + 8 is skipped: the separator between the date and time parts.
    const QTime time(Number(path, k + 9, 2), Number(path, k + 11, 2), Number(path, k + 13, 2));
    const QDateTime when(date, time, Qt::UTC);
    // An impossible date (a name that is not the recorder's) still gives a name: the epoch.
    const int64_t ms = when.isValid() ? when.toMSecsSinceEpoch() : 0;
    *name = MakeNameFromCreationTime(std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)),
                                     offsetMs, false);
    return true;
}

bool SaveImageByExtension(const QImage& image, const QString& path) {
    const QByteArray extension = QFileInfo(path).suffix().toLower().toLatin1();
    // The suffix is lowered first, so "PNG" matches the writer format "png".
    if (extension.isEmpty() || !QImageWriter::supportedImageFormats().contains(extension)) {
        return false;
    }
    QImageWriter writer(path, extension);
    return writer.write(image);
}

QStringList SaveCapture(const QString& basePath, const std::vector<QImage>& pictures) {
    auto name = [&](size_t i, int n) {
        const QString plain = basePath + QString::number(i + 1) + QStringLiteral(".jpg");
        return n == 0 ? plain : CountedName(plain, n);
    };
    int n = 0;
    // n = 0 tries the plain names. The loop stops at the first n where all names are free, or
    // keeps n = 10000 whatever is there.
    for (;; ++n) {
        bool free = true;
        for (size_t i = 0; i < pictures.size() && free; ++i) {
            // Any lstat failure other than a missing file counts as taken.
            struct stat st {};
            // A link, even one pointing nowhere, takes its name.
            free = lstat(QFile::encodeName(name(i, n)).constData(), &st) != 0 && errno == ENOENT;
        }
        if (free || n >= 10000) {
            break;
        }
    }
    QStringList written;
    for (size_t i = 0; i < pictures.size(); ++i) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Encoding happens before writing, so a picture that cannot be encoded leaves no file.
        if (pictures[i].isNull() || !QImageWriter(&buffer, "jpg").write(pictures[i])) {
            continue;
        }
        const QString file = WriteNewFile(name(i, n), bytes);
        // An empty name from WriteNewFile means nothing was written, so that picture is not
        // listed.
        if (!file.isEmpty()) {
            written << file;
        }
    }
    return written;
}

}  // namespace zk
