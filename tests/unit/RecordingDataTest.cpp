// What the simulated recorder writes beside its pictures, and the card's settings file.
#include "card/SettingFiles.h"
#include "recording/DrivingRoute.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <csignal>
#include <sys/resource.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace {

// Decodes one 8-bit axis byte that carries a bias of 128: 0x80 gives 0, 0x00 gives -128 and 0xFF
// gives 127. The cast to unsigned char comes first so that bytes above 0x7F are not sign-extended
// before the bias is removed.
int Axis8(char byte) {
    return static_cast<unsigned char>(byte) - 128;
}

// Reads a little-endian 16-bit word from bytes at and at + 1, low byte first, so the bytes 0x34
// 0x12 give 0x1234. Both indexes must lie inside r.
int Word(const QByteArray& r, int at) {
    return static_cast<unsigned char>(r[at]) | (static_cast<unsigned char>(r[at + 1]) << 8);
}

// Each fix is expected as one comma line: UTC time as HHMMSS, A or V for the lock, then latitude
// and longitude as degrees followed by minutes with four decimals and a hemisphere letter, then
// speed and heading with two decimals, then the date as DDMMYY. For example, 37.55205666 gives 37
// degrees and 0.55205666 × 60 = 33.1234 minutes, so "3733.1234,N". -70.6693 gives "07040.1580,W",
// with longitude padded to three degree digits. An unlocked fix still writes its position, with V
// in place of A.
TEST(DrivingRoute, GpsRecordsCarryHemispheresAndUtc) {
    const QDateTime utc(QDate(2013, 5, 31), QTime(15, 30, 12), Qt::UTC);
    struct Case {
        double lat, lon;
        bool valid;
        const char* expected;
    };
    const Case cases[] = {
        {37.55205666, 126.99794166, true, "G,153012,A,3733.1234,N,12659.8765,E,10.00,90.50,310513"},
        {-33.8688, -70.6693, true, "G,153012,A,3352.1280,S,07040.1580,W,10.00,90.50,310513"},
        {0.5, 5.25, false, "G,153012,V,0030.0000,N,00515.0000,E,10.00,90.50,310513"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zk::FormatGpsRecord(utc, c.valid, c.lat, c.lon, 10.0, 90.5), c.expected);
    }
}

// M is four bytes: the tag and three biased axis bytes clamped to -128..127, so 300 becomes 127.
// S8 is eight bytes: 'S', 8, then three little-endian words whose low byte holds value + 128.
TEST(DrivingRoute, GSensorFormsEncodeAndClamp) {
    const QByteArray m = zk::FormatGSensorRecord(zk::GSensorFormat::M, 0, -128, 300);
    ASSERT_EQ(m.size(), 4);
    EXPECT_EQ(m[0], 'M');
    EXPECT_EQ(Axis8(m[1]), 0);
    EXPECT_EQ(Axis8(m[2]), -128);
    EXPECT_EQ(Axis8(m[3]), 127);

    const QByteArray s8 = zk::FormatGSensorRecord(zk::GSensorFormat::S8, 5, -5, 64);
    ASSERT_EQ(s8.size(), 8);
    EXPECT_EQ(s8.left(2), QByteArray("S\x08", 2));
    // Only the low byte of each S8 word is checked. The test makes no claim about the high byte.
    EXPECT_EQ((Word(s8, 2) & 0xFF) - 128, 5);
    EXPECT_EQ((Word(s8, 4) & 0xFF) - 128, -5);

    // The 10-bit form counts the other way: value = 512 - word.
    const QByteArray s10 = zk::FormatGSensorRecord(zk::GSensorFormat::S10, 0, 512, -600);
    // With the clamp at -511..512, 512 is stored as word 0 and -600 is clamped to -511, which is
    // stored as 1023, the largest 10-bit word.
    ASSERT_EQ(s10.size(), 8);
    EXPECT_EQ(static_cast<int>(s10[1]), 10);
    EXPECT_EQ(512 - (Word(s10, 2) & 0x3FF), 0);
    EXPECT_EQ(512 - (Word(s10, 4) & 0x3FF), 512);
    EXPECT_EQ(512 - (Word(s10, 6) & 0x3FF), -511);
}

// Thirty seconds at 20 samples per second should give 600 sensor records and one fix per whole
// second, 0 through 29000 ms, so no stamp reaches 30000. Fixes and samples come interleaved in one
// list whose stamps never go backwards.
TEST(DrivingRoute, ADriveHasFixesEverySecondAndOneShock) {
    zk::DrivingOptions options;
    options.durationMs = 30000;
    options.startLocal = QDateTime(QDate(2026, 5, 12), QTime(8, 30, 0));
    options.originLat = -34.6;  // southern and western hemispheres
    options.originLon = -58.4;
    options.gsensor = zk::GSensorFormat::M;
    options.gsensorHz = 20;
    options.shockAtMs = 20000;
    const auto records = zk::SimulateDrivingRecords(options);

    std::vector<QByteArray> fixes;
    int samples = 0;
    uint32_t last = 0;
    int strongest = 0;
    uint32_t strongestAt = 0;
    // Any record that does not begin with 'G' is taken as an M sensor record, and byte 2 is its
    // second axis. The loop keeps the largest magnitude seen on that axis and the stamp where it
    // occurred.
    for (const auto& r : records) {
        EXPECT_GE(r.stampMs, last);
        last = r.stampMs;
        if (r.bytes.startsWith('G')) {
            EXPECT_EQ(r.stampMs % 1000, 0u);
            fixes.push_back(r.bytes);
        } else {
            ++samples;
            const int y = Axis8(r.bytes[2]);
            if (std::abs(y) > strongest) {
                strongest = std::abs(y);
                strongestAt = r.stampMs;
            }
        }
    }
    ASSERT_EQ(fixes.size(), 30u);
    EXPECT_EQ(samples, 600);
    EXPECT_LT(last, 30000u);
    // Korean clock 08:30 is 23:30 UTC of the day before; no lock for the first two fixes.
    EXPECT_TRUE(fixes[0].startsWith("G,233000,V,"));
    EXPECT_TRUE(fixes[0].endsWith(",110526"));
    // The third fix, at 2000 ms, is the first with a lock, and its time has moved on by two
    // seconds.
    EXPECT_TRUE(fixes[2].startsWith("G,233002,A,"));
    EXPECT_TRUE(fixes[10].contains(",S,") && fixes[10].contains(",W,"));
    // Moving after the wait: speed and position change between fixes.
    const QList<QByteArray> a = fixes[12].split(',');
    const QList<QByteArray> b = fixes[20].split(',');
    EXPECT_GT(b[7].toDouble(), 10.0);
    EXPECT_NE(a[3], b[3]);
    EXPECT_NE(a[5], b[5]);
    // The shock stands out well above braking and pulling away.
    EXPECT_GE(strongest, 60);
    EXPECT_GE(strongestAt, 20000u);
    EXPECT_LT(strongestAt, 21500u);
}

// With both sources off the result is empty, even though a start time is given.
TEST(DrivingRoute, NothingWhenBothAreOff) {
    zk::DrivingOptions options;
    options.gps = false;
    options.gsensor = zk::GSensorFormat::None;
    options.startLocal = QDateTime::currentDateTime();
    EXPECT_TRUE(zk::SimulateDrivingRecords(options).empty());
}

TEST(SettingFiles, Crc32IsTheZipOne) {
    const char* check = "123456789";
    // 0xCBF43926 is the standard check value of the reflected CRC-32 used by zip over the nine
    // ASCII digits.
    EXPECT_EQ(zk::SettingCrc32(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
}

TEST(SettingFiles, DefaultsRoundTripAndEveryByteIsChecked) {
    zk::RecorderSettingData data;
    // Filling every byte with 0xAA first means a byte that the reset skips keeps 0xAA, so the
    // checks below would see it.
    data.bytes.fill(0xAA);
    zk::ResetRecorderSettingData(data);
    EXPECT_EQ(data.W16(48), 22);
    EXPECT_EQ(data.W16(118), 1);
    EXPECT_EQ(data.W16(152), 2);
    EXPECT_EQ(data.W32(172), 2u);
    EXPECT_EQ(data.W32(180), 10u);
    EXPECT_EQ(data.W32(224), 1u);
    EXPECT_EQ(data.W32(80), 6000000u);
    EXPECT_EQ(data.W32(84), 2000000u);
    EXPECT_EQ(data.bytes[0], 0);
    EXPECT_EQ(data.W32(232), 0u);

    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("setup.cfg")).toStdString();
    ASSERT_TRUE(zk::SaveRecorderSettingFile(path, data));
    zk::RecorderSettingData loaded;
    EXPECT_EQ(zk::LoadRecorderSettingFile(path, loaded), zk::SettingLoad::Loaded);
    EXPECT_EQ(loaded.bytes, data.bytes);

    const auto bytes = zk::RecorderSettingFileBytes(data);
    // Each pass flips the lowest bit of one byte of the serialized file, whichever part of the
    // file that byte belongs to, and writes the result at the same path. Every single-bit change
    // must be refused as BadChecksum, and the stream output names the byte index when one passes.
    for (size_t i = 0; i < bytes.size(); ++i) {
        auto changed = bytes;
        changed[i] ^= 0x01;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(changed.data(), 1, changed.size(), f);
        std::fclose(f);
        EXPECT_EQ(zk::LoadRecorderSettingFile(path, loaded), zk::SettingLoad::BadChecksum) << i;
    }
    // A path that cannot be opened reports CannotOpen, which is kept apart from a file that opens
    // but fails its check.
    EXPECT_EQ(zk::LoadRecorderSettingFile(path + ".missing", loaded),
              zk::SettingLoad::CannotOpen);
}

// Bytes the dialog does not edit come back from a load and a save exactly as the card had them.
TEST(SettingFiles, FieldsNotEditedSurviveLoadAndSave) {
    zk::RecorderSettingData data;
    // 37 is odd, so i × 37 + 11 modulo 256 differs in each of any 256 consecutive bytes. A byte
    // that the save rewrites would therefore almost surely change the comparison below.
    for (size_t i = 0; i < data.bytes.size(); ++i) {
        data.bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("setup.cfg")).toStdString();
    const auto original = zk::RecorderSettingFileBytes(data);
    // The file is written from RecorderSettingFileBytes so that it carries a valid checksum and
    // the load accepts it.
    zktest::WriteFile(QString::fromStdString(path),
                      QByteArray(reinterpret_cast<const char*>(original.data()), original.size()));
    zk::RecorderSettingData loaded;
    ASSERT_EQ(zk::LoadRecorderSettingFile(path, loaded), zk::SettingLoad::Loaded);
    ASSERT_TRUE(zk::SaveRecorderSettingFile(path, loaded));
    const QByteArray after = zktest::ReadFile(QString::fromStdString(path));
    EXPECT_EQ(after, QByteArray(reinterpret_cast<const char*>(original.data()), original.size()));
}

TEST(SettingFiles, LocalFoldersAndTheirDefaults) {
    QTemporaryDir dir;
    // The expected layout is two fixed 520-byte slots of 260 little-endian UTF-16 units each, 1040
    // bytes in all. Each folder is cut to 259 units, leaving room for the terminating zero.
    const std::string path = dir.filePath(QStringLiteral("setting.cfg")).toStdString();
    const std::u16string home = u"/home/user";
    zk::LocalSettingData data;
    data.videoFolder = u"/media/영상";
    data.captureFolder = std::u16string(300, u'c');  // cut to 259 characters
    ASSERT_TRUE(zk::SaveLocalSettingFile(path, data));
    const QByteArray bytes = zktest::ReadFile(QString::fromStdString(path));
    ASSERT_EQ(bytes.size(), 1040);
    EXPECT_EQ(bytes.mid(0, 4), QByteArray("/\0m\0", 4));
    // Offset 520 + 2 × 258 is the last kept 'c' of the second slot, at unit 258, followed by its
    // zero unit.
    EXPECT_EQ(bytes.mid(520 + 2 * 258, 4), QByteArray("c\0\0\0", 4));  // the zero after 259

    zk::LocalSettingData loaded;
    EXPECT_EQ(zk::LoadLocalSettingFile(path, loaded, home), zk::SettingLoad::Loaded);
    EXPECT_EQ(loaded.videoFolder, data.videoFolder);
    EXPECT_EQ(loaded.captureFolder, std::u16string(259, u'c'));

    // An empty first folder gives the default; the second keeps its value.
    QByteArray emptied = bytes;
    // The first slot is zeroed, which makes the video folder an empty string.
    emptied.replace(0, 520, QByteArray(520, '\0'));
    zktest::WriteFile(QString::fromStdString(path), emptied);
    EXPECT_EQ(zk::LoadLocalSettingFile(path, loaded, home), zk::SettingLoad::Loaded);
    EXPECT_EQ(loaded.videoFolder, home);
    EXPECT_EQ(loaded.captureFolder, std::u16string(259, u'c'));

    zk::LocalSettingData missing;
    // A missing file still sets both folders to the given home path before CannotOpen is returned.
    EXPECT_EQ(zk::LoadLocalSettingFile(path + ".none", missing, home), zk::SettingLoad::CannotOpen);
    EXPECT_EQ(missing.videoFolder, home);
    EXPECT_EQ(missing.captureFolder, home);
}

// A write that fails half way (the disk is full) reports why and leaves the old file whole,
// without a temporary file behind.
TEST(SettingFiles, AFailedSaveLeavesTheOldFile) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("setup.cfg")).toStdString();
    zk::RecorderSettingData data;
    zk::ResetRecorderSettingData(data);
    ASSERT_TRUE(zk::SaveRecorderSettingFile(path, data));
    const QByteArray before = zktest::ReadFile(QString::fromStdString(path));

    // A field is changed so that the new content differs from the saved file; otherwise an intact
    // old file would prove nothing.
    data.SetW32(zk::RecorderField::kQuality, 0);
    // Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of ending the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tiny = saved;
    tiny.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    std::string error;
    const bool written = zk::SaveRecorderSettingFile(path, data, &error);
    // The limit is restored right after the save, before any assertion, so that a failed check
    // cannot leave later writes in this process capped at 100 bytes.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(zktest::ReadFile(QString::fromStdString(path)), before);
    // Hidden is included so that a leftover dot-named temporary file would also show up in the
    // list.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"setup.cfg"});

    // A folder that does not exist: nothing is created.
    EXPECT_FALSE(zk::SaveRecorderSettingFile(dir.filePath("none/setup.cfg").toStdString(), data,
                                             &error));
}

}  // namespace
