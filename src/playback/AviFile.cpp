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

void ParseStreamList(const uint8_t* p, size_t size, AviInfo& info) {
    AviStream stream;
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

void ParseHeaderList(const uint8_t* p, size_t size, AviInfo& info) {
    size_t at = 4;  // after "hdrl"
    while (at + 8 <= size) {
        const uint32_t chunkSize = Le32(p + at + 4);
        if (chunkSize > size - at - 8) {
            break;
        }
        if (Is(p + at, "avih") && chunkSize >= 4) {
            info.microSecPerFrame = Le32(p + at + 8);
        } else if (Is(p + at, "LIST") && chunkSize >= 4 && Is(p + at + 8, "strl")) {
            ParseStreamList(p + at + 12, chunkSize - 4, info);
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
            ParseHeaderList(list.data(), available, info);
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
    const int text = info.TextStream();
    if (text < 0 || info.moviStart == 0) {
        return AviParse::Ok;
    }
    // Walk movi: records are taken from the chunks themselves, never from the index.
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
        if (Is(chunk, "idx1") || Is(chunk, "ix00") || at + 8 + static_cast<uint64_t>(size) > info.moviEnd) {
            break;  // the index, or a chunk that runs past the end: what is whole is read
        }
        if (StreamNumber(chunk) == text && chunk[2] == 't' && chunk[3] == 'x' &&
            size <= payload.size()) {
            AviTextRecord record;
            if (ReadExact(source, at + 8, payload.data(), size) &&
                ParseTextChunk(payload.data(), size, record)) {
                info.records.push_back(std::move(record));
            }
        }
        at += 8 + static_cast<uint64_t>(size) + (size & 1);
    }
    std::stable_sort(info.records.begin(), info.records.end(),
                     [](const AviTextRecord& a, const AviTextRecord& b) { return a.stampMs < b.stampMs; });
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
