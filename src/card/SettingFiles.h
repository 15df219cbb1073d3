#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zk {

// The recorder's operating settings: the 236-byte record of "setup.cfg" on the card, which is
// followed there by the CRC-32 of the record. Fields are read and written at their offsets,
// little-endian; bytes the viewer does not edit stay as read.
struct RecorderSettingData {
    static constexpr size_t kSize = 236;
    static constexpr size_t kFileSize = kSize + 4;
    std::array<uint8_t, kSize> bytes{};

    uint16_t W16(size_t offset) const;
    uint32_t W32(size_t offset) const;
    void SetW16(size_t offset, uint16_t value);
    void SetW32(size_t offset, uint32_t value);
};

// Offsets of the fields the settings dialog edits.
namespace RecorderField {
inline constexpr size_t kQualityRate1 = 80;
inline constexpr size_t kQualityRate2 = 84;
inline constexpr size_t kVoiceRecording = 118;   // W16
inline constexpr size_t kVoicePrompts = 120;     // W16
inline constexpr size_t kFrontLed = 152;         // W16
inline constexpr size_t kShutOffTemperature = 160;
inline constexpr size_t kParkingMode = 168;
inline constexpr size_t kQuality = 172;
inline constexpr size_t kDrivingSensitivity = 176;
inline constexpr size_t kParkingSensitivity = 180;
inline constexpr size_t kMotionSensitivity = 184;
inline constexpr size_t kShutOffVoltage = 192;
inline constexpr size_t kShutOffVoltageSwitch = 196;
inline constexpr size_t kSpeakerVolume = 200;
inline constexpr size_t kLcdBrightness = 204;
inline constexpr size_t kRearLed = 208;
inline constexpr size_t kScreenSaver = 212;
inline constexpr size_t kScreenSaverDelay = 220;
inline constexpr size_t kGpsTime = 224;
}  // namespace RecorderField

// The fields the settings dialog edits, in the order its lists are filled: the list's control
// ID, the field's label (UTF-8), its record offset and width.
struct RecorderFieldSpec {
    int listId;
    const char* label;
    size_t offset;
    bool word16;
};
inline constexpr RecorderFieldSpec kEditedFields[] = {
    {1250, "녹화화질", 172, false},   {1256, "주차모드", 168, false},
    {1257, "자동종료", 192, false},   {1258, "종료전압", 196, false},
    {1259, "종료온도", 160, false},   {1260, "음성녹음", 118, true},
    {1266, "주행감도", 176, false},   {1262, "주차감도", 180, false},
    {1264, "모션감도", 184, false},   {1272, "LCD 밝기", 204, false},
    {1267, "화면보호기", 212, false}, {1268, "화면보호기 전환", 220, false},
    {1270, "전방 LED", 152, true},    {1271, "후방 LED", 208, false},
    {1275, "스피커 음량", 200, false}, {1273, "음성멘트", 120, true},
    {1274, "GPS 시간설정", 224, false},
};

// CRC-32 of zip and PNG (reflected 0xEDB88320, initial and final inversion).
uint32_t SettingCrc32(const uint8_t* data, size_t size);

// All bytes zero, then the recorder's defaults. The two quality rates follow the default
// quality (high), so a fresh card asks for the rates that go with the quality it records in.
void ResetRecorderSettingData(RecorderSettingData& data);

// The 240 bytes of "setup.cfg": the record, then its CRC-32.
std::array<uint8_t, RecorderSettingData::kFileSize> RecorderSettingFileBytes(
    const RecorderSettingData& data);

enum class SettingLoad { Loaded, CannotOpen, BadChecksum, ReadError };

// Reads up to 240 bytes: the record (missing bytes stay zero) and the stored CRC (0 when
// missing). Loaded only when the file opened and the CRC matches.
SettingLoad LoadRecorderSettingFile(const std::string& path, RecorderSettingData& data);

// Replaces the file with the record and its CRC. False on any create or write error, with the
// reason in *error; the file that was there is then left as it was.
bool SaveRecorderSettingFile(const std::string& path, const RecorderSettingData& data,
                             std::string* error = nullptr);

// The viewer's two PC folders, "setting.cfg": 1040 bytes, two UTF-16LE texts of 260 characters
// (at most 259 and a terminating zero), the video save folder then the capture folder.
struct LocalSettingData {
    static constexpr size_t kFolderChars = 260;
    static constexpr size_t kSize = 2 * kFolderChars * 2;
    std::u16string videoFolder;
    std::u16string captureFolder;
};

// Both folders set to defaultFolder (the user's home).
void ResetLocalSettingData(LocalSettingData& data, const std::u16string& defaultFolder);

// The 1040 bytes of a record: each folder cut to 259 characters, zero-filled after it.
std::array<uint8_t, LocalSettingData::kSize> LocalSettingFileBytes(const LocalSettingData& data);

// Reads up to 1040 bytes (missing bytes zero). Loaded when the file opened and read; either
// way an empty folder becomes defaultFolder.
SettingLoad LoadLocalSettingFile(const std::string& path, LocalSettingData& data,
                                 const std::u16string& defaultFolder);

bool SaveLocalSettingFile(const std::string& path, const LocalSettingData& data,
                          std::string* error = nullptr);

// Writes a whole file through a temporary file in the same folder, flushed to the device and
// then renamed over the old one: a power cut or a full card leaves the old file or the new
// one, never a broken one. False with the reason in *error.
bool ReplaceFileAtomically(const std::string& path, const uint8_t* data, size_t size,
                           std::string* error);

}  // namespace zk
