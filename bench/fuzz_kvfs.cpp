// libFuzzer target for the private partition's volume reader: any bytes as a card image must
// open cleanly or fail cleanly, list without reading out of bounds, and never write outside
// the partition. The input is the first part of a small formatted card; the rest stays zero.
#include "kvfs.h"
#include "kvfs_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string& ImagePath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/fuzz-kvfs-XXXXXX";
        const int fd = mkstemp(pattern);
        close(fd);
        return std::string(pattern);
    }();
    return path;
}

int64_t Bytes(void* context, void* buffer, uint32_t length) {
    auto* left = static_cast<uint32_t*>(context);
    const uint32_t n = length < *left ? length : *left;
    std::fill_n(static_cast<char*>(buffer), n, 'z');
    *left -= n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& image = ImagePath();
    const int fd = open(image.c_str(), O_RDWR | O_TRUNC);
    if (fd < 0) {
        return 0;
    }
    if (write(fd, data, size) != static_cast<ssize_t>(size)) {
        close(fd);
        return 0;
    }
    // A fixed disk size, so a table may point anywhere in it.
    if (ftruncate(fd, 64 << 20) != 0) {
        close(fd);
        return 0;
    }
    close(fd);
    unsigned char mbr[512] = {};
    std::copy_n(data, std::min<size_t>(size, sizeof mbr), mbr);
    KvFSDevice device{};
    if (ZK_KvFS_Device_Open(image.c_str(), KVFS_DEVICE_OPEN_MODE, &device) != 0) {
        return 0;
    }
    KvFSDeviceInfo info{};
    ZK_KvFS_Get_Device_Info(&device, &info);
    std::vector<char> buffer(65536);
    for (uint32_t f = 0; f < info.folderCount; ++f) {
        KvFSFileList list{};
        list.capacity = KVFS_LIST_CAPACITY;
        int32_t cursor = 1;
        int n = 0;
        while ((n = ZK_KvFS_Get_FileList(&device, info.folders[f].name, &cursor, &list, 0)) > 0) {
            for (int i = 0; i < n; ++i) {
                const std::string path =
                    std::string("/") + info.folders[f].name + "/" + list.entries[i].name;
                const int handle = ZK_KvFS_File_Open(&device, path.c_str(), "r", 0, 0, 0);
                if (handle >= 1) {
                    while (ZK_KvFS_File_Read(&device, buffer.data(), 65536, handle) > 0) {
                    }
                    ZK_KvFS_File_Close(&device, handle);
                }
            }
        }
        uint32_t left = 3000;
        ZK_KvFS_Write_File(&device, info.folders[f].name, "fuzz", 0, left, Bytes, &left);
    }
    ZK_KvFS_Device_Close(&device);
    // The MBR is the disk's, never the library's.
    unsigned char after[512] = {};
    const int check = open(image.c_str(), O_RDONLY);
    if (check >= 0 && pread(check, after, sizeof after, 0) == static_cast<ssize_t>(sizeof after) &&
        std::memcmp(mbr, after, sizeof mbr) != 0) {
        __builtin_trap();
    }
    if (check >= 0) {
        close(check);
    }
    return 0;
}
