/*
 * Writes an AVI recording with one to four cameras, an optional sound track (PCM or AAC) and an
 * optional text stream of stamped records. Open writes the RIFF header, a header list built with
 * zero counts, and the start of the movi list. Each Write call appends one chunk, records it in
 * m_index and adds it to its stream's StreamCount. Close appends idx1, rebuilds the headers from
 * the final counts, writes them over the originals at the same length, and patches the RIFF and
 * movi sizes. AviDamage can drop the index, zero the sizes or cut the file short.
 */
#include "recording/AviWriter.h"

#include <algorithm>

namespace zk {

namespace {

constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAvifIsInterleaved = 0x100;
constexpr uint32_t kAviifKeyframe = 0x10;
constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatAac = 0x00FF;
constexpr uint32_t kAacFrameSamples = 1024;
constexpr uint32_t kTextFormatVersion = 1;

// Little-endian: Put16(0x1234) appends 0x34 and then 0x12.
void Put16(QByteArray& out, uint16_t v) {
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>(v >> 8));
}

void Put32(QByteArray& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

// A chunk is its four-byte id, the body size (not counting padding), the body, and one zero byte
// when the size is odd. A 5-byte body takes 4+4+5+1 = 14 bytes.
QByteArray Chunk(const char* id, const QByteArray& body) {
    QByteArray out(id, 4);
    Put32(out, static_cast<uint32_t>(body.size()));
    out += body;
    if (body.size() % 2 != 0) {
        out.append('\0');
    }
    return out;
}

// The LIST size counts the four-byte type as well as the body.
QByteArray List(const char* type, const QByteArray& body) {
    return Chunk("LIST", QByteArray(type, 4) + body);
}

// Stream 1 with "dc" gives "01dc"; numbers are padded to two digits but never cut.
QByteArray StreamId(int stream, const char* suffix) {
    return QByteArray::number(stream).rightJustified(2, '0') + QByteArray(suffix, 2);
}

}  // namespace

// Records the message and returns false, so each error path is one statement.
bool CAviWriter::Fail(const QString& message) {
    m_error = message;
    return false;
}

bool CAviWriter::Open(const QString& path, const std::vector<AviVideoStream>& video,
                      const std::optional<AviAudioStream>& audio, bool withText) {
    if (video.empty() || video.size() > 4) {
        return Fail(QStringLiteral("a recording has 1 to 4 cameras"));
    }
    m_video = video;
    m_audio = audio;
    m_withText = withText;
    // One zeroed count per stream, and the index and last stamp cleared, so each Open starts a new
    // recording.
    m_counts.assign(static_cast<size_t>(streamCount()), StreamCount{});
    m_index.clear();
    m_lastStamp = 0;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return Fail(m_file.errorString());
    }
    // Headers with zero counts; Close rewrites them in place with the same size.
    const QByteArray headers = Headers();
    // The RIFF and movi sizes stay zero until Close patches them.
    QByteArray start("RIFF");
    Put32(start, 0);
    start += "AVI ";
    start += headers;
    start += "LIST";
    Put32(start, 0);
    start += "movi";
    // m_moviStart points at the "movi" type: idx1 offsets and the movi size are counted from it,
    // and the size field sits 4 bytes before it.
    m_moviStart = start.size() - 4;
    if (m_file.write(start) != start.size()) {
        return Fail(m_file.errorString());
    }
    return true;
}

QByteArray CAviWriter::Headers() const {
    const AviVideoStream& first = m_video.front();
    // The largest chunk of any stream, plus 8 for its chunk header, becomes the file's suggested
    // buffer size.
    uint32_t largest = 0;
    for (const StreamCount& count : m_counts) {
        largest = std::max(largest, count.largest);
    }

    QByteArray avih;
    // Microseconds per frame of the first camera: scale 1 and rate 25 give 40000. A rate of 0
    // writes 0 and avoids dividing by zero.
    Put32(avih, first.rate ? static_cast<uint32_t>(1000000ull * first.scale / first.rate) : 0);
    Put32(avih, 0);  // max bytes per second
    Put32(avih, 0);  // padding granularity
    Put32(avih, kAvifHasIndex | kAvifIsInterleaved);
    // The total frame count is the first camera's chunk count.
    Put32(avih, m_counts.empty() ? 0 : m_counts[0].chunks);
    Put32(avih, 0);  // initial frames
    Put32(avih, static_cast<uint32_t>(streamCount()));
    Put32(avih, largest + 8);
    Put32(avih, static_cast<uint32_t>(first.width));
    Put32(avih, static_cast<uint32_t>(first.height));
    avih += QByteArray(16, '\0');
    QByteArray hdrl = Chunk("avih", avih);

    // Every field is fixed-width, and the handler is padded or cut to exactly 4 bytes, so Close's
    // headers are the same length as Open's.
    auto streamHeader = [](const char* type, const QByteArray& handler, uint32_t scale,
                           uint32_t rate, uint32_t length, uint32_t bufferSize,
                           uint32_t sampleSize, int width, int height) {
        QByteArray strh(type, 4);
        strh += handler.leftJustified(4, '\0', true);
        Put32(strh, 0);   // flags
        Put16(strh, 0);   // priority
        Put16(strh, 0);   // language
        Put32(strh, 0);   // initial frames
        Put32(strh, scale);
        Put32(strh, rate);
        Put32(strh, 0);   // start
        Put32(strh, length);
        Put32(strh, bufferSize);
        Put32(strh, 0xFFFFFFFFu);  // quality: default
        Put32(strh, sampleSize);
        // The frame rectangle runs from 0,0 to width,height.
        Put16(strh, 0);
        Put16(strh, 0);
        Put16(strh, static_cast<uint16_t>(width));
        Put16(strh, static_cast<uint16_t>(height));
        return Chunk("strh", strh);
    };

    for (size_t i = 0; i < m_video.size(); ++i) {
        const AviVideoStream& v = m_video[i];
        const StreamCount& count = m_counts[i];
        QByteArray bih;
        Put32(bih, 40);
        Put32(bih, static_cast<uint32_t>(v.width));
        Put32(bih, static_cast<uint32_t>(v.height));
        Put16(bih, 1);   // planes
        Put16(bih, 24);  // bit count
        bih += v.codec.leftJustified(4, '\0', true);
        // The image size is that of 24-bit pixels: 640x480 gives 921600.
        Put32(bih, static_cast<uint32_t>(v.width * v.height * 3));
        Put32(bih, 0);
        Put32(bih, 0);
        Put32(bih, 0);
        Put32(bih, 0);
        QByteArray strl = streamHeader("vids", v.codec, v.scale, v.rate, count.chunks,
                                       count.largest, 0, v.width, v.height) +
                          Chunk("strf", bih);
        // The name ends with a zero byte. Because the name never changes between Open and Close,
        // the header length stays fixed.
        if (!v.name.isEmpty()) {
            strl += Chunk("strn", v.name + '\0');
        }
        hdrl += List("strl", strl);
    }
    if (m_audio) {
        const AviAudioStream& a = *m_audio;
        const StreamCount& count = m_counts[static_cast<size_t>(audioStream())];
        const bool aac = a.format == AviAudioStream::Format::Aac;
        // AAC: one frame of 1024 samples per block, so readers time it as variable bit rate;
        // they also need a byte rate, taken from what was written (an estimate before Close).
        const uint16_t blockAlign =
            static_cast<uint16_t>(aac ? kAacFrameSamples : a.channels * 2);
        // The byte rate is bytes × sampleRate / (frames × 1024). For example, 40000 bytes in 100
        // frames at 48000 Hz gives 18750. With no frames yet, the estimate is 8000.
        const uint32_t aacByteRate =
            count.chunks ? static_cast<uint32_t>(count.bytes * static_cast<uint64_t>(a.sampleRate) /
                                                 (uint64_t{count.chunks} * kAacFrameSamples))
                         : 8000;
        QByteArray wfx;
        Put16(wfx, aac ? kWaveFormatAac : kWaveFormatPcm);
        Put16(wfx, static_cast<uint16_t>(a.channels));
        Put32(wfx, static_cast<uint32_t>(a.sampleRate));
        // PCM byte rate: stereo at 44100 Hz has blockAlign 4, giving 176400.
        Put32(wfx, aac ? std::max<uint32_t>(aacByteRate, 1)
                       : static_cast<uint32_t>(a.sampleRate) * blockAlign);
        Put16(wfx, blockAlign);
        // The bits per sample are 16 for PCM and 0 for AAC.
        Put16(wfx, aac ? 0 : 16);
        const QByteArray extra = aac ? a.audioSpecificConfig : QByteArray();
        Put16(wfx, static_cast<uint16_t>(extra.size()));
        wfx += extra;
        // PCM counts samples (block-aligned); AAC counts frames of 1024 samples.
        const uint32_t scale = aac ? kAacFrameSamples : blockAlign;
        // rate/scale is samples per second for PCM, and frames per second for AAC
        // (sampleRate/1024).
        const uint32_t rate = aac ? static_cast<uint32_t>(a.sampleRate)
                                  : static_cast<uint32_t>(a.sampleRate) * blockAlign;
        const uint32_t length =
            aac ? count.chunks : static_cast<uint32_t>(count.bytes / std::max<uint16_t>(blockAlign, 1));
        hdrl += List("strl", streamHeader("auds", QByteArray(4, '\0'), scale, rate, length,
                                          count.largest, aac ? 0 : blockAlign, 0, 0) +
                                 Chunk("strf", wfx));
    }
    if (m_withText) {
        const StreamCount& count = m_counts[static_cast<size_t>(textStream())];
        QByteArray version;
        Put32(version, kTextFormatVersion);
        // The text stream counts in milliseconds (scale 1, rate 1000). Its length is the last
        // stamp, and its format chunk holds only the version.
        hdrl += List("strl", streamHeader("txts", "GSNS", 1, 1000, m_lastStamp, count.largest, 0,
                                          0, 0) +
                                 Chunk("strf", version));
    }
    return List("hdrl", hdrl);
}

bool CAviWriter::WriteChunk(int stream, const char* suffix, const QByteArray& data, bool keyframe) {
    if (!m_file.isOpen()) {
        return Fail(QStringLiteral("the recording is not open"));
    }
    const QByteArray id = StreamId(stream, suffix);
    // The offset is taken before the write and stored relative to "movi": the first chunk after
    // Open is at offset 4.
    const qint64 at = m_file.pos();
    const QByteArray chunk = Chunk(id.constData(), data);
    if (m_file.write(chunk) != chunk.size()) {
        return Fail(m_file.errorString());
    }
    // The index stores the unpadded data size, as the chunk header does.
    m_index.push_back({id, keyframe ? kAviifKeyframe : 0u,
                       static_cast<uint32_t>(at - m_moviStart), static_cast<uint32_t>(data.size())});
    StreamCount& count = m_counts[static_cast<size_t>(stream)];
    ++count.chunks;
    count.bytes += static_cast<uint64_t>(data.size());
    count.largest = std::max(count.largest, static_cast<uint32_t>(data.size()));
    return true;
}

bool CAviWriter::WriteVideoFrame(int camera, const QByteArray& data, bool keyframe) {
    if (camera < 0 || camera >= static_cast<int>(m_video.size())) {
        return Fail(QStringLiteral("no camera %1").arg(camera + 1));
    }
    return WriteChunk(camera, "dc", data, keyframe);
}

bool CAviWriter::WriteAudio(const QByteArray& data) {
    if (!m_audio) {
        return Fail(QStringLiteral("the recording has no sound track"));
    }
    // Every sound chunk is flagged as a keyframe.
    return WriteChunk(audioStream(), "wb", data, true);
}

bool CAviWriter::WriteTextRecord(uint32_t stampMs, const QByteArray& record) {
    if (!m_withText) {
        return Fail(QStringLiteral("the recording has no text stream"));
    }
    // Stamps may repeat but never go back.
    if (record.isEmpty() || record.size() > kMaxTextRecord || stampMs < m_lastStamp) {
        return Fail(QStringLiteral("a text record holds 1 to 1020 bytes, in stamp order"));
    }
    QByteArray chunk;
    // The body is the 4-byte little-endian stamp followed by the record.
    Put32(chunk, stampMs);
    chunk += record;
    // The last stamp becomes the text stream's length when the headers are rebuilt.
    m_lastStamp = stampMs;
    return WriteChunk(textStream(), "tx", chunk, true);
}

bool CAviWriter::Close(const AviDamage& damage) {
    if (!m_file.isOpen()) {
        return Fail(QStringLiteral("the recording is not open"));
    }
    // The movi list ends where idx1 begins.
    const qint64 moviEnd = m_file.pos();
    if (!damage.dropIndex) {
        QByteArray idx1;
        for (const IndexEntry& entry : m_index) {
            idx1 += entry.id;
            Put32(idx1, entry.flags);
            Put32(idx1, entry.offset);
            Put32(idx1, entry.size);
        }
        const QByteArray chunk = Chunk("idx1", idx1);
        if (m_file.write(chunk) != chunk.size()) {
            return Fail(m_file.errorString());
        }
    }
    const qint64 end = m_file.pos();
    QByteArray riffSize;
    QByteArray moviSize;
    // The RIFF size leaves out its own 8-byte header: a 10000-byte file gives 9992.
    Put32(riffSize, damage.zeroSizes ? 0 : static_cast<uint32_t>(end - 8));
    Put32(moviSize, damage.zeroSizes ? 0 : static_cast<uint32_t>(moviEnd - m_moviStart));
    const QByteArray headers = Headers();
    // The RIFF size is at offset 4, the headers start at 12 (after "RIFF", the size and "AVI "),
    // and the movi size is at m_moviStart-4. The headers must be exactly as long as at Open, or
    // they would overwrite the movi list header.
    bool ok = m_file.seek(4) && m_file.write(riffSize) == 4 && m_file.seek(12) &&
              m_file.write(headers) == headers.size() && m_file.seek(m_moviStart - 4) &&
              m_file.write(moviSize) == 4;
    // The file is truncated only after patching, and only when cutAt falls inside it.
    if (ok && damage.cutAt >= 0 && damage.cutAt < end) {
        ok = m_file.resize(damage.cutAt);
    }
    // The error text is read before close.
    const QString error = m_file.errorString();
    m_file.close();
    return ok ? true : Fail(error);
}

}  // namespace zk
