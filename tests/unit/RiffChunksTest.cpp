// The chunk walker every reader of recordings shares: padding, lists, ends and hostile sizes.
#include "avi/RiffChunks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Chunk(const char* id, std::vector<uint8_t> data, uint32_t size = UINT32_MAX) {
    std::vector<uint8_t> out(id, id + 4);
    out.resize(8);
    zk::RiffPut32(out.data() + 4, size == UINT32_MAX ? static_cast<uint32_t>(data.size()) : size);
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) {
        out.push_back(0);  // the pad byte
    }
    return out;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// The IDs a walk visits, stepping into every list.
std::string Ids(const std::vector<uint8_t>& bytes, uint64_t maxChunks = UINT64_MAX,
                zk::RiffWalk* walk = nullptr) {
    std::string ids;
    const zk::RiffWalk w = zk::WalkRiffChunks(
        zk::MemoryReadAt(bytes.data(), bytes.size()), 0, bytes.size(),
        [&](const zk::RiffChunk& c) -> std::optional<uint64_t> {
            ids += std::string(reinterpret_cast<const char*>(c.id), 4) + (c.hasListType ? "+" : "") + " ";
            return c.Is("LIST") ? c.offset + 12 : c.end();
        },
        maxChunks);
    if (walk) {
        *walk = w;
    }
    return ids;
}

TEST(RiffChunks, WalksPaddedChunksAndStepsIntoLists) {
    const auto bytes = Join({Chunk("00dc", {1, 2, 3}), Chunk("LIST", {'r', 'e', 'c', ' '}),
                             Chunk("01wb", {9}), Chunk("JUNK", {})});
    zk::RiffWalk walk;
    EXPECT_EQ(Ids(bytes, UINT64_MAX, &walk), "00dc LIST+ 01wb JUNK ");
    EXPECT_EQ(walk.stoppedAt, bytes.size());
    EXPECT_FALSE(walk.readFailed);
    EXPECT_EQ(walk.visited, 4u);
}

TEST(RiffChunks, EndsAndHostileSizes) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* ids;
    };
    std::vector<uint8_t> cutHeader = Chunk("00dc", {1, 2});
    cutHeader.insert(cutHeader.end(), {'0', '1', 'w', 'b', 4});  // 5 bytes of a header
    std::vector<uint8_t> listWithoutType = Chunk("00dc", {});
    listWithoutType.insert(listWithoutType.end(), {'L', 'I', 'S', 'T', 4, 0, 0, 0});
    const Case cases[] = {
        {"a header cut short is not visited", cutHeader, "00dc "},
        {"a list at the very end has no type", listWithoutType, "00dc LIST "},
        // A size past the end is visited (the reader decides), and the walk then stops.
        {"a size past the end", Chunk("00dc", {1, 2}, 0xFFFFFFF0u), "00dc "},
        {"nothing at all", {}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ids(c.bytes), c.ids) << c.name;
    }
    // A visitor that does not move on stops the walk; so does the bound on chunks.
    const auto many = Join({Chunk("JUNK", {}), Chunk("JUNK", {}), Chunk("JUNK", {})});
    EXPECT_EQ(Ids(many, 2), "JUNK JUNK ");
    int visits = 0;
    zk::WalkRiffChunks(zk::MemoryReadAt(many.data(), many.size()), 0, many.size(),
                       [&](const zk::RiffChunk& c) -> std::optional<uint64_t> {
                           ++visits;
                           return c.offset;
                       });
    EXPECT_EQ(visits, 1);
    // A read that fails is told apart from an end.
    zk::RiffWalk walk = zk::WalkRiffChunks(
        [](uint64_t, void*, size_t) { return false; }, 0, 100,
        [](const zk::RiffChunk& c) -> std::optional<uint64_t> { return c.end(); });
    EXPECT_TRUE(walk.readFailed);
    EXPECT_EQ(walk.visited, 0u);
}

TEST(RiffChunks, StreamNumbers) {
    const uint8_t ids[][4] = {{'0', '1', 'w', 'b'}, {'9', '9', 'd', 'c'}, {'i', 'x', '0', '0'}, {'0', 'x', 't', 'x'}};
    const int expected[] = {1, 99, -1, -1};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(zk::RiffStreamNumber(ids[i]), expected[i]) << i;
    }
}

}  // namespace
