/*
 * Parses an AVI recording from an AviSource, a size plus a positioned read function, into AviInfo.
 * It collects stream headers from the hdrl list, the bounds of movi, the text records found in
 * movi chunks, and whether the idx1 index agrees with the chunks actually present. The top-level
 * and movi walks read through ReadExact, which refuses any range past the source size, while the
 * header list is read whole and walked in memory. Sizes taken from the file are bounded by the
 * constants below. ReadingAviSource and FileAviSource adapt a partial-read function or a
 * descriptor into an AviSource.
 */
#include "playback/AviFile.h"

#include "avi/RiffChunks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zk {

namespace {

constexpr uint32_t kMaxHeaderList = 1 << 20;   // a hdrl larger than this is not a recording
constexpr uint64_t kMaxChunks = 4u << 20;      // bounded walk for hostile files
constexpr int kMaxStreams = 16;
constexpr uint32_t kMaxIndexBytes = 256u << 20;  // 16 million entries

// Written as two comparisons so that offset plus length cannot overflow; a short read also counts
// as failure.
bool ReadExact(const AviSource& s, uint64_t offset, void* buffer, size_t length) {
    if (offset > s.size || length > s.size - offset) {
        return false;
    }
    return s.read(offset, buffer, length) == static_cast<int64_t>(length);
}

// A walk over chunks in memory that stops at the first one running past the end.
void WalkInMemory(const uint8_t* p, size_t size, size_t begin,
                  const std::function<void(const RiffChunk&, const uint8_t* body)>& visit) {
    // A chunk whose body would run past the buffer ends the walk; otherwise the walk continues at
    // the chunk's end.
    WalkRiffChunks(MemoryReadAt(p, size), begin, size, [&](const RiffChunk& c) -> std::optional<uint64_t> {
        if (!c.FitsBefore(size)) {
            return std::nullopt;
        }
        visit(c, p + c.data());
        return c.end();
    });
}

// listOffset: the file offset of the stream list's "LIST" chunk.
void ParseStreamList(const uint8_t* p, size_t size, uint64_t listOffset, AviInfo& info) {
    AviStream stream;
    stream.listOffset = listOffset;
    bool haveHeader = false;
    // strf is decoded by the type set from strh, so it is understood only when it follows strh.
    WalkInMemory(p, size, 0, [&](const RiffChunk& c, const uint8_t* body) {
        const uint32_t chunkSize = c.size;
        // The strh body: type fourcc at 0, handler at 4, scale at 20, rate at 24, length at 32.
        if (c.Is("strh") && chunkSize >= 48) {
            haveHeader = true;
            if (RiffIs(body, "vids")) {
                stream.type = AviStream::Type::Video;
            } else if (RiffIs(body, "auds")) {
                stream.type = AviStream::Type::Audio;
            } else if (RiffIs(body, "txts")) {
                stream.type = AviStream::Type::Text;
            }
            std::memcpy(stream.handler, body + 4, 4);
            stream.scale = RiffLe32(body + 20);
            stream.rate = RiffLe32(body + 24);
            stream.length = RiffLe32(body + 32);
        } else if (c.Is("strf")) {
            if (stream.type == AviStream::Type::Video && chunkSize >= 40) {
                // Video strf is a bitmap header: width at 4, height at 8, compression fourcc at
                // 16, which replaces the strh handler.
                stream.width = static_cast<int>(RiffLe32(body + 4));
                stream.height = static_cast<int>(RiffLe32(body + 8));
                std::memcpy(stream.handler, body + 16, 4);
            } else if (stream.type == AviStream::Type::Audio && chunkSize >= 14) {
                // Audio strf: format tag at 0, channels at 2, sample rate at 4.
                stream.formatTag = RiffLe16(body);
                stream.channels = RiffLe16(body + 2);
                stream.sampleRate = RiffLe32(body + 4);
            }
        }
    });
    // A list without strh adds no stream, and streams past kMaxStreams are dropped.
    if (haveHeader && info.streams.size() < kMaxStreams) {
        info.streams.push_back(stream);
    }
}

// base: the file offset of p[0].
void ParseHeaderList(const uint8_t* p, size_t size, uint64_t base, AviInfo& info) {
    WalkInMemory(p, size, 4 /* after "hdrl" */, [&](const RiffChunk& c, const uint8_t* body) {
        if (c.Is("avih") && c.size >= 4) {
            info.microSecPerFrame = RiffLe32(body);
        } else if (c.IsList("strl") && c.size >= 4) {
            // The strl body is passed after its own 4-byte type, with the list's file offset as
            // base plus its offset within hdrl.
            ParseStreamList(body + 4, c.size - 4, base + c.offset, info);
        }
    });
}

}  // namespace

int AviInfo::VideoCount() const {
    return static_cast<int>(std::count_if(streams.begin(), streams.end(), [](const AviStream& s) {
        return s.type == AviStream::Type::Video;
    }));
}

const AviStream* AviInfo::Audio() const {
    for (const AviStream& s : streams) {
        if (s.type == AviStream::Type::Audio) {
            return &s;
        }
    }
    return nullptr;
}

// Index of the first text stream, or -1; it is compared with the stream number in movi chunk ids.
int AviInfo::TextStream() const {
    for (size_t i = 0; i < streams.size(); ++i) {
        if (streams[i].type == AviStream::Type::Text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Payload: a 4-byte little-endian millisecond stamp, then at least one byte of text, e.g. size 10
// gives the stamp and 6 bytes.
bool ParseTextChunk(const uint8_t* payload, size_t size, AviTextRecord& record) {
    if (size < 5 || size - 4 > kMaxTextRecord) {
        return false;
    }
    record.stampMs = RiffLe32(payload);
    record.bytes.assign(reinterpret_cast<const char*>(payload + 4), size - 4);
    return true;
}

AviParse ParseAvi(const AviSource& source, AviInfo& info) {
    info = AviInfo{};
    uint8_t head[12];
    if (!ReadExact(source, 0, head, sizeof head)) {
        // A source shorter than 12 bytes is simply not an AVI; a failed read of an existing header
        // is a read error.
        return source.size >= 12 ? AviParse::ReadError : AviParse::NotAvi;
    }
    if (!RiffIs(head, "RIFF") || !RiffIs(head + 8, "AVI ")) {
        return AviParse::NotAvi;
    }
    // Top-level chunks: the RIFF size may be 0 (a recording cut by power loss), so the file's
    // own size bounds the walk.
    const RiffReadAt read = [&source](uint64_t offset, void* buffer, size_t length) {
        return ReadExact(source, offset, buffer, length);
    };
    bool haveHeaders = false;
    bool brokenHeaders = false;
    bool readFailed = false;
    const RiffWalk top = WalkRiffChunks(read, 12, source.size, [&](const RiffChunk& c) -> std::optional<uint64_t> {
        const uint32_t size = c.size;
        if (c.IsList("hdrl")) {
            // An empty or oversized hdrl makes the whole file NotAvi, which is checked before read
            // failures.
            if (size < 4 || size > kMaxHeaderList) {
                brokenHeaders = true;
                return std::nullopt;
            }
            std::vector<uint8_t> list(size);
            // A truncated file gives only the bytes that exist, and the header list is parsed at
            // that size.
            const uint64_t available = std::min<uint64_t>(size, source.size - c.offset - 8);
            if (!ReadExact(source, c.data(), list.data(), available)) {
                readFailed = true;
                return std::nullopt;
            }
            ParseHeaderList(list.data(), available, c.data(), info);
            haveHeaders = true;
        } else if (c.IsList("movi")) {
            // Past "LIST", the size and the "movi" fourcc (12 bytes). The top walk stops here, so
            // idx1 is looked for separately.
            info.moviStart = c.offset + 12;
            // A zero or overlong movi size: everything up to the end of the file.
            info.moviEnd = (size >= 4 && c.FitsBefore(source.size)) ? c.data() + size : source.size;
            return std::nullopt;
        }
        if (size == 0 && !c.Is("LIST")) {
            return c.offset + 8;
        }
        return c.end();
    });
    if (brokenHeaders) {
        return AviParse::NotAvi;
    }
    if (readFailed || top.readFailed) {
        return AviParse::ReadError;
    }
    if (!haveHeaders || info.streams.empty()) {
        return AviParse::NoStreams;
    }
    // Without movi, there are no records and no index to check.
    if (info.moviStart == 0) {
        return AviParse::Ok;
    }
    // Walk movi: records are taken from the chunks themselves, never from the index, and the
    // chunks found are what the index must describe.
    const int text = info.TextStream();
    struct Chunk {
        uint64_t offset;
        uint32_t id;
        uint32_t size;
    };
    std::vector<Chunk> chunks;
    // Sized for the largest text chunk ParseTextChunk accepts, stamp included.
    std::vector<uint8_t> payload(kMaxTextRecord + 4);
    WalkRiffChunks(read, info.moviStart, info.moviEnd, [&](const RiffChunk& c) -> std::optional<uint64_t> {
        const uint32_t size = c.size;
        if (c.Is("LIST")) {
            // The 12-byte list header is stepped over, so the list's children are walked as if
            // they were in movi.
            return c.offset + 12;  // "rec " groups: step inside
        }
        if (c.Is("idx1")) {
            info.indexOffset = c.offset;  // movi's size was lost: the index follows the last chunk
            return std::nullopt;
        }
        if (c.Is("ix00") || !c.FitsBefore(info.moviEnd)) {
            return std::nullopt;  // a chunk that runs past the end: what is whole is read
        }
        // JUNK is left out of the chunks compared with the index.
        if (!c.Is("JUNK")) {
            // Stored as a little-endian word, the form in which index entries hold chunk ids.
            chunks.push_back({c.offset, RiffLe32(c.id), size});
        }
        // A text chunk needs the text stream's number and a "tx" suffix; oversized ones are still
        // counted as chunks but give no record.
        if (text >= 0 && RiffStreamNumber(c.id) == text && c.id[2] == 't' && c.id[3] == 'x' &&
            size <= payload.size()) {
            AviTextRecord record;
            if (ReadExact(source, c.data(), payload.data(), size) &&
                ParseTextChunk(payload.data(), size, record)) {
                info.records.push_back(std::move(record));
            }
        }
        return c.end();
    }, kMaxChunks);
    info.chunkCount = chunks.size();
    // Stable, so records with equal stamps keep their file order.
    std::stable_sort(info.records.begin(), info.records.end(),
                     [](const AviTextRecord& a, const AviTextRecord& b) { return a.stampMs < b.stampMs; });

    // The index: right after movi, or where the walk met it.
    if (info.indexOffset == 0 && info.moviEnd + 8 <= source.size) {
        // Chunks are padded to even offsets, e.g. a moviEnd of 3057 puts the index at 3058.
        const uint64_t after = info.moviEnd + (info.moviEnd & 1);
        uint8_t head8[8];
        if (ReadExact(source, after, head8, 8) && RiffIs(head8, "idx1")) {
            info.indexOffset = after;
        }
    }
    if (info.indexOffset == 0) {
        return AviParse::Ok;
    }
    uint8_t indexHead[8];
    if (!ReadExact(source, info.indexOffset, indexHead, 8)) {
        return AviParse::Ok;
    }
    const uint32_t indexSize = RiffLe32(indexHead + 4);
    // Each entry is 16 bytes: id, flags, offset, size; a size that is no multiple of 16, too large
    // or past the file leaves indexMatches false.
    if (indexSize % 16 != 0 || indexSize > kMaxIndexBytes ||
        info.indexOffset + 8 + indexSize > source.size) {
        return AviParse::Ok;
    }
    std::vector<uint8_t> index(indexSize);
    if (!ReadExact(source, info.indexOffset + 8, index.data(), index.size())) {
        return AviParse::Ok;
    }
    // Entry offsets count from the "movi" fourcc, or (some writers) from the file's start.
    size_t entry = 0;
    const size_t entries = index.size() / 16;
    auto skipGroups = [&] {
        while (entry < entries && RiffIs(&index[entry * 16], "rec ")) {
            ++entry;
        }
    };
    skipGroups();
    // An index of only "rec " groups matches only when movi held no chunks.
    if (entry == entries || chunks.empty()) {
        info.indexMatches = entry == entries && chunks.empty();
        return AviParse::Ok;
    }
    const uint64_t first = RiffLe32(&index[entry * 16 + 8]);
    // Detects the base from the first entry, e.g. moviStart 2060: the movi fourcc sits at 2056, so
    // an entry offset 4 with the first chunk at 2060 gives base 2056; otherwise offsets are taken
    // as absolute.
    const uint64_t base = first + (info.moviStart - 4) == chunks[0].offset ? info.moviStart - 4 : 0;
    bool matches = true;
    size_t c = 0;
    for (; entry < entries && matches; ++entry) {
        const uint8_t* e = &index[entry * 16];
        if (RiffIs(e, "rec ")) {
            continue;
        }
        // Entries are compared with chunks in order, and the first mismatch ends the loop.
        matches = c < chunks.size() && RiffLe32(e) == chunks[c].id &&
                  base + RiffLe32(e + 8) == chunks[c].offset && RiffLe32(e + 12) == chunks[c].size;
        ++c;
    }
    // Also requires that the index covered every chunk found.
    info.indexMatches = matches && c == chunks.size();
    return AviParse::Ok;
}

AviSource ReadingAviSource(uint64_t size,
                           std::function<int64_t(uint64_t offset, void* buffer, size_t length)> readSome) {
    AviSource s;
    s.size = size;
    s.read = [readSome = std::move(readSome)](uint64_t offset, void* buffer, size_t length) -> int64_t {
        size_t done = 0;
        // Repeats partial reads until the length is met; a zero read returns the shorter count,
        // which ReadExact treats as failure, and any error returns -1.
        while (done < length) {
            const int64_t n = readSome(offset + done, static_cast<char*>(buffer) + done, length - done);
            if (n < 0) {
                return -1;
            }
            if (n == 0) {
                break;
            }
            done += static_cast<size_t>(n);
        }
        return static_cast<int64_t>(done);
    };
    return s;
}

AviSource FileAviSource(int fd) {
    struct stat st {};
    // If fstat fails the size is 0, so every ReadExact on this source fails.
    const uint64_t size = fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    return ReadingAviSource(size, [fd](uint64_t offset, void* buffer, size_t length) -> int64_t {
        for (;;) {
            // pread leaves the descriptor's file position alone; EINTR is retried, other errors
            // and short reads go back to the loop above.
            const ssize_t n = pread(fd, buffer, length, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return n;
        }
    });
}

}  // namespace zk
