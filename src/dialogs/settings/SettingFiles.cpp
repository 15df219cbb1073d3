/*
 * Reads, writes and resets the recorder's settings record as raw bytes, with fields as
 * little-endian words at fixed offsets and each 32-bit word built from two 16-bit halves, low half
 * first. The file form is the record followed by its CRC-32, also low byte first:
 * RecorderSettingFileBytes builds it for saving, and loading recomputes the CRC and compares.
 */
#include "dialogs/settings/SettingFiles.h"

#include <zlib.h>

#include <algorithm>

#include <cstdio>
#include <memory>

namespace zk {

namespace {

// Closes the file when the owning pointer leaves scope, so every early return releases it.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

// Low byte first, so bytes 0x34, 0x12 at offset give 0x1234; offset + 1 must lie inside the
// record.
uint16_t RecorderSettingData::W16(size_t offset) const {
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

uint32_t RecorderSettingData::W32(size_t offset) const {
    return W16(offset) | (static_cast<uint32_t>(W16(offset + 2)) << 16);
}

void RecorderSettingData::SetW16(size_t offset, uint16_t value) {
    bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void RecorderSettingData::SetW32(size_t offset, uint32_t value) {
    SetW16(offset, static_cast<uint16_t>(value & 0xFFFF));
    SetW16(offset + 2, static_cast<uint16_t>(value >> 16));
}

// crc32(0, Z_NULL, 0) yields zlib's starting value, so the result depends only on these bytes.
uint32_t SettingCrc32(const uint8_t* data, size_t size) {
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

void ResetRecorderSettingData(RecorderSettingData& data) {
    // Bytes with no entry in the table below stay zero.
    data.bytes.fill(0);
    struct Default {
        size_t offset;
        int width;  // 16 or 32 bits
        uint32_t value;
    };
    static constexpr Default kDefaults[] = {
        {48, 16, 22}, {50, 16, 22}, {52, 16, 22}, {60, 32, 2}, {64, 32, 4}, {68, 32, 4},
        {96, 32, 20}, {100, 32, 15}, {112, 16, 10}, {114, 16, 20}, {116, 16, 60},
        {118, 16, 1}, {120, 16, 1}, {122, 16, 1}, {132, 16, 1}, {144, 32, 1}, {148, 16, 1},
        {150, 16, 2}, {152, 16, 2}, {154, 16, 1}, {168, 32, 1}, {172, 32, 2}, {176, 32, 4},
        {180, 32, 10}, {184, 32, 1}, {192, 32, 1}, {200, 32, 2}, {204, 32, 1}, {208, 32, 1},
        {212, 32, 2}, {224, 32, 1},
    };
    for (const Default& d : kDefaults) {
        if (d.width == 16) {
            data.SetW16(d.offset, static_cast<uint16_t>(d.value));
        } else {
            data.SetW32(d.offset, d.value);
        }
    }
    // Rows are indexed by the quality field. This must run after the defaults loop, which writes
    // quality 2, so row 2 stores 6000000 and 2000000.
    static constexpr uint32_t kRates[3][2] = {
        {2000000, 1000000}, {4000000, 2000000}, {6000000, 2000000}};
    const uint32_t quality = data.W32(RecorderField::kQuality);
    data.SetW32(RecorderField::kQualityRate1, kRates[quality][0]);
    data.SetW32(RecorderField::kQualityRate2, kRates[quality][1]);
}

std::array<uint8_t, RecorderSettingData::kFileSize> RecorderSettingFileBytes(
    const RecorderSettingData& data) {
    std::array<uint8_t, RecorderSettingData::kFileSize> out{};
    std::copy(data.bytes.begin(), data.bytes.end(), out.begin());
    const uint32_t crc = SettingCrc32(data.bytes.data(), data.bytes.size());
    for (int i = 0; i < 4; ++i) {
        out[RecorderSettingData::kSize + i] = static_cast<uint8_t>(crc >> (8 * i));
    }
    return out;
}

SettingLoad LoadRecorderSettingFile(const std::string& path, RecorderSettingData& data) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return SettingLoad::CannotOpen;
    }
    // Cleared first so a short file leaves its missing tail zero; the record is overwritten even
    // when the checksum then fails, while a file that cannot open leaves data untouched.
    data.bytes.fill(0);
    std::fread(data.bytes.data(), 1, data.bytes.size(), file.get());
    uint8_t stored[4] = {};
    std::fread(stored, 1, sizeof stored, file.get());
    // Only a stream error fails here; a short read shows up, if at all, in the CRC comparison.
    if (std::ferror(file.get())) {
        return SettingLoad::ReadError;
    }
    const uint32_t storedCrc = stored[0] | (stored[1] << 8) | (stored[2] << 16) |
                               (static_cast<uint32_t>(stored[3]) << 24);
    return storedCrc == SettingCrc32(data.bytes.data(), data.bytes.size())
               ? SettingLoad::Loaded
               : SettingLoad::BadChecksum;
}

bool SaveRecorderSettingFile(const std::string& path, const RecorderSettingData& data) {
    const auto bytes = RecorderSettingFileBytes(data);
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // Releasing hands the FILE to fclose so its result counts, since buffered data may fail only
    // on close; after a short write the closer still closes it.
    return written && std::fclose(file.release()) == 0;
}

}  // namespace zk
