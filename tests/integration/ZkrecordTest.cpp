// The recorder simulator: recordings that GStreamer plays, pictures that tell the cameras
// apart, damaged variants, and demo cards.
#include "card/SettingFiles.h"
#include "support/ImageSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace {

using zktest::Get32;
using zktest::Near;
using zktest::WalkTextRecords;

// Fixture for the zkrecord tests: each test gets its own QTemporaryDir, and every recording and
// decoded picture is written inside it, so the tests never share files.
class ZkrecordTest : public testing::Test {
protected:
    // Runs the zkrecord program with the given arguments and returns its exit code and output; the
    // default limit is two minutes because a recording is encoded before the program exits.
    zktest::RunResult Zkrecord(const QStringList& args, int timeoutMs = 120000) {
        return zktest::Run(zktest::Program(QStringLiteral("zkrecord")), args, timeoutMs);
    }

    // A non-zero exit is only a non-fatal EXPECT, so the path is still returned and the caller's
    // later reads of the file fail on their own.
    QString Record(const QString& name, const QStringList& options) {
        const QString path = m_dir.filePath(name);
        const auto run = Zkrecord(QStringList{"record", path} + options);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        return path;
    }

    // Plays every listed branch of the file to its end in one pipeline.
    void ExpectPlays(const QString& path, const QStringList& branches) {
        // The demuxer is named d so that each branch, and the subtitle branch below, can link to
        // its pads as d.video_N, d.audio_0 and d.subtitle_0.
        QStringList args{"-q", "filesrc", "location=" + path, "!", "avidemux", "name=d"};
        for (const QString& b : branches) {
            // Branches are split on single spaces, so each element, "!" and property in a branch
            // must be one space-free token.
            args += b.split(' ');
        }
        // The text pad carries no times: a queue keeps it from holding the demuxer in preroll.
        args += QStringList{"d.subtitle_0", "!", "queue", "!", "fakesink", "sync=false",
                            "async=false"};
        const auto play = zktest::Run("gst-launch-1.0", args, 60000);
        EXPECT_EQ(play.exitCode, 0) << play.err.constData() << play.out.constData();
    }

    // The first picture of a camera, decoded to a PNG.
    QImage FirstPicture(const QString& path, int camera, const QString& decoder) {
        // The PNG name depends only on the camera, so a second call for the same camera overwrites
        // the earlier picture.
        const QString png = m_dir.filePath(QStringLiteral("cam%1.png").arg(camera));
        QStringList args{"-q", "filesrc", "location=" + path, "!", "avidemux", "name=d",
                         QStringLiteral("d.video_%1").arg(camera), "!"};
        args += decoder.split(' ');
        // pngenc with snapshot=true ends the stream after its first frame, so the pipeline stops
        // after decoding one picture instead of playing the whole file.
        args += QStringList{"!", "videoconvert", "!", "pngenc", "snapshot=true", "!", "filesink",
                            "location=" + png};
        const auto run = zktest::Run("gst-launch-1.0", args, 60000);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        // If the pipeline failed and no PNG was written, this is a null QImage, and its size check
        // in the caller fails.
        return QImage(png);
    }

    QTemporaryDir m_dir;
};

// The colour most of a picture has: the camera's background.
QRgb Background(const QImage& image) {
    // Reads one pixel two in from the right and bottom edges, for example (318, 238) in a 320x240
    // picture.
    return image.pixel(image.width() - 2, image.height() - 2);
}

TEST_F(ZkrecordTest, TwoCamerasWithAacPlayAndCarryTheDrive) {
    // The two comma-separated sizes give one size per camera, in camera order, which the size
    // checks below rely on.
    const QString path = Record("NORMAL_20130531_093012.avi",
                                {"--seconds", "3", "--size", "320x240,160x96", "--fps", "15",
                                 "--gsensor-hz", "20"});
    // Every branch has its own queue so that a slow decoder on one pad does not stall the demuxer
    // for the others.
    ExpectPlays(path, {"d.video_0 ! queue ! h264parse ! avdec_h264 ! fakesink",
                       "d.video_1 ! queue ! h264parse ! avdec_h264 ! fakesink",
                       "d.audio_0 ! queue ! aacparse ! avdec_aac ! fakesink"});

    const QByteArray file = zktest::ReadFile(path);
    // The strings searched for are the stream header's type and handler for H.264 video, the text
    // stream's type and handler, and the index chunk.
    EXPECT_TRUE(file.contains("vidsH264"));
    EXPECT_TRUE(file.contains("txtsGSNS"));
    EXPECT_TRUE(file.contains("idx1"));
    const auto records = WalkTextRecords(file);
    // Text records starting with 'G' are counted as position fixes and those starting with 'M' as
    // sensor samples.
    int fixes = 0;
    int samples = 0;
    for (const auto& [stamp, bytes] : records) {
        fixes += bytes.startsWith('G');
        samples += bytes.startsWith('M');
    }
    // Three seconds give one fix per second and 3 × 20 Hz = 60 sensor samples.
    EXPECT_EQ(fixes, 3);
    EXPECT_EQ(samples, 60);
    // The start comes from the file name: 09:30:12 in Korea is 00:30:12 UTC.
    ASSERT_FALSE(records.empty());
    EXPECT_TRUE(records[0].second.startsWith("G,003012,V,")) << records[0].second.constData();

    // Each camera shows its own colour, at its own size.
    const QImage first = FirstPicture(path, 0, "h264parse ! avdec_h264");
    const QImage second = FirstPicture(path, 1, "h264parse ! avdec_h264");
    // ASSERT rather than EXPECT, because the pixel reads below would go out of range on a picture
    // of another size.
    ASSERT_EQ(first.size(), QSize(320, 240));
    ASSERT_EQ(second.size(), QSize(160, 96));
    EXPECT_TRUE(Near(Background(first), 0x1F4E8C)) << std::hex << Background(first);
    EXPECT_TRUE(Near(Background(second), 0x1E7A46)) << std::hex << Background(second);
    // The caption box: black behind white digits.
    EXPECT_LT(qGray(first.pixel(320 / 24 - 2, 240 / 16 - 2)), 40);
}

TEST_F(ZkrecordTest, FourMjpegCamerasWithPcm) {
    // With "--gps none" no fix records are written, so the loop below sees only the sensor's
    // records.
    const QString path =
        Record("m.avi", {"--channels", "4", "--seconds", "1", "--size", "128x96", "--fps", "10",
                         "--codec", "mjpeg", "--audio", "pcm", "--gsensor", "s10", "--gps",
                         "none"});
    ExpectPlays(path, {"d.video_0 ! queue ! jpegdec ! fakesink",
                       "d.video_1 ! queue ! jpegdec ! fakesink",
                       "d.video_2 ! queue ! jpegdec ! fakesink",
                       "d.video_3 ! queue ! jpegdec ! fakesink",
                       "d.audio_0 ! queue ! audioconvert ! fakesink"});
    const QImage fourth = FirstPicture(path, 3, "jpegdec");
    EXPECT_TRUE(Near(Background(fourth), 0x6B2F8C)) << std::hex << Background(fourth);
    // Every text record in this file must begin with the same two bytes; a fix record would fail
    // this check.
    for (const auto& [stamp, bytes] : WalkTextRecords(zktest::ReadFile(path))) {
        EXPECT_EQ(bytes.left(2), QByteArray("S\x0A", 2));
    }
}

TEST_F(ZkrecordTest, DamagedVariantsOnRequest) {
    // Small, short recordings keep these damaged variants quick to make and read.
    const QStringList small{"--seconds", "1", "--size", "96x64", "--fps", "10"};
    const QByteArray whole = zktest::ReadFile(Record("whole.avi", small));
    const QByteArray noIndex = zktest::ReadFile(Record("noindex.avi", small + QStringList{"--no-index"}));
    EXPECT_TRUE(whole.contains("idx1"));
    EXPECT_FALSE(noIndex.contains("idx1"));
    // The text records are the same whether or not the file has an index, so WalkTextRecords finds
    // them by walking the data, not through idx1.
    EXPECT_EQ(WalkTextRecords(noIndex), WalkTextRecords(whole));

    const QByteArray zero = zktest::ReadFile(Record("zero.avi", small + QStringList{"--zero-sizes"}));
    // Offset 4 is the RIFF size, and the four bytes before "movi" are the size of the movi LIST;
    // both must read as zero.
    EXPECT_EQ(Get32(zero, 4), 0u);
    EXPECT_EQ(Get32(zero, zero.indexOf("movi") - 4), 0u);

    const QByteArray cut = zktest::ReadFile(Record("cut.avi", small + QStringList{"--cut", "50%"}));
    // A 50% cut keeps exactly half of the whole file's bytes, rounded down by the integer
    // division.
    EXPECT_EQ(cut.size(), whole.size() / 2);
    const auto cutRecords = WalkTextRecords(cut);
    EXPECT_FALSE(cutRecords.empty());
    // The cut file still holds some text records, but fewer than the whole recording.
    EXPECT_LT(cutRecords.size(), WalkTextRecords(whole).size());
}

TEST_F(ZkrecordTest, RefusesBadOptions) {
    // Each argument list is refused as bad use with exit code 2: seven record calls with a bad or
    // clashing option, "card" with no arguments, and the unknown command "fly".
    for (const QStringList& args :
         {QStringList{"record", "x.avi", "--channels", "5"},
          QStringList{"record", "x.avi", "--size", "321x240"},
          QStringList{"record", "x.avi", "--codec", "vp9"},
          QStringList{"record", "x.avi", "--origin", "95,10"},
          QStringList{"record", "x.avi", "--start", "2013-05-31"},
          QStringList{"record", "x.avi", "--channels", "2", "--video-from", "a.h264"},
          QStringList{"record", "x.avi", "--audio", "pcm", "--audio-from", "a.aac"},
          QStringList{"card"}, QStringList{"fly"}}) {
        const auto run = Zkrecord(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
    }
}

// Streams another encoder made are copied into the recorder's layout as they are, each access
// unit one chunk, with the driving records beside them.
TEST_F(ZkrecordTest, CopiesAnotherEncodersStreams) {
    // The other encoder makes 20 H.264 pictures at 10 fps with no B-frames and a keyframe at least
    // every 10 pictures, plus 20 buffers of mono AAC at 22050 Hz in ADTS framing.
    const QString front = m_dir.filePath("front.h264");
    const QString sound = m_dir.filePath("sound.aac");
    const auto encode = zktest::Run(
        "gst-launch-1.0",
        {"-q", "videotestsrc", "pattern=smpte", "num-buffers=20", "!",
         "video/x-raw,width=320,height=240,framerate=10/1", "!", "x264enc", "speed-preset=medium",
         "bframes=0", "key-int-max=10", "!", "video/x-h264,stream-format=byte-stream", "!",
         "filesink", "location=" + front, "audiotestsrc", "num-buffers=20", "!",
         "audio/x-raw,rate=22050,channels=1", "!", "avenc_aac", "!", "aacparse", "!",
         "audio/mpeg,stream-format=adts", "!", "filesink", "location=" + sound},
        60000);
    ASSERT_EQ(encode.exitCode, 0) << encode.err.constData();
    // Two seconds at 10 fps matches the 20 pictures encoded above.
    const QString path = Record("NORMAL_20260512_083000.avi",
                                {"--channels", "1", "--seconds", "2", "--fps", "10", "--size",
                                 "320x240", "--video-from", front, "--audio-from", sound});
    const QByteArray file = zktest::ReadFile(path);
    int pictures = 0;
    int sounds = 0;
    // With one camera, "00dc" chunks are its pictures and "01wb" chunks are the sound.
    for (const zktest::AviChunk& chunk : zktest::WalkChunks(file)) {
        pictures += chunk.id == "00dc";
        sounds += chunk.id == "01wb";
    }
    // Exactly 20 picture chunks: each encoded access unit became one chunk, with none split,
    // merged or added.
    EXPECT_EQ(pictures, 20);
    EXPECT_GT(sounds, 0);
    EXPECT_FALSE(WalkTextRecords(file).empty());
    // The picture after a keyframe is the other encoder's slice, byte for byte (the parser in
    // front of the writer adds an access unit delimiter before it).
    const std::vector<zktest::AviChunk> chunks = zktest::WalkChunks(file);
    const auto picture = [](const zktest::AviChunk& c) { return c.id == "00dc"; };
    // Finds the first picture chunk, then searches again from one past it, so second is the second
    // picture in the file.
    const auto second = std::find_if(std::find_if(chunks.begin(), chunks.end(), picture) + 1,
                                     chunks.end(), picture);
    ASSERT_NE(second, chunks.end());
    // The last three-byte start code in the chunk begins its final NAL unit, the slice; the
    // payload is everything after it.
    const qsizetype slice = second->data.lastIndexOf(QByteArray("\x00\x00\x01", 3));
    ASSERT_GT(slice, 0);
    const QByteArray payload = second->data.mid(slice + 3);
    // More than 100 bytes, so that finding the payload in the source stream cannot be a chance
    // match.
    ASSERT_GT(payload.size(), 100);
    EXPECT_TRUE(zktest::ReadFile(front).contains(payload));
    ExpectPlays(path, {"d.video_0 ! queue ! h264parse ! avdec_h264 ! fakesink",
                       "d.audio_0 ! queue ! aacparse ! avdec_aac ! fakesink"});
    // The sound's own rate reaches its header (samples per second of the audio strf).
    const qsizetype strf = file.indexOf("strf", file.indexOf("auds"));
    ASSERT_GT(strf, 0);
    // Offset 12 is past the 8-byte chunk header and the 2-byte format tag and 2-byte channel
    // count, which puts it at the 32-bit samples-per-second field.
    EXPECT_EQ(Get32(file, strf + 12), 22050u);
}

TEST_F(ZkrecordTest, DemoCardWithPrivatePartition) {
    const QString card = m_dir.filePath("card");
    const QString image = m_dir.filePath("card.img");
    // Asks for four finished recordings on a FAT-style card folder and a 256 MB image of the
    // private partition.
    const auto run = Zkrecord({"card", card, "--kvfs-image", image, "--size-mb", "256",
                               "--count", "4", "--fat", "--seconds", "1", "--size", "96x64",
                               "--fps", "10"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();

    zk::RecorderSettingData settings;
    // The card's setup.cfg must load as a recorder settings file.
    EXPECT_EQ(zk::LoadRecorderSettingFile(QDir(card).filePath("setup.cfg").toStdString(), settings),
              zk::SettingLoad::Loaded);
    // The settings file must be exactly 240 bytes.
    EXPECT_EQ(QFileInfo(QDir(card).filePath("setup.cfg")).size(), 240);

    // entryList sorts by name, so the finished recordings appear in time order; here each one
    // starts 61 seconds after the one before it (08:30:00, 08:31:01, 08:32:02, 08:33:03), spread
    // over the NORMAL, EVENT and PARKING folders.
    EXPECT_EQ(QDir(card + "/NORMAL").entryList({"NORMAL_*.avi"}, QDir::Files),
              QStringList({"NORMAL_20260512_083000.avi", "NORMAL_20260512_083303.avi"}));
    EXPECT_EQ(QDir(card + "/EVENT").entryList(QDir::Files),
              QStringList({"EVENT_20260512_083101.avi"}));
    EXPECT_EQ(QDir(card + "/PARKING").entryList(QDir::Files),
              QStringList({"PARKING_20260512_083202.avi"}));
    // Besides the four finished recordings, NORMAL holds exactly one recording still in progress,
    // and that file has no index.
    const QStringList inProgress = QDir(card + "/NORMAL").entryList({"DrvWA_*.avi"}, QDir::Files);
    ASSERT_EQ(inProgress.size(), 1);
    EXPECT_FALSE(zktest::ReadFile(card + "/NORMAL/" + inProgress[0]).contains("idx1"));

    // The private partition holds the same recordings, byte for byte.
    const auto list = zktest::Run(zktest::Program("kvfs"), {"ls", image, "EVENT"});
    ASSERT_EQ(list.exitCode, 0) << list.err.constData();
    EXPECT_TRUE(list.out.contains("EVENT_20260512_083101.avi"));
    const QString copy = m_dir.filePath("copy.avi");
    const auto get = zktest::Run(zktest::Program("kvfs"),
                                 {"get", image, "EVENT", "EVENT_20260512_083101.avi", copy});
    ASSERT_EQ(get.exitCode, 0) << get.err.constData();
    // The copy taken from the image must equal the card's file byte for byte.
    EXPECT_EQ(zktest::ReadFile(copy), zktest::ReadFile(card + "/EVENT/EVENT_20260512_083101.avi"));
}

}  // namespace
