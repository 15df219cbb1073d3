#include "playback/AviFile.h"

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

uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool Is(const uint8_t* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

bool ReadExact(const AviSource& s, uint64_t offset, void* buffer, size_t length) {
    if (offset > s.size || length > s.size - offset) {
        return false;
    }
    return s.read(offset, buffer, length) == static_cast<int64_t>(length);
}

// Two decimal digits of a chunk id ("01tx"): the stream number, or -1.
int StreamNumber(const uint8_t* id) {
    if (id[0] < '0' || id[0] > '9' || id[1] < '0' || id[1] > '9') {
        return -1;
    }
    return (id[0] - '0') * 10 + (id[1] - '0');
}

// listOffset: the file offset of the stream list's "LIST" chunk.
void ParseStreamList(const uint8_t* p, size_t size, uint64_t listOffset, AviInfo& info) {
    AviStream stream;
    stream.listOffset = listOffset;
    bool haveHeader = false;
    size_t at = 0;
    while (at + 8 <= size) {
        const uint32_t chunkSize = Le32(p + at + 4);
        if (chunkSize > size - at - 8) {
            break;
        }
        const uint8_t* body = p + at + 8;
        if (Is(p + at, "strh") && chunkSize >= 48) {
            haveHeader = true;
            if (Is(body, "vids")) {
                stream.type = AviStream::Type::Video;
            } else if (Is(body, "auds")) {
                stream.type = AviStream::Type::Audio;
            } else if (Is(body, "txts")) {
                stream.type = AviStream::Type::Text;
            }
            std::memcpy(stream.handler, body + 4, 4);
            stream.scale = Le32(body + 20);
            stream.rate = Le32(body + 24);
            stream.length = Le32(body + 32);
        } else if (Is(p + at, "strf")) {
            if (stream.type == AviStream::Type::Video && chunkSize >= 40) {
                stream.width = static_cast<int>(Le32(body + 4));
                stream.height = static_cast<int>(Le32(body + 8));
                std::memcpy(stream.handler, body + 16, 4);
            } else if (stream.type == AviStream::Type::Audio && chunkSize >= 14) {
                stream.formatTag = Le16(body);
                stream.channels = Le16(body + 2);
                stream.sampleRate = Le32(body + 4);
            }
        }
        at += 8 + chunkSize + (chunkSize & 1);
    }
    if (haveHeader && info.streams.size() < kMaxStreams) {
        info.streams.push_back(stream);
    }
}

// base: the file offset of p[0].
void ParseHeaderList(const uint8_t* p, size_t size, uint64_t base, AviInfo& info) {
    size_t at = 4;  // after "hdrl"
    while (at + 8 <= size) {
        const uint32_t chunkSize = Le32(p + at + 4);
        if (chunkSize > size - at - 8) {
            break;
        }
        if (Is(p + at, "avih") && chunkSize >= 4) {
            info.microSecPerFrame = Le32(p + at + 8);
        } else if (Is(p + at, "LIST") && chunkSize >= 4 && Is(p + at + 8, "strl")) {
            ParseStreamList(p + at + 12, chunkSize - 4, base + at, info);
        }
        at += 8 + chunkSize + (chunkSize & 1);
    }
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

int AviInfo::TextStream() const {
    for (size_t i = 0; i < streams.size(); ++i) {
        if (streams[i].type == AviStream::Type::Text) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool ParseTextChunk(const uint8_t* payload, size_t size, AviTextRecord& record) {
    if (size < 5 || size - 4 > kMaxTextRecord) {
        return false;
    }
    record.stampMs = Le32(payload);
    record.bytes.assign(reinterpret_cast<const char*>(payload + 4), size - 4);
    return true;
}

AviParse ParseAvi(const AviSource& source, AviInfo& info) {
    info = AviInfo{};
    uint8_t head[12];
    if (!ReadExact(source, 0, head, sizeof head)) {
        return source.size >= 12 ? AviParse::ReadError : AviParse::NotAvi;
    }
    if (!Is(head, "RIFF") || !Is(head + 8, "AVI ")) {
        return AviParse::NotAvi;
    }
    // Top-level chunks: the RIFF size may be 0 (a recording cut by power loss), so the file's
    // own size bounds the walk.
    uint64_t at = 12;
    bool haveHeaders = false;
    while (at + 12 <= source.size && info.moviStart == 0) {
        uint8_t chunk[12];
        if (!ReadExact(source, at, chunk, sizeof chunk)) {
            return AviParse::ReadError;
        }
        const uint32_t size = Le32(chunk + 4);
        if (Is(chunk, "LIST") && Is(chunk + 8, "hdrl")) {
            if (size < 4 || size > kMaxHeaderList) {
                return AviParse::NotAvi;
            }
            std::vector<uint8_t> list(size);
            const uint64_t available = std::min<uint64_t>(size, source.size - at - 8);
            if (!ReadExact(source, at + 8, list.data(), available)) {
                return AviParse::ReadError;
            }
            ParseHeaderList(list.data(), available, at + 8, info);
            haveHeaders = true;
        } else if (Is(chunk, "LIST") && Is(chunk + 8, "movi")) {
            info.moviStart = at + 12;
            // A zero or overlong movi size: everything up to the end of the file.
            info.moviEnd = (size >= 4 && at + 8 + size <= source.size) ? at + 8 + size : source.size;
            break;
        }
        if (size == 0 && !Is(chunk, "LIST")) {
            at += 8;
            continue;
        }
        at += 8 + static_cast<uint64_t>(size) + (size & 1);
    }
    if (!haveHeaders || info.streams.empty()) {
        return AviParse::NoStreams;
    }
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
    at = info.moviStart;
    std::vector<uint8_t> payload(kMaxTextRecord + 4);
    for (uint64_t n = 0; n < kMaxChunks && at + 8 <= info.moviEnd; ++n) {
        uint8_t chunk[12];
        const size_t header = at + 12 <= info.moviEnd ? 12 : 8;
        if (!ReadExact(source, at, chunk, header)) {
            break;
        }
        const uint32_t size = Le32(chunk + 4);
        if (Is(chunk, "LIST")) {
            at += 12;  // "rec " groups: step inside
            continue;
        }
        if (Is(chunk, "idx1")) {
            info.indexOffset = at;  // movi's size was lost: the index follows the last chunk
            break;
        }
        if (Is(chunk, "ix00") || at + 8 + static_cast<uint64_t>(size) > info.moviEnd) {
            break;  // a chunk that runs past the end: what is whole is read
        }
        if (!Is(chunk, "JUNK")) {
            chunks.push_back({at, Le32(chunk), size});
        }
        if (text >= 0 && StreamNumber(chunk) == text && chunk[2] == 't' && chunk[3] == 'x' &&
            size <= payload.size()) {
            AviTextRecord record;
            if (ReadExact(source, at + 8, payload.data(), size) &&
                ParseTextChunk(payload.data(), size, record)) {
                info.records.push_back(std::move(record));
            }
        }
        at += 8 + static_cast<uint64_t>(size) + (size & 1);
    }
    info.chunkCount = chunks.size();
    std::stable_sort(info.records.begin(), info.records.end(),
                     [](const AviTextRecord& a, const AviTextRecord& b) { return a.stampMs < b.stampMs; });

    // The index: right after movi, or where the walk met it.
    if (info.indexOffset == 0 && info.moviEnd + 8 <= source.size) {
        const uint64_t after = info.moviEnd + (info.moviEnd & 1);
        uint8_t head8[8];
        if (ReadExact(source, after, head8, 8) && Is(head8, "idx1")) {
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
    const uint32_t indexSize = Le32(indexHead + 4);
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
        while (entry < entries && Is(&index[entry * 16], "rec ")) {
            ++entry;
        }
    };
    skipGroups();
    if (entry == entries || chunks.empty()) {
        info.indexMatches = entry == entries && chunks.empty();
        return AviParse::Ok;
    }
    const uint64_t first = Le32(&index[entry * 16 + 8]);
    const uint64_t base = first + (info.moviStart - 4) == chunks[0].offset ? info.moviStart - 4 : 0;
    bool matches = true;
    size_t c = 0;
    for (; entry < entries && matches; ++entry) {
        const uint8_t* e = &index[entry * 16];
        if (Is(e, "rec ")) {
            continue;
        }
        matches = c < chunks.size() && Le32(e) == chunks[c].id &&
                  base + Le32(e + 8) == chunks[c].offset && Le32(e + 12) == chunks[c].size;
        ++c;
    }
    info.indexMatches = matches && c == chunks.size();
    return AviParse::Ok;
}

AviSource ReadingAviSource(uint64_t size,
                           std::function<int64_t(uint64_t offset, void* buffer, size_t length)> readSome) {
    AviSource s;
    s.size = size;
    s.read = [readSome = std::move(readSome)](uint64_t offset, void* buffer, size_t length) -> int64_t {
        size_t done = 0;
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
    const uint64_t size = fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    return ReadingAviSource(size, [fd](uint64_t offset, void* buffer, size_t length) -> int64_t {
        for (;;) {
            const ssize_t n = pread(fd, buffer, length, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return n;
        }
    });
}

}  // namespace zk
