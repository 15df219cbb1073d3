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

}  // namespace zktest
