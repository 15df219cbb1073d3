/*
 * Formats a recorder card from start to finish and moves files into and out of its FAT partition.
 * FormatCard reads the disk size and checks a PartitionPlan. It then rewrites the partition table
 * through the kvfs calls, lays out the private partition's folders, and finally runs mkfs.fat at
 * the FAT partition's start sector. The FAT helpers start external programs with posix_spawn and
 * no shell, wait for them, and count only a zero exit status as success. WriteFileIntoFat and
 * ReadFileFromFat reach the FAT inside the disk by its byte offset, not by a partition node.
 */
#include "dialogs/formatter/CardFormat.h"

#include "dialogs/formatter/PartitionPlan.h"
#include "kvfs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

extern char** environ;

namespace zk {

namespace {

int Fail(const char* step, int code) {
    // code is taken as a negated errno value, so a kvfs result is shown through strerror(-code);
    // the return is always 1, the value FormatCard gives on failure.
    std::fprintf(stderr, "kvfs: format failed while %s: %s\n", step, std::strerror(-code));
    return 1;
}

}  // namespace

bool MakeFatFileSystem(const std::string& diskPath, uint64_t startSector, uint64_t sectorCount) {
    const std::string offset = "--offset=" + std::to_string(startSector);
    const std::string hidden = std::to_string(startSector);
    // mkfs.fat counts in 1 KiB blocks: 204800 sectors of 512 bytes give 102400.
    const std::string blocks = std::to_string(sectorCount * 512 / 1024);
    // mkfs.fat otherwise guesses the FAT type from the whole disk, and a small partition of a
    // large card gets a FAT32 it cannot fit. The MBR type of the partition says the same.
    const uint64_t bytes = sectorCount * 512;
    // Below 16 MiB the type is FAT12, below 2 GiB FAT16, and FAT32 otherwise; a 100 MB partition
    // gets FAT16.
    const std::string fatType = bytes < (16ull << 20) ? "12" : (bytes < (2ull << 30) ? "16" : "32");
    // On a partition's own node (start 0) mkfs.fat finds the hidden sectors itself.
    std::vector<std::string> args = {"mkfs.fat", "-I", "-F", fatType};
    if (startSector != 0) {
        // --offset places the file system at the partition's start sector inside the whole disk,
        // and -h records the same count as hidden sectors.
        args.insert(args.end(), {offset, "-h", hidden});
    }
    // The block count after the path limits the file system to the partition rather than the whole
    // disk.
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
    // Without a temporary file the child keeps the parent's standard error, so its messages appear
    // directly.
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
        // Only a failed spawn moves on to the next path; once one starts, its exit status decides
        // and no later path is tried.
        if (spawned != 0) {
            continue;
        }
        int status = 0;
        // waitpid is retried when a signal interrupts it.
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

// Runs mtools' mcopy (no shell) with the image offset form "disk@@offset".
bool RunMcopy(std::vector<std::string> args) {
    args.insert(args.begin(), "mcopy");
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // The child gets the parent's environment with MTOOLS_SKIP_CHECK added.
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
    // Both outputs are discarded, so a failure shows only as false.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    bool ok = false;
    if (posix_spawnp(&pid, "mcopy", &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    return ok;
}

std::string FatImage(const std::string& diskPath, uint64_t startSector) {
    // The mtools offset is in bytes: start sector 2048 gives "disk@@1048576".
    return diskPath + "@@" + std::to_string(startSector * 512);
}

}  // namespace

bool WriteFileIntoFat(const std::string& diskPath, uint64_t startSector, const std::string& name,
                      const std::string& sourceFile) {
    // -o overwrites an existing file in the image; "::" names the image's root folder.
    return RunMcopy({"-o", "-i", FatImage(diskPath, startSector), sourceFile, "::" + name});
}

bool ReadFileFromFat(const std::string& diskPath, uint64_t startSector, const std::string& name,
                     const std::string& targetFile) {
    // -n skips the question about overwriting an existing local target file.
    return RunMcopy({"-o", "-n", "-i", FatImage(diskPath, startSector), "::" + name, targetFile});
}

int FormatCard(const std::string& diskPath, int64_t fatMB) {
    const char* disk = diskPath.c_str();
    KvFSMasterInfo info{};
    int result = ZK_KvFS_Get_Master_Device_Info(disk, &info);
    // words[3] is read as a count of 512-byte sectors; its KiB value here only tests for an empty
    // or unreadable disk.
    const uint64_t totalKiB = static_cast<uint64_t>(info.words[3]) * 512 / 1024;
    if (result != 0 || totalKiB == 0) {
        // A successful call that reports no sectors is reported with KVFS_E_NOSPC.
        return Fail("finding disk information", result != 0 ? result : KVFS_E_NOSPC);
    }
    // The whole plan is checked against the disk before its partition table is touched: a plan
    // that cannot fit would otherwise erase the card and then fail.
    const PartitionPlan plan = PartitionPlan::For(true, info.words[3], fatMB);
    if (!plan.canFormat) {
        std::fprintf(stderr,
                     "kvfs: %s: the card (%lld MB) is too small for a %lld MB FAT partition and "
                     "the private partition's folders: %s; nothing written\n",
                     disk, static_cast<long long>(plan.totalMB), static_cast<long long>(fatMB),
                     plan.ruleText.c_str());
        return 1;
    }
    std::printf("Format Started.\n");
    if ((result = ZK_KvFS_Delete_Partition(disk, 7)) != 0) {
        return Fail("deleting partition", result);
    }
    std::printf("Delete Partition OK.\n");

    // fatStart and fatSectors come back from creating the FAT partition and stay 0 when fatMB is
    // 0, in which case neither a FAT partition nor a FAT file system is made.
    int32_t fatStart = 0;
    int32_t fatSectors = 0;
    if (fatMB > 0) {
        if ((result = ZK_KvFS_Create_Partition(disk, KVFS_PARTITION_FAT, fatMB, &fatStart,
                                               &fatSectors)) != 0) {
            return Fail("creating FAT partition", result);
        }
        std::printf("Create FAT Partition OK.\n");
    }
    int32_t unused[2] = {0, 0};
    if ((result = ZK_KvFS_Create_Partition(disk, KVFS_PARTITION_PRIVATE, plan.privateMB,
                                           &unused[0], &unused[1])) != 0) {
        return Fail("creating KVFS partition", result);
    }
    std::printf("Create KVFS Partition OK.\n");

    KvFSFormatLayout layout{};
    // Rows with an empty name are left out of the layout; the rest keep their plan order.
    for (const DirectoryQuota& row : plan.rows) {
        if (row.name.empty()) {
            continue;
        }
        KvFSFormatEntry& entry = layout.entries[layout.count++];
        std::snprintf(entry.name, sizeof(entry.name), "%s", row.name.c_str());
        entry.percent = row.percent;
        entry.fileCount = static_cast<uint32_t>(row.fileCount);
        entry.option = static_cast<uint8_t>(row.option);
    }
    if ((result = ZK_KvFS_Format(disk, disk, 2, 2, &layout, 0)) != 0) {
        return Fail("formatting KVFS partition", result);
    }
    std::printf("Format KVFS Partition OK.\n");

    if (fatMB > 0) {
        if (!MakeFatFileSystem(diskPath, static_cast<uint64_t>(fatStart),
                               static_cast<uint64_t>(fatSectors))) {
            std::fprintf(stderr, "kvfs: mkfs.fat failed on the FAT partition\n");
            return 1;
        }
    }
    std::printf("Format Completed.\n");
    return 0;
}

}  // namespace zk
