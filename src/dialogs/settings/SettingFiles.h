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

// Replaces the file with the record and its CRC; false on any create or write error.
bool SaveRecorderSettingFile(const std::string& path, const RecorderSettingData& data);

}  // namespace zk
