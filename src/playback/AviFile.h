#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zk {

// Random access to a recording's bytes: a file or a file of the private partition.
// Read returns the bytes read (short at the end), or -1 on an error.
struct AviSource {
    std::function<int64_t(uint64_t offset, void* buffer, size_t length)> read;
    uint64_t size = 0;
};

// One stream of the header list, in header order.
struct AviStream {
    enum class Type { Video, Audio, Text, Other };
    Type type = Type::Other;
    char handler[5] = {};       // strh fccHandler, or biCompression for video
    uint32_t scale = 0;
    uint32_t rate = 0;
    uint32_t length = 0;
    int width = 0;              // video
    int height = 0;
    uint16_t formatTag = 0;     // audio: 1 PCM, 0x00FF AAC
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint64_t listOffset = 0;    // file offset of the stream's "LIST" chunk (its strl)
};

struct AviTextRecord {
    uint32_t stampMs = 0;
    std::string bytes;  // 1 to 1020 bytes
};

// What a reader needs to know about a recording before it plays it: its streams and its
// embedded text records. Damaged files (cut, no index, zero sizes, garbage) give what is whole.
struct AviInfo {
    std::vector<AviStream> streams;
    uint64_t moviStart = 0;   // offset of the first chunk inside movi
    uint64_t moviEnd = 0;     // end of movi as far as the file reaches
    uint32_t microSecPerFrame = 0;
    std::vector<AviTextRecord> records;  // in stamp order
    uint64_t indexOffset = 0;  // file offset of the "idx1" chunk, 0 without one
    // Whether every idx1 entry names a chunk that is really there, in the order of the file.
    // An index that does not match is not to be trusted by anything that reads the file.
    bool indexMatches = false;
    uint64_t chunkCount = 0;   // whole data chunks found by walking movi

    int VideoCount() const;
    const AviStream* Audio() const;
    int TextStream() const;  // stream number of the text stream, -1 when none
};

enum class AviParse { Ok, NotAvi, NoStreams, ReadError };

// Reads the RIFF header list and every text record (by walking movi chunk by chunk, so a
// damaged index does not matter), and checks idx1 against the chunks the walk found.
// Bounded work: at most kMaxChunks chunks are walked.
AviParse ParseAvi(const AviSource& source, AviInfo& info);

// Reads a text chunk's payload into a record; false when it is not a valid record.
bool ParseTextChunk(const uint8_t* payload, size_t size, AviTextRecord& record);

inline constexpr size_t kMaxTextRecord = 1020;

// A source over a reader that may return fewer bytes than asked: it is called again until the
// range is read, the end is reached (0) or it fails (< 0).
AviSource ReadingAviSource(uint64_t size,
                           std::function<int64_t(uint64_t offset, void* buffer, size_t length)> readSome);

// A source over an open file descriptor (pread).
AviSource FileAviSource(int fd);

}  // namespace zk
