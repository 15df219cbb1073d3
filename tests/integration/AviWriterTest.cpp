// Recordings written by the AVI writer: walked chunk by chunk and played by GStreamer.
#include "recording/AviWriter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace {

using zktest::Get32;
using zktest::WalkTextRecords;

// Each camera gets its own fill colour; the square's x wraps at the width, e.g. frame 19 at width
// 96 gives 76.
QByteArray Jpeg(int width, int height, int camera, int frame) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(camera == 0 ? Qt::darkBlue : Qt::darkGreen);
    // A square that moves with the frame number tells frames apart.
    QPainter(&image).fillRect(frame * 4 % width, height / 2, 8, 8, Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

class AviWriterTest : public testing::Test {
protected:
    // Two cameras (MJPEG, different sizes), 16-bit PCM sound and G-sensor/GPS records, 2 s.
    QString Write(const zk::AviDamage& damage = {}) {
        const QString path = m_dir.filePath(QStringLiteral("NORMAL_20120304_101500.avi"));
        zk::CAviWriter writer;
        zk::AviAudioStream audio;
        audio.sampleRate = 8000;
        EXPECT_TRUE(writer.Open(path, {{"MJPG", 160, 120, 10, 1, "front"}, {"MJPG", 96, 64, 10, 1, {}}},
                                audio, true));
        // Cleared so the list holds only this write's records, against which the walk of the file
        // is compared.
        m_records.clear();
        for (int frame = 0; frame < 20; ++frame) {
            EXPECT_TRUE(writer.WriteVideoFrame(0, Jpeg(160, 120, 0, frame), true));
            EXPECT_TRUE(writer.WriteVideoFrame(1, Jpeg(96, 64, 1, frame), true));
            EXPECT_TRUE(writer.WriteAudio(QByteArray(1600, static_cast<char>(frame))));  // 100 ms
            const uint32_t stamp = static_cast<uint32_t>(frame * 100);
            // Frames 0 and 10 carry the comma-separated record; the others carry "M" and three
            // bytes, the first changing per frame. Stamps rise by 100 per frame.
            QByteArray record = frame % 10 == 0
                                    ? QByteArray("G,101500,A,3731.1234,N,12701.5678,E,30.5,90.0,040312")
                                    : QByteArray("M") + char(128 + frame) + char(127) + char(129);
            if (frame == 5) {
                // Explicit lengths are needed because the payload holds a zero byte, which would
                // otherwise end the literal.
                record = QByteArray("S\x0A", 2) + QByteArray("\x01\x02\x03\x00\xFF\x03", 6);
            }
            EXPECT_TRUE(writer.WriteTextRecord(stamp, record));
            m_records.emplace_back(stamp, record);
        }
        EXPECT_TRUE(writer.Close(damage)) << writer.errorString().toStdString();
        return path;
    }

    QTemporaryDir m_dir;
    std::vector<std::pair<uint32_t, QByteArray>> m_records;
};

TEST_F(AviWriterTest, RecordsAreFoundAgainAndTheFilePlays) {
    const QString path = Write();
    const QByteArray file = zktest::ReadFile(path);
    EXPECT_EQ(file.left(4), "RIFF");
    // The RIFF size counts everything after its own eight-byte header.
    EXPECT_EQ(Get32(file, 4), static_cast<uint32_t>(file.size() - 8));
    EXPECT_EQ(file.mid(8, 4), "AVI ");
    EXPECT_TRUE(file.contains("idx1"));
    EXPECT_TRUE(file.contains("txtsGSNS"));
    // Every record comes back in order, with its stamp and exact bytes.
    EXPECT_EQ(WalkTextRecords(file), m_records);

    // Both cameras decoded and the sound played in one pipeline, to the end.
    const auto play = zktest::Run(
        "gst-launch-1.0",
        {"-q", "filesrc", "location=" + path, "!", "avidemux", "name=d",
         "d.video_0", "!", "queue", "!", "jpegdec", "!", "fakesink",
         "d.video_1", "!", "queue", "!", "jpegdec", "!", "fakesink",
         "d.audio_0", "!", "queue", "!", "audioconvert", "!", "fakesink",
         "d.subtitle_0", "!", "fakesink", "sync=false", "async=false"},
        60000);
    EXPECT_EQ(play.exitCode, 0) << play.err.constData() << play.out.constData();
}

TEST_F(AviWriterTest, DamagedVariantsAsAPowerLossLeavesThem) {
    // The size of an undamaged write, used to cut a later write at half.
    const qint64 whole = zktest::ReadFile(Write()).size();

    // This damage must leave out the index while the chunk walk still finds every record.
    QByteArray file = zktest::ReadFile(Write({-1, true, false}));
    EXPECT_FALSE(file.contains("idx1"));
    EXPECT_EQ(WalkTextRecords(file), m_records);

    file = zktest::ReadFile(Write({-1, false, true}));
    // Both the RIFF size and the size field just before the movi list type are left at zero.
    EXPECT_EQ(Get32(file, 4), 0u);
    EXPECT_EQ(Get32(file, file.indexOf("movi") - 4), 0u);

    // Cut at half: the walk must give a non-empty, shorter prefix of the records, with nothing
    // half-read or reordered.
    file = zktest::ReadFile(Write({whole / 2, true, true}));
    EXPECT_EQ(file.size(), whole / 2);
    const auto cut = WalkTextRecords(file);
    ASSERT_FALSE(cut.empty());
    EXPECT_LT(cut.size(), m_records.size());
    EXPECT_TRUE(std::equal(cut.begin(), cut.end(), m_records.begin()));
}

TEST(AviWriter, RefusesWhatTheLayoutDoesNotAllow) {
    QTemporaryDir dir;
    zk::CAviWriter writer;
    // Refused: no video stream, and five of them.
    EXPECT_FALSE(writer.Open(dir.filePath("a.avi"), {}, std::nullopt, false));
    EXPECT_FALSE(writer.Open(dir.filePath("a.avi"), std::vector<zk::AviVideoStream>(5), std::nullopt,
                             false));
    // One video stream and no sound, so writes to stream 1 and audio writes must fail.
    ASSERT_TRUE(writer.Open(dir.filePath("a.avi"), {{"H264", 64, 64, 30, 1, {}}}, std::nullopt, true));
    EXPECT_FALSE(writer.WriteVideoFrame(1, "x", true));
    EXPECT_FALSE(writer.WriteAudio("x"));
    // An empty record and a 1021-byte record are refused; after a record stamped 50, one stamped
    // 40 is refused.
    EXPECT_FALSE(writer.WriteTextRecord(0, QByteArray()));
    EXPECT_FALSE(writer.WriteTextRecord(0, QByteArray(1021, 'M')));
    EXPECT_TRUE(writer.WriteTextRecord(50, "M\x80\x80\x80"));
    EXPECT_FALSE(writer.WriteTextRecord(40, "M\x80\x80\x80"));
    EXPECT_TRUE(writer.Close());
    // A second Close on a closed writer fails.
    EXPECT_FALSE(writer.Close());
}

}  // namespace
