/*
 * Rebuilds a damaged AVI recording into a new file, or only diagnoses it. A RepairJob runs fixed
 * steps in order: check the RIFF head, find hdrl and movi, parse the stream headers, start the
 * output, copy whole chunks of movi. Any step can end the run with a result. After that the old
 * index is checked and a report summarised; on repair, the new idx1 and corrected header counts
 * are written and a temporary file is renamed into place. Reader and Writer buffer the file I/O.
 * New idx1 entries are spooled to an anonymous temporary file while chunks are copied, because the
 * index must follow all the data. Without an output path the same walk runs and nothing is
 * written.
 */
#include "repair/AviRepair.h"

#include "avi/RiffChunks.h"

#include "platform/RegularFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zk {

namespace {

// Set on each kept entry of the new idx1; video chunks keep it only when detected as keyframes.
constexpr uint32_t kIndexKeyFrame = 0x10;   // AVIIF_KEYFRAME
// avih flags: Finish sets the has-index bit and clears the must-use-index bit.
constexpr uint32_t kAvifHasIndex = 0x10;
constexpr uint32_t kAvifMustUseIndex = 0x20;
// Upper bound on the hdrl size read into memory.
constexpr uint32_t kMaxHeaderList = 4u * 1024 * 1024;  // hdrl of a recording is a few KiB
// Only the first 64 KiB of each chunk are read for inspection; the rest is streamed through
// copyBuffer.
constexpr size_t kInspect = 64 * 1024;  // bytes of a video chunk searched for a keyframe
constexpr size_t kBufferSize = 1 << 20;

// Sequential reads through one large buffer.
class Reader {
public:
    explicit Reader(int fd) : m_fd(fd), m_buffer(kBufferSize) {}

    uint64_t position() const { return m_position; }

    // A position inside the buffered window, or at its end, only moves the cursor. Any other
    // position empties the buffer, so the next Read refills from there.
    void Seek(uint64_t position) {
        if (position >= m_bufferStart && position <= m_bufferStart + m_filled) {
            m_position = position;
            return;
        }
        m_bufferStart = position;
        m_filled = 0;
        m_position = position;
    }

    // Exactly length bytes, or false.
    bool Read(void* out, size_t length) {
        auto* target = static_cast<uint8_t*>(out);
        while (length > 0) {
            // Bytes left in the buffer after the cursor; the cursor never goes below
            // m_bufferStart, because Seek either stays in the window or resets it.
            const uint64_t inBuffer = m_bufferStart + m_filled - m_position;
            if (inBuffer == 0) {
                if (!Fill()) {
                    return false;
                }
                continue;
            }
            const size_t take = static_cast<size_t>(std::min<uint64_t>(inBuffer, length));
            std::memcpy(target, m_buffer.data() + (m_position - m_bufferStart), take);
            target += take;
            length -= take;
            m_position += take;
        }
        return true;
    }

    // Always true; a skip past the end surfaces as a failed Read later.
    bool Skip(uint64_t length) {
        Seek(m_position + length);
        return true;
    }

    // The chunk walker's reads, through the same buffer.
    RiffReadAt ReadAt() {
        // Captures this, so the Reader must outlive the returned function; RepairJob owns both.
        return [this](uint64_t offset, void* buffer, size_t length) {
            Seek(offset);
            return Read(buffer, length);
        };
    }

private:
    // Refills from the cursor until the buffer is full or pread reports end of file or an error;
    // EINTR is retried. False only when nothing at all was read.
    bool Fill() {
        m_bufferStart = m_position;
        m_filled = 0;
        while (m_filled < m_buffer.size()) {
            const ssize_t got = pread(m_fd, m_buffer.data() + m_filled, m_buffer.size() - m_filled,
                                      static_cast<off_t>(m_bufferStart + m_filled));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            m_filled += static_cast<size_t>(got);
        }
        return m_filled > 0;
    }

    int m_fd;
    std::vector<uint8_t> m_buffer;
    uint64_t m_bufferStart = 0;
    size_t m_filled = 0;
    uint64_t m_position = 0;
};

// Buffered writes to a file descriptor.
class Writer {
public:
    // m_written counts every accepted byte, buffered or not, so written() is the output offset
    // after everything written so far.
    explicit Writer(int fd) : m_fd(fd) { m_buffer.reserve(kBufferSize); }

    bool Write(const void* data, size_t length) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        // Flushes first when the new bytes would overflow the buffer.
        if (m_buffer.size() + length > kBufferSize && !Flush()) {
            return false;
        }
        if (length >= kBufferSize) {
            // Only reached with an empty buffer: either it was just flushed, or it was empty and
            // length equals the buffer size. Output order is kept either way.
            return WriteAll(bytes, length);
        }
        m_buffer.insert(m_buffer.end(), bytes, bytes + length);
        m_written += length;
        return true;
    }

    bool Flush() {
        // Buffered bytes were counted on Write, so they are not counted again; the buffer is
        // cleared even when writing fails.
        const bool ok = m_buffer.empty() || WriteAll(m_buffer.data(), m_buffer.size(), false);
        m_buffer.clear();
        return ok;
    }

    uint64_t written() const { return m_written; }

private:
    // Loops over partial writes and retries EINTR; an error or a zero-byte write gives false.
    bool WriteAll(const uint8_t* data, size_t length, bool count = true) {
        if (count) {
            m_written += length;
        }
        while (length > 0) {
            const ssize_t put = ::write(m_fd, data, length);
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                return false;
            }
            data += put;
            length -= static_cast<size_t>(put);
        }
        return true;
    }

    int m_fd;
    std::vector<uint8_t> m_buffer;
    uint64_t m_written = 0;
};

// An Exp-Golomb reader over an H.264 slice header (emulation prevention bytes are rare this
// early in a slice and do not matter for the first two fields).
class BitReader {
public:
    BitReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Bit(uint32_t& bit) {
        if (m_bit >= m_size * 8) {
            return false;
        }
        // Bits are taken most significant first.
        bit = (m_data[m_bit / 8] >> (7 - m_bit % 8)) & 1;
        ++m_bit;
        return true;
    }
    // Unsigned Exp-Golomb: count the zeros before a 1, then read that many bits. Bits 00111 give 2
    // zeros and rest 3, so 2^2 - 1 + 3 = 6. More than 31 zeros fail so that the shift stays within
    // 32 bits.
    bool Ue(uint32_t& value) {
        int zeros = 0;
        uint32_t bit = 0;
        while (true) {
            if (!Bit(bit)) {
                return false;
            }
            if (bit) {
                break;
            }
            if (++zeros > 31) {
                return false;
            }
        }
        uint32_t rest = 0;
        for (int i = 0; i < zeros; ++i) {
            if (!Bit(bit)) {
                return false;
            }
            rest = rest << 1 | bit;
        }
        value = (1u << zeros) - 1 + rest;
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_bit = 0;
};

// A decoder can start at this access unit: an IDR picture, or an intra slice that comes with
// its sequence parameters (what encoders without IDR refresh write at a keyframe).
bool IsH264Keyframe(const uint8_t* data, size_t size) {
    bool sps = false;
    bool intra = false;
    // Looks for 00 00 01 start codes; a four-byte start code is found by its last three bytes. The
    // NAL type is the low five bits of the byte after the start code.
    for (size_t i = 0; i + 3 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) {
            continue;
        }
        const size_t nal = i + 3;
        const int type = data[nal] & 0x1F;
        if (type == 5) {
            return true;
        }
        if (type == 7) {
            sps = true;
        } else if (type == 1 && nal + 1 < size) {
            BitReader bits(data + nal + 1, size - nal - 1);
            uint32_t firstMb = 0;
            uint32_t sliceType = 0;
            if (bits.Ue(firstMb) && bits.Ue(sliceType) && sliceType % 5 == 2) {
                intra = true;
            }
        }
        // Resumes the scan after the NAL header byte.
        i = nal;
    }
    return sps && intra;
}

struct StreamState {
    QByteArray fccType;
    QByteArray handler;
    // Zero means no strh was seen: strh data always lies at least 8 bytes into the list.
    size_t strhOffset = 0;  // offset of the strh data inside the header list
    uint32_t sampleSize = 0;
    uint64_t bytes = 0;
    uint32_t chunks = 0;
    // Video chunks left out before the stream's first keyframe.
    uint32_t dropped = 0;
    bool keySeen = false;
    // The largest stamp seen in the stream's text chunks.
    uint32_t lastStamp = 0;
    bool IsVideo() const { return fccType == "vids"; }
    bool IsAudio() const { return fccType == "auds"; }
    bool IsText() const { return fccType == "txts"; }
};

// Whether the two type letters of a data chunk ID belong to the stream's kind: "dc" or "db" for
// pictures, "wb" for sound, "tx" for the text records; other kinds, two lowercase letters.
bool ChunkTypeFits(const StreamState& stream, const uint8_t* type) {
    const char a = static_cast<char>(type[0]);
    const char b = static_cast<char>(type[1]);
    if (stream.IsVideo()) {
        return a == 'd' && (b == 'c' || b == 'b');
    }
    if (stream.IsAudio()) {
        return a == 'w' && b == 'b';
    }
    if (stream.IsText()) {
        return a == 't' && b == 'x';
    }
    return a >= 'a' && a <= 'z' && b >= 'a' && b <= 'z';
}

// A chunk ID for a message: its bytes, anything not printable as "?".
QByteArray Printable(const uint8_t* id) {
    QByteArray text(4, '?');
    for (int i = 0; i < 4; ++i) {
        if (id[i] >= 0x20 && id[i] < 0x7F) {
            text[i] = static_cast<char>(id[i]);
        }
    }
    return text;
}

// Compares device and inode. False when either stat fails, for example when the output does not
// exist yet; StartOutput also compares absolute paths.
bool SameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    if (stat(QFile::encodeName(a).constData(), &sa) != 0 || stat(QFile::encodeName(b).constData(), &sb) != 0) {
        return false;
    }
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// One run of a repair or a diagnosis: each step either passes or ends the run with its result.
// Whatever the run leaves behind (the half-written output, the index file) goes with it.
class RepairJob {
public:
    // Holds references to Run's arguments and to the cancel flag; Run keeps all of them alive for
    // the job's lifetime.
    RepairJob(const QString& input, const QString* output, RepairReport& report,
              const CAviRepair::Progress& progress, const std::atomic<bool>& cancel)
        : input(input), output(output), report(report), progress(progress), cancel(cancel) {}
    RepairJob(const RepairJob&) = delete;
    RepairJob& operator=(const RepairJob&) = delete;
    // Removes the temporary output and the index spool unless Finish has already renamed the
    // output.
    ~RepairJob() {
        Cleanup();
        if (inFd >= 0) {
            ::close(inFd);
        }
    }

    // The recording, which must be a regular file and an AVI one.
    std::optional<RepairResult> OpenInput() {
        // Never a FIFO or a device: opened without blocking and refused unless a regular file.
        inFd = zk::OpenRegularFile(QFile::encodeName(input).constData());
        // EINVAL is reported as not a regular file; any other error is reported with its system
        // text.
        if (inFd < 0 && errno == EINVAL) {
            return Nothing(QStringLiteral("not a regular file"));
        }
        if (inFd < 0) {
            return Nothing(QStringLiteral("cannot open the file: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        struct stat st {};
        if (fstat(inFd, &st) != 0 || !S_ISREG(st.st_mode)) {
            return Nothing(QStringLiteral("not a regular file"));
        }
        fileSize = static_cast<uint64_t>(st.st_size);
        reader = std::make_unique<Reader>(inFd);
        readAt = reader->ReadAt();

        uint8_t riff[12];
        if (!reader->Read(riff, 12) || !RiffIs(riff, "RIFF") || !RiffIs(riff + 8, "AVI ")) {
            return Nothing(QStringLiteral("not an AVI recording"));
        }
        // A zero or mismatched RIFF size is recorded as damage but does not stop the run: a
        // 1000-byte file should say 992.
        if (RiffLe32(riff + 4) == 0) {
            report.damage << QStringLiteral("RIFF size is zero");
        } else if (uint64_t(RiffLe32(riff + 4)) + 8 != fileSize) {
            report.damage << QStringLiteral("RIFF size does not match the file");
        }
        return std::nullopt;
    }

    // The top-level chunks up to movi: the header list is kept, the rest left behind.
    std::optional<RepairResult> ReadTopLevel() {
        std::optional<QString> headerFault;
        // Returning c.end() goes on to the next chunk; each nullopt return here ends the walk.
        WalkRiffChunks(readAt, 12, fileSize, [&](const RiffChunk& c) -> std::optional<uint64_t> {
            const uint32_t size = c.size;
            if (c.IsList("movi")) {
                // Skips "LIST", the size and "movi": the first byte of the first data chunk.
                moviData = c.offset + 12;
                moviSize = size;
                return std::nullopt;
            }
            // Only the first hdrl is kept. Its size includes the "hdrl" fourcc, which is not
            // stored.
            if (c.IsList("hdrl") && hdrl.empty()) {
                if (size < 4 || size > kMaxHeaderList || !c.FitsBefore(fileSize)) {
                    headerFault = QStringLiteral("the header list is broken");
                    return std::nullopt;
                }
                hdrl.resize(size - 4);
                if (!readAt(c.offset + 12, hdrl.data(), hdrl.size())) {
                    headerFault = QStringLiteral("the header list cannot be read");
                    return std::nullopt;
                }
            }
            // A chunk reaching past the end of the file ends the walk. At offset 900 of a
            // 1000-byte file, a size of 200 needs 208 bytes and only 100 remain.
            if (uint64_t(size) + (size & 1) + 8 > fileSize - c.offset) {
                return std::nullopt;
            }
            return c.end();
        });
        if (headerFault) {
            return Nothing(*headerFault);
        }
        if (hdrl.empty()) {
            return Nothing(QStringLiteral("no header list"));
        }
        // A movi list never sits at offset 0, so zero here means none was found.
        if (moviData == 0) {
            return Nothing(QStringLiteral("no movi list"));
        }

        return std::nullopt;
    }

    // The streams of the header list, and the extent of movi.
    std::optional<RepairResult> ReadStreamHeaders() {
        // Streams of the header list, and where their counts live.
        // Streams are referred to by number: a nested strl adds to the list while an outer one is
        // being read. Nesting is bounded, so a hostile header list cannot exhaust the stack.
        constexpr size_t kNoStream = SIZE_MAX;
        constexpr int kMaxDepth = 8;
        const RiffReadAt inHeaders = MemoryReadAt(hdrl.data(), hdrl.size());
        // Streams are passed by index, because push_back in a nested strl may reallocate the
        // vector and invalidate pointers.
        std::function<void(size_t, size_t, size_t, int)> walkList = [&](size_t begin, size_t end, size_t number,
                                                                         int depth) {
            WalkRiffChunks(inHeaders, begin, end, [&](const RiffChunk& chunk) -> std::optional<uint64_t> {
                const size_t p = static_cast<size_t>(chunk.offset);
                const uint8_t* c = hdrl.data() + p;
                const uint32_t size = chunk.size;
                // A chunk that crosses the end of its list ends the walk of that list.
                if (!chunk.FitsBefore(end)) {
                    return std::nullopt;
                }
                StreamState* stream = number == kNoStream ? nullptr : &streams[number];
                if (chunk.Is("LIST") && size >= 4) {
                    if (depth < kMaxDepth) {
                        if (chunk.IsList("strl")) {
                            if (streams.size() >= 100) {  // chunk IDs number streams with two digits
                                return chunk.end();
                            }
                            streams.push_back({});
                            // Walks the list's contents: from after the list type fourcc to the
                            // end of its data.
                            walkList(p + 12, p + 8 + size, streams.size() - 1, depth + 1);
                        } else {
                            walkList(p + 12, p + 8 + size, number, depth + 1);
                        }
                    }
                } else if (chunk.Is("avih") && size >= 56) {
                    // Offsets are kept as data offsets inside hdrl. At least 56 bytes makes the
                    // flags at +12 and the total frames at +16 safe to patch.
                    avih = p + 8;
                } else if (chunk.Is("dmlh") && size >= 4) {
                    dmlh = p + 8;
                } else if (chunk.Is("indx")) {
                    superIndexes.push_back(p);
                } else if (chunk.Is("strh") && size >= 48 && stream) {
                    stream->fccType = QByteArray(reinterpret_cast<const char*>(c + 8), 4);
                    stream->handler = QByteArray(reinterpret_cast<const char*>(c + 12), 4);
                    stream->strhOffset = p + 8;
                    stream->sampleSize = RiffLe32(c + 8 + 44);
                } else if (chunk.Is("strf") && stream && stream->fccType == "vids" && size >= 20) {
                    // For video, the compression field of strf, at data offset 16, replaces the
                    // strh handler.
                    stream->handler = QByteArray(reinterpret_cast<const char*>(c + 8 + 16), 4);
                }
                return chunk.end();
            });
        };
        walkList(0, hdrl.size(), kNoStream, 0);
        if (avih == SIZE_MAX || streams.empty()) {
            return Nothing(QStringLiteral("no stream headers"));
        }
        for (const StreamState& s : streams) {
            if (s.fccType.isEmpty()) {
                return Nothing(QStringLiteral("a stream without its header"));
            }
        }

        // The extent of movi: its size when it is believable, else the rest of the file.
        moviEnd = fileSize;
        if (moviSize == 0) {
            report.damage << QStringLiteral("movi size is zero");
        } else if (moviData - 4 + moviSize > fileSize) {
            report.damage << QStringLiteral("movi reaches past the end of the file");
        } else {
            moviEnd = moviData - 4 + moviSize;
        }
        return std::nullopt;
    }

    // The output: a temporary file beside the target, renamed when whole.
    std::optional<RepairResult> StartOutput() {
        if (output) {
            // Refuses the same file whether it is reached by inode or by absolute path.
            if (SameFile(input, *output) || QFileInfo(input).absoluteFilePath() == QFileInfo(*output).absoluteFilePath()) {
                report.error = QStringLiteral("the repaired file must not replace the recording");
                return RepairResult::Failed;
            }
            // The temporary name sits beside the target, so the final rename stays within one
            // directory.
            tempPath = QFile::encodeName(*output) + ".XXXXXX";
            outFd = mkostemp(tempPath.data(), O_CLOEXEC);
            if (outFd < 0) {
                tempPath.clear();
                report.error = QStringLiteral("cannot write beside %1: %2")
                                   .arg(*output, QString::fromLocal8Bit(std::strerror(errno)));
                return RepairResult::Failed;
            }
            // mkostemp makes the file private; a recording is as readable as any file the user makes.
            const mode_t mask = umask(0);
            umask(mask);
            fchmod(outFd, 0644 & ~mask);
            // The spool for idx1 entries; its disk space goes away when it is closed.
            indexFile = std::tmpfile();
            if (!indexFile) {
                Cleanup();
                report.error = QStringLiteral("no room for the index");
                return RepairResult::Failed;
            }
        }
        // Also built when diagnosing, with no descriptor; nothing is written through it then.
        writer = std::make_unique<Writer>(outFd);
        // Headers first, completed at the end.
        const uint8_t riffHead[12] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '};
        uint8_t hdrlHead[12] = {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'h', 'd', 'r', 'l'};
        // The RIFF and movi sizes stay 0 until Finish; the hdrl size is known now: its data plus
        // the "hdrl" fourcc.
        RiffPut32(hdrlHead + 4, static_cast<uint32_t>(hdrl.size() + 4));
        const uint8_t moviHead[12] = {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'm', 'o', 'v', 'i'};
        // hdrl starts at 12; after its 12-byte head, its data and a pad byte when the data size is
        // odd comes the movi list.
        moviListAt = hdrlAt + 12 + hdrl.size() + (hdrl.size() & 1);
        if (output) {
            const uint8_t pad = 0;
            if (!writer->Write(riffHead, 12) || !writer->Write(hdrlHead, 12) ||
                !writer->Write(hdrl.data(), hdrl.size()) || ((hdrl.size() & 1) && !writer->Write(&pad, 1)) ||
                !writer->Write(moviHead, 12)) {
                Cleanup();
                report.error = QStringLiteral("cannot write the repaired file");
                return RepairResult::Failed;
            }
        }
        return std::nullopt;
    }

    // Walks movi chunk by chunk and copies what is whole.
    std::optional<RepairResult> CopyChunks() {
        std::vector<uint8_t> chunk;
        chunk.reserve(kInspect);
        copyBuffer.resize(kBufferSize);
        bool writeOk = true;
        uint64_t lastReport = 0;
        pos = moviData;
        while (pos + 8 <= moviEnd) {
            if (cancel) {
                Cleanup();
                return RepairResult::Cancelled;
            }
            // Reports progress at most once per 16 MiB of input.
            if (progress && pos - lastReport >= (16u << 20)) {
                progress(pos, fileSize);
                lastReport = pos;
            }
            RiffChunk c;
            if (ReadRiffChunk(readAt, pos, moviEnd, c) != RiffRead::Whole) {
                report.cutAt = pos;
                break;
            }
            // The chunk walk may have moved the reader; data is read from here on.
            reader->Seek(c.data());
            const uint32_t size = c.size;
            uint8_t head[8];  // the header as it is copied out
            std::memcpy(head, c.id, 4);
            RiffPut32(head + 4, size);
            if (c.Is("LIST")) {
                if (c.IsList("rec ")) {
                    // Steps over only the 12-byte list head, so the chunks of the group are walked
                    // and copied like top-level ones.
                    pos += 12;  // the chunks of a rec group are taken one by one
                    continue;
                }
                if (uint64_t(size) + 8 > moviEnd - pos) {
                    report.cutAt = pos;
                    break;
                }
                // Any other list is skipped whole and not copied.
                pos += 8 + uint64_t(size) + (size & 1);
                continue;
            }
            if (RiffIs(head, "JUNK")) {
                if (uint64_t(size) + 8 > moviEnd - pos) {
                    break;
                }
                pos += 8 + uint64_t(size) + (size & 1);
                continue;
            }
            // Ends the walk where the old index starts; CheckOldIndex reads it from pos.
            if (RiffIs(head, "idx1")) {
                sawIndex = true;
                break;  // the end of movi in a file whose sizes were lost
            }
            // ix## chunks are skipped and not copied, as is any other chunk that is not data.
            if (head[0] == 'i' && head[1] == 'x' && RiffStreamNumber(head + 2) >= 0) {
                // A standard index chunk of a large-file recording: the new idx1 replaces it.
                if (uint64_t(size) + 8 > moviEnd - pos) {
                    report.cutAt = pos;
                    break;
                }
                pos += 8 + uint64_t(size) + (size & 1);
                continue;
            }
            const int number = RiffStreamNumber(head);
            // A chunk whose number is not a known stream ends the walk.
            if (number < 0 || number >= static_cast<int>(streams.size())) {
                report.cutAt = pos;  // not a data chunk: the rest cannot be trusted
                break;
            }
            if (uint64_t(size) + 8 > moviEnd - pos) {
                report.cutAt = pos;  // cut short
                break;
            }
            StreamState& stream = streams[static_cast<size_t>(number)];
            // The stream's number with a type that is not its kind's ("00dX" for "00dc"): a garbled
            // chunk, left out and reported; its size still leads to the next one.
            if (!ChunkTypeFits(stream, head + 2)) {
                report.damage << QStringLiteral("chunk \"%1\" at byte %2 is not one of stream %3's: left out")
                                     .arg(QString::fromLatin1(Printable(head)))
                                     .arg(pos)
                                     .arg(number);
                pos += 8 + uint64_t(size) + (size & 1);
                continue;
            }
            // The first min(size, 64 KiB) bytes, used both for keyframe detection and as the start
            // of the copy.
            const size_t inspect = static_cast<size_t>(std::min<uint64_t>(size, kInspect));
            chunk.resize(inspect);
            if (!reader->Read(chunk.data(), inspect)) {
                report.cutAt = pos;
                break;
            }
            bool keep = true;
            uint32_t flags = kIndexKeyFrame;
            if (stream.IsVideo()) {
                bool key = true;
                if (stream.handler.toUpper() == "H264" || stream.handler.toUpper() == "AVC1" ||
                    stream.handler.toUpper() == "X264") {
                    // Other video handlers count every picture as a keyframe; MJPG requires the FF
                    // D8 start-of-image marker.
                    key = IsH264Keyframe(chunk.data(), chunk.size());
                } else if (stream.handler.toUpper() == "MJPG") {
                    key = size >= 2 && chunk[0] == 0xFF && chunk[1] == 0xD8;
                }
                // Pictures before a stream's first keyframe are left out and counted, since a
                // decoder cannot start there.
                if (!stream.keySeen && !key) {
                    keep = false;
                    ++stream.dropped;
                }
                stream.keySeen = stream.keySeen || key;
                flags = key ? kIndexKeyFrame : 0;
            } else if (stream.IsText()) {
                // Text chunks begin with a little-endian 32-bit stamp; five bytes is a stamp plus
                // one byte of record.
                if (size >= 5) {
                    stream.lastStamp = std::max(stream.lastStamp, RiffLe32(chunk.data()));
                }
            }
            if (keep) {
                ++stream.chunks;
                stream.bytes += size;
                // Counts only records of 1 to 1020 bytes after the stamp.
                if (stream.IsText() && size >= 5 && size <= 4 + 1020) {
                    ++report.records;
                }
                if (output) {
                    // Offsets count from the "movi" fourcc at moviListAt + 8: the first chunk,
                    // written right after it, gets offset 4.
                    const uint64_t at = writer->written() - (moviListAt + 8);  // from the "movi" fourcc
                    uint8_t entry[16];
                    std::memcpy(entry, head, 4);
                    RiffPut32(entry + 4, flags);
                    RiffPut32(entry + 8, static_cast<uint32_t>(at));
                    RiffPut32(entry + 12, size);
                    writeOk = writeOk && std::fwrite(entry, 16, 1, indexFile) == 1;
                    ++indexEntries;
                    writeOk = writeOk && writer->Write(head, 8) && writer->Write(chunk.data(), inspect);
                    // The rest of the chunk follows the inspected part, read sequentially and
                    // written through copyBuffer.
                    for (uint64_t left = size - inspect; writeOk && left > 0;) {
                        const size_t take = static_cast<size_t>(std::min<uint64_t>(left, copyBuffer.size()));
                        writeOk = reader->Read(copyBuffer.data(), take) && writer->Write(copyBuffer.data(), take);
                        left -= take;
                    }
                    const uint8_t pad = 0;
                    if (size & 1) {
                        writeOk = writeOk && writer->Write(&pad, 1);
                    }
                    if (!writeOk) {
                        Cleanup();
                        report.error = QStringLiteral("cannot write the repaired file");
                        return RepairResult::Failed;
                    }
                }
            }
            // Data chunks are padded to an even size.
            pos += 8 + uint64_t(size) + (size & 1);
        }
        // Fewer than 8 bytes left before moviEnd are a partial chunk header: with moviEnd 3056 and
        // pos 3052, the cut is at 3052.
        if (pos + 8 > moviEnd && pos < moviEnd && !report.cutAt) {
            report.cutAt = pos;  // a chunk header cut in half
        }
        if (report.cutAt) {
            report.damage << QStringLiteral("cut short at byte %1").arg(*report.cutAt);
        }
        return std::nullopt;
    }

    // What the old index said.
    void CheckOldIndex() {
        // The old index is looked for right after the padded movi extent when the movi size was
        // believable, or at pos when the walk met an idx1. Otherwise there is none to find.
        if (moviEnd != fileSize || sawIndex) {
            uint64_t at = moviEnd == fileSize ? pos : moviEnd + (moviEnd & 1);
            uint8_t head[8];
            reader->Seek(at);
            if (at + 8 <= fileSize && reader->Read(head, 8) && RiffIs(head, "idx1")) {
                // Compares the old entry count with the chunks kept plus those dropped before
                // keyframes; garbled and skipped chunks are in neither total.
                const uint32_t entries = RiffLe32(head + 4) / 16;
                uint64_t whole = 0;
                for (const StreamState& s : streams) {
                    whole += s.chunks + s.dropped;
                }
                if (entries != whole) {
                    report.damage << QStringLiteral("the index does not match the chunks");
                }
            } else {
                report.damage << QStringLiteral("no index");
            }
        } else {
            report.damage << QStringLiteral("no index");
        }
    }

    // The report; a recording without one whole picture has nothing to save.
    std::optional<RepairResult> Summarise() {
        for (const StreamState& s : streams) {
            RepairReport::Stream r;
            r.type = s.IsVideo() ? QStringLiteral("video")
                     : s.IsAudio() ? QStringLiteral("audio")
                     : s.IsText() ? QStringLiteral("text")
                                  : QStringLiteral("other");
            // The handler fourcc without NUL padding or spaces.
            r.codec = QString::fromLatin1(s.handler).remove(QChar(0)).trimmed();
            r.chunks = s.chunks;
            r.dropped = s.dropped;
            report.streams.push_back(r);
            if (s.IsVideo()) {
                report.frames.push_back(s.chunks);
                if (s.dropped) {
                    // frames.size() after the push is this camera's number, counted from 1.
                    report.damage << QStringLiteral("%1 picture(s) of camera %2 before its first keyframe")
                                         .arg(s.dropped)
                                         .arg(report.frames.size());
                }
            }
        }
        uint32_t pictures = 0;
        for (uint32_t f : report.frames) {
            pictures += f;
        }
        // A diagnosis ends here too when no picture was kept.
        if (pictures == 0) {
            Cleanup();
            return Nothing(QStringLiteral("no whole picture in the recording"));
        }
        return std::nullopt;
    }

    // The index, then the sizes and counts of the headers, and the name.
    RepairResult Finish() {
        // The end of the movi data, before idx1 is appended.
        const uint64_t moviListEnd = writer->written();
        uint8_t idxHead[8] = {'i', 'd', 'x', '1', 0, 0, 0, 0};
        RiffPut32(idxHead + 4, static_cast<uint32_t>(indexEntries * 16));
        bool writeOk = writer->Write(idxHead, 8);
        // The spool is read back from its start and appended behind the idx1 head.
        std::rewind(indexFile);
        for (uint64_t left = indexEntries * 16; writeOk && left > 0;) {
            const size_t take = static_cast<size_t>(std::min<uint64_t>(left, copyBuffer.size()));
            writeOk = std::fread(copyBuffer.data(), 1, take, indexFile) == take && writer->Write(copyBuffer.data(), take);
            left -= take;
        }
        writeOk = writeOk && writer->Flush();
        const uint64_t total = writer->written();
        // The RIFF size field is 32 bits, so the file less its 8-byte head must fit in it.
        if (!writeOk || total - 8 > UINT32_MAX) {
            Cleanup();
            report.error = total - 8 > UINT32_MAX ? QStringLiteral("the repaired file would pass 4 GiB")
                                                  : QStringLiteral("cannot write the repaired file");
            return RepairResult::Failed;
        }
        RiffPut32(hdrl.data() + avih + 12, RiffLe32(hdrl.data() + avih + 12) | kAvifHasIndex);
        RiffPut32(hdrl.data() + avih + 12, RiffLe32(hdrl.data() + avih + 12) & ~kAvifMustUseIndex);
        // The avih total-frames field, and the dmlh one, take the first camera's kept picture
        // count.
        RiffPut32(hdrl.data() + avih + 16, report.frames.empty() ? 0 : report.frames.front());
        if (dmlh != SIZE_MAX) {
            RiffPut32(hdrl.data() + dmlh, report.frames.empty() ? 0 : report.frames.front());
        }
        for (size_t at : superIndexes) {
            // Renames each indx chunk to JUNK in place; its size is unchanged, so the hdrl layout
            // stays the same.
            std::memcpy(hdrl.data() + at, "JUNK", 4);  // no ix## chunks in the new file
        }
        for (const StreamState& s : streams) {
            if (s.strhOffset == 0) {
                continue;
            }
            // strh length: chunks for video, bytes / sample size for fixed-size audio (32000 bytes
            // of 2-byte samples give 16000), last stamp for text.
            uint32_t length = s.chunks;
            if (s.IsAudio() && s.sampleSize > 0) {
                length = static_cast<uint32_t>(s.bytes / s.sampleSize);
            } else if (s.IsText()) {
                length = s.lastStamp;
            }
            RiffPut32(hdrl.data() + s.strhOffset + 32, length);
        }
        uint8_t size32[4];
        RiffPut32(size32, static_cast<uint32_t>(total - 8));
        uint8_t moviSize32[4];
        RiffPut32(moviSize32, static_cast<uint32_t>(moviListEnd - (moviListAt + 8)));
        // Patches the RIFF size at offset 4, the whole hdrl and the movi size, then syncs, so the
        // data is on disk before the name appears.
        bool patched = pwrite(outFd, size32, 4, 4) == 4 &&
                       pwrite(outFd, hdrl.data(), hdrl.size(), static_cast<off_t>(hdrlAt + 12)) ==
                           static_cast<ssize_t>(hdrl.size()) &&
                       pwrite(outFd, moviSize32, 4, static_cast<off_t>(moviListAt + 4)) == 4 && fsync(outFd) == 0;
        if (!patched) {
            Cleanup();
            report.error = QStringLiteral("cannot write the repaired file");
            return RepairResult::Failed;
        }
        ::close(outFd);
        outFd = -1;
        if (std::rename(tempPath.constData(), QFile::encodeName(*output).constData()) != 0) {
            Cleanup();
            report.error = QStringLiteral("cannot name the repaired file %1").arg(*output);
            return RepairResult::Failed;
        }
        // Clearing the path keeps Cleanup from removing the file now that it has its name.
        tempPath.clear();  // named now: no longer removed
        Cleanup();
        if (progress) {
            progress(fileSize, fileSize);
        }
        report.repaired = QFileInfo(*output).absoluteFilePath();
        return RepairResult::Repaired;
    }

private:
    // Records the reason and ends the run with Nothing.
    std::optional<RepairResult> Nothing(const QString& why) {
        report.error = why;
        return RepairResult::Nothing;
    }

    // Safe to call again: each resource is reset after it is released.
    void Cleanup() {
        if (outFd >= 0) {
            ::close(outFd);
            outFd = -1;
        }
        if (!tempPath.isEmpty()) {
            ::unlink(tempPath.constData());
            tempPath.clear();
        }
        if (indexFile) {
            std::fclose(indexFile);
            indexFile = nullptr;
        }
    }

    const QString& input;
    const QString* output;
    RepairReport& report;
    const CAviRepair::Progress& progress;
    const std::atomic<bool>& cancel;
    int inFd = -1;
    uint64_t fileSize = 0;
    std::unique_ptr<Reader> reader;
    RiffReadAt readAt;
    std::vector<uint8_t> hdrl;
    uint64_t moviData = 0;  // first byte after "movi"
    uint32_t moviSize = 0;
    uint64_t moviEnd = 0;
    std::vector<StreamState> streams;
    size_t avih = SIZE_MAX;
    size_t dmlh = SIZE_MAX;
    std::vector<size_t> superIndexes;  // "indx" chunk offsets: they point at the old file
    QByteArray tempPath;
    int outFd = -1;
    FILE* indexFile = nullptr;
    std::unique_ptr<Writer> writer;
    const uint64_t hdrlAt = 12;
    uint64_t moviListAt = 0;
    std::vector<uint8_t> copyBuffer;
    uint64_t indexEntries = 0;
    uint64_t pos = 0;
    bool sawIndex = false;
};

}  // namespace

// cut_at and repaired are null when not set; dropped is written only for video streams; error only
// when present.
QByteArray RepairReport::ToJson() const {
    QJsonObject json;
    QJsonArray list;
    for (const Stream& s : streams) {
        QJsonObject o{{"type", s.type}, {"codec", s.codec}, {"chunks", static_cast<qint64>(s.chunks)}};
        if (s.type == QLatin1String("video")) {
            o.insert("dropped", static_cast<qint64>(s.dropped));
        }
        list.append(o);
    }
    QJsonArray frameList;
    for (uint32_t f : frames) {
        frameList.append(static_cast<qint64>(f));
    }
    json.insert("streams", list);
    json.insert("frames", frameList);
    json.insert("records", static_cast<qint64>(records));
    json.insert("cut_at", cutAt ? QJsonValue(static_cast<qint64>(*cutAt)) : QJsonValue());
    json.insert("damage", QJsonArray::fromStringList(damage));
    json.insert("repaired", repaired.isEmpty() ? QJsonValue() : QJsonValue(repaired));
    if (!error.isEmpty()) {
        json.insert("error", error);
    }
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// "clip.avi" gives "clip_repaired.avi", then "clip_repaired_2.avi", "_3" and so on, whichever does
// not exist yet.
QString CAviRepair::DefaultOutput(const QString& input) {
    const QFileInfo info(input);
    const QString base = info.dir().filePath(info.completeBaseName() + QStringLiteral("_repaired"));
    QString candidate = base + QStringLiteral(".avi");
    for (int n = 2; QFileInfo::exists(candidate); ++n) {
        candidate = base + QStringLiteral("_%1.avi").arg(n);
    }
    return candidate;
}

RepairResult CAviRepair::Repair(const QString& input, const QString& output, RepairReport& report,
                                const Progress& progress) {
    return Run(input, &output, report, progress);
}

RepairResult CAviRepair::Diagnose(const QString& input, RepairReport& report) {
    return Run(input, nullptr, report, {});
}

RepairResult CAviRepair::Run(const QString& input, const QString* output, RepairReport& report,
                             const Progress& progress) {
    // Clears any earlier report and cancel request before the job starts; the job reads the flag
    // between chunks.
    report = RepairReport();
    m_cancel = false;
    RepairJob job(input, output, report, progress, m_cancel);
    // Each step relies on the state left by the one before: the reader, then hdrl and movi, then
    // the streams, then the output.
    for (auto step : {&RepairJob::OpenInput, &RepairJob::ReadTopLevel, &RepairJob::ReadStreamHeaders,
                      &RepairJob::StartOutput, &RepairJob::CopyChunks}) {
        if (const std::optional<RepairResult> ended = (job.*step)()) {
            return *ended;
        }
    }
    // Only adds damage notes and never ends the run.
    job.CheckOldIndex();
    if (const std::optional<RepairResult> ended = job.Summarise()) {
        return *ended;
    }
    if (!output) {
        return RepairResult::Repaired;  // a diagnosis writes nothing
    }
    return job.Finish();
}

}  // namespace zk
