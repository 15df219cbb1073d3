// libFuzzer target for the AVI header and text-record reader: any bytes, as a hostile card
// could hold, must give a clean result without a crash, a hang or a sanitizer report.
#include "playback/AviFile.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    zk::AviSource source;
    source.size = bytes.size();
    source.read = [&bytes](uint64_t offset, void* buffer, size_t length) -> int64_t {
        // Nothing to copy (a read past the end, or of 0 bytes into an empty index whose buffer
        // is null): memcpy must not see the null pointer.
        if (offset >= bytes.size() || length == 0) {
            return 0;
        }
        const size_t n = std::min<size_t>(length, bytes.size() - offset);
        std::memcpy(buffer, bytes.data() + offset, n);
        return static_cast<int64_t>(n);
    };
    zk::AviInfo info;
    zk::ParseAvi(source, info);
    zk::AviTextRecord record;
    zk::ParseTextChunk(data, size, record);
    return 0;
}
