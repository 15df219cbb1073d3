/*
 * Builds paths from the build and source folders fixed when the tests are compiled, runs a built
 * program with a timeout and captures its output, and reads and writes whole files. It also walks
 * the chunks of a recording's movi list. WalkTextRecords builds on WalkChunks, and WalkChunks
 * leaves chunk bounds to zk::WalkRiffChunks and only decides where the walk stops and what to
 * keep.
 */
#include "support/TestSupport.h"

#include "avi/RiffChunks.h"

#include <QFile>
#include <QProcess>

namespace zktest {

QString BinDir() {
    return QStringLiteral(ZK_BIN_DIR);
}

QString Program(const QString& name) {
    return BinDir() + QLatin1Char('/') + name;
}

QString SourcePath(const QString& relative) {
    return QStringLiteral(ZK_SOURCE_DIR) + QLatin1Char('/') + relative;
}

RunResult Run(const QString& program, const QStringList& args, int timeoutMs) {
    QProcess process;
    process.start(program, args);
    RunResult result;
    // A program that never starts returns the default result: not finished, exit code -1, no
    // output.
    if (!process.waitForStarted(timeoutMs)) {
        return result;
    }
    result.finished = process.waitForFinished(timeoutMs);
    // On timeout the process is killed and reaped before its pipes are read, so out and err still
    // hold what it wrote until then.
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    // A crash or a kill reports -1, so it can't pass for a real exit code.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The caller keeps at + 4 within bytes; nothing here checks it. The top byte is widened before its
// shift so it can't land in a signed int's sign bit.
uint32_t Get32(const QByteArray& bytes, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::vector<AviChunk> WalkChunks(const QByteArray& file) {
    std::vector<AviChunk> chunks;
    // The first "movi" anywhere in the file is taken as the list, and the walk starts just past
    // those four bytes.
    const qsizetype movi = file.indexOf("movi");
    if (movi < 0) {
        return chunks;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.constData());
    const auto size = static_cast<uint64_t>(file.size());
    zk::WalkRiffChunks(zk::MemoryReadAt(bytes, size), static_cast<uint64_t>(movi) + 4, size,
                       [&](const zk::RiffChunk& c) -> std::optional<uint64_t> {
                           // Returning nullopt ends the walk, so nothing after the index or after
                           // a chunk that runs past the file is kept.
                           if (c.Is("idx1") || !c.FitsBefore(size)) {
                               return std::nullopt;
                           }
                           chunks.push_back({QByteArray(reinterpret_cast<const char*>(c.id), 4),
                                             file.mid(static_cast<qsizetype>(c.data()), c.size)});
                           // The returned end offset tells the walker where the next chunk header
                           // starts.
                           return c.end();
                       });
    return chunks;
}

std::vector<std::pair<uint32_t, QByteArray>> WalkTextRecords(const QByteArray& file) {
    std::vector<std::pair<uint32_t, QByteArray>> records;
    for (const AviChunk& chunk : WalkChunks(file)) {
        // Each chunk whose ID ends in "tx" splits into a little-endian 32-bit stamp from its first
        // four bytes and the record bytes after them.
        if (chunk.id.endsWith("tx")) {
            records.emplace_back(Get32(chunk.data, 0), chunk.data.mid(4));
        }
    }
    return records;
}

}  // namespace zktest
