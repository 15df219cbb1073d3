#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

namespace zk {

class CQELFileManager;

// One recording to hand over, described so that a worker can read it without the catalogue.
struct EvidenceItem {
    QString name;            // its file name
    QString kind;            // NORMAL, EVENT, PARKING...
    QString path;            // an ordinary file's path; empty for one of the private partition
    QByteArray privatePath;  // "/FOLDER/NAME" on the private partition
    int32_t fileNumber = -1;
    qint64 size = 0;
    QDateTime start;         // the recording's time, local
};

struct EvidenceRequest {
    std::vector<EvidenceItem> items;
    QByteArray diskPath;     // the card of the private partition's recordings
    QString saveFolder;
    double threshold = 0.25; // G-sensor events, a fraction of full scale
    QString version;         // of the program that makes the package
};

struct EvidenceResult {
    bool ok = false;
    bool canceled = false;
    QString folder;          // the package (removed again when it failed)
    QStringList files;       // every file of the package, by name
    QString error;
};

// The recordings of the listed rows, or of every listed row when rows is empty.
std::vector<EvidenceItem> EvidenceItemsFor(const CQELFileManager& catalogue,
                                           const std::vector<int>& rows);

// Writes an evidence package into a new folder "<first recording's name>_evidence" (counted
// like exports) of the save folder: the recordings byte for byte (those of the private
// partition read through the card library, checked), "track.gpx", "driving.csv", "report.html"
// and "SHA256SUMS" over all of them. Safe to run on a worker: progress(done, total) is called
// from it; cancel is looked at between blocks. A failure or a cancel removes the folder.
EvidenceResult MakeEvidencePackage(const EvidenceRequest& request,
                                   const std::function<void(int done, int total)>& progress,
                                   const std::atomic<bool>& cancel);

}  // namespace zk
