/*
 * Little-endian field helpers and a bounded reader of RIFF chunk headers. ReadRiffChunk decodes
 * one 8-byte header, plus a LIST's four-byte type, through a RiffReadAt callback; MemoryReadAt
 * builds such a callback over a buffer. WalkRiffChunks reads one header after another and lets the
 * visitor return the next offset. The walk stops on a short or failed read, a visitor refusal, an
 * offset that does not advance, or after maxChunks chunks.
 */
#include "avi/RiffChunks.h"

#include <cstring>

namespace zk {

uint32_t RiffLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t RiffLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void RiffPut32(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

bool RiffIs(const uint8_t* p, const char* fourcc) {
    return std::memcmp(p, fourcc, 4) == 0;
}

int RiffStreamNumber(const uint8_t* id) {
    // An id that starts with two decimal digits gives their value, so "01" gives 1; any other id
    // gives -1.
    if (id[0] < '0' || id[0] > '9' || id[1] < '0' || id[1] > '9') {
        return -1;
    }
    return (id[0] - '0') * 10 + (id[1] - '0');
}

RiffReadAt MemoryReadAt(const uint8_t* data, size_t size) {
    return [data, size](uint64_t offset, void* buffer, size_t length) {
        // The check is written so that offset + length cannot overflow. For example, offset 10 in
        // a 16-byte buffer allows lengths up to 6.
        if (offset > size || length > size - offset) {
            return false;
        }
        std::memcpy(buffer, data + offset, length);
        return true;
    };
}

RiffRead ReadRiffChunk(const RiffReadAt& read, uint64_t offset, uint64_t limit, RiffChunk& chunk) {
    chunk = RiffChunk{};
    chunk.offset = offset;
    // Fewer than 8 bytes before limit is Short, not Failed.
    if (offset > limit || limit - offset < 8) {
        return RiffRead::Short;
    }
    uint8_t head[8];
    if (!read(offset, head, sizeof head)) {
        return RiffRead::Failed;
    }
    std::memcpy(chunk.id, head, 4);
    chunk.size = RiffLe32(head + 4);
    // A LIST needs 12 bytes before limit for its type. A truncated LIST still comes back Whole,
    // but without hasListType.
    if (chunk.Is("LIST") && limit - offset >= 12) {
        if (!read(offset + 8, chunk.listType, 4)) {
            return RiffRead::Failed;
        }
        chunk.hasListType = true;
    }
    // size is not checked against limit; the visitor must judge it.
    return RiffRead::Whole;
}

RiffWalk WalkRiffChunks(const RiffReadAt& read, uint64_t begin, uint64_t limit,
                        const std::function<std::optional<uint64_t>(const RiffChunk&)>& visit,
                        uint64_t maxChunks) {
    RiffWalk walk;
    uint64_t at = begin;
    while (walk.visited < maxChunks) {
        RiffChunk chunk;
        const RiffRead got = ReadRiffChunk(read, at, limit, chunk);
        if (got != RiffRead::Whole) {
            walk.readFailed = got == RiffRead::Failed;
            break;
        }
        ++walk.visited;
        const std::optional<uint64_t> next = visit(chunk);
        // Requiring *next > at guarantees progress, so a zero-size chunk cannot loop forever.
        if (!next || *next <= at) {
            break;  // stopped, or a walk that would not move on
        }
        at = *next;
    }
    // This is the offset of the chunk that could not be read, of the chunk whose visitor stopped
    // the walk, or of the next chunk after maxChunks.
    walk.stoppedAt = at;
    return walk;
}

}  // namespace zk
