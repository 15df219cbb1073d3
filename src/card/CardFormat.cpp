#include "card/CardFormat.h"

#include "card/DiskAccess.h"
#include "kvfs.h"
#include "kvfs_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <vector>

extern char** environ;

namespace zk {

namespace {

int Fail(const char* step, int code, const std::string& detail) {
    std::fprintf(stderr, "kvfs: format failed while %s: %s\n", step,
                 detail.empty() ? std::strerror(-code) : detail.c_str());
    return 1;
}

}  // namespace

namespace {

// mkfs.fat on target: the file system starts offsetSectors into it and says it starts
// hiddenSectors into its disk.
bool RunMkfsFat(const std::string& diskPath, uint64_t offsetSectors, uint64_t hiddenSectors,
                uint64_t sectorCount) {
    const std::string offset = "--offset=" + std::to_string(offsetSectors);
    const std::string hidden = std::to_string(hiddenSectors);
    const std::string blocks = std::to_string(sectorCount * 512 / 1024);
    // mkfs.fat otherwise guesses the FAT type from the whole disk, and a small partition of a
    // large card gets a FAT32 it cannot fit. The MBR type of the partition says the same.
    const uint64_t bytes = sectorCount * 512;
    const std::string fatType = bytes < (16ull << 20) ? "12" : (bytes < (2ull << 30) ? "16" : "32");
    // On a partition's own node (start 0) mkfs.fat finds the hidden sectors itself.
    std::vector<std::string> args = {"mkfs.fat", "-I", "-F", fatType};
    if (offsetSectors != 0) {
        args.push_back(offset);
    }
    if (hiddenSectors != 0) {
        args.insert(args.end(), {"-h", hidden});
    }
    args.insert(args.end(), {"-n", "NO NAME", diskPath, blocks});
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    // Its messages are kept and shown only when it fails: a successful run always warns that
    // the disk is larger than the file system it made.
    FILE* messages = std::tmpfile();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (messages) {
        posix_spawn_file_actions_adddup2(&actions, fileno(messages), STDERR_FILENO);
    }
    bool ok = false;
    // mkfs.fat lives in sbin, which an ordinary user's PATH may lack.
    for (const char* program : {"/usr/sbin/mkfs.fat", "/sbin/mkfs.fat", "mkfs.fat"}) {
        pid_t pid = 0;
        const int spawned = std::strchr(program, '/') != nullptr
                                ? posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ)
                                : posix_spawnp(&pid, program, &actions, nullptr, argv.data(), environ);
        if (spawned != 0) {
            continue;
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        break;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (messages) {
        if (!ok) {
            std::rewind(messages);
            char line[512];
            while (std::fgets(line, sizeof line, messages)) {
                std::fputs(line, stderr);
            }
        }
        std::fclose(messages);
    }
    return ok;
}

}  // namespace

bool MakeFatFileSystem(const std::string& diskPath, uint64_t startSector, uint64_t sectorCount) {
    return RunMkfsFat(diskPath, startSector, startSector, sectorCount);
}

namespace {

// A new scratch file in the system's temporary folder (TMPDIR when set): its descriptor and, in
// *path, its name; -1 when none can be made.
int ScratchFile(const char* stem, std::string* path) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) {
        return -1;
    }
    *path = (folder / (std::string(stem) + "-XXXXXX")).string();
    return mkostemp(path->data(), O_CLOEXEC);
}

}  // namespace

bool MakeFatFileSystemByCopy(int fd, uint64_t startSector, uint64_t sectorCount) {
    // mkfs.fat writes the file system's structures into a sparse file as large as the
    // partition; what it wrote (the file's data, not its holes) is copied into place.
    std::string path;
    const int scratch = ScratchFile("zk-fat", &path);
    if (scratch < 0) {
        return false;
    }
    const off_t size = static_cast<off_t>(sectorCount * 512);
    bool ok = ftruncate(scratch, size) == 0 && RunMkfsFat(path, 0, startSector, sectorCount);
    unlink(path.c_str());
    const off_t base = static_cast<off_t>(startSector * 512);
    std::vector<char> buffer(1 << 20);
    for (off_t at = ok ? lseek(scratch, 0, SEEK_DATA) : -1; ok && at >= 0 && at < size;) {
        const off_t end = std::min<off_t>(lseek(scratch, at, SEEK_HOLE), size);
        while (ok && at < end) {
            const size_t chunk = static_cast<size_t>(std::min<off_t>(end - at, static_cast<off_t>(buffer.size())));
            ok = pread(scratch, buffer.data(), chunk, at) == static_cast<ssize_t>(chunk) &&
                 pwrite(fd, buffer.data(), chunk, base + at) == static_cast<ssize_t>(chunk);
            at += static_cast<off_t>(chunk);
        }
        at = lseek(scratch, end, SEEK_DATA);  // -1 (ENXIO) past the last data
    }
    close(scratch);
    return ok && fsync(fd) == 0;
}

bool MakeFatFileSystemOnFd(int fd, uint64_t startSector, uint64_t sectorCount) {
    // A copy the child inherits (the original closes on exec).
    const int inherited = fcntl(fd, F_DUPFD, 0);
    if (inherited < 0) {
        return false;
    }
    const bool ok = MakeFatFileSystem("/dev/fd/" + std::to_string(inherited), startSector,
                                      sectorCount);
    close(inherited);
    return ok;
}

namespace {

// Runs one of mtools' programs (no shell); images are named in the offset form "disk@@offset".
bool RunMtools(const char* program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        environment.emplace_back(*e);
    }
    environment.emplace_back("MTOOLS_SKIP_CHECK=1");  // a card's geometry is no floppy's
    std::vector<char*> envp;
    for (std::string& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    bool ok = false;
    if (posix_spawnp(&pid, program, &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    return ok;
}

std::string FatImage(const std::string& diskPath, uint64_t startSector) {
    return diskPath + "@@" + std::to_string(startSector * 512);
}

}  // namespace

bool WriteFileIntoFat(const std::string& diskPath, uint64_t startSector, const std::string& name,
                      const std::string& sourceFile) {
    return RunMtools("mcopy", {"-o", "-i", FatImage(diskPath, startSector), sourceFile, "::" + name});
}

namespace {

uint32_t Le16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p) {
    return Le16(p) | (Le16(p + 2) << 16);
}

// The layout of a FAT file system, from its boot sector.
struct FatLayout {
    uint32_t sectorsPerCluster = 0;
    uint64_t dataStart = 0;      // sectors from the file system's start
    uint64_t totalSectors = 0;
    uint32_t clusterCount = 0;
    int bits = 0;                // 12, 16 or 32
    uint32_t rootCluster = 0;    // FAT32 only
    uint64_t fatStart = 0;
    uint64_t fatSectors = 0;

    bool Read(const uint8_t* boot) {
        if (Le16(boot + 11) != 512 || boot[13] == 0 || boot[16] == 0 || boot[510] != 0x55 ||
            boot[511] != 0xAA) {
            return false;
        }
        sectorsPerCluster = boot[13];
        const uint32_t reserved = Le16(boot + 14);
        const uint32_t rootSectors = (Le16(boot + 17) * 32 + 511) / 512;
        fatSectors = Le16(boot + 22) != 0 ? Le16(boot + 22) : Le32(boot + 36);
        totalSectors = Le16(boot + 19) != 0 ? Le16(boot + 19) : Le32(boot + 32);
        fatStart = reserved;
        dataStart = reserved + boot[16] * fatSectors + rootSectors;
        if (fatSectors == 0 || dataStart >= totalSectors) {
            return false;
        }
        clusterCount = static_cast<uint32_t>((totalSectors - dataStart) / sectorsPerCluster);
        bits = clusterCount < 4085 ? 12 : (clusterCount < 65525 ? 16 : 32);
        rootCluster = bits == 32 ? Le32(boot + 44) : 0;
        return true;
    }
    // The FAT's entry for a cluster (2 to clusterCount + 1).
    uint32_t Entry(const std::vector<uint8_t>& fat, uint32_t cluster) const {
        if (bits == 16) {
            return cluster * 2 + 1 < fat.size() ? Le16(&fat[cluster * 2]) : 0;
        }
        if (bits == 32) {
            return cluster * 4 + 3 < fat.size() ? Le32(&fat[cluster * 4]) & 0x0FFFFFFF : 0;
        }
        const size_t at = cluster + cluster / 2;
        if (at + 1 >= fat.size()) {
            return 0;
        }
        const uint32_t pair = Le16(&fat[at]);
        return (cluster & 1) ? pair >> 4 : pair & 0xFFF;
    }
    bool EndOfChain(uint32_t entry) const {
        return entry < 2 || entry >= (bits == 12 ? 0xFF8u : (bits == 16 ? 0xFFF8u : 0x0FFFFFF8u));
    }
};

bool ReadExactly(int fd, void* buffer, size_t size, off_t at) {
    return pread(fd, buffer, size, at) == static_cast<ssize_t>(size);
}

bool WriteExactly(int fd, const void* buffer, size_t size, off_t at) {
    return pwrite(fd, buffer, size, at) == static_cast<ssize_t>(size);
}

}  // namespace

bool WriteFileIntoFatThroughFd(int fd, uint64_t startSector, const std::string& name,
                               const std::string& sourceFile) {
    // mcopy works on a scratch copy of the file system's structures (boot sectors, FATs, root
    // folder); what it changed is written back through fd: the structures, and the clusters it
    // newly took for the file. Nothing else of the card is read or written.
    const off_t base = static_cast<off_t>(startSector * 512);
    uint8_t boot[512];
    FatLayout layout;
    if (!ReadExactly(fd, boot, sizeof boot, base) || !layout.Read(boot)) {
        return false;
    }
    std::vector<uint8_t> structures(layout.dataStart * 512);
    if (!ReadExactly(fd, structures.data(), structures.size(), base)) {
        return false;
    }
    const auto fatOf = [&layout](const std::vector<uint8_t>& bytes) {
        return std::vector<uint8_t>(bytes.begin() + static_cast<long>(layout.fatStart * 512),
                                    bytes.begin() + static_cast<long>((layout.fatStart + layout.fatSectors) * 512));
    };
    const std::vector<uint8_t> cardFat = fatOf(structures);
    const uint64_t clusterBytes = uint64_t{layout.sectorsPerCluster} * 512;
    const auto clusterOffset = [&](uint32_t cluster) {
        return static_cast<off_t>((layout.dataStart + uint64_t{cluster - 2} * layout.sectorsPerCluster) * 512);
    };
    // A FAT32 root folder lives in clusters of its own.
    std::vector<uint32_t> rootChain;
    for (uint32_t c = layout.rootCluster; layout.bits == 32 && !layout.EndOfChain(c) &&
                                          c <= layout.clusterCount + 1 && rootChain.size() < 4096;
         c = layout.Entry(cardFat, c)) {
        rootChain.push_back(c);
    }

    std::string path;
    const int scratch = ScratchFile("zk-fatfile", &path);
    if (scratch < 0) {
        return false;
    }
    bool ok = ftruncate(scratch, static_cast<off_t>(layout.totalSectors * 512)) == 0 &&
              WriteExactly(scratch, structures.data(), structures.size(), 0);
    std::vector<char> cluster(clusterBytes);
    for (uint32_t c : rootChain) {
        ok = ok && ReadExactly(fd, cluster.data(), cluster.size(), base + clusterOffset(c)) &&
             WriteExactly(scratch, cluster.data(), cluster.size(), clusterOffset(c));
    }
    // An older file of that name goes first, so that every cluster of the new one is one that
    // was free just before it was written, whichever clusters mcopy picks.
    const std::string image = FatImage(path, 0);
    RunMtools("mdel", {"-i", image, "::" + name});
    std::vector<uint8_t> changed(structures.size());
    ok = ok && ReadExactly(scratch, changed.data(), changed.size(), 0);
    const std::vector<uint8_t> oldFat = fatOf(changed);
    ok = ok && RunMtools("mcopy", {"-o", "-i", image, sourceFile, "::" + name}) &&
         ReadExactly(scratch, changed.data(), changed.size(), 0);
    if (ok) {
        const std::vector<uint8_t> newFat = fatOf(changed);
        std::vector<uint32_t> written = rootChain;
        for (uint32_t c = 2; c <= layout.clusterCount + 1; ++c) {
            if (layout.Entry(oldFat, c) == 0 && layout.Entry(newFat, c) != 0) {
                written.push_back(c);
            }
        }
        for (uint32_t c : written) {
            ok = ok && ReadExactly(scratch, cluster.data(), cluster.size(), clusterOffset(c)) &&
                 WriteExactly(fd, cluster.data(), cluster.size(), base + clusterOffset(c));
        }
        // The structures last: until then the card's file system is the old one, whole.
        ok = ok && WriteExactly(fd, changed.data(), changed.size(), base) && fsync(fd) == 0;
    }
    close(scratch);
    unlink(path.c_str());
    return ok;
}

bool ReadFileFromFat(const std::string& diskPath, uint64_t startSector, const std::string& name,
                     const std::string& targetFile) {
    return RunMtools("mcopy", {"-o", "-n", "-i", FatImage(diskPath, startSector), "::" + name, targetFile});
}

FormatOutcome FormatCardDevice(int fd, const std::string& diskPath, int64_t fatMB,
                               const ChosenCard& chosen,
                               const std::function<void(FormatStep)>& progress) {
    FormatOutcome outcome;
    const auto fail = [&outcome](FormatFailure failure, int code, std::string detail = {}) {
        outcome.failure = failure;
        outcome.code = code;
        outcome.detail = std::move(detail);
        return outcome;
    };
    const auto report = [&progress](FormatStep step) {
        if (progress) {
            progress(step);
        }
    };
    KvFSMasterInfo info{};
    int result = ZK_KvFS_Get_Master_Device_Info_Fd(fd, &info);
    const uint64_t totalKiB = static_cast<uint64_t>(info.words[3]) * 512 / 1024;
    if (result != 0 || totalKiB == 0) {
        return fail(FormatFailure::FindingDisk, result != 0 ? result : KVFS_E_NOSPC);
    }
    // The disk written to must be the one the user picked: same node, same size.
    struct stat st {};
    if (fstat(fd, &st) != 0 || (chosen.sizeKiB != 0 && chosen.sizeKiB != totalKiB) ||
        (chosen.device != 0 && chosen.device != st.st_dev) ||
        (chosen.inode != 0 && chosen.inode != st.st_ino)) {
        return fail(FormatFailure::FindingDisk, KVFS_E_INVAL, "it is no longer the card chosen");
    }
    // The whole plan is checked against the disk before its partition table is touched: a plan
    // that cannot fit would otherwise erase the card and then fail.
    outcome.plan = PartitionPlan::For(true, info.words[3], fatMB);
    const PartitionPlan& plan = outcome.plan;
    if (!plan.canFormat) {
        return fail(FormatFailure::PlanDoesNotFit, KVFS_E_NOSPC, plan.ruleText);
    }
    report(FormatStep::Started);
    if ((result = ZK_KvFS_Delete_Partition_Fd(fd)) != 0) {
        return fail(FormatFailure::DeletingPartition, result);
    }
    report(FormatStep::PartitionsDeleted);

    int32_t fatStart = 0;
    int32_t fatSectors = 0;
    if (fatMB > 0) {
        if ((result = ZK_KvFS_Create_Partition_Fd(fd, KVFS_PARTITION_FAT, fatMB, &fatStart,
                                                  &fatSectors)) != 0) {
            return fail(FormatFailure::CreatingFat, result);
        }
        outcome.fatStartSector = static_cast<uint64_t>(fatStart);
        outcome.fatSectors = static_cast<uint64_t>(fatSectors);
        report(FormatStep::FatPartitionCreated);
    }
    int32_t unused[2] = {0, 0};
    if ((result = ZK_KvFS_Create_Partition_Fd(fd, KVFS_PARTITION_PRIVATE, plan.privateMB,
                                              &unused[0], &unused[1])) != 0) {
        return fail(FormatFailure::CreatingPrivate, result);
    }
    report(FormatStep::PrivatePartitionCreated);

    KvFSFormatLayout layout{};
    for (const DirectoryQuota& row : plan.rows) {
        if (row.name.empty() || row.percent == 0) {
            continue;  // the rows the plan leaves empty
        }
        KvFSFormatEntry& entry = layout.entries[layout.count++];
        std::snprintf(entry.name, sizeof(entry.name), "%s", row.name.c_str());
        entry.percent = row.percent;
        entry.fileCount = static_cast<uint32_t>(row.fileCount);
        entry.option = static_cast<uint8_t>(row.option);
    }
    if ((result = ZK_KvFS_Format_Fd(fd, &layout)) != 0) {
        return fail(FormatFailure::FormattingPrivate, result);
    }
    report(FormatStep::PrivateFormatted);

    if (fatMB > 0) {
        std::string why;
        if (!RereadPartitionTable(fd, diskPath, &why)) {
            return fail(FormatFailure::ReadingTable, KVFS_E_IO, why);
        }
        // mkfs.fat reopens the descriptor by its /dev/fd name, which needs the rights of the
        // node itself. A user who holds a descriptor from the disk service has mkfs.fat make
        // the file system in a scratch file and writes it through the descriptor.
        const uint64_t start = static_cast<uint64_t>(fatStart);
        const uint64_t sectors = static_cast<uint64_t>(fatSectors);
        const bool reopenable =
            access(("/proc/self/fd/" + std::to_string(fd)).c_str(), R_OK | W_OK) == 0;
        const bool made = reopenable ? MakeFatFileSystemOnFd(fd, start, sectors)
                                     : MakeFatFileSystemByCopy(fd, start, sectors);
        if (!made) {
            why = "mkfs.fat failed on the FAT partition";
        }
        if (!made) {
            return fail(FormatFailure::MakingFat, KVFS_E_IO, why);
        }
        report(FormatStep::FatMade);
    }
    fsync(fd);
    return outcome;
}

int FormatCard(const std::string& diskPath, int64_t fatMB) {
    const char* disk = diskPath.c_str();
    std::string busy;
    if (!UnmountCard(diskPath, &busy)) {
        std::fprintf(stderr, "kvfs: %s: still mounted: %s; nothing written\n", disk, busy.c_str());
        return 1;
    }
    const CardDevice device = OpenCardDevice(diskPath, true);
    if (device.fd < 0) {
        std::fprintf(stderr, "kvfs: %s\n", device.error.c_str());
        return 1;
    }
    const FormatOutcome outcome =
        FormatCardDevice(device.fd, diskPath, fatMB, ChosenCard{}, [](FormatStep step) {
            static const char* const kDone[] = {
                "Format Started.",           "Delete Partition OK.",     "Create FAT Partition OK.",
                "Create KVFS Partition OK.", "Format KVFS Partition OK.",
            };
            if (step == FormatStep::FatMade) {
                return;  // "Format Completed." follows
            }
            std::printf("%s\n", kDone[static_cast<int>(step)]);
            std::fflush(stdout);
        });
    close(device.fd);
    switch (outcome.failure) {
    case FormatFailure::None:
        std::printf("Format Completed.\n");
        return 0;
    case FormatFailure::PlanDoesNotFit:
        std::fprintf(stderr,
                     "kvfs: %s: the card (%lld MB) is too small for a %lld MB FAT partition and "
                     "the private partition's folders: %s; nothing written\n",
                     disk, static_cast<long long>(outcome.plan.totalMB),
                     static_cast<long long>(fatMB), outcome.plan.ruleText.c_str());
        return 1;
    case FormatFailure::FindingDisk:
        return Fail("finding disk information", outcome.code, outcome.detail);
    case FormatFailure::DeletingPartition:
        return Fail("deleting partition", outcome.code, outcome.detail);
    case FormatFailure::CreatingFat:
        return Fail("creating FAT partition", outcome.code, outcome.detail);
    case FormatFailure::CreatingPrivate:
        return Fail("creating KVFS partition", outcome.code, outcome.detail);
    case FormatFailure::FormattingPrivate:
        return Fail("formatting KVFS partition", outcome.code, outcome.detail);
    case FormatFailure::ReadingTable:
        return Fail("reading the new partition table", outcome.code, outcome.detail);
    case FormatFailure::MakingFat:
        return Fail("making the FAT file system", outcome.code, outcome.detail);
    }
    return 1;
}

}  // namespace zk
