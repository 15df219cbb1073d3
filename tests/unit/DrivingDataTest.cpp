// GPS and G-sensor records, and the capture file names.
#include "drivingdata/GSensorEvents.h"
#include "drivingdata/QELTextData.h"
#include "playback/AviFile.h"
#include "playback/FrameCapture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "drivingdata/GSensorGraph.h"

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// A 1024-byte zero-filled record that starts with the given values; callers pass at most 1024.
std::vector<uint8_t> Record(std::initializer_list<int> bytes) {
    std::vector<uint8_t> buffer(1024, 0);
    size_t i = 0;
    for (int b : bytes) {
        buffer[i++] = static_cast<uint8_t>(b);
    }
    return buffer;
}

// Copies the text without its terminator; the zero padding after it ends the string.
std::vector<uint8_t> Text(const char* text) {
    std::vector<uint8_t> buffer(1024, 0);
    std::memcpy(buffer.data(), text, std::strlen(text));
    return buffer;
}

TEST(DrivingData, GSensorRecords) {
    struct Case {
        std::vector<uint8_t> record;
        int x, y, z, kind;
        uint32_t stamp;
    };
    // The expectations follow v - 128 for an 8-bit axis, so 0x80 is 0, 0x00 is -128 and 0xFF is
    // 127. For a 10-bit axis they follow 512 - v on the low 10 bits of the 16-bit field, so 0x0200
    // is 0, 0 is 512 and 0x03FF is -511. The tag and resolution set kind: 'M' is 0, 'S' 8 is 1 and
    // 'S' 10 is 2.
    const Case cases[] = {
        {Record({'M', 0x80, 0x00, 0xFF}), 0, -128, 127, 0, 500},
        {Record({'S', 8, 0x80, 0x01, 0x00, 0x00, 0xFF, 0x00}), 0, -128, 127, 1, 500},
        {Record({'S', 10, 0x00, 0x02, 0x00, 0x00, 0xFF, 0x03}), 0, 512, -511, 2, 500},
        {Record({'S', 10, 0x00, 0xFE, 0x00, 0x00, 0x00, 0x00}), 0, 512, 512, 2, 500},  // high bits ignored
        {Record({'S', 9, 1, 2, 3, 4, 5, 6}), 0, 0, 0, 1, 0},  // unknown resolution: zero, stamp 0
    };
    for (const Case& c : cases) {
        zk::CQELTextData data;
        data.ParseRecord(c.record.data(), 500);
        ASSERT_EQ(data.m_gsensor.size(), 1u);
        const zk::GSensorSample& s = data.m_gsensor.front();
        EXPECT_EQ(s.x, c.x);
        EXPECT_EQ(s.y, c.y);
        EXPECT_EQ(s.z, c.z);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.stamp, c.stamp);
    }
    zk::CQELTextData other;
    // An unknown tag and an all-zero record add neither a G-sensor sample nor a fix.
    other.ParseRecord(Record({'X', 1, 2, 3}).data(), 7);
    other.ParseRecord(Record({0}).data(), 7);
    EXPECT_TRUE(other.m_gsensor.empty());
    EXPECT_TRUE(other.m_gps.empty());

    // Records shorter than their layout are no samples: their padding would read as full scale
    // (a 1-byte "M" as -2 g on every axis, a 4-byte "S" as -511, 512, 512).
    zk::CQELTextData shortRecords;
    // The third argument is the record's length. An 'M' needs 4 bytes (tag and three axes) and an
    // 'S' needs 8 (tag, resolution and three 16-bit axes). So lengths 1, 3, 4 and 7 fall short,
    // and length 0 is refused even with the bytes in the buffer.
    shortRecords.ParseRecord(Record({'M'}).data(), 7, 1);
    shortRecords.ParseRecord(Record({'M', 0x80, 0x80}).data(), 7, 3);
    shortRecords.ParseRecord(Record({'S', 10, 0x00, 0x02}).data(), 7, 4);
    shortRecords.ParseRecord(Record({'S', 8, 0x80, 0x01, 0x00, 0x00, 0xFF}).data(), 7, 7);
    shortRecords.ParseRecord(Record({'M', 0x80, 0x80, 0x80}).data(), 7, 0);
    EXPECT_TRUE(shortRecords.m_gsensor.empty());
    // Exactly the layout's length is enough, and 0x81 gives x = 1 on the 8-bit scale.
    shortRecords.ParseRecord(Record({'M', 0x81, 0x80, 0x7F}).data(), 7, 4);
    shortRecords.ParseRecord(Record({'S', 8, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00}).data(), 7, 8);
    ASSERT_EQ(shortRecords.m_gsensor.size(), 2u);
    EXPECT_EQ(shortRecords.m_gsensor.front().x, 1);
}

TEST(DrivingData, GpsSentences) {
    struct Case {
        const char* text;
        bool complete;
        int hour, minute, second, valid;
        double lat, lon;
        float speed, course;
        int day, month, year;
    };
    // The hour gains nine with no wrap: 15 becomes 24 and 01 becomes 10. Coordinates stay in the
    // degrees-and-minutes form written, negated for S and W. Speed 10.0 becomes 18.52, the knots
    // field times 1.852. The date ddmmyy splits into 31, 5 and 13. A short sentence keeps every
    // field it reached.
    const Case cases[] = {
        {"G,153012,A,3733.1234,N,12659.8765,E,10.0,90.5,310513", true, 24, 30, 12, 1, 3733.1234,
         12659.8765, 18.52f, 90.5f, 31, 5, 13},
        {"G,153012,A,3733.1234,S,12659.8765,W,10.0,90.5,310513", true, 24, 30, 12, 1, -3733.1234,
         -12659.8765, 18.52f, 90.5f, 31, 5, 13},
        {"G,153012,V,3733.1234,N,12659.8765,E,10.0,90.5,310513", true, 24, 30, 12, 0, 3733.1234,
         12659.8765, 18.52f, 90.5f, 31, 5, 13},
        {"G,153012,A,3733.1234", false, 24, 30, 12, 1, 3733.1234, 0, 0, 0, 0, 0, 0},
        // Empty fields count; a missing hemisphere is not "N"/"E"; atof stops at junk.
        {"G,010203,A,,,12.5x,E,,,", true, 10, 2, 3, 1, -0.0, 12.5, 0, 0, 0, 0, 0},
        {"G", false, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        zk::CQELTextData data;
        data.ParseRecord(Text(c.text).data(), 1234);
        // ParseRecord appends the fix whether or not Parse found every field.
        ASSERT_EQ(data.m_gps.size(), 1u) << c.text;  // appended whatever Parse returned
        const zk::CQELGPSData& f = data.m_gps.front();
        zk::CQELGPSData again;
        // A second parse on a fresh object gives the return value, which ParseRecord does not
        // expose.
        EXPECT_EQ(again.Parse(c.text, 1234), c.complete) << c.text;
        EXPECT_EQ(f.stamp, 1234u);
        EXPECT_EQ(f.hour, c.hour) << c.text;
        EXPECT_EQ(f.minute, c.minute) << c.text;
        EXPECT_EQ(f.second, c.second) << c.text;
        EXPECT_EQ(f.valid, c.valid) << c.text;
        EXPECT_DOUBLE_EQ(f.latitude, c.lat) << c.text;
        EXPECT_DOUBLE_EQ(f.longitude, c.lon) << c.text;
        // The expectations are float literals widened to double, so the parsed value must match at
        // float precision.
        EXPECT_EQ(f.speed, static_cast<double>(c.speed)) << c.text;
        EXPECT_EQ(f.course, static_cast<double>(c.course)) << c.text;
        EXPECT_EQ(f.day, c.day) << c.text;
        EXPECT_EQ(f.month, c.month) << c.text;
        EXPECT_EQ(f.year, c.year) << c.text;
    }
}

// Fixes with garbage numbers are not valid, and keep no infinity or NaN.
TEST(DrivingData, GarbageFixesAreNotValid) {
    // Each rejected case breaks one range: a non-number, an overflow to infinity, latitude over 90
    // degrees, minutes of 60 or more, longitude over 180, or a negative or huge speed. The last
    // case shows the limits themselves, 90 S and 180 W at zero speed, staying valid.
    const struct {
        const char* text;
        int valid;
    } cases[] = {
        {"G,153012,A,3733.1234,N,12659.8765,E,10.0,90.5,310513", 1},
        {"G,153012,A,nan,N,12659.8765,E,10.0,90.5,310513", 0},
        {"G,153012,A,3733.1234,N,inf,E,10.0,90.5,310513", 0},
        {"G,153012,A,3733.1234,N,12659.8765,E,1e999,90.5,310513", 0},
        {"G,153012,A,1e999,N,12659.8765,E,10.0,90.5,310513", 0},
        {"G,153012,A,9100.0000,N,12659.8765,E,10.0,90.5,310513", 0},
        {"G,153012,A,3775.0000,N,12659.8765,E,10.0,90.5,310513", 0},   // 75 minutes
        {"G,153012,A,3733.1234,N,18100.0000,W,10.0,90.5,310513", 0},
        {"G,153012,A,3733.1234,N,12659.8765,E,-5.0,90.5,310513", 0},
        {"G,153012,A,3733.1234,N,12659.8765,E,900000,90.5,310513", 0},
        {"G,153012,A,3733.1234,N,12659.8765,E,10.0,nan,310513", 0},
        {"G,153012,A,9000.0000,S,18000.0000,W,0,0,310513", 1},
    };
    for (const auto& c : cases) {
        zk::CQELGPSData fix;
        fix.Parse(c.text, 0);
        EXPECT_EQ(fix.valid, c.valid) << c.text;
        // Even when a fix is rejected, no field keeps a NaN or an infinity.
        EXPECT_TRUE(std::isfinite(fix.latitude) && std::isfinite(fix.longitude) &&
                    std::isfinite(fix.speed) && std::isfinite(fix.course))
            << c.text;
    }
}

// The drawing rule of the G-sensor window's plot (54, 80)-(534, 248), painted into a picture.
TEST(GSensorGraph, TracesAndMarkerFollowTheRule) {
    // The centre line is y = 164, halfway between 80 and 248, with 84 pixels per half. The 480
    // pixels across span 60000 ms, so 30000 ms lands at x = 294.
    const zk::GraphRect plot{54, 80, 534, 248};
    auto paint = [&](const std::vector<zk::GSensorSample>& samples, uint32_t position) {
        zk::CQELTextData data;
        data.m_gsensor.assign(samples.begin(), samples.end());
        QImage image(560, 300, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        zk::DrawGSensorTraces(painter, plot, &data);
        zk::DrawPositionMarker(painter, plot, position);
        return image;
    };
    // The traces are drawn by axis: x in green, y in red, z in blue.
    const QColor green(0, 255, 0), red(255, 0, 0), blue(0, 0, 255), marker(255, 138, 72);
    // 60000 ms reaches x = 534; the x trace at 127 (8-bit) reaches y = 80, y at -128 y = 248.
    QImage image = paint({{127, -128, 0, 0, 60000}}, 0);
    // 127 x 84 / 128 = 83.3 pixels up reaches the top row, and -128 reaches the bottom row in red.
    EXPECT_EQ(image.pixelColor(534, 80), green);
    EXPECT_EQ(image.pixelColor(534, 248), red);
    EXPECT_EQ(image.pixelColor(534, 164), blue);
    EXPECT_EQ(image.pixelColor(54, 164), blue);  // every trace starts at the left end of the centre
    // A sample after 60000 ms is skipped: the line ends at the last drawn point.
    image = paint({{0, 0, 64, 0, 30000}, {0, 0, 64, 0, 60001}}, 0);
    // Half of 60000 ms is x = 294. The next sample, at 60001 ms, is skipped, so the row just left
    // of the right edge stays black.
    EXPECT_EQ(image.pixelColor(294, 164 - 42), blue);  // 64 x 0.65625 = 42
    EXPECT_EQ(image.pixelColor(533, 164 - 42), Qt::black);
    // A first 10-bit sample puts every sample on the 10-bit scale: 512 units fill the half.
    image = paint({{512, 0, 0, 2, 60000}, {127, 0, 0, 0, 30000}}, 0);
    EXPECT_EQ(image.pixelColor(534, 80), green);
    // On the 10-bit scale, 127 is 127 x 84 / 512 = 20.8 pixels above the centre, row 143 after
    // truncation, although this sample's own kind is 8-bit.
    EXPECT_EQ(image.pixelColor(294, static_cast<int>(164 - 127 * 0.1640625)), green);
    // The marker: none at 0, at x = 54 + P x 480 / 60000 otherwise; nothing without samples.
    image = paint({}, 0);
    EXPECT_EQ(image, [] { QImage black(560, 300, QImage::Format_RGB32); black.fill(Qt::black); return black; }());
    // The marker at 30000 ms is a single column at x = 294, running from the plot's top row to its
    // bottom row.
    image = paint({}, 30000);
    EXPECT_EQ(image.pixelColor(294, 80), marker);
    EXPECT_EQ(image.pixelColor(294, 248), marker);
    EXPECT_EQ(image.pixelColor(295, 160), Qt::black);
}

TEST(DrivingData, LeadingCommasAreSkippedBeforeTheFirstToken) {
    zk::CQELGPSData fix;
    // Parse reports the sentence as incomplete, yet still fills the fields it reached: hour 01 + 9
    // = 10, second 3, and valid from "A".
    EXPECT_FALSE(fix.Parse(",,G,010203,A", 5));
    EXPECT_EQ(fix.hour, 10);
    EXPECT_EQ(fix.second, 3);
    EXPECT_EQ(fix.valid, 1);
}

TEST(DrivingData, LookupTakesTheFirstFixAfterThePosition) {
    zk::CQELTextData data;
    data.ParseRecord(Text("G,000001,A,1,N,1,E,0,0,010113").data(), 1000);
    data.ParseRecord(Text("G,000002,A,2,N,2,E,0,0,010113").data(), 2000);
    // FindFix returns the first fix stamped strictly after the position, so 999 gives the fix at
    // 1000 and 1000 gives the next one.
    EXPECT_EQ(data.FindFix(0)->stamp, 1000u);
    EXPECT_EQ(data.FindFix(999)->stamp, 1000u);
    EXPECT_EQ(data.FindFix(1000)->stamp, 2000u);
    EXPECT_EQ(data.FindFix(1999)->stamp, 2000u);
    EXPECT_EQ(data.FindFix(2000), nullptr);
    data.Clear();
    EXPECT_EQ(data.FindFix(0), nullptr);
}

TEST(CaptureNames, FromCreationTimeAndFromName) {
    // A PC at UTC+9 (POSIX spells the offset with the opposite sign).
    setenv("TZ", "KST-9", 1);
    tzset();
    const std::chrono::system_clock::time_point created(std::chrono::seconds(1426948200));  // 2015-03-21 14:30:00 UTC
    // With true the name is in local time, UTC+9 here, and the 75500 ms offset adds 75 s with the
    // half second dropped: 14:30:00 becomes 23:31:15. With false and no offset, the UTC time
    // stands.
    EXPECT_EQ(zk::MakeNameFromCreationTime(created, 75500, true), "20150321_233115");
    EXPECT_EQ(zk::MakeNameFromCreationTime(created, 0, false), "20150321_143000");

    QString name;
    EXPECT_TRUE(zk::MakeNameFromFileName("REC_20150321_143000.avi", 75500, &name));
    EXPECT_EQ(name, "20150321_143115");
    // One second past 23:59:59 rolls the name's date over to the next day.
    EXPECT_TRUE(zk::MakeNameFromFileName("20150321_235959.avi", 1000, &name));
    EXPECT_EQ(name, "20150322_000000");
    name.clear();
    // A name without the full date-and-time pattern fails and leaves the output untouched.
    EXPECT_FALSE(zk::MakeNameFromFileName("SHORT_2015.avi", 0, &name));
    EXPECT_TRUE(name.isEmpty());
    unsetenv("TZ");
    tzset();
}

// The header and record reader on hand-made bytes: garbage, truncation and hostile sizes.
TEST(AviFile, HostileHeadersGiveCleanResults) {
    auto source = [](const std::string& bytes) {
        zk::AviSource s;
        s.size = bytes.size();
        // Reads at or past the end give 0, and a read that crosses the end is cut short, as a file
        // would be.
        s.read = [bytes](uint64_t offset, void* buffer, size_t length) -> int64_t {
            if (offset >= bytes.size()) {
                return 0;
            }
            const size_t n = std::min(length, bytes.size() - static_cast<size_t>(offset));
            std::memcpy(buffer, bytes.data() + offset, n);
            return static_cast<int64_t>(n);
        };
        return s;
    };
    zk::AviInfo info;
    const std::string wave("RIFF\0\0\0\0WAVE", 12);
    // The LIST size claims far more bytes than the 24 that exist, so the header is refused rather
    // than followed.
    const std::string hugeList("RIFF\0\0\0\0AVI LIST\xff\xff\xff\x7f" "hdrl", 24);
    const std::string garbage("RIFF\0\0\0\0AVI garbage after the header", 36);
    EXPECT_EQ(zk::ParseAvi(source(""), info), zk::AviParse::NotAvi);
    EXPECT_EQ(zk::ParseAvi(source(wave), info), zk::AviParse::NotAvi);
    EXPECT_EQ(zk::ParseAvi(source(hugeList), info), zk::AviParse::NotAvi);
    // A valid RIFF AVI signature followed by junk parses as an AVI with no streams, not as "not
    // AVI".
    EXPECT_EQ(zk::ParseAvi(source(garbage), info), zk::AviParse::NoStreams);

    zk::AviTextRecord record;
    const uint8_t tooShort[4] = {1, 0, 0, 0};
    // Four bytes hold only the stamp and no record, so the chunk is refused.
    EXPECT_FALSE(zk::ParseTextChunk(tooShort, sizeof tooShort, record));
    std::vector<uint8_t> tooLong(4 + 1021, 'M');
    EXPECT_FALSE(zk::ParseTextChunk(tooLong.data(), tooLong.size(), record));
    tooLong.resize(4 + 1020);
    // A record of up to 1020 bytes after the stamp is accepted; one byte more is refused.
    EXPECT_TRUE(zk::ParseTextChunk(tooLong.data(), tooLong.size(), record));
}

}  // namespace

// Events: departures from each axis's median over the threshold, merged when under 2 s apart.
TEST(GSensorEvents, FoundMergedAndMeasured) {
    // Builds a sample list with one kind for every sample: 0 for 8-bit and 2 for 10-bit.
    const auto samples = [](std::initializer_list<std::tuple<uint32_t, int, int, int>> values,
                            int kind = 0) {
        std::list<zk::GSensorSample> list;
        for (const auto& [stamp, x, y, z] : values) {
            zk::GSensorSample s;
            s.stamp = stamp;
            s.x = x;
            s.y = y;
            s.z = z;
            s.kind = kind;
            list.push_back(s);
        }
        return list;
    };
    struct Case {
        const char* name;
        std::list<zk::GSensorSample> samples;
        double threshold;
        std::vector<std::pair<uint32_t, double>> events;
    };
    // Strength is the departure from the axis median over 128, or over 512 for 10-bit samples, and
    // an event needs strength strictly over the threshold. For example, 48 / 128 = 0.375 passes
    // 0.25, while 32 / 128 = 0.25 does not. In the merge case, jolts at 1000 and 2900 ms lie 1900
    // ms apart and become one event. That event keeps the first stamp and the larger strength, 100
    // / 128. Exactly 2000 ms apart stays two events.
    const Case cases[] = {
        {"none", {}, 0.25, {}},
        {"quiet drive", samples({{0, 1, -1, 64}, {100, 2, 0, 63}, {200, 0, 1, 65}}), 0.25, {}},
        // Resting at z = 64: a 48-unit jolt is 0.375 of 128.
        {"one jolt", samples({{0, 0, 0, 64}, {100, 0, 0, 64}, {200, 0, 0, 112}, {300, 0, 0, 64},
                              {400, 0, 0, 64}}),
         0.25, {{200, 48.0 / 128}}},
        {"at the threshold is no event",
         samples({{0, 0, 0, 64}, {100, 32, 0, 64}, {200, 0, 0, 64}}), 0.25, {}},
        {"under 2 s apart is one, strongest kept",
         samples({{0, 0, 0, 0}, {1000, 40, 0, 0}, {2000, 0, 0, 0}, {2900, -100, 0, 0},
                  {3000, 0, 0, 0}, {5000, 0, 0, 0}, {5000, 0, 0, 0}}),
         0.25, {{1000, 100.0 / 128}}},
        {"2 s apart are two",
         samples({{0, 0, 0, 0}, {1000, 40, 0, 0}, {2000, 0, 0, 0}, {3000, 0, 50, 0},
                  {4000, 0, 0, 0}}),
         0.25, {{1000, 40.0 / 128}, {3000, 50.0 / 128}}},
        {"10-bit samples use 512", samples({{0, 0, 0, 256}, {100, 0, 0, 256}, {200, 0, 0, 456}},
                                           2),
         0.25, {{200, 200.0 / 512}}},
        {"a lower threshold finds more",
         samples({{0, 0, 0, 0}, {100, 20, 0, 0}, {200, 0, 0, 0}}), 0.1, {{100, 20.0 / 128}}},
    };
    for (const Case& c : cases) {
        // Events come back in stamp order, each with its stamp and strength.
        const std::vector<zk::GSensorEvent> found = zk::FindGSensorEvents(c.samples, c.threshold);
        ASSERT_EQ(found.size(), c.events.size()) << c.name;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].stampMs, c.events[i].first) << c.name;
            EXPECT_DOUBLE_EQ(found[i].strength, c.events[i].second) << c.name;
        }
    }
}

TEST(GSensorEvents, NearestValidFix) {
    zk::CQELTextData data;
    for (const auto& [stamp, valid] : {std::pair<uint32_t, int>{0, 1}, {1000, 0}, {2000, 1}, {3000, 0}}) {
        zk::CQELGPSData fix;
        fix.stamp = stamp;
        fix.valid = valid;
        data.m_gps.push_back(fix);
    }
    // Invalid fixes are skipped. 900 is 900 ms from 0 and 1100 ms from 2000, and past the last
    // valid fix the last one is taken. An empty list gives null.
    EXPECT_EQ(zk::NearestValidFix(data, 900)->stamp, 0u);
    EXPECT_EQ(zk::NearestValidFix(data, 1100)->stamp, 2000u);
    EXPECT_EQ(zk::NearestValidFix(data, 9000)->stamp, 2000u);
    data.m_gps.clear();
    EXPECT_EQ(zk::NearestValidFix(data, 0), nullptr);
}
