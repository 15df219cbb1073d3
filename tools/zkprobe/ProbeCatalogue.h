#pragma once

#include <QStringList>

// "zkprobe catalogue" and "zkprobe export": a source opened and listed as the viewer does.
// The removable drives as the drive dialog lists them, as one line of JSON.
int RunDrivesCommand(const QString& configPath);
int RunCatalogueCommand(QStringList args, const QString& configPath);
int RunExportCommand(QStringList args, const QString& configPath);
// An evidence package of listed rows (or all), as one line of JSON: ok, folder, files.
int RunEvidenceCommand(QStringList args, const QString& configPath);
