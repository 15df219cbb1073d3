#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace zk {

// One camera of a recording.
struct AviVideoStream {
    QByteArray codec = "H264";  // "H264" or "MJPG"
    int width = 0;
    int height = 0;
    uint32_t rate = 30;   // frames per `scale` seconds
    uint32_t scale = 1;
    QByteArray name;      // optional strn text, for example "front"
};

// The sound track: raw 16-bit PCM, or raw AAC-LC frames with their AudioSpecificConfig.
struct AviAudioStream {
    enum class Format { Pcm, Aac };
    Format format = Format::Pcm;
    int sampleRate = 16000;
    int channels = 1;
    QByteArray audioSpecificConfig;  // AAC only
};

// How to damage a finished file, as a power loss would.
struct AviDamage {
    qint64 cutAt = -1;       // truncate the file at this byte offset
    bool dropIndex = false;  // no idx1 chunk
    bool zeroSizes = false;  // RIFF and movi list sizes left at 0
};

// Writes a recording in the recorder's AVI layout: hdrl with one strl per stream (cameras,
// then sound, then the text stream), movi with the chunks in the order written, then idx1.
// Chunks are padded to even sizes. Headers are written with zero counts first and completed by
// Close, so the file on disk between the two looks like a recording cut by power loss.
class CAviWriter {
public:
    bool Open(const QString& path, const std::vector<AviVideoStream>& video,
              const std::optional<AviAudioStream>& audio, bool withText);
    // One access unit (H.264 Annex B) or one JPEG of camera (0-based).
    bool WriteVideoFrame(int camera, const QByteArray& data, bool keyframe);
    // PCM samples or one AAC frame.
    bool WriteAudio(const QByteArray& data);
    // One text record (1 to 1020 bytes) at stamp milliseconds from the start.
    bool WriteTextRecord(uint32_t stampMs, const QByteArray& record);
    bool Close(const AviDamage& damage = {});

    QString errorString() const { return m_error; }

    static constexpr int kMaxTextRecord = 1020;

private:
    struct IndexEntry {
        QByteArray id;
        uint32_t flags;
        uint32_t offset;
        uint32_t size;
    };
    struct StreamCount {
        uint32_t chunks = 0;
        uint64_t bytes = 0;
        uint32_t largest = 0;
    };

    QByteArray Headers() const;
    bool WriteChunk(int stream, const char* suffix, const QByteArray& data, bool keyframe);
    bool Fail(const QString& message);
    int audioStream() const { return static_cast<int>(m_video.size()); }
    int textStream() const { return static_cast<int>(m_video.size()) + (m_audio ? 1 : 0); }
    int streamCount() const { return textStream() + (m_withText ? 1 : 0); }

    QFile m_file;
    std::vector<AviVideoStream> m_video;
    std::optional<AviAudioStream> m_audio;
    bool m_withText = false;
    std::vector<StreamCount> m_counts;
    std::vector<IndexEntry> m_index;
    qint64 m_moviStart = 0;  // offset of the "movi" fourcc
    uint32_t m_lastStamp = 0;
    QString m_error;
};

}  // namespace zk
