#pragma once

#include <QString>
#include <QStringList>

// "zkprobe config" and "zkprobe string": the configuration as the viewer loads it.
int RunConfigCommand(const QString& configPath);
int RunStringCommand(const QString& identifier, const QString& configPath);
