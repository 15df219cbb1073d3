// The card-format pipeline on card images: the steps it reports, what it refuses before
// writing anything, and the FAT file system written through a descriptor mkfs.fat cannot reopen.
#include "card/CardFormat.h"
#include "kvfs.h"
#include "kvfs_system.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A scratch card image: a uniquely named temporary file that ftruncate leaves all zeros at the
// given size, closed and removed when the object goes.
struct Image {
    explicit Image(uint64_t bytes) {
        path = (std::filesystem::temp_directory_path() / "zk-cardformat-XXXXXX").string();
        // mkostemp replaces the XXXXXX in place, so path ends up as the real file name.
        fd = mkostemp(path.data(), O_CLOEXEC);
        EXPECT_EQ(ftruncate(fd, static_cast<off_t>(bytes)), 0);
    }
    ~Image() {
        close(fd);
        unlink(path.c_str());
    }
    std::vector<char> Read(uint64_t offset, size_t size) const {
        std::vector<char> bytes(size);
        // A short read fails the test and leaves the rest of the vector zero.
        EXPECT_EQ(pread(fd, bytes.data(), size, static_cast<off_t>(offset)), static_cast<ssize_t>(size));
        return bytes;
    }
    // fsck.fat over the FAT partition, copied out on its own.
    int CheckFat(uint64_t startSector, uint64_t sectors) const {
        const std::string fat = path + ".fat";
        {
            std::ofstream out(fat, std::ios::binary);
            // Sectors are 512 bytes; the copy puts the partition's boot sector at offset 0, where
            // fsck.fat looks for it.
            const std::vector<char> bytes = Read(startSector * 512, sectors * 512);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        // -n checks without repairing and the output is discarded; the shell status is returned,
        // and 0 means no errors.
        const int status = std::system(("/usr/sbin/fsck.fat -n " + fat + " >/dev/null 2>&1").c_str());
        unlink(fat.c_str());
        return status;
    }
    int fd = -1;
    std::string path;
};

}  // namespace

TEST(CardFormat, FormatsThroughTheDescriptorAndReportsEachStep) {
    // A 1 GiB image, no chosen card to match, and every reported step recorded in order.
    Image card(1ull << 30);
    std::vector<zk::FormatStep> steps;
    const zk::FormatOutcome outcome = zk::FormatCardDevice(
        card.fd, card.path, zk::PartitionPlan::kFatMB, {},
        [&steps](zk::FormatStep step) { steps.push_back(step); });
    ASSERT_TRUE(outcome.ok()) << outcome.detail;
    EXPECT_EQ(steps, (std::vector<zk::FormatStep>{
                         zk::FormatStep::Started, zk::FormatStep::PartitionsDeleted,
                         zk::FormatStep::FatPartitionCreated, zk::FormatStep::PrivatePartitionCreated,
                         zk::FormatStep::PrivateFormatted, zk::FormatStep::FatMade}));
    // The FAT partition starts 1 MiB in (2048 sectors of 512 bytes) and spans 200 * 2048 sectors,
    // which is 200 MiB.
    EXPECT_EQ(outcome.fatStartSector, 2048u);
    EXPECT_EQ(outcome.fatSectors, 200u * 2048);
    EXPECT_EQ(card.CheckFat(outcome.fatStartSector, outcome.fatSectors), 0);
    // Here a non-zero result is taken to mean the private partition is there.
    EXPECT_NE(ZK_KvFS_Check_KvFS_partition_Fd(card.fd), 0);

    // Made again in a scratch file and copied through the descriptor: as good, and it says
    // where its partition starts.
    const std::vector<char> zeros(outcome.fatSectors * 512 / 8, 0);
    ASSERT_EQ(pwrite(card.fd, zeros.data(), zeros.size(), 2048 * 512), static_cast<ssize_t>(zeros.size()));
    ASSERT_NE(card.CheckFat(outcome.fatStartSector, outcome.fatSectors), 0);
    ASSERT_TRUE(zk::MakeFatFileSystemByCopy(card.fd, outcome.fatStartSector, outcome.fatSectors));
    EXPECT_EQ(card.CheckFat(outcome.fatStartSector, outcome.fatSectors), 0);
    const std::vector<char> boot = card.Read(2048 * 512, 512);
    uint32_t hidden = 0;
    // Offset 28 of a FAT boot sector holds the hidden-sectors count, the sectors before the
    // partition; it must equal the start sector.
    std::memcpy(&hidden, boot.data() + 28, 4);
    EXPECT_EQ(hidden, 2048u);
    EXPECT_NE(ZK_KvFS_Check_KvFS_partition_Fd(card.fd), 0);  // the private partition untouched
}

TEST(CardFormat, RefusesBeforeWritingAnything) {
    struct Case {
        const char* name;
        uint64_t bytes;
        zk::ChosenCard chosen;
        zk::FormatFailure failure;
    };
    // 150 MiB cannot hold the plan; the other two pass a ChosenCard that does not match this image
    // and must fail while finding the disk.
    const Case cases[] = {
        {"too small for the plan", 150ull << 20, {}, zk::FormatFailure::PlanDoesNotFit},
        {"another size than chosen", 1ull << 30, {123, 0, 0}, zk::FormatFailure::FindingDisk},
        {"another disk than chosen", 1ull << 30, {0, 0, 1}, zk::FormatFailure::FindingDisk},
    };
    for (const Case& c : cases) {
        Image card(c.bytes);
        bool reported = false;
        const zk::FormatOutcome outcome = zk::FormatCardDevice(
            card.fd, card.path, zk::PartitionPlan::kFatMB, c.chosen,
            [&reported](zk::FormatStep) { reported = true; });
        EXPECT_EQ(outcome.failure, c.failure) << c.name;
        // A refusal comes before any step is reported and before sector 0, still all zeros, is
        // written.
        EXPECT_FALSE(reported) << c.name;
        EXPECT_EQ(card.Read(0, 512), std::vector<char>(512, 0)) << c.name;
    }
}

// Files written into the new card's FAT side through the descriptor, as for a user whose card
// the disk service opened: readable with mtools, replaced in place, and the file system clean.
TEST(CardFormat, WritesFilesIntoTheFatSideThroughTheDescriptor) {
    // Each size gets a fresh 512 MiB image; no progress callback is passed.
    for (const int64_t fatMB : {8, 200}) {  // FAT12 and FAT16
        Image card(512ull << 20);
        const zk::FormatOutcome outcome = zk::FormatCardDevice(card.fd, card.path, fatMB, {}, {});
        ASSERT_TRUE(outcome.ok()) << outcome.detail;
        const auto source = [&card](const std::string& name, size_t size, char seed) {
            std::string bytes(size, '\0');
            for (size_t i = 0; i < size; ++i) {
                // The i/251 term shifts the 7-step pattern, so it does not repeat every 256 bytes
                // and data landing in a wrong cluster would differ.
                bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
            }
            std::ofstream(card.path + name, std::ios::binary) << bytes;
            return bytes;
        };
        const auto readBack = [&](const std::string& name) {
            const std::string out = card.path + ".out";
            // The output is removed before the read so that a stale copy cannot pass, and removed
            // after it so that nothing is left behind.
            unlink(out.c_str());
            EXPECT_TRUE(zk::ReadFileFromFat(card.path, outcome.fatStartSector, name, out)) << name;
            std::ifstream in(out, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            unlink(out.c_str());
            return bytes;
        };
        const std::string first = source(".a", 10000, 1);
        const std::string second = source(".b", 70000, 2);
        const std::string replaced = source(".c", 30000, 3);
        ASSERT_TRUE(zk::WriteFileIntoFatThroughFd(card.fd, outcome.fatStartSector, "setup.cfg",
                                                  card.path + ".a"));
        ASSERT_TRUE(zk::WriteFileIntoFatThroughFd(card.fd, outcome.fatStartSector,
                                                  "ZKViewerInstaller.msi", card.path + ".b"));
        // setup.cfg is written a second time with other, larger content; the read-back must be
        // this replacement.
        ASSERT_TRUE(zk::WriteFileIntoFatThroughFd(card.fd, outcome.fatStartSector, "setup.cfg",
                                                  card.path + ".c"));
        EXPECT_EQ(readBack("setup.cfg"), replaced) << fatMB;
        EXPECT_EQ(readBack("ZKViewerInstaller.msi"), second) << fatMB;
        EXPECT_EQ(card.CheckFat(outcome.fatStartSector, outcome.fatSectors), 0) << fatMB;
        // Writing into the FAT side must leave the private partition recognisable.
        EXPECT_NE(ZK_KvFS_Check_KvFS_partition_Fd(card.fd), 0);
        for (const char* suffix : {".a", ".b", ".c"}) {
            unlink((card.path + suffix).c_str());
        }
    }
}
