#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zk {

// What a repair found and did.
struct RepairReport {
    struct Stream {
        QString type;         // "video", "audio", "text" or "other"
        QString codec;        // strh handler (video: biCompression)
        uint32_t chunks = 0;  // whole chunks kept
        uint32_t dropped = 0; // video chunks before the stream's first keyframe
    };
    std::vector<Stream> streams;
    std::vector<uint32_t> frames;  // kept frames per camera
    uint32_t records = 0;          // whole text records kept
    std::optional<uint64_t> cutAt; // where the walk stopped on a cut or broken chunk
    QStringList damage;            // what was wrong, in words
    QString repaired;              // the written file
    QString error;                 // why nothing could be saved

    QByteArray ToJson() const;
};

enum class RepairResult {
    Repaired,   // a playable file was written
    Nothing,    // nothing could be saved (not a recording, no whole picture)
    Cancelled,  // stopped by the caller; nothing written
    Failed      // the output could not be written
};

// Rebuilds a recording that a power cut left behind into a new file: RIFF and movi sizes, the
// idx1 index from the chunks really there, the headers' frame counts and lengths. Every whole
// video, audio and text chunk stays, in order; a chunk cut short at the end, and the video
// chunks of a camera before its first keyframe, are dropped. The input is only read.
//
// Runs in one pass at disk speed, with memory bounded by the largest chunk it inspects, not by
// the file: the index is gathered in a temporary file beside the output.
class CAviRepair {
public:
    // progress(done, total) in bytes of the input; called now and then from the caller's thread.
    using Progress = std::function<void(uint64_t done, uint64_t total)>;

    RepairResult Repair(const QString& input, const QString& output, RepairReport& report,
                        const Progress& progress = {});

    // Only diagnoses: what a repair would keep and drop, without writing anything.
    RepairResult Diagnose(const QString& input, RepairReport& report);

    // Asks a running Repair to stop (any thread).
    void Cancel() { m_cancel = true; }

    // "<folder>/<name>_repaired.avi", or "_repaired_2.avi" and so on when that exists.
    static QString DefaultOutput(const QString& input);

private:
    RepairResult Run(const QString& input, const QString* output, RepairReport& report,
                     const Progress& progress);
    std::atomic<bool> m_cancel{false};
};

}  // namespace zk
