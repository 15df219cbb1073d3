/*
 * Reads and writes the recorder's setup record with its CRC-32 and the viewer's two-folder record,
 * both as fixed-size little-endian byte images. The Reset functions fill in defaults, and the
 * FileBytes functions build the exact file image. The Load functions parse a file back and report
 * how that went. Both Save functions hand their image to ReplaceFileAtomically, which writes
 * through a temporary file and a rename.
 */
#include "card/SettingFiles.h"

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zk {

namespace {

// Closes the stream whenever the File leaves scope, so every early return of a loader releases it.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

uint16_t RecorderSettingData::W16(size_t offset) const {
    // Little-endian: the byte at offset is the low half, so the bytes 0x16 0x00 read as 22.
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

uint32_t RecorderSettingData::W32(size_t offset) const {
    // Two 16-bit reads, with the lower address giving the low half of the result.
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

uint32_t SettingCrc32(const uint8_t* data, size_t size) {
    // crc32(0, Z_NULL, 0) yields zlib's starting value, and the CRC is then taken over the whole
    // buffer in one call.
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

void ResetRecorderSettingData(RecorderSettingData& data) {
    // Zeroing first leaves every field that kDefaults does not list at zero.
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
    static constexpr uint32_t kRates[3][2] = {
        {2000000, 1000000}, {4000000, 2000000}, {6000000, 2000000}};
    // This read comes after the defaults are set: the default quality is 2, which picks the third
    // row, 6000000 and 2000000.
    const uint32_t quality = data.W32(RecorderField::kQuality);
    data.SetW32(RecorderField::kQualityRate1, kRates[quality][0]);
    data.SetW32(RecorderField::kQualityRate2, kRates[quality][1]);
}

std::array<uint8_t, RecorderSettingData::kFileSize> RecorderSettingFileBytes(
    const RecorderSettingData& data) {
    std::array<uint8_t, RecorderSettingData::kFileSize> out{};
    std::copy(data.bytes.begin(), data.bytes.end(), out.begin());
    // The CRC covers only the 236 record bytes and is stored after them, low byte first, in bytes
    // 236 to 239.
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
    // A file shorter than the record leaves the rest zero. The fread counts are not checked, only
    // ferror, so a short file is no error by itself and is judged by the checksum alone.
    data.bytes.fill(0);
    std::fread(data.bytes.data(), 1, data.bytes.size(), file.get());
    uint8_t stored[4] = {};
    std::fread(stored, 1, sizeof stored, file.get());
    if (std::ferror(file.get())) {
        return SettingLoad::ReadError;
    }
    const uint32_t storedCrc = stored[0] | (stored[1] << 8) | (stored[2] << 16) |
                               (static_cast<uint32_t>(stored[3]) << 24);
    return storedCrc == SettingCrc32(data.bytes.data(), data.bytes.size())
               ? SettingLoad::Loaded
               : SettingLoad::BadChecksum;
}

bool SaveRecorderSettingFile(const std::string& path, const RecorderSettingData& data,
                             std::string* error) {
    const auto bytes = RecorderSettingFileBytes(data);
    return ReplaceFileAtomically(path, bytes.data(), bytes.size(), error);
}

void ResetLocalSettingData(LocalSettingData& data, const std::u16string& defaultFolder) {
    data.videoFolder = defaultFolder;
    data.captureFolder = defaultFolder;
}

std::array<uint8_t, LocalSettingData::kSize> LocalSettingFileBytes(const LocalSettingData& data) {
    std::array<uint8_t, LocalSettingData::kSize> out{};
    const std::u16string* folders[2] = {&data.videoFolder, &data.captureFolder};
    for (int f = 0; f < 2; ++f) {
        const std::u16string& text = *folders[f];
        // At most 259 characters are kept, so each 520-byte slot has at least one zero character
        // after its text; the capture folder starts at byte 520.
        const size_t length = std::min(text.size(), LocalSettingData::kFolderChars - 1);
        uint8_t* at = out.data() + f * LocalSettingData::kFolderChars * 2;
        for (size_t i = 0; i < length; ++i) {
            at[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
            at[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
        }
    }
    return out;
}

SettingLoad LoadLocalSettingFile(const std::string& path, LocalSettingData& data,
                                 const std::u16string& defaultFolder) {
    // This stays CannotOpen when the file cannot be opened; the folders are still defaulted below.
    SettingLoad result = SettingLoad::CannotOpen;
    if (File file{std::fopen(path.c_str(), "rb")}) {
        std::array<uint8_t, LocalSettingData::kSize> bytes{};
        std::fread(bytes.data(), 1, bytes.size(), file.get());
        // On a read error the bytes read so far are still parsed into the folders.
        result = std::ferror(file.get()) ? SettingLoad::ReadError : SettingLoad::Loaded;
        std::u16string* folders[2] = {&data.videoFolder, &data.captureFolder};
        for (int f = 0; f < 2; ++f) {
            const uint8_t* at = bytes.data() + f * LocalSettingData::kFolderChars * 2;
            folders[f]->clear();
            // A slot is read up to its first zero character; a slot with no zero yields all 260
            // characters.
            for (size_t i = 0; i < LocalSettingData::kFolderChars; ++i) {
                const char16_t c = static_cast<char16_t>(at[2 * i] | (at[2 * i + 1] << 8));
                if (c == 0) {
                    break;
                }
                folders[f]->push_back(c);
            }
        }
    }
    // This covers a missing file, an empty slot and an unreadable file alike.
    if (data.videoFolder.empty()) {
        data.videoFolder = defaultFolder;
    }
    if (data.captureFolder.empty()) {
        data.captureFolder = defaultFolder;
    }
    return result;
}

bool SaveLocalSettingFile(const std::string& path, const LocalSettingData& data,
                          std::string* error) {
    const auto bytes = LocalSettingFileBytes(data);
    return ReplaceFileAtomically(path, bytes.data(), bytes.size(), error);
}

bool ReplaceFileAtomically(const std::string& path, const uint8_t* data, size_t size,
                           std::string* error) {
    auto fail = [&](int code) {
        if (error) {
            *error = path + ": " + std::strerror(code);
        }
        return false;
    };
    const size_t slash = path.find_last_of('/');
    // The temporary file sits in the target's folder, so the rename stays inside one file system.
    // For example, "/a/setup.cfg" gives "/a/.zksave-XXXXXX", and a bare "setup.cfg" gives
    // ".zksave-XXXXXX" in the working folder.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string temporary = (slash == std::string::npos ? std::string() : folder) + ".zksave-XXXXXX";
    // mkostemp replaces the six X characters in place and creates a new file that did not exist
    // before.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return fail(errno);
    }
    int code = 0;
    // An interrupted write is retried and a partial write continues from where it stopped. A write
    // of zero bytes is taken as EIO, so the loop cannot spin.
    for (size_t done = 0; done < size && code == 0;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            code = n < 0 ? errno : EIO;
        } else {
            done += static_cast<size_t>(n);
        }
    }
    // mkostemp creates the file readable by its owner only, hence 0644. fsync puts the data on the
    // device before the rename makes it the file at path.
    if (code == 0 && (fchmod(fd, 0644) != 0 || fsync(fd) != 0)) {
        code = errno;
    }
    // close can report a write error of its own, so it is checked, but only the first error is
    // kept.
    if (close(fd) != 0 && code == 0) {
        code = errno;
    }
    if (code == 0 && rename(temporary.c_str(), path.c_str()) != 0) {
        code = errno;
    }
    // The temporary file is removed and the file at path stays as it was.
    if (code != 0) {
        unlink(temporary.c_str());
        return fail(code);
    }
    // The rename itself reaches the device with the folder.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or synced does not make the call fail, since the new file is
    // already in place.
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

}  // namespace zk
