#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

}  // namespace zktest
