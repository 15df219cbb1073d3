// libkvfs on real image files: round trips, the ring, power loss and damaged images.
#include "kvfs.h"
#include "kvfs_system.h"

extern "C" {
#include "../../kvfs/src/kvfs_private.h"
}

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// mkdtemp makes a fresh folder under /tmp, and the destructor removes it with everything in it.
struct TempDir {
    TempDir() {
        char pattern[] = "/tmp/kvfs-test-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Creates an empty file and then resizes it, so the image is exactly megabytes MiB of zeros.
void MakeImage(const std::string& path, uint64_t megabytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).close();
    fs::resize_file(path, megabytes * 1024 * 1024);
}

// A short or failed pread fails the current test, yet the buffer is still returned at full length.
Bytes ReadBytes(const std::string& path, uint64_t offset, size_t length) {
    Bytes bytes(length);
    const int fd = open(path.c_str(), O_RDONLY);
    EXPECT_EQ(pread(fd, bytes.data(), length, static_cast<off_t>(offset)),
              static_cast<ssize_t>(length));
    close(fd);
    return bytes;
}

void WriteBytes(const std::string& path, uint64_t offset, const Bytes& bytes) {
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// The same seed always gives the same bytes, so tests rebuild expected contents, such as
// Pattern(4000, 1), instead of storing them.
Bytes Pattern(size_t size, uint32_t seed) {
    Bytes bytes(size);
    std::mt19937 generator(seed);
    for (auto& b : bytes) {
        b = static_cast<unsigned char>(generator());
    }
    return bytes;
}

struct Folder {
    const char* name;
    int64_t percent;
    uint32_t files;
};

// Partitions and formats an image with the given folders; the FAT partition takes fatMB.
int FormatImage(const std::string& image, int64_t fatMB, const std::vector<Folder>& folders) {
    // Starts from an empty partition table, which DiskInformationAndPartitions checks reads back
    // as 64 zero bytes.
    int result = ZK_KvFS_Delete_Partition(image.c_str(), 7);
    if (result != 0) {
        return result;
    }
    KvFSMasterInfo info{};
    // words[3] is the disk size in 512-byte sectors; a 64 MiB image reports 64 x 2048.
    ZK_KvFS_Get_Master_Device_Info(image.c_str(), &info);
    if (fatMB > 0 && (result = ZK_KvFS_Create_Partition(image.c_str(), KVFS_PARTITION_FAT, fatMB,
                                                        nullptr, nullptr)) != 0) {
        return result;
    }
    // Sectors / 2 gives KiB; subtracting the FAT share and dividing by 1024 gives MiB. A 16 MiB
    // image with a 2 MiB FAT asks for 14 MiB, which is 1 MiB more than is left behind the first
    // partition's 1 MiB start. Create_Partition then gives the rest.
    const int64_t privateMB = (static_cast<int64_t>(info.words[3]) / 2 - fatMB * 1024) / 1024;
    if ((result = ZK_KvFS_Create_Partition(image.c_str(), KVFS_PARTITION_PRIVATE, privateMB,
                                           nullptr, nullptr)) != 0) {
        return result;
    }
    KvFSFormatLayout layout{};
    for (const Folder& folder : folders) {
        KvFSFormatEntry& entry = layout.entries[layout.count++];
        std::strncpy(entry.name, folder.name, sizeof(entry.name) - 1);
        entry.percent = folder.percent;
        entry.fileCount = folder.files;
        entry.option = 5;
    }
    return ZK_KvFS_Format(image.c_str(), image.c_str(), 2, 2, &layout, 0);
}

// A 16 MB card image whose private partition holds one folder of `files` slots.
struct OneFolderCard {
    // formatted keeps FormatImage's result, and each test asserts it is 0 before touching the
    // card. The one folder takes all of the private partition.
    OneFolderCard(const char* folder, uint32_t files) : image(dir.file("card.img")) {
        MakeImage(image, 16);
        formatted = FormatImage(image, 0, {{folder, 100, files}});
    }
    TempDir dir;
    std::string image;
    int formatted = -1;
};

struct MemorySource {
    const Bytes* bytes;
    size_t position = 0;
};

// The write callback copies up to length bytes from the current position and advances it. Once the
// position reaches the end it returns 0.
int64_t ReadMemory(void* context, void* buffer, uint32_t length) {
    auto* source = static_cast<MemorySource*>(context);
    const size_t n = std::min<size_t>(length, source->bytes->size() - source->position);
    std::memcpy(buffer, source->bytes->data() + source->position, n);
    source->position += n;
    return static_cast<int64_t>(n);
}

// Owns one open device for a test's scope. Close runs only when Open returned 0. Mode 0 opens read
// only, as the BADF checks below show.
class Device {
public:
    explicit Device(const std::string& image, int mode = KVFS_DEVICE_OPEN_MODE) {
        result = ZK_KvFS_Device_Open(image.c_str(), mode, &device);
    }
    ~Device() {
        if (result == 0) {
            ZK_KvFS_Device_Close(&device);
        }
    }
    // Returns the new file's number, counting 1, 2, ... in write order across the device, or a
    // negative KVFS_E_ code.
    int64_t Put(const char* folder, const std::string& name, const Bytes& bytes, int32_t time = 0) {
        MemorySource source{&bytes};
        return ZK_KvFS_Write_File(&device, folder, name.c_str(), time, bytes.size(), ReadMemory,
                                  &source);
    }
    // Every entry of a folder, in listing pages of `capacity`.
    std::vector<KvFSFileEntry> List(const char* folder, int32_t capacity = KVFS_LIST_CAPACITY,
                                    int* pages = nullptr) {
        std::vector<KvFSFileEntry> entries;
        KvFSFileList list{};
        list.capacity = capacity;
        // Listing starts with cursor 1 (0 is refused) and the library advances it page by page.
        int32_t cursor = 1;
        int n = 0;
        // The loop ends at the first page with no entries; a negative result also ends it and
        // fails the check after the loop.
        while ((n = ZK_KvFS_Get_FileList(&device, folder, &cursor, &list, 0)) > 0) {
            EXPECT_LE(n, capacity);
            entries.insert(entries.end(), list.entries, list.entries + n);
            if (pages != nullptr) {
                ++*pages;
            }
        }
        EXPECT_EQ(n, 0);
        return entries;
    }
    // A file's bytes read the way the catalogue copies them, in 256 KiB blocks.
    Bytes Get(const char* folder, const std::string& name, int32_t number = 0) {
        const std::string path = std::string("/") + folder + "/" + name;
        // Number 0 opens by name alone; a nonzero number must match the file's number too.
        const int handle = ZK_KvFS_File_Open(&device, path.c_str(), "r", 0, 0, number);
        EXPECT_GE(handle, 1) << path;
        Bytes bytes;
        std::vector<unsigned char> block(262144);
        int got = 0;
        // Stops at 0, the end of the file, or at a negative code such as a checksum failure; the
        // check after the loop fails on the latter.
        while ((got = ZK_KvFS_File_Read(&device, block.data(), 262144, handle)) > 0) {
            bytes.insert(bytes.end(), block.begin(), block.begin() + got);
        }
        EXPECT_EQ(got, 0);
        ZK_KvFS_File_Close(&device, handle);
        return bytes;
    }
    KvFSDevice device{};
    int result = -1;
};

// The same tests over several card sizes and folder plans.
struct Geometry {
    const char* name;
    uint64_t imageMB;
    int64_t fatMB;
    std::vector<Folder> folders;
};

// Makes a failing parameterised test show its geometry's name.
void PrintTo(const Geometry& geometry, std::ostream* out) {
    *out << geometry.name;
}

class KvfsGeometry : public testing::TestWithParam<Geometry> {};

TEST_P(KvfsGeometry, RoundTripInEveryFolder) {
    TempDir dir;
    const std::string image = dir.file("card.img");
    MakeImage(image, GetParam().imageMB);
    // A blank image has no KvFS partition, and a formatted one has.
    EXPECT_EQ(ZK_KvFS_Check_KvFS_partition(image.c_str()), 0);
    ASSERT_EQ(FormatImage(image, GetParam().fatMB, GetParam().folders), 0);
    EXPECT_EQ(ZK_KvFS_Check_KvFS_partition(image.c_str()), 1);

    // The sizes sit around the 512-byte sector and the 262144-byte read block, plus an odd size
    // over 1 MiB. A folder takes only as many sizes as it has slots, so no file is replaced.
    const size_t kSizes[] = {0, 1, 511, 512, 513, 262144, 262145, 1048583};
    std::map<std::string, Bytes> written;
    {
        Device device(image);
        ASSERT_EQ(device.result, 0);
        uint32_t seed = 1;
        for (const Folder& folder : GetParam().folders) {
            for (size_t i = 0; i < std::size(kSizes) && i < folder.files; ++i) {
                const std::string name = std::string(folder.name) + "_" + std::to_string(i) + ".avi";
                const Bytes bytes = Pattern(kSizes[i], seed++);
                ASSERT_GE(device.Put(folder.name, name, bytes, 1330856100 + static_cast<int>(i)), 1);
                written[std::string(folder.name) + "/" + name] = bytes;
            }
        }
    }
    // A fresh open sees everything, oldest first, byte-identical.
    Device device(image, 0);
    ASSERT_EQ(device.result, 0);
    int32_t lastNumber = 0;
    size_t listed = 0;
    for (const Folder& folder : GetParam().folders) {
        for (const KvFSFileEntry& entry : device.List(folder.name)) {
            const std::string key = std::string(folder.name) + "/" + entry.name;
            ASSERT_EQ(written.count(key), 1u) << key;
            EXPECT_EQ(+entry.size, written[key].size());
            // Numbers rise across folders as well, because files were written folder by folder in
            // the same order they are listed.
            EXPECT_GT(+entry.fileNumber, lastNumber);
            lastNumber = entry.fileNumber;
            EXPECT_EQ(device.Get(folder.name, entry.name, entry.fileNumber), written[key]);
            ++listed;
        }
    }
    EXPECT_EQ(listed, written.size());
}

// Each geometry gives a card size in MiB, a FAT partition in MiB (0 for none), and folders as
// name, percent of the private partition and slot count.
const Geometry kGeometries[] = {
    {"Small", 16, 2, {{"NORMAL", 50, 4}, {"EVENT", 20, 3}, {"PARKING", 30, 4}}},
    {"NoFat", 24, 0, {{"NORMAL", 100, 9}}},
    {"SixFolders", 48, 8,
     {{"NORMAL", 40, 8}, {"EVENT", 10, 2}, {"PARKING", 20, 3}, {"MANUAL", 10, 2},
      {"IMAGE", 10, 2}, {"EXTRA", 10, 1}}},
    {"Card", 300, 200, {{"NORMAL", 50, 2}, {"EVENT", 20, 1}, {"PARKING", 30, 1}}},
};

INSTANTIATE_TEST_SUITE_P(Table, KvfsGeometry, testing::ValuesIn(kGeometries),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Kvfs, ListsInPagesOfThirtyWithTheCursor) {
    const OneFolderCard card("NORMAL", 70);
    ASSERT_EQ(card.formatted, 0);
    const std::string& image = card.image;
    Device device(image);
    for (int i = 0; i < 65; ++i) {
        // File numbers start at 1 and rise by one per put.
        ASSERT_EQ(device.Put("NORMAL", "F" + std::to_string(i), Pattern(100, i)), i + 1);
    }
    int pages = 0;
    const auto entries = device.List("NORMAL", KVFS_LIST_CAPACITY, &pages);
    ASSERT_EQ(entries.size(), 65u);
    // 65 entries fill three listing pages, and the last entry is the newest file.
    EXPECT_EQ(pages, 3);
    EXPECT_STREQ(entries[64].name, "F64");

    KvFSFileList list{};
    list.capacity = KVFS_LIST_CAPACITY;
    int32_t cursor = 0;
    // Cursor 0 is refused, and an unknown folder gives NOENT.
    EXPECT_EQ(ZK_KvFS_Get_FileList(&device.device, "NORMAL", &cursor, &list, 0), KVFS_E_INVAL);
    cursor = 1;
    EXPECT_EQ(ZK_KvFS_Get_FileList(&device.device, "NOPE", &cursor, &list, 0), KVFS_E_NOENT);
}

TEST(Kvfs, FullFolderReplacesTheOldestFile) {
    const OneFolderCard card("EVENT", 3);
    ASSERT_EQ(card.formatted, 0);
    const std::string& image = card.image;
    Device device(image);
    // With three slots, the fourth and fifth puts replace E1 and E2.
    for (int i = 1; i <= 5; ++i) {
        ASSERT_EQ(device.Put("EVENT", "E" + std::to_string(i), Pattern(1000 * i, i)), i);
    }
    const auto entries = device.List("EVENT");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_STREQ(entries[0].name, "E3");
    // The survivors keep their numbers, 3 to 5, listed oldest first.
    EXPECT_EQ(+entries[0].fileNumber, 3);
    EXPECT_STREQ(entries[2].name, "E5");
    EXPECT_EQ(device.Get("EVENT", "E4"), Pattern(4000, 4));
    // Opening by name and a number that no longer exists fails.
    EXPECT_EQ(ZK_KvFS_File_Open(&device.device, "/EVENT/E3", "r", 0, 0, 9), KVFS_E_NOENT);
}

TEST(Kvfs, RandomAccessReadsAndHandles) {
    const OneFolderCard card("NORMAL", 4);
    ASSERT_EQ(card.formatted, 0);
    const std::string& image = card.image;
    Device device(image);
    const Bytes bytes = Pattern(300000, 9);
    ASSERT_EQ(device.Put("NORMAL", "A.avi", bytes), 1);
    const int handle = ZK_KvFS_File_Open(&device.device, "/NORMAL/A.avi", "r", 0, 0, 1);
    ASSERT_GE(handle, 1);
    EXPECT_EQ(ZK_KvFS_File_Size(&device.device, handle), 300000);
    unsigned char buffer[1000];
    // A 1000-byte read at 299500 returns only the 500 bytes left, and a read at the end returns 0.
    EXPECT_EQ(ZK_KvFS_File_ReadAt(&device.device, handle, 299500, buffer, sizeof(buffer)), 500);
    EXPECT_EQ(std::memcmp(buffer, bytes.data() + 299500, 500), 0);
    EXPECT_EQ(ZK_KvFS_File_ReadAt(&device.device, handle, 300000, buffer, 10), 0);
    // The sequential position is unaffected by random reads.
    EXPECT_EQ(ZK_KvFS_File_Read(&device.device, buffer, 10, handle), 10);
    EXPECT_EQ(std::memcmp(buffer, bytes.data(), 10), 0);
    EXPECT_EQ(ZK_KvFS_File_Close(&device.device, handle), 0);
    // Once closed, the handle is refused by both close and read.
    EXPECT_EQ(ZK_KvFS_File_Close(&device.device, handle), KVFS_E_BADF);
    EXPECT_EQ(ZK_KvFS_File_Read(&device.device, buffer, 10, handle), KVFS_E_BADF);

    // Paths must start with "/" and name a file inside a folder, and only mode "r" opens.
    const struct {
        const char* path;
        const char* mode;
        int expected;
    } kOpens[] = {{"NORMAL/A.avi", "r", KVFS_E_INVAL}, {"/NORMAL", "r", KVFS_E_INVAL},
                  {"/NORMAL/B.avi", "r", KVFS_E_NOENT}, {"/EVENT/A.avi", "r", KVFS_E_NOENT},
                  {"/NORMAL/A.avi", "w", KVFS_E_INVAL}};
    for (const auto& open : kOpens) {
        EXPECT_EQ(ZK_KvFS_File_Open(&device.device, open.path, open.mode, 0, 0, 0), open.expected)
            << open.path;
    }
    // A 200-character file name is refused as a path, not looked up.
    const std::string tooLong = "/NORMAL/" + std::string(200, 'x');
    EXPECT_EQ(ZK_KvFS_File_Open(&device.device, tooLong.c_str(), "r", 0, 0, 0), KVFS_E_INVAL);
}

TEST(Kvfs, WriterRefusesBadNamesAndOversizedFiles) {
    const OneFolderCard card("NORMAL", 4);
    ASSERT_EQ(card.formatted, 0);
    const std::string& image = card.image;
    Device device(image);
    const Bytes small = Pattern(10, 1);
    // Each name is refused: an empty name, a path with a slash, a newline, a 64-byte name and
    // bytes that aren't valid UTF-8.
    for (const std::string& name : {std::string(""), std::string("../x"), std::string("a\nb"),
                                   std::string(64, 'n'), std::string("\xC3\x28")}) {
        EXPECT_EQ(device.Put("NORMAL", name, small), KVFS_E_INVAL) << name;
    }
    EXPECT_EQ(device.Put("NOPE", "x", small), KVFS_E_NOENT);
    KvFSDeviceInfo info{};
    ASSERT_EQ(ZK_KvFS_Get_Device_Info(&device.device, &info), 0);
    // One byte more than a slot holds is too big for any slot.
    EXPECT_EQ(device.Put("NORMAL", "big", Bytes(info.folders[0].slotSectors * 512 + 1)),
              KVFS_E_FBIG);
    // A multi-byte UTF-8 name is accepted.
    EXPECT_EQ(device.Put("NORMAL", "녹화_1.avi", small), 1);

    // A second, read-only device on the same image refuses writes with BADF.
    Device readOnly(image, 0);
    EXPECT_EQ(readOnly.Put("NORMAL", "x", small), KVFS_E_BADF);
}

TEST(Kvfs, DiskInformationAndPartitions) {
    TempDir dir;
    const std::string image = dir.file("card.img");
    MakeImage(image, 64);
    KvFSMasterInfo info{};
    ASSERT_EQ(ZK_KvFS_Get_Master_Device_Info(image.c_str(), &info), 0);
    // 64 MiB is 131072 sectors of 512 bytes.
    EXPECT_EQ(info.words[3], 64u * 2048u);
    EXPECT_EQ(ZK_KvFS_Get_Master_Device_Info(dir.file("none").c_str(), &info), KVFS_E_NOENT);

    int32_t start = 0;
    int32_t sectors = 0;
    ASSERT_EQ(ZK_KvFS_Delete_Partition(image.c_str(), 7), 0);
    ASSERT_EQ(ZK_KvFS_Create_Partition(image.c_str(), KVFS_PARTITION_FAT, 20, &start, &sectors), 0);
    // The first partition starts at sector 2048, 1 MiB in, and has exactly the size asked.
    EXPECT_EQ(start, 2048);
    EXPECT_EQ(sectors, 20 * 2048);
    // The plan asks for the whole rest, 1 MiB more than there is after the FAT partition.
    ASSERT_EQ(ZK_KvFS_Create_Partition(image.c_str(), KVFS_PARTITION_PRIVATE, 44, &start, &sectors),
              0);
    // The private partition starts right behind the FAT one and runs to the disk's last sector: 43
    // MiB, not the 44 asked.
    EXPECT_EQ(start, 2048 + 20 * 2048);
    EXPECT_EQ(sectors, 64 * 2048 - start);
    const Bytes mbr = ReadBytes(image, 0, 512);
    // Byte 4 of each 16-byte MBR entry, at 446 and 462, is the partition type; the FAT and private
    // partitions get their own types.
    EXPECT_EQ(mbr[446 + 4], 0x06);
    EXPECT_EQ(mbr[462 + 4], 0xDA);
    // An unformatted private partition is not a KvFS partition.
    EXPECT_EQ(ZK_KvFS_Check_KvFS_partition(image.c_str()), 0);
    Device unformatted(image);
    EXPECT_EQ(unformatted.result, KVFS_E_NOFS);

    // A partition kind other than FAT or private is refused.
    EXPECT_EQ(ZK_KvFS_Create_Partition(image.c_str(), 3, 10, nullptr, nullptr), KVFS_E_INVAL);
    ASSERT_EQ(ZK_KvFS_Delete_Partition(image.c_str(), 7), 0);
    // A 100 MiB partition on a 64 MiB disk fails with NOSPC, and the table is left empty.
    EXPECT_EQ(ZK_KvFS_Create_Partition(image.c_str(), KVFS_PARTITION_FAT, 100, nullptr, nullptr),
              KVFS_E_NOSPC);
    EXPECT_EQ(ReadBytes(image, 446, 64), Bytes(64, 0));
}

TEST(Kvfs, FormatRejectsBadLayouts) {
    const OneFolderCard card("NORMAL", 2);
    ASSERT_EQ(card.formatted, 0);
    const std::string& image = card.image;
    const struct {
        const char* name;
        std::vector<Folder> folders;
        int expected;
    } kLayouts[] = {
        {"over 100 percent", {{"A", 60, 1}, {"B", 50, 1}}, KVFS_E_INVAL},
        {"negative percent", {{"A", -1, 1}}, KVFS_E_INVAL},
        {"twice the same name", {{"A", 10, 1}, {"A", 10, 1}}, KVFS_E_INVAL},
        {"empty name", {{"", 10, 1}}, KVFS_E_INVAL},
        {"more files than room", {{"A", 100, 100000}}, KVFS_E_NOSPC},
    };
    for (const auto& layout : kLayouts) {
        KvFSFormatLayout plan{};
        for (const Folder& folder : layout.folders) {
            KvFSFormatEntry& entry = plan.entries[plan.count++];
            std::strncpy(entry.name, folder.name, 63);
            entry.percent = folder.percent;
            entry.fileCount = folder.files;
        }
        EXPECT_EQ(ZK_KvFS_Format(image.c_str(), image.c_str(), 2, 2, &plan, 0), layout.expected)
            << layout.name;
    }
    // A count of 7 with empty entries is refused as well.
    KvFSFormatLayout seven{};
    seven.count = 7;
    EXPECT_EQ(ZK_KvFS_Format(image.c_str(), image.c_str(), 2, 2, &seven, 0), KVFS_E_INVAL);
    // A rejected layout leaves the volume as it was.
    EXPECT_EQ(ZK_KvFS_Check_KvFS_partition(image.c_str()), 1);
}

// Power loss: the disk stops writing after the N-th sector write.
class PowerLoss : public testing::Test {
protected:
    // The base image holds two full NORMAL slots and one of EVENT's two, numbered 1 to 3. Each cut
    // starts from a copy of it.
    void SetUp() override {
        m_base = m_dir.file("base.img");
        m_image = m_dir.file("card.img");
        MakeImage(m_base, 8);
        ASSERT_EQ(FormatImage(m_base, 0, {{"NORMAL", 60, 2}, {"EVENT", 40, 2}}), 0);
        Device device(m_base);
        ASSERT_EQ(device.Put("NORMAL", "old1", Pattern(5000, 1)), 1);
        ASSERT_EQ(device.Put("NORMAL", "old2", Pattern(7000, 2)), 2);
        ASSERT_EQ(device.Put("EVENT", "ev1", Pattern(3000, 3)), 3);
    }
    // The write budget is set with no device, so it holds for the whole process. TearDown puts
    // back -1, the value each test restores after a cut, even if an assertion stopped the test
    // midway.
    void TearDown() override { ZK_KvFS_Set_Write_Budget(-1); }

    // Copying over the image makes every budget start from the same bytes.
    void Restore() { fs::copy_file(m_base, m_image, fs::copy_options::overwrite_existing); }

    // Every listed file is whole: its bytes are the ones written under its name.
    void ExpectOnlyWholeFiles(const std::map<std::string, Bytes>& known) {
        // Opened read only, so checking cannot change what a cut left behind.
        Device device(m_image, 0);
        ASSERT_EQ(device.result, 0);
        for (const char* folder : {"NORMAL", "EVENT"}) {
            for (const KvFSFileEntry& entry : device.List(folder)) {
                const auto found = known.find(entry.name);
                ASSERT_NE(found, known.end()) << entry.name;
                EXPECT_EQ(device.Get(folder, entry.name, entry.fileNumber), found->second)
                    << entry.name;
            }
        }
    }

    TempDir m_dir;
    std::string m_base;
    std::string m_image;
};

TEST_F(PowerLoss, CutPutListsWholeFilesOnly) {
    const std::map<std::string, Bytes> known = {{"old1", Pattern(5000, 1)},
                                                {"old2", Pattern(7000, 2)},
                                                {"ev1", Pattern(3000, 3)},
                                                {"new", Pattern(20000, 4)}};
    bool completed = false;
    // The budget grows by one sector write per round until the put completes, so every cut point
    // is tried. The bound of 1000 rounds stops a put that never completes.
    for (int64_t budget = 0; !completed; ++budget) {
        Restore();
        {
            Device device(m_image);
            ASSERT_EQ(device.result, 0);
            // The budget is set after the open, so only the put's own writes are counted.
            ZK_KvFS_Set_Write_Budget(budget);
            // The folder is full: the new file replaces old1.
            completed = device.Put("NORMAL", "new", known.at("new")) >= 1;
            ZK_KvFS_Set_Write_Budget(-1);
        }
        ExpectOnlyWholeFiles(known);
        Device device(m_image, 0);
        const size_t listed = device.List("NORMAL").size();
        // Until the new header is down, the replaced file is gone and the new one not there.
        if (completed || budget == 0) {
            // With no write at all, or a finished put, NORMAL lists two files: the old pair, or
            // old2 and new.
            EXPECT_EQ(listed, 2u) << budget;
        } else {
            EXPECT_GE(listed, 1u) << budget;
        }
        ASSERT_LT(budget, 1000);
    }
}

TEST_F(PowerLoss, CutFormatLeavesOldOrNewOrNothing) {
    KvFSFormatLayout layout{};
    layout.count = 1;
    std::strcpy(layout.entries[0].name, "PARKING");
    layout.entries[0].percent = 100;
    layout.entries[0].fileCount = 3;
    bool completed = false;
    // Here the budget is set before Format, so its writes to the MBR-side structures are counted
    // from the first one.
    for (int64_t budget = 0; !completed; ++budget) {
        Restore();
        ZK_KvFS_Set_Write_Budget(budget);
        completed = ZK_KvFS_Format(m_image.c_str(), m_image.c_str(), 2, 2, &layout, 0) == 0;
        ZK_KvFS_Set_Write_Budget(-1);
        Device device(m_image, 0);
        // A budget of 0 lets nothing through, so the old volume opens with its two NORMAL files.
        if (budget == 0) {
            // Nothing was written: the old volume is intact.
            ASSERT_EQ(device.result, 0);
            EXPECT_EQ(device.List("NORMAL").size(), 2u);
        } else if (device.result == 0) {
            // Only a finished format opens, and then it is the new, empty volume.
            EXPECT_TRUE(device.List("PARKING").empty()) << budget;
        } else {
            EXPECT_FALSE(completed);
            EXPECT_EQ(device.result, KVFS_E_NOFS) << budget;
        }
        ASSERT_LT(budget, 1000);
    }
}

// Damaged images: each structure corrupted on purpose gives a clean error or a skipped entry.
class EvilImage : public testing::Test {
protected:
    // NORMAL has three slots: "good" in slot 0, "victim" in slot 1 and an empty third slot.
    void SetUp() override {
        m_image = m_dir.file("card.img");
        MakeImage(m_image, 8);
        ASSERT_EQ(FormatImage(m_image, 0, {{"NORMAL", 100, 3}}), 0);
        Device device(m_image);
        ASSERT_EQ(device.Put("NORMAL", "good", Pattern(4000, 1)), 1);
        ASSERT_EQ(device.Put("NORMAL", "victim", Pattern(4000, 2)), 2);
        KvFSDeviceInfo info{};
        ZK_KvFS_Get_Device_Info(&device.device, &info);
        m_partition = info.partitionStart * 512;
        // m_partition and m_table are byte offsets in the image: the partition's start and
        // NORMAL's slot header table.
        m_table = m_partition + info.folders[0].tableSector * 512;
    }
    // Rewrites a record's CRC so that only the chosen field is wrong.
    void Reseal(uint64_t offset, size_t length) {
        Bytes record = ReadBytes(m_image, offset, length);
        // zlib's CRC-32, seeded with 0, covers every byte but the last four, which receive it low
        // byte first.
        const uLong crc = crc32(0, record.data(), static_cast<uInt>(length - 4));
        for (int i = 0; i < 4; ++i) {
            record[length - 4 + i] = static_cast<unsigned char>(crc >> (8 * i));
        }
        WriteBytes(m_image, offset, record);
    }
    void Poke(uint64_t offset, const Bytes& bytes) { WriteBytes(m_image, offset, bytes); }
    std::vector<std::string> Names() {
        Device device(m_image, 0);
        std::vector<std::string> names;
        if (device.result == 0) {
            for (const auto& entry : device.List("NORMAL")) {
                names.push_back(entry.name);
            }
        }
        return names;
    }
    // Opens read only and closes at once, keeping only Open's result.
    int OpenResult() { return Device(m_image, 0).result; }

    TempDir m_dir;
    std::string m_image;
    uint64_t m_partition = 0;
    uint64_t m_table = 0;
};

TEST_F(EvilImage, DamagedSuperblockOrTableIsAnError) {
    const uint64_t sb = m_partition;
    // The superblock is the partition's first 512 bytes, sealed by a checksum over them.
    Poke(sb + 100, {0xFF});  // checksum no longer matches
    EXPECT_EQ(OpenResult(), KVFS_E_CORRUPT);
    EXPECT_EQ(ZK_KvFS_Check_KvFS_partition(m_image.c_str()), 0);

    // Writing 0 back opens cleanly again, so the original byte there is zero.
    Poke(sb + 100, {0x00});
    ASSERT_EQ(OpenResult(), 0);
    // Resealing passes the checksum, so the size check itself must catch the lie.
    Poke(sb + 16, {0xFF, 0xFF, 0xFF, 0x7F});  // partition larger than its MBR entry
    Reseal(sb, 512);
    EXPECT_EQ(OpenResult(), KVFS_E_CORRUPT);
}

TEST_F(EvilImage, FolderTablePointingOutsideThePartitionIsAnError) {
    // The folder table is the 1024 bytes after the superblock, and the first folder entry starts
    // 24 bytes into it.
    const uint64_t table = m_partition + 512;
    const uint64_t folder = table + 24;
    const struct {
        const char* name;
        uint64_t offset;
        Bytes bytes;
    } kDamage[] = {
        {"data past the end", folder + 96, {0xFF, 0xFF, 0xFF, 0x00}},
        {"huge slot count", folder + 68, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"table inside the superblock", folder + 80, {0x00, 0x00, 0x00, 0x00}},
        {"name without terminator", folder + 0, Bytes(64, 'N')},
    };
    // Every damage starts from the clean table and is resealed, so only the named field is wrong.
    const Bytes original = ReadBytes(m_image, table, 1024);
    for (const auto& damage : kDamage) {
        WriteBytes(m_image, table, original);
        Poke(damage.offset, damage.bytes);
        Reseal(table, 1024);
        EXPECT_EQ(OpenResult(), KVFS_E_CORRUPT) << damage.name;
    }
    WriteBytes(m_image, table, original);
    // The last change is not resealed, so only the checksum catches it.
    Poke(table + 30, {0x01});
    EXPECT_EQ(OpenResult(), KVFS_E_CORRUPT) << "checksum";
}

TEST_F(EvilImage, DamagedSlotHeadersAreSkipped) {
    const uint64_t victim = m_table + 512;  // slot 1 holds "victim"
    const Bytes original = ReadBytes(m_image, victim, 512);
    // Each slot header is 512 bytes, with the named fields at the offsets given. A damaged header
    // hides its file, and the listing goes on with the rest.
    const struct {
        const char* name;
        uint64_t offset;
        Bytes bytes;
        bool reseal;
    } kDamage[] = {
        {"checksum", 200, {0x01}, false},
        {"size past the slot", 32, {0xFF, 0xFF, 0xFF, 0xFF}, true},
        {"name without terminator", 44, Bytes(64, 'v'), true},
        {"name not UTF-8", 44, {0xC3, 0x28, 0x00}, true},
        {"name with a slash", 44, {'.', '.', '/', 'x', 0x00}, true},
        {"file number zero", 24, Bytes(8, 0), true},
        // The format number is random: flip a byte of it, whatever it is.
        {"other format", 8, {static_cast<uint8_t>(original[8] ^ 0x5A)}, true},
        {"other slot", 20, {0x02}, true},
    };
    // The header is restored before each damage, so the cases don't add up.
    for (const auto& damage : kDamage) {
        WriteBytes(m_image, victim, original);
        Poke(victim + damage.offset, damage.bytes);
        if (damage.reseal) {
            Reseal(victim, 512);
        }
        EXPECT_EQ(Names(), std::vector<std::string>{"good"}) << damage.name;
    }
}

TEST_F(EvilImage, BadPartitionEntries) {
    const Bytes mbr = ReadBytes(m_image, 0, 512);
    // Bytes 510 and 511 hold the MBR signature; zeroing them leaves no partition table.
    Poke(510, {0x00, 0x00});
    EXPECT_EQ(OpenResult(), KVFS_E_NOFS);
    WriteBytes(m_image, 0, mbr);
    // Offset 8 of the first MBR entry is its starting sector.
    Poke(446 + 8, {0xFF, 0xFF, 0xFF, 0x00});  // starts past the end of the disk
    EXPECT_EQ(OpenResult(), KVFS_E_NOFS);
    WriteBytes(m_image, 0, mbr);
    // An image of 100 bytes has no whole MBR at all.
    fs::resize_file(m_image, 100);
    EXPECT_EQ(OpenResult(), KVFS_E_NOFS);
    EXPECT_EQ(ZK_KvFS_Check_KvFS_partition(m_dir.file("missing.img").c_str()), 0);
}

// Folder tables whose ranges only a wrapped sum would let through: each is refused, a put
// writes nothing, and the MBR and every other byte outside the slots survive.
TEST_F(EvilImage, OverflowingFolderTablesAreRefusedAndNothingIsWritten) {
    const uint64_t table = m_partition + 512;
    const uint64_t folder = table + 24;
    // Sector number of the partition's start, used to aim a table sector at the MBR through a
    // wrapped sum.
    const uint64_t partitionStart = m_partition / 512;
    // Little-endian bytes of v, the byte order of the table's 64-bit fields.
    auto le64 = [](uint64_t v) {
        Bytes b(8);
        for (int i = 0; i < 8; ++i) {
            b[i] = static_cast<unsigned char>(v >> (8 * i));
        }
        return b;
    };
    // Each row sets the first folder's slot count, table sector, data sector and slot size in
    // sectors, then reseals the table so only the range checks stand in the way.
    const struct {
        const char* name;
        uint64_t tableSector;
        uint32_t slots;
        uint64_t dataSector;
        uint64_t slotSectors;
    } kTables[] = {
        {"table wraps to sector 0 of the partition", UINT64_MAX - 2047, 2048, 2056, 1},
        {"table wraps onto the MBR", 0 - partitionStart, static_cast<uint32_t>(partitionStart), 2056, 1},
        {"table past the partition", 1ull << 40, 8, (1ull << 40) + 8, 1},
        {"slots wrap past the end", 2048, 8, 2056, UINT64_MAX / 4},
    };
    // The whole 8 MiB image is kept, so each case starts clean and any stray write anywhere shows.
    const Bytes original = ReadBytes(m_image, 0, 8 << 20);
    for (const auto& t : kTables) {
        WriteBytes(m_image, 0, original);
        Poke(folder + 68, {static_cast<unsigned char>(t.slots), static_cast<unsigned char>(t.slots >> 8), 0, 0});
        Poke(folder + 80, le64(t.tableSector));
        Poke(folder + 88, le64(t.dataSector));
        Poke(folder + 96, le64(t.slotSectors));
        Reseal(table, 1024);
        // Taken after the reseal, so the comparison sees only what opening and putting wrote.
        const Bytes before = ReadBytes(m_image, 0, 8 << 20);
        EXPECT_EQ(OpenResult(), KVFS_E_CORRUPT) << t.name;
        Device device(m_image);
        EXPECT_EQ(device.result, KVFS_E_CORRUPT) << t.name;
        if (device.result == 0) {
            device.Put("NORMAL", "small", Pattern(100, 3));
        }
        // No byte of the image changed, MBR included.
        EXPECT_TRUE(ReadBytes(m_image, 0, 8 << 20) == before) << t.name;
    }
}

// An image shorter than its partition table keeps every recording that lies inside it.
TEST_F(EvilImage, ShortImagesKeepWhatTheyHold) {
    KvFSDeviceInfo info{};
    {
        Device device(m_image, 0);
        ASSERT_EQ(device.result, 0);
        ZK_KvFS_Get_Device_Info(&device.device, &info);
    }
    // Slot 0's data starts at dataStart; each slot takes slotBytes.
    const uint64_t slotBytes = info.folders[0].slotSectors * 512;
    const uint64_t dataStart = m_partition + info.folders[0].dataSector * 512;
    const uint64_t full = fs::file_size(m_image);
    // lost counts the slots that don't lie wholly inside the shorter image. One missing sector
    // falls in the tail behind the last slot, so nothing is lost. Cutting at the end of slot 1
    // loses the empty slot 2, and one sector less also cuts "victim" in slot 1.
    const struct {
        const char* name;
        uint64_t size;
        std::vector<std::string> listed;
        uint32_t lost;
    } kCases[] = {
        {"one sector short", full - 512, {"good", "victim"}, 0},
        {"the empty last slot cut", dataStart + 2 * slotBytes, {"good", "victim"}, 1},
        {"the second file cut by a sector", dataStart + 2 * slotBytes - 512, {"good"}, 2},
    };
    const Bytes clean = ReadBytes(m_image, 0, full);
    for (const auto& c : kCases) {
        // Truncating first, then writing the prefix, leaves a file of exactly c.size bytes.
        fs::resize_file(m_image, 0);
        WriteBytes(m_image, 0, Bytes(clean.begin(), clean.begin() + static_cast<long>(c.size)));
        ASSERT_EQ(fs::file_size(m_image), c.size);
        EXPECT_EQ(ZK_KvFS_Check_KvFS_partition(m_image.c_str()), 1) << c.name;
        EXPECT_EQ(Names(), c.listed) << c.name;
        Device device(m_image);
        ASSERT_EQ(device.result, 0) << c.name;
        KvFSDeviceInfo shortInfo{};
        ZK_KvFS_Get_Device_Info(&device.device, &shortInfo);
        // Available space falls short of the partition by exactly the missing sectors.
        EXPECT_EQ(shortInfo.partitionSectors - shortInfo.availableSectors,
                  (full - c.size) / 512) << c.name;
        EXPECT_EQ(shortInfo.folders[0].lostSlots, c.lost) << c.name;
        EXPECT_EQ(device.Get("NORMAL", "good"), Pattern(4000, 1)) << c.name;
        // A new file goes to a slot on the disk, never past its end.
        if (c.lost < 2) {
            EXPECT_EQ(device.Put("NORMAL", "new", Pattern(3000, 4)), 3) << c.name;
        }
        EXPECT_EQ(fs::file_size(m_image), c.size) << c.name;
    }
}

// Reading a file through to its end checks it against its checksum: one flipped byte is a
// damaged file, not a good copy; random access still gives the bytes as stored.
TEST_F(EvilImage, FlippedDataByteIsReportedAtTheEndOfARead) {
    KvFSDeviceInfo info{};
    {
        Device device(m_image, 0);
        ZK_KvFS_Get_Device_Info(&device.device, &info);
    }
    // Slot 1 holds "victim", one slot's length behind slot 0's data.
    const uint64_t victimData = m_partition + (info.folders[0].dataSector + info.folders[0].slotSectors) * 512;
    Bytes byte = ReadBytes(m_image, victimData + 1234, 1);
    byte[0] ^= 0x01;
    Poke(victimData + 1234, byte);

    Device device(m_image, 0);
    ASSERT_EQ(device.result, 0);
    EXPECT_EQ(device.Get("NORMAL", "good"), Pattern(4000, 1));
    const int handle = ZK_KvFS_File_Open(&device.device, "/NORMAL/victim", "r", 0, 0, 0);
    ASSERT_GE(handle, 1);
    unsigned char buffer[1000];
    int total = 0;
    int got = 0;
    // Reads in 1000-byte blocks, so three blocks succeed and the fourth, which would complete the
    // 4000 bytes, meets the checksum.
    while ((got = ZK_KvFS_File_Read(&device.device, buffer, sizeof(buffer), handle)) > 0) {
        total += got;
    }
    EXPECT_EQ(got, KVFS_E_CORRUPT);
    EXPECT_EQ(total, 3000);  // the read that would complete the file is refused
    EXPECT_EQ(ZK_KvFS_File_Read(&device.device, buffer, sizeof(buffer), handle), KVFS_E_CORRUPT);
    // Random access skips the checksum and returns the stored bytes, flip included.
    EXPECT_EQ(ZK_KvFS_File_ReadAt(&device.device, handle, 3000, buffer, 1000), 1000);
    ZK_KvFS_File_Close(&device.device, handle);
}

// A disk opened by someone else (the disk service) serves through its descriptor.
TEST(Kvfs, OpensThroughADescriptor) {
    OneFolderCard card("NORMAL", 4);
    ASSERT_EQ(card.formatted, 0);
    {
        Device device(card.image);
        ASSERT_EQ(device.Put("NORMAL", "a.avi", Pattern(5000, 7)), 1);
    }
    const int fd = open(card.image.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The descriptor was opened read only, and the check works through it without a path.
    EXPECT_EQ(ZK_KvFS_Check_KvFS_partition_Fd(fd), 1);
    KvFSDevice device{};
    // Mode 0 matches the read-only descriptor, so the put below is refused with BADF.
    ASSERT_EQ(ZK_KvFS_Device_Open_Fd(fd, 0, &device), 0);
    close(fd);  // the library keeps its own
    KvFSFileList list{};
    list.capacity = KVFS_LIST_CAPACITY;
    int32_t cursor = 1;
    ASSERT_EQ(ZK_KvFS_Get_FileList(&device, "NORMAL", &cursor, &list, 0), 1);
    EXPECT_STREQ(list.entries[0].name, "a.avi");
    // Opened read only: nothing can be written.
    const Bytes bytes = Pattern(10, 1);
    MemorySource source{&bytes};
    EXPECT_EQ(ZK_KvFS_Write_File(&device, "NORMAL", "b", 0, 10, ReadMemory, &source), KVFS_E_BADF);
    ZK_KvFS_Device_Close(&device);
    // An invalid descriptor is no partition and can't be opened.
    EXPECT_EQ(ZK_KvFS_Check_KvFS_partition_Fd(-1), 0);
    EXPECT_EQ(ZK_KvFS_Device_Open_Fd(-1, 0, &device), KVFS_E_INVAL);
}

// The lowest write call refuses a range outside the region it is given.
TEST(KvfsDisk, WritesOutsideTheirRegionAreRefused) {
    TempDir dir;
    const std::string image = dir.file("disk.img");
    MakeImage(image, 1);
    int fd = -1;
    ASSERT_EQ(kv_disk_open(image.c_str(), 1, &fd), 0);
    // The region covers bytes 4096 up to 8192, with 8192 itself outside.
    const kv_extent region{4096, 8192};
    const Bytes sector(512, 0xAB);
    // Writes at the region's first sector and at its last, 7680 + 512 = 8192, fit.
    EXPECT_EQ(kv_disk_write(fd, &region, 4096, sector.data(), 512), 0);
    EXPECT_EQ(kv_disk_write(fd, &region, 7680, sector.data(), 512), 0);
    // A write that begins a sector early, or at the end, is refused.
    EXPECT_EQ(kv_disk_write(fd, &region, 3584, sector.data(), 512), KVFS_E_CORRUPT);
    EXPECT_EQ(kv_disk_write(fd, &region, 8192, sector.data(), 512), KVFS_E_CORRUPT);
    // An offset whose end wraps past UINT64_MAX is refused rather than wrapped round.
    EXPECT_EQ(kv_disk_write(fd, &region, UINT64_MAX - 100, sector.data(), 512), KVFS_E_CORRUPT);
    EXPECT_EQ(kv_disk_zero(fd, &region, 4096, 1ull << 20), KVFS_E_CORRUPT);
    // Without a region, every write is refused.
    EXPECT_EQ(kv_disk_write(fd, nullptr, 4096, sector.data(), 512), KVFS_E_CORRUPT);
    close(fd);
    // The bytes on each side of the region are still zero.
    EXPECT_EQ(ReadBytes(image, 0, 4096), Bytes(4096, 0));
    EXPECT_EQ(ReadBytes(image, 8192, 4096), Bytes(4096, 0));
}

// Calls on one device from several threads: listing and reading while another thread writes.
TEST(Kvfs, OneDeviceServesSeveralThreads) {
    // Forty slots hold all 21 files, so no put replaces "first" while it is read.
    OneFolderCard card("NORMAL", 40);
    ASSERT_EQ(card.formatted, 0);
    Device device(card.image);
    ASSERT_EQ(device.result, 0);
    ASSERT_EQ(device.Put("NORMAL", "first", Pattern(50000, 9)), 1);
    // Puts return 2 and up, since "first" took 1.
    std::thread writer([&] {
        for (int i = 0; i < 20; ++i) {
            EXPECT_GE(device.Put("NORMAL", "w" + std::to_string(i), Pattern(20000, i)), 2);
        }
    });
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(device.Get("NORMAL", "first", 1), Pattern(50000, 9));
        device.List("NORMAL");
    }
    writer.join();
    // All twenty writes, plus "first", are listed once the writer is done.
    EXPECT_EQ(device.List("NORMAL").size(), 21u);
}

TEST_F(EvilImage, RandomDamageNeverCrashes) {
    // Every round starts from the clean structures: the partition's, which lie past the first
    // MiB, included, or the damage would pile up and hardly a round would open the device.
    const uint64_t end = std::max(m_partition + 512 + 1024, m_table + 1024);
    // Saves every byte from the image's start to the end of the damaged structures, so each round
    // rewrites them clean first.
    const Bytes clean = ReadBytes(m_image, 0, end);
    std::mt19937 generator(42);
    int opened = 0;
    int listed = 0;
    for (int round = 0; round < 300; ++round) {
        WriteBytes(m_image, 0, clean);
        for (int i = 0; i < 4; ++i) {
            // Superblock, folder table and the slot header table.
            const uint64_t regions[] = {m_partition, m_partition + 512, m_table};
            // Four random bytes land in the first 1024 bytes of the superblock, the folder table
            // or the slot header table.
            const uint64_t offset = regions[generator() % 3] + generator() % 1024;
            Poke(offset, {static_cast<unsigned char>(generator())});
        }
        // Every other round reseals the superblock and folder table, so the damage gets past the
        // checksums to the field checks.
        if (round % 2 == 0) {
            Reseal(m_partition, 512);
            Reseal(m_partition + 512, 1024);
        }
        Device device(m_image, 0);
        if (device.result != 0) {
            continue;
        }
        ++opened;
        KvFSFileList list{};
        list.capacity = KVFS_LIST_CAPACITY;
        int32_t cursor = 1;
        KvFSDeviceInfo info{};
        ZK_KvFS_Get_Device_Info(&device.device, &info);
        const std::string folder = info.folders[0].name;
        while (ZK_KvFS_Get_FileList(&device.device, folder.c_str(), &cursor, &list, 0) > 0) {
            ++listed;
            // Every file written is 4000 bytes long, so a larger size would be a damaged header
            // reaching the listing.
            for (int i = 0; i < std::min(list.capacity, KVFS_LIST_CAPACITY); ++i) {
                EXPECT_LE(+list.entries[i].size, 4000u);
            }
        }
    }
    // The damage is small and half the rounds reseal it: many rounds open and list.
    EXPECT_GE(opened, 50);
    // Both bounds keep the test from passing when almost no round opens or lists.
    EXPECT_GE(listed, 20);
}

}  // namespace
