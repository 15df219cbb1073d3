// kvfs: the card tool. Makes card images, formats cards, and lists, adds, extracts, checks and
// dumps the files of the recorder's private partition.
#include "card/CardFormat.h"
#include "card/DiskAccess.h"
#include "card/PartitionPlan.h"

#include "kvfs.h"
#include "kvfs_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Printed by Usage for an unknown command or a wrong argument count.
const char kUsage[] =
    "usage: kvfs mkimage IMG SIZE_MB\n"
    "       kvfs plan DISK_OR_BYTES\n"
    "       kvfs format DISK [--fat-mb 200]\n"
    "       kvfs info DISK\n"
    "       kvfs ls DISK FOLDER\n"
    "       kvfs put DISK FOLDER FILE [--name NAME] [--time EPOCH]\n"
    "       kvfs get DISK FOLDER NAME OUT [--force]\n"
    "       kvfs check DISK\n"
    "       kvfs dump DISK\n";

// Prints strerror of the code's magnitude, so a library result of -5 and an errno of 5 read the
// same; the exit status is always 1.
int Error(const std::string& what, int code) {
    std::fprintf(stderr, "kvfs: %s: %s\n", what.c_str(), std::strerror(code < 0 ? -code : code));
    return 1;
}

// Exit status 2 marks a usage error, distinct from the 1 of a failed operation.
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

bool ParseInt(const std::string& text, int64_t& value) {
    // Without this check "" would pass, because strtoll returns 0 and leaves end at the
    // terminating NUL.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    // Cleared first so that an ERANGE seen afterwards comes from this call; trailing text such as
    // "12MB" fails the *end test.
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0';
}

// Pulls options "--key VALUE" out of args.
bool TakeOption(std::vector<std::string>& args, const char* key, std::string& value) {
    // Only the first occurrence is removed; a repeated key stays in args and then spoils the
    // positional count that the caller checks.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == key) {
            if (i + 1 >= args.size()) {
                return false;
            }
            value = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            return true;
        }
    }
    // An absent key is not an error: value keeps whatever the caller put in it, such as "200" for
    // --fat-mb.
    return true;
}

// A disk or image opened as this user may (directly, or through the system's disk service),
// closed on scope exit. A disk that cannot be opened is reported with the reason.
class Disk {
public:
    // Prints the device's own error text on failure, so callers need only return 1.
    bool Open(const std::string& path, bool writable) {
        m_disk = zk::OpenCardDevice(path, writable);
        if (m_disk.fd < 0) {
            std::fprintf(stderr, "kvfs: %s\n", m_disk.error.c_str());
        }
        return m_disk.fd >= 0;
    }
    ~Disk() {
        if (m_disk.fd >= 0) {
            close(m_disk.fd);
        }
    }
    int fd() const { return m_disk.fd; }

private:
    zk::CardDevice m_disk;
};

// An open private partition, closed on scope exit.
class Device {
public:
    // 1 when the disk itself cannot be opened (already reported), else the library's result.
    int Open(const std::string& disk, bool writable) {
        if (!m_disk.Open(disk, writable)) {
            return 1;
        }
        // The library device is opened on the disk's descriptor, and m_open records success so the
        // destructor closes only a device that was opened; m_disk is declared first, so it is
        // destroyed, and its descriptor closed, after the device is closed.
        const int result = ZK_KvFS_Device_Open_Fd(m_disk.fd(), writable, &m_device);
        m_open = result == 0;
        return result;
    }
    ~Device() {
        if (m_open) {
            ZK_KvFS_Device_Close(&m_device);
        }
    }
    KvFSDevice* get() { return &m_device; }

private:
    Disk m_disk;
    KvFSDevice m_device{};
    bool m_open = false;
};

// Returns 0 or 1: a missing private partition gets its own message, a 1 from Device::Open has
// already been reported, and any other library error goes through Error.
int OpenOrReport(Device& device, const std::string& disk, bool writable) {
    const int result = device.Open(disk, writable);
    if (result == KVFS_E_NOFS) {
        std::fprintf(stderr, "kvfs: %s: no formatted private partition\n", disk.c_str());
        return 1;
    }
    if (result == 1) {
        return 1;
    }
    return result == 0 ? 0 : Error(disk, result);
}

int MakeImage(const std::string& path, int64_t sizeMB) {
    if (sizeMB <= 0) {
        return Usage();
    }
    // The size in bytes must be a file size at all: checked before anything is created.
    constexpr int64_t kLargestMB = std::numeric_limits<off_t>::max() / (1024 * 1024);
    if (sizeMB > kLargestMB) {
        std::fprintf(stderr, "kvfs: %s: %lld MB is too large for an image (at most %lld MB)\n",
                     path.c_str(), static_cast<long long>(sizeMB), static_cast<long long>(kLargestMB));
        return 2;
    }
    // An existing file at path is truncated and then sized with ftruncate, so no data is written.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Error(path, errno);
    }
    // errno is captured before close, which could overwrite it.
    const int failed = ftruncate(fd, sizeMB * 1024 * 1024) != 0 ? errno : 0;
    close(fd);
    return failed ? Error(path, failed) : 0;
}

int Info(const std::string& disk) {
    Disk raw;
    if (!raw.Open(disk, false)) {
        return 1;
    }
    KvFSMasterInfo master{};
    int result = ZK_KvFS_Get_Master_Device_Info_Fd(raw.fd(), &master);
    if (result != 0) {
        return Error(disk, result);
    }
    // words[3] is printed as the disk's sector count; dividing by 2048 gives MB for 512-byte
    // sectors, e.g. 4194304 sectors is 2048 MB.
    std::printf("disk sectors: %" PRIu32 " (%" PRIu64 " MB)\n", master.words[3],
                static_cast<uint64_t>(master.words[3]) / 2048);
    // Checked on the raw disk first, so a card without the private partition reports "no" and
    // exits 0 instead of failing to open it.
    const int hasKvfs = ZK_KvFS_Check_KvFS_partition_Fd(raw.fd());
    std::printf("private partition: %s\n", hasKvfs ? "yes" : "no");
    if (!hasKvfs) {
        return 0;
    }
    Device device;
    if ((result = OpenOrReport(device, disk, false)) != 0) {
        return result;
    }
    KvFSDeviceInfo info{};
    ZK_KvFS_Get_Device_Info(device.get(), &info);
    std::printf("partition start: %" PRIu64 ", sectors: %" PRIu64 "\n", info.partitionStart,
                info.partitionSectors);
    // The partition can reach past the disk's end; the number of missing sectors is printed and
    // the listing goes on.
    if (info.availableSectors < info.partitionSectors) {
        std::printf("the disk ends %" PRIu64 " sectors before the partition does: what lies "
                    "past the end is not read\n",
                    info.partitionSectors - info.availableSectors);
    }
    std::printf("format version: %" PRIu32 ", next file number: %" PRIu64 "\n", info.formatVersion,
                info.nextSequence);
    for (uint32_t f = 0; f < info.folderCount; ++f) {
        const KvFSFolderInfo& folder = info.folders[f];
        std::printf("folder %s: %" PRIu32 " %%, %" PRIu32 " of %" PRIu32
                    " slots used, %" PRIu64 " bytes per slot",
                    folder.name, folder.percent, folder.usedSlots, folder.slotCount,
                    folder.slotSectors * KVFS_SECTOR_SIZE);
        // Slots past the end of the disk are counted per folder and shown only when there are any.
        if (folder.lostSlots > 0) {
            std::printf(", %" PRIu32 " slots past the end of the disk", folder.lostSlots);
        }
        std::printf("\n");
    }
    return 0;
}

int List(const std::string& disk, const std::string& folder) {
    Device device;
    int result = OpenOrReport(device, disk, false);
    if (result != 0) {
        return result;
    }
    KvFSFileList list{};
    list.capacity = KVFS_LIST_CAPACITY;
    // Listing starts at cursor 1, and the cursor is passed by address from call to call; each call
    // returns the number of entries it filled, and the loop ends on 0 or on a negative error.
    int32_t cursor = 1;
    while ((result = ZK_KvFS_Get_FileList(device.get(), folder.c_str(), &cursor, &list, 0)) > 0) {
        for (int i = 0; i < result; ++i) {
            const KvFSFileEntry& entry = list.entries[i];
            std::printf("%" PRId32 "\t%" PRIu32 "\t%" PRId32 "\t%s\n", entry.fileNumber, entry.size,
                        entry.time, entry.name);
        }
    }
    return result < 0 ? Error(folder, result) : 0;
}

// Read callback for ZK_KvFS_Write_File, where context points at the descriptor: a read interrupted
// by a signal is retried, otherwise it returns the byte count, 0 at end of file, or -1.
int64_t ReadFromFd(void* context, void* buffer, uint32_t length) {
    const int fd = *static_cast<int*>(context);
    for (;;) {
        const ssize_t got = read(fd, buffer, length);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got;
    }
}

int Put(const std::string& disk, const std::string& folder, const std::string& file,
        std::string name, const std::string& timeText) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Error(file, errno);
    }
    struct stat st {};
    fstat(fd, &st);
    // The file's modification time is the default; a --time value replaces it, and a value that is
    // not a whole number is a usage error, returned after the file is closed.
    int64_t time = st.st_mtime;
    if (!timeText.empty() && !ParseInt(timeText, time)) {
        close(fd);
        return Usage();
    }
    // Without --name the stored name is the part after the last '/', e.g. "clips/a.avi" gives
    // "a.avi".
    if (name.empty()) {
        const size_t slash = file.find_last_of('/');
        name = slash == std::string::npos ? file : file.substr(slash + 1);
    }
    Device device;
    int result = OpenOrReport(device, disk, true);
    if (result == 0) {
        // A copy of the descriptor lives in context, and the read callback receives its address.
        int context = fd;
        const int64_t number =
            ZK_KvFS_Write_File(device.get(), folder.c_str(), name.c_str(),
                               static_cast<int32_t>(time), static_cast<uint64_t>(st.st_size),
                               ReadFromFd, &context);
        // A negative result is an error code; any other value is the new file's number, printed
        // alone on standard output.
        if (number < 0) {
            result = Error(name, static_cast<int>(number));
        } else {
            std::printf("%" PRId64 "\n", number);
        }
    }
    // The source file is closed on every path after it was opened, whatever the device did.
    close(fd);
    return result;
}

// With force, a file whose bytes differ from its checksum is still written, and said to be
// damaged; without, nothing is left behind.
int Get(const std::string& disk, const std::string& folder, const std::string& name,
        const std::string& out, bool force) {
    Device device;
    int result = OpenOrReport(device, disk, false);
    if (result != 0) {
        return result;
    }
    const std::string path = "/" + folder + "/" + name;
    const int handle = ZK_KvFS_File_Open(device.get(), path.c_str(), "r", 0, 0, 0);
    // Any handle below 1 is a failure, and its value is passed to Error.
    if (handle < 1) {
        return Error(path, handle);
    }
    const int64_t size = ZK_KvFS_File_Size(device.get(), handle);
    // Written to a fresh temporary name beside it and renamed, so a failed copy never leaves a
    // half file. mkostemp creates the name exclusively: a file or link planted there is never
    // followed, truncated or reused.
    const size_t slash = out.find_last_of('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    // For "cards/a.avi" the temporary is "cards/.a.avi.XXXXXX", in the same directory so the
    // rename stays on one file system; mkostemp replaces the six X's.
    std::string temporary = out.substr(0, base) + "." + out.substr(base) + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return Error(out, errno);
    }
    // mkostemp creates the file readable only by its owner, so the result is given 0644.
    fchmod(fd, 0644);
    std::vector<char> buffer(262144);
    int64_t copied = 0;
    int64_t got = 0;
    bool damaged = false;
    // Reads in order until a damaged chunk turns up under --force, then reads by offset from
    // copied, retrying that same chunk; a second corruption ends the loop with KVFS_E_CORRUPT
    // still in got.
    for (;;) {
        got = damaged ? ZK_KvFS_File_ReadAt(device.get(), handle, static_cast<uint64_t>(copied),
                                            buffer.data(), static_cast<uint32_t>(buffer.size()))
                      : ZK_KvFS_File_Read(device.get(), buffer.data(),
                                          static_cast<int>(buffer.size()), handle);
        if (got == KVFS_E_CORRUPT && force && !damaged) {
            damaged = true;  // the bytes stay readable at their offset
            continue;
        }
        if (got <= 0) {
            break;
        }
        // A short write counts as an I/O error and ends the copy.
        if (write(fd, buffer.data(), static_cast<size_t>(got)) != got) {
            got = -EIO;
            break;
        }
        copied += got;
    }
    ZK_KvFS_File_Close(device.get(), handle);
    // Success needs end of file (0), exactly the size the file reported, and the data flushed to
    // disk before the rename.
    const bool ok = got == 0 && copied == size && fsync(fd) == 0;
    close(fd);
    // Any failure removes the temporary, so out is never replaced by a partial copy.
    if (!ok || rename(temporary.c_str(), out.c_str()) != 0) {
        unlink(temporary.c_str());
        if (got == KVFS_E_CORRUPT) {
            std::fprintf(stderr, "kvfs: %s: damaged: the data does not match its checksum; "
                                 "nothing written (--force writes it anyway)\n", path.c_str());
            return 1;
        }
        // A copy that ended at 0 but fell short of the size, or a failed fsync or rename, is
        // reported as EIO.
        return Error(out, got < 0 ? static_cast<int>(got) : EIO);
    }
    if (damaged) {
        std::fprintf(stderr, "kvfs: %s: damaged: written to %s, but the data does not match its "
                             "checksum\n", path.c_str(), out.c_str());
        // Exit status 3 sets a written but damaged file apart from success (0) and failure (1).
        return 3;
    }
    return 0;
}

// The plan a card gets: of a disk or image, or of a size in bytes.
int Plan(const std::string& diskOrBytes) {
    int64_t bytes = 0;
    uint64_t sectors = 0;
    // Text that parses as a whole number is taken as a size in bytes, so a disk whose path is all
    // digits is read as a size.
    if (ParseInt(diskOrBytes, bytes)) {
        if (bytes < 0) {
            return Usage();
        }
        // The integer division drops any partial sector.
        sectors = static_cast<uint64_t>(bytes) / KVFS_SECTOR_SIZE;
    } else {
        Disk raw;
        if (!raw.Open(diskOrBytes, false)) {
            return 1;
        }
        KvFSMasterInfo master{};
        const int result = ZK_KvFS_Get_Master_Device_Info_Fd(raw.fd(), &master);
        if (result != 0) {
            return Error(diskOrBytes, result);
        }
        sectors = master.words[3];
    }
    std::printf("%s\n", zk::PartitionPlan::For(true, sectors).ToJson().c_str());
    return 0;
}

const char* SlotState(int state) {
    // State 0 is empty, 1 a file, 2 damaged, and any other value past the end.
    return state == 0 ? "empty" : (state == 1 ? "file" : (state == 2 ? "damaged" : "past the end"));
}

int Check(const std::string& disk) {
    Device device;
    int result = OpenOrReport(device, disk, false);
    if (result != 0) {
        return result;
    }
    KvFSDeviceInfo info{};
    ZK_KvFS_Get_Device_Info(device.get(), &info);
    int problems = 0;
    // Counted as one problem however many sectors are missing.
    if (info.availableSectors < info.partitionSectors) {
        std::printf("the disk ends %" PRIu64 " sectors before the private partition does\n",
                    info.partitionSectors - info.availableSectors);
        ++problems;
    }
    // Time linear in the partition: each file's data is read once, numbers are looked up in a set.
    std::unordered_set<int32_t> numbers;
    for (uint32_t f = 0; f < info.folderCount; ++f) {
        // Lost slots are printed but not counted as problems.
        if (info.folders[f].lostSlots > 0) {
            std::printf("%s: %" PRIu32 " slots lie past the end of the disk and are not read\n",
                        info.folders[f].name, info.folders[f].lostSlots);
        }
        for (uint32_t s = 0; s < info.folders[f].slotCount; ++s) {
            KvFSSlotInfo slot{};
            ZK_KvFS_Get_Slot_Info(device.get(), f, s, &slot);
            if (slot.state == 2) {
                std::printf("%s slot %" PRIu32 ": damaged header\n", info.folders[f].name, s);
                ++problems;
            } else if (slot.state == 1) {
                // Only slots holding a file are verified; a result of 1 means the data matches its
                // checksum.
                const int verified = ZK_KvFS_Verify_Slot(device.get(), f, s);
                if (verified != 1) {
                    std::printf("%s slot %" PRIu32 " (%s): data does not match its checksum\n",
                                info.folders[f].name, s, slot.entry.name);
                    ++problems;
                }
                // Copied out: the record is packed and its fields are not aligned.
                const int32_t number = slot.entry.fileNumber;
                if (!numbers.insert(number).second) {
                    std::printf("%s slot %" PRIu32 ": file number %" PRId32 " used twice\n",
                                info.folders[f].name, s, number);
                    ++problems;
                }
            }
        }
    }
    // Prints "1 problem" but "0 problems" or "2 problems"; any problem makes the exit status 1.
    std::printf("%s: %d problem%s\n", disk.c_str(), problems, problems == 1 ? "" : "s");
    return problems == 0 ? 0 : 1;
}

int Dump(const std::string& disk) {
    Disk raw;
    if (!raw.Open(disk, false)) {
        return 1;
    }
    KvFSMasterInfo master{};
    int result = ZK_KvFS_Get_Master_Device_Info_Fd(raw.fd(), &master);
    if (result != 0) {
        return Error(disk, result);
    }
    std::printf("disk: %" PRIu32 " sectors\n", master.words[3]);
    unsigned char mbr[512] = {};
    // Used only when a full 512 bytes are read from offset 0; the MBR's four 16-byte entries start
    // at 446, and its signature sits at 510 and 511.
    if (pread(raw.fd(), mbr, sizeof(mbr), 0) == static_cast<ssize_t>(sizeof(mbr))) {
        std::printf("mbr signature: %02x%02x\n", mbr[510], mbr[511]);
        for (int i = 0; i < 4; ++i) {
            const unsigned char* e = mbr + 446 + 16 * i;
            uint32_t start = 0;
            uint32_t count = 0;
            // Start and count lie at offsets 8 and 12 of each entry, which are not aligned in the
            // buffer, so memcpy copies them out.
            std::memcpy(&start, e + 8, 4);
            std::memcpy(&count, e + 12, 4);
            // Entries with a type byte of 0 are unused and skipped.
            if (e[4] != 0) {
                std::printf("partition %d: type 0x%02x, start %" PRIu32 ", sectors %" PRIu32 "\n",
                            i + 1, e[4], start, count);
            }
        }
    }
    Device device;
    // A disk with no private file system is not a failure here: the reason is printed and 0 is
    // returned.
    result = device.Open(disk, false);
    if (result != 0) {
        std::printf("private file system: none (%s)\n", std::strerror(-result));
        return 0;
    }
    KvFSDeviceInfo info{};
    ZK_KvFS_Get_Device_Info(device.get(), &info);
    std::printf("superblock: version %" PRIu32 ", partition sectors %" PRIu64
                ", format id %016" PRIx64 ", folders %" PRIu32 ", next file number %" PRIu64 "\n",
                info.formatVersion, info.partitionSectors, info.formatId, info.folderCount,
                info.nextSequence);
    for (uint32_t f = 0; f < info.folderCount; ++f) {
        const KvFSFolderInfo& folder = info.folders[f];
        std::printf("folder %" PRIu32 " %s: percent %" PRIu32 ", option %" PRIu32 ", slots %" PRIu32
                    ", table sector %" PRIu64 ", data sector %" PRIu64 ", slot sectors %" PRIu64
                    "\n",
                    f, folder.name, folder.percent, folder.option, folder.slotCount,
                    folder.tableSector, folder.dataSector, folder.slotSectors);
        for (uint32_t s = 0; s < folder.slotCount; ++s) {
            KvFSSlotInfo slot{};
            ZK_KvFS_Get_Slot_Info(device.get(), f, s, &slot);
            // Empty slots are left out of the dump.
            if (slot.state == 0) {
                continue;
            }
            std::printf("  slot %" PRIu32 ": %s", s, SlotState(slot.state));
            if (slot.state == 1) {
                std::printf(", number %" PRId32 ", size %" PRIu32 ", time %" PRId32
                            ", crc %08" PRIx32 ", name %s",
                            slot.entry.fileNumber, slot.entry.size, slot.entry.time, slot.dataCrc,
                            slot.entry.name);
            }
            std::printf("\n");
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // The arguments after the program name; the command is then taken off the front, so what
    // remains are its own arguments.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return Usage();
    }
    const std::string command = args[0];
    args.erase(args.begin());

    // A size that is not a whole number goes to Usage, and MakeImage rejects zero and negative
    // sizes.
    if (command == "mkimage" && args.size() == 2) {
        int64_t sizeMB = 0;
        return ParseInt(args[1], sizeMB) ? MakeImage(args[0], sizeMB) : Usage();
    }
    if (command == "format") {
        std::string fat = "200";
        int64_t fatMB = 0;
        // --fat-mb defaults to 200 and may be 0; exactly one positional argument, the disk, must
        // remain.
        if (!TakeOption(args, "--fat-mb", fat) || args.size() != 1 || !ParseInt(fat, fatMB) ||
            fatMB < 0) {
            return Usage();
        }
        return zk::FormatCard(args[0], fatMB);
    }
    if (command == "plan" && args.size() == 1) {
        return Plan(args[0]);
    }
    if (command == "info" && args.size() == 1) {
        return Info(args[0]);
    }
    if (command == "ls" && args.size() == 2) {
        return List(args[0], args[1]);
    }
    if (command == "put") {
        std::string name;
        std::string time;
        // Both options are removed first, so they may stand anywhere; exactly disk, folder and
        // file must remain.
        if (!TakeOption(args, "--name", name) || !TakeOption(args, "--time", time) ||
            args.size() != 3) {
            return Usage();
        }
        return Put(args[0], args[1], args[2], name, time);
    }
    if (command == "get") {
        // --force may appear anywhere, and only its first occurrence is removed.
        const auto force = std::find(args.begin(), args.end(), "--force");
        const bool forced = force != args.end();
        if (forced) {
            args.erase(force);
        }
        return args.size() == 4 ? Get(args[0], args[1], args[2], args[3], forced) : Usage();
    }
    if (command == "check" && args.size() == 1) {
        return Check(args[0]);
    }
    if (command == "dump" && args.size() == 1) {
        return Dump(args[0]);
    }
    // An unknown command, or a known one with the wrong argument count, prints the usage and exits
    // with 2.
    return Usage();
}
