#pragma once

#include <QDateTime>
#include <QString>

#include <cstdio>
#include <functional>

// The trace file "DebugMsg.log": UTF-16LE with a byte-order mark, started afresh at each
// start-up, one time-stamped line per notable event. Nothing in the viewer reads it; it is for
// diagnosing a problem on a user's PC.
//
// Thread rule: g_logMessage is the UI thread's: a caller there formats it and calls
// WriteDebugLog with nothing in between. Other threads write their entries with
// WriteDebugLogEntry; entries never interleave.

namespace zk {

// Text of the next entry; callers fill it as "[Class::Operation, line] detail".
extern QString g_logMessage;

// Starts the log of a new run: deletes the previous file, writes the byte-order mark and the
// banner. Returns 0 on success, 1 when the file cannot be created.
int OpenDebugLog();
// The same at an explicit path (tools and tests).
int OpenDebugLogAt(const QString& path);

// Appends one time-stamped entry holding g_logMessage, opening and closing the file so the
// entry is on disk when the call returns. Returns 0 on success, 1 when the file cannot be
// opened (the entry is lost).
int WriteDebugLog();
// The same with an entry of its own, for any thread.
int WriteDebugLogEntry(const QString& entry);

// Path set by the last OpenDebugLog; empty before.
QString DebugLogPath();

// Replaces the clock of the time stamps (tests); an empty function restores local time.
void SetDebugLogClock(std::function<QDateTime()> clock);

// "[dd.MM.yyyy hh:mm:ss:zzz] " of a local time.
QString FormatLogTimeStamp(const QDateTime& time);

// Formats g_logMessage as "[operation, line] detail" and writes it.
int LogEvent(const char* operation, int line, const QString& detail);

// Developer diagnostics (the drive probe's "check KvFS partition [%d]", the configuration
// loader's lines) go to standard output in the viewer. The command-line tools send them to
// standard error, so that their standard output is only what a script reads.
void SetDeveloperOutput(std::FILE* stream);
// printf to the developer output, flushed.
void DeveloperPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zk
