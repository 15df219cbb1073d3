#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

namespace zktest {

// Folder of the built programs (and of the files beside them).
QString BinDir();
// Path of a built program.
QString Program(const QString& name);
// Path of a file of the source tree.
QString SourcePath(const QString& relative);

struct RunResult {
    int exitCode = -1;
    bool finished = false;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end (or the timeout) and collects its output.
RunResult Run(const QString& program, const QStringList& args, int timeoutMs = 60000);

// Writes bytes to path; true on success.
bool WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

// Little-endian 32-bit value at a byte offset.
uint32_t Get32(const QByteArray& bytes, qsizetype at);

// One data chunk of a recording: its ID ("00dc") and its bytes.
struct AviChunk {
    QByteArray id;
    QByteArray data;
};

// The whole chunks of a recording's movi in file order, found by walking it chunk by chunk up to
// idx1 or the first chunk that runs past the end of the file.
std::vector<AviChunk> WalkChunks(const QByteArray& file);

// The text records (stamp, bytes) of a recording, found by walking movi chunk by chunk up to
// the first chunk that runs past the end of the file.
std::vector<std::pair<uint32_t, QByteArray>> WalkTextRecords(const QByteArray& file);

}  // namespace zktest

// Readable test failures for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
