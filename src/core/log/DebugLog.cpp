/*
 * Writes the trace file as UTF-16LE. OpenDebugLogAt stores the path in s_logPath, replaces any old
 * file with the byte-order mark and the banner, and each later entry reopens that path, seeks to
 * its end, appends one time-stamped line and closes it again. Entries come either through
 * g_logMessage (LogEvent, WriteDebugLog) or directly through WriteDebugLogEntry, and all of them
 * pass the same mutex and file lock. Developer output is separate: printf-style text to a chosen
 * stream.
 */
#include "core/log/DebugLog.h"

#include "core/folders/AppFolders.h"

#include <mutex>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

namespace zk {

QString g_logMessage;

namespace {

QString s_logPath;
std::function<QDateTime()> s_clock;

const char kBanner[] =
    "\r\n\r\n------------------------------ Log File Start------------------------------\r\n";

// Each UTF-16 code unit becomes its low byte then its high byte, so "A" gives 41 00; a character
// outside the BMP passes through as its two surrogate units.
QByteArray ToUtf16Le(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        bytes.append(static_cast<char>(unit & 0xFF));
        bytes.append(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// Repeats until every byte is out, since write may take only part of the buffer; an interrupted
// call is retried, and an error or a zero-byte write returns false.
bool WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Opens the log for one call: created when missing, existing content kept, and held
// exclusively so two writers never interleave within an entry.
int OpenLogFile() {
    const QByteArray path = QFile::encodeName(s_logPath);
    // Without O_APPEND the offset starts at 0, so each caller seeks to the end itself before
    // writing.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return -1;
    }
    ::flock(fd, LOCK_EX);
    return fd;
}

}  // namespace

QString FormatLogTimeStamp(const QDateTime& time) {
    const QDate date = time.date();
    const QTime clock = time.time();
    return QString::asprintf("[%02d.%02d.%04d %02d:%02d:%02d:%03d] ", date.day(), date.month(),
                             date.year(), clock.hour(), clock.minute(), clock.second(),
                             clock.msec());
}

int OpenDebugLog() {
    return OpenDebugLogAt(WritableFilePath(QStringLiteral("DebugMsg.log"), WritableKind::State));
}

int OpenDebugLogAt(const QString& path) {
    s_logPath = path;
    // Removing first makes each run start with an empty file, which OpenLogFile then creates anew.
    QFile::remove(s_logPath);
    const int fd = OpenLogFile();
    if (fd < 0) {
        return 1;
    }
    // When the old file could not be deleted the mark overwrites its first two bytes and the
    // banner goes after its content.
    bool ok = ::pwrite(fd, "\xFF\xFE", 2, 0) == 2;
    ok = ok && ::lseek(fd, 0, SEEK_END) >= 0;
    ok = ok && WriteAll(fd, ToUtf16Le(QString::fromLatin1(kBanner)));
    ::close(fd);
    return ok ? 0 : 1;
}

int WriteDebugLog() {
    return WriteDebugLogEntry(g_logMessage);
}

int WriteDebugLogEntry(const QString& message) {
    // The mutex orders the threads of this process; the flock in OpenLogFile orders any writer
    // holding the file.
    static std::mutex writing;
    const std::lock_guard lock(writing);
    // Before any OpenDebugLog the path is empty and the entry is dropped with 1.
    if (s_logPath.isEmpty()) {
        return 1;
    }
    const int fd = OpenLogFile();
    if (fd < 0) {
        return 1;
    }
    const QDateTime now = s_clock ? s_clock() : QDateTime::currentDateTime();
    QByteArray entry = ToUtf16Le(FormatLogTimeStamp(now) + message);
    // The line ends in CR LF as two UTF-16LE units.
    entry.append("\r\0\n\0", 4);
    const bool ok = ::lseek(fd, 0, SEEK_END) >= 0 && WriteAll(fd, entry);
    ::close(fd);
    return ok ? 0 : 1;
}

QString DebugLogPath() {
    return s_logPath;
}

void SetDebugLogClock(std::function<QDateTime()> clock) {
    s_clock = std::move(clock);
}

int LogEvent(const char* operation, int line, const QString& detail) {
    // Overwrites g_logMessage, so LogEvent("Open", 42, "ok") writes "[Open, 42] ok".
    g_logMessage = QStringLiteral("[%1, %2] %3").arg(QLatin1String(operation)).arg(line).arg(detail);
    return WriteDebugLog();
}

namespace {
std::FILE* g_developerOutput = nullptr;
}

void SetDeveloperOutput(std::FILE* stream) {
    g_developerOutput = stream;
}

void DeveloperPrint(const char* format, ...) {
    // A null stream from SetDeveloperOutput means standard output.
    std::FILE* stream = g_developerOutput ? g_developerOutput : stdout;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stream, format, arguments);
    va_end(arguments);
    std::fflush(stream);
}

}  // namespace zk
