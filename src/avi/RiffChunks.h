#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace zk {

// Little-endian fields and four-character codes of the recording layout.
uint32_t RiffLe32(const uint8_t* p);
uint16_t RiffLe16(const uint8_t* p);
void RiffPut32(uint8_t* p, uint32_t value);
bool RiffIs(const uint8_t* p, const char* fourcc);
// The stream number of a data chunk ID ("01wb" is stream 1), or -1.
int RiffStreamNumber(const uint8_t* id);

// Exactly length bytes at offset, or false.
using RiffReadAt = std::function<bool(uint64_t offset, void* buffer, size_t length)>;
// Reads from bytes already in memory.
RiffReadAt MemoryReadAt(const uint8_t* data, size_t size);

// One chunk header: its ID, its size and, for a "LIST" whose type could be read, the type.
struct RiffChunk {
    uint64_t offset = 0;
    uint8_t id[4] = {};
    uint32_t size = 0;
    uint8_t listType[4] = {};
    bool hasListType = false;

    bool Is(const char* fourcc) const { return RiffIs(id, fourcc); }
    // A "LIST" of this type.
    bool IsList(const char* type) const { return Is("LIST") && hasListType && RiffIs(listType, type); }
    uint64_t data() const { return offset + 8; }
    // Where the next chunk starts: after the data and its pad byte.
    uint64_t end() const { return offset + 8 + size + (size & 1); }
    // Whether the data lies wholly before limit.
    bool FitsBefore(uint64_t limit) const { return offset + 8 + uint64_t{size} <= limit; }
};

enum class RiffRead { Whole, Short, Failed };

// The chunk header at offset: Short when its 8 bytes do not lie before limit, Failed when they
// cannot be read. A LIST's type is read too when it lies before limit.
RiffRead ReadRiffChunk(const RiffReadAt& read, uint64_t offset, uint64_t limit, RiffChunk& chunk);

struct RiffWalk {
    uint64_t stoppedAt = 0;  // where the walk ended: the visitor's stop, or the first header not read
    bool readFailed = false;
    uint64_t visited = 0;
};

// Visits the chunk headers from begin to limit in file order. The visitor returns where the next
// chunk starts (chunk.end() to pass over it, chunk.offset + 12 to step into a list) or nothing to
// stop there. At most maxChunks are visited, so a hostile file cannot make the walk endless.
RiffWalk WalkRiffChunks(const RiffReadAt& read, uint64_t begin, uint64_t limit,
                        const std::function<std::optional<uint64_t>(const RiffChunk&)>& visit,
                        uint64_t maxChunks = UINT64_MAX);

}  // namespace zk
