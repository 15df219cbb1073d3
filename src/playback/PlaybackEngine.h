#pragma once

#include "drivingdata/QELTextData.h"
#include "kvfs.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace zk {

enum PlaybackState : int { Running = 0, Paused = 1, Stopped = 2, NoFile = 3 };

// Where a recording is read from: an ordinary file, or a file of a private partition (the
// device stays the caller's and outlives the playback).
struct PlaybackSource {
    QString path;
    KvFSDevice* device = nullptr;
    int32_t fileNumber = -1;
};

// What the playback session drives: one recording at a time, opened without waiting. The
// viewer's player is the real one; the session's tests use a small fake.
class IPlaybackEngine {
public:
    virtual ~IPlaybackEngine() = default;
    // Closes what is open and starts opening source. `done` is called later, on the caller's
    // thread, once with the outcome, unless Close or another open comes first.
    virtual void OpenAsync(const PlaybackSource& source, std::function<void(bool opened)> done) = 0;
    virtual void Close() = 0;
    virtual bool Play() = 0;
    virtual bool Pause() = 0;
    // Paused, at the same place; what an open recording is in before it first plays.
    virtual bool Stop() = 0;
    // NoFile while nothing is open (also while an open is under way).
    virtual PlaybackState state() const = 0;
    // Cameras of the open recording.
    virtual int channelCount() const = 0;
    virtual uint64_t GetPositionMs() = 0;
    virtual uint64_t GetDurationMs() = 0;
    virtual bool SeekMs(int32_t ms) = 0;
    virtual bool SkipBackward(double seconds) = 0;
    virtual bool SkipForward(double seconds) = 0;
    // Keeps playing or paused as it was.
    virtual bool SetRate(float rate) = 0;
    // -50 to 50 from the brightness slider, for every camera.
    virtual void SetBrightness(int value) = 0;
    // The sound level, 0 (silent) to 65535 (full), for this recording and the next.
    virtual void SetVolume(uint16_t level) = 0;
    // The open recording's camera picture at its own size.
    virtual bool CaptureFrame(int camera, QImage& image) = 0;
    // The text records of the open recording, each once.
    virtual std::unique_ptr<IDrivingRecordSource> DrivingRecords() = 0;
    // Where a streaming error of the open recording is reported, on the caller's thread.
    virtual void SetErrorHandler(std::function<void(const QString& message)> handler) = 0;
};

}  // namespace zk
