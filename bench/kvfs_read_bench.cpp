// Reads one large recording through ZK_KvFS_File_Read, in the catalogue's 256 KiB blocks, and
// prints where its bytes lie so the script can read the same bytes with dd.
//
//   kvfs_read_bench IMAGE SIZE_MB   prepares IMAGE (a card with one 200 MB recording) if needed
//   output: "<data offset in bytes> <file size> <seconds of the best of 3 reads>"
#include "kvfs.h"
#include "kvfs_system.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The one recording that Prepare writes and main reads back.
constexpr const char* kName = "NORMAL_20120304_101500.avi";

// Write callback that fills whole 32-bit words from the generator passed as context and reports
// the full length as written.
int64_t Fill(void* context, void* buffer, uint32_t length) {
    auto* generator = static_cast<std::mt19937*>(context);
    auto* words = static_cast<uint32_t*>(buffer);
    for (uint32_t i = 0; i < length / 4; ++i) {
        words[i] = (*generator)();
    }
    return length;
}

// An IMAGE that already opens as a device is reused as it is, without checking its recording's
// size.
bool Prepare(const std::string& image, uint64_t fileBytes) {
    KvFSDevice device{};
    if (ZK_KvFS_Device_Open(image.c_str(), KVFS_DEVICE_OPEN_MODE, &device) == 0) {
        ZK_KvFS_Device_Close(&device);
        return true;
    }
    std::ofstream(image, std::ios::binary | std::ios::trunc).close();
    std::FILE* file = std::fopen(image.c_str(), "r+b");
    // Three times the recording plus 16 MiB: 200 MB gives 600 + 16 = 616 MiB, and 616 is what
    // Create_Partition receives through imageBytes >> 20.
    const long long imageBytes = static_cast<long long>(fileBytes) * 3 + (16 << 20);
    const bool sized = file != nullptr && ftruncate(fileno(file), imageBytes) == 0;
    if (file != nullptr) {
        std::fclose(file);
    }
    KvFSFormatLayout layout{};
    layout.count = 1;
    std::strcpy(layout.entries[0].name, "NORMAL");
    layout.entries[0].percent = 100;
    // Two slots in NORMAL; only one is written.
    layout.entries[0].fileCount = 2;
    if (!sized || ZK_KvFS_Delete_Partition(image.c_str(), 7) != 0 ||
        ZK_KvFS_Create_Partition(image.c_str(), KVFS_PARTITION_PRIVATE, imageBytes >> 20, nullptr,
                                 nullptr) != 0 ||
        ZK_KvFS_Format(image.c_str(), image.c_str(), 2, 2, &layout, 0) != 0 ||
        ZK_KvFS_Device_Open(image.c_str(), KVFS_DEVICE_OPEN_MODE, &device) != 0) {
        return false;
    }
    // Seeded with 1, so every prepared image holds the same bytes.
    std::mt19937 generator(1);
    const bool written =
        ZK_KvFS_Write_File(&device, "NORMAL", kName, 1330856100, fileBytes, Fill, &generator) >= 1;
    ZK_KvFS_Device_Close(&device);
    return written;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kvfs_read_bench IMAGE SIZE_MB\n");
        return 2;
    }
    const std::string image = argv[1];
    // SIZE_MB becomes bytes: 200 << 20 = 209715200.
    const uint64_t fileBytes = std::strtoull(argv[2], nullptr, 10) << 20;
    if (!Prepare(image, fileBytes)) {
        std::fprintf(stderr, "kvfs_read_bench: cannot prepare %s\n", image.c_str());
        return 1;
    }
    KvFSDevice device{};
    if (ZK_KvFS_Device_Open(image.c_str(), 0, &device) != 0) {
        return 1;
    }
    KvFSDeviceInfo info{};
    ZK_KvFS_Get_Device_Info(&device, &info);
    // Sector numbers times 512 give the byte offset in IMAGE where the first folder's data starts,
    // which is where the script points dd.
    const uint64_t dataOffset = (info.partitionStart + info.folders[0].dataSector) * 512;

    std::vector<char> buffer(262144);
    double best = 1e9;
    // Each round opens the recording again and reads 262144-byte blocks until a read returns 0 or
    // less. Only the reads are timed, not the open.
    for (int round = 0; round < 3; ++round) {
        const std::string path = std::string("/NORMAL/") + kName;
        const int handle = ZK_KvFS_File_Open(&device, path.c_str(), "r", 0, 0, 0);
        const auto start = std::chrono::steady_clock::now();
        uint64_t total = 0;
        int got = 0;
        while ((got = ZK_KvFS_File_Read(&device, buffer.data(), 262144, handle)) > 0) {
            total += static_cast<uint64_t>(got);
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ZK_KvFS_File_Close(&device, handle);
        // A total other than the recording's size ends the benchmark with an error instead of
        // printing a time.
        if (total != fileBytes) {
            std::fprintf(stderr, "kvfs_read_bench: read %" PRIu64 " bytes\n", total);
            return 1;
        }
        best = seconds < best ? seconds : best;
    }
    ZK_KvFS_Device_Close(&device);
    // Output is the data offset, the recording's size and the best of the three read times in
    // seconds.
    std::printf("%" PRIu64 " %" PRIu64 " %.6f\n", dataOffset, fileBytes, best);
    return 0;
}
