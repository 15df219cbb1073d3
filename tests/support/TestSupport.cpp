#include "support/TestSupport.h"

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
    if (!process.waitForStarted(timeoutMs)) {
        return result;
    }
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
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

uint32_t Get32(const QByteArray& bytes, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::vector<AviChunk> WalkChunks(const QByteArray& file) {
    std::vector<AviChunk> chunks;
    const qsizetype movi = file.indexOf("movi");
    qsizetype at = movi + 4;
    while (movi >= 0 && at + 8 <= file.size()) {
        const QByteArray id = file.mid(at, 4);
        const uint32_t size = Get32(file, at + 4);
        if (id == "idx1" || at + 8 + static_cast<qsizetype>(size) > file.size()) {
            break;
        }
        chunks.push_back({id, file.mid(at + 8, size)});
        at += 8 + size + (size % 2);
    }
    return chunks;
}

std::vector<std::pair<uint32_t, QByteArray>> WalkTextRecords(const QByteArray& file) {
    std::vector<std::pair<uint32_t, QByteArray>> records;
    for (const AviChunk& chunk : WalkChunks(file)) {
        if (chunk.id.endsWith("tx")) {
            records.emplace_back(Get32(chunk.data, 0), chunk.data.mid(4));
        }
    }
    return records;
}

}  // namespace zktest
