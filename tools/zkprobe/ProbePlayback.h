#pragma once

#include <QStringList>

// "zkprobe recording" and "zkprobe play": a recording opened through the real parse element
// and playback graph, with counting video sinks and a fake audio sink.
int RunRecordingCommand(QStringList args);
int RunPlayCommand(QStringList args);
// "zkprobe events": the G-sensor events of a recording, as one line of JSON.
int RunEventsCommand(QStringList args, const QString& configPath);
