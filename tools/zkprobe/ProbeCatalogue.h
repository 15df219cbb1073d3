#pragma once

#include <QStringList>

// "zkprobe catalogue" and "zkprobe export": a source opened and listed as the viewer does.
int RunCatalogueCommand(QStringList args, const QString& configPath);
int RunExportCommand(QStringList args, const QString& configPath);
