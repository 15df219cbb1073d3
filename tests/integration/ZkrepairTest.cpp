// zkrepair on every damaged form the recorder simulator makes: the repaired file keeps every
// whole picture and text record, and plays frame for frame through a plain GStreamer pipeline
// that trusts the new index (as other players do).
#include "repair/AviRepair.h"
#include "recording/AviWriter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <gst/gst.h>

#include <QFile>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <map>

using namespace zktest;

namespace {

// Counts chunks by the first two characters of their ID, the stream number, so "00dc" counts under
// "00", "01wb" under "01", and so on.
std::map<QByteArray, int> CountByStream(const std::vector<AviChunk>& chunks) {
    std::map<QByteArray, int> counts;
    for (const AviChunk& c : chunks) {
        ++counts[c.id.left(2)];
    }
    return counts;
}

// Decodes every camera of a recording with avidemux (using its idx1) and counts the pictures.
std::vector<int> DecodedFrames(const QString& path, int cameras, bool mjpeg) {
    QString description = QStringLiteral("filesrc location=\"%1\" ! avidemux name=d").arg(path);
    for (int i = 0; i < cameras; ++i) {
        // signal-handoffs=true makes each fakesink emit "handoff" once per buffer, which is how
        // pictures are counted; sync=false lets the file play as fast as it decodes.
        description += QStringLiteral(" d.video_%1 ! queue ! %2 ! fakesink name=v%1 sync=false signal-handoffs=true")
                           .arg(i)
                           .arg(mjpeg ? QStringLiteral("jpegdec") : QStringLiteral("h264parse ! avdec_h264"));
    }
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    // Starts with one zero counter per camera, so a failed pipeline still returns a vector of the
    // expected length.
    std::vector<int> counts(static_cast<size_t>(cameras), 0);
    if (!pipeline) {
        ADD_FAILURE() << (error ? error->message : "no pipeline");
        g_clear_error(&error);
        return counts;
    }
    for (int i = 0; i < cameras; ++i) {
        GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), QStringLiteral("v%1").arg(i).toUtf8().constData());
        g_signal_connect(sink, "handoff",
                         G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer count) {
                             ++*static_cast<int*>(count);
                         }),
                         &counts[static_cast<size_t>(i)]);
        // gst_bin_get_by_name returns a new reference, released here; the pipeline keeps the sink
        // and its signal connection alive.
        gst_object_unref(sink);
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // Waits up to 60 seconds for end of stream or an error; a timeout returns null and is reported
    // as a failure.
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (!message || GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        ADD_FAILURE() << "the repaired file does not play: " << path.toStdString();
    }
    if (message) {
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    // The pipeline is set to NULL before it is released, so no streaming thread is still calling
    // handoff when the counters are returned.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return counts;
}

// One damaged-recording case: the recorder options, the damage options, and how the repaired file
// must be decoded.
struct RepairCase {
    const char* name;
    QStringList record;  // zkrecord options of the recording
    QStringList damage;  // and of its damage
    // cameras is the number of video streams; mjpeg chooses jpegdec over the H.264 parser and
    // decoder in DecodedFrames.
    int cameras;
    bool mjpeg;
};

// Makes gtest print a case by its name instead of dumping its bytes.
void PrintTo(const RepairCase& c, std::ostream* os) {
    *os << c.name;
}

class RepairCases : public ::testing::TestWithParam<RepairCase> {
protected:
    // GStreamer is set up once, before any case of the suite runs DecodedFrames.
    static void SetUpTestSuite() { gst_init(nullptr, nullptr); }
};

TEST_P(RepairCases, KeepsEveryWholePictureAndRecordAndPlays) {
    const RepairCase& c = GetParam();
    QTemporaryDir dir;
    const QString damaged = dir.filePath("NORMAL_20260512_083000.avi");
    // The recording and its damage are made by a single zkrecord call, with the damage options
    // after the recording's own.
    const RunResult made = zktest::Run(Program("zkrecord"), QStringList{"record", damaged} + c.record + c.damage);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QByteArray before = ReadFile(damaged);
    const std::vector<AviChunk> whole = WalkChunks(before);
    // Counts and chunks are taken from the damaged file, so they hold only the chunks that
    // survived the damage whole.
    const std::map<QByteArray, int> counts = CountByStream(whole);

    const RunResult repaired = zktest::Run(Program("zkrepair"), {damaged});
    ASSERT_EQ(repaired.exitCode, 0) << repaired.out.toStdString() << repaired.err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(repaired.out).object();
    const QString out = report.value("repaired").toString();
    // With no -o, the output sits beside the input with "_repaired" added before the extension.
    EXPECT_EQ(out, dir.filePath("NORMAL_20260512_083000_repaired.avi"));
    EXPECT_EQ(ReadFile(damaged), before) << "the recording itself is never touched";

    // Every whole chunk, in order, and nothing else.
    const QByteArray after = ReadFile(out);
    const std::vector<AviChunk> kept = WalkChunks(after);
    // Chunk count, IDs and payloads must all match the whole chunks of the damaged file, in the
    // same order.
    ASSERT_EQ(kept.size(), whole.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        ASSERT_EQ(kept[i].id, whole[i].id) << i;
        ASSERT_EQ(kept[i].data, whole[i].data) << i;
    }
    const QJsonArray frames = report.value("frames").toArray();
    ASSERT_EQ(frames.size(), c.cameras);
    for (int i = 0; i < c.cameras; ++i) {
        // The report's frame count for camera i must match that stream's chunk count; the stream
        // number is written with two digits, so 0 becomes "00".
        EXPECT_EQ(frames.at(i).toInt(), counts.at(QByteArray::number(i).rightJustified(2, '0')));
    }
    EXPECT_EQ(WalkTextRecords(after), WalkTextRecords(before));
    EXPECT_EQ(report.value("records").toInt(), static_cast<int>(WalkTextRecords(before).size()));

    if (c.damage.isEmpty()) {
        EXPECT_EQ(after, before) << "an intact recording comes out byte for byte";
    }
    // Sizes, counts and the index are whole again.
    EXPECT_EQ(Get32(after, 4), static_cast<uint32_t>(after.size() - 8));
    const qsizetype idx1 = after.lastIndexOf("idx1");
    ASSERT_GT(idx1, 0);
    // idx1 holds one 16-byte entry for each chunk kept.
    EXPECT_EQ(Get32(after, idx1 + 4), static_cast<uint32_t>(whole.size() * 16));
    const qsizetype avih = after.indexOf("avih");
    // The total-frames field sits 16 bytes into the avih body, after its 8-byte header, and must
    // equal the first camera's frame count.
    EXPECT_EQ(Get32(after, avih + 8 + 16), static_cast<uint32_t>(frames.at(0).toInt()));

    // Played by a pipeline that trusts the new index: every picture, frame for frame.
    const std::vector<int> decoded = DecodedFrames(out, c.cameras, c.mjpeg);
    for (int i = 0; i < c.cameras; ++i) {
        EXPECT_EQ(decoded[static_cast<size_t>(i)], frames.at(i).toInt()) << "camera " << i + 1;
    }
}

// Option sets shared by the cases; the damage options are added to them separately.
const QStringList kTwoH264Aac{"--seconds", "3", "--fps", "10", "--size", "160x120,128x96"};
const QStringList kOneMjpegPcm{"--seconds", "3", "--fps", "10", "--channels", "1", "--size", "160x120",
                               "--codec", "mjpeg", "--audio", "pcm"};
const QStringList kTwoMjpegAac{"--seconds", "2", "--fps", "10", "--size", "160x120,128x96", "--codec", "mjpeg"};
const QStringList kOneH264Pcm{"--seconds", "3", "--fps", "10", "--channels", "1", "--size", "160x120",
                              "--audio", "pcm"};

INSTANTIATE_TEST_SUITE_P(
    Damaged, RepairCases,
    ::testing::Values(
        RepairCase{"Intact", kTwoH264Aac, {}, 2, false},
        RepairCase{"Cut", kTwoH264Aac, {"--cut", "55%"}, 2, false},
        RepairCase{"NoIndex", kTwoH264Aac, {"--no-index"}, 2, false},
        RepairCase{"ZeroSizes", kTwoH264Aac, {"--zero-sizes"}, 2, false},
        RepairCase{"AllThree", kTwoH264Aac, {"--cut", "70%", "--no-index", "--zero-sizes"}, 2, false},
        RepairCase{"MjpegPcmAllThree", kOneMjpegPcm, {"--cut", "61%", "--no-index", "--zero-sizes"}, 1, true},
        RepairCase{"MjpegAacCut", kTwoMjpegAac, {"--cut", "40%"}, 2, true},
        RepairCase{"H264PcmZeroSizes", kOneH264Pcm, {"--zero-sizes", "--cut", "83%"}, 1, false}),
    [](const ::testing::TestParamInfo<RepairCase>& info) { return std::string(info.param.name); });

TEST(Zkrepair, DropsPicturesBeforeTheFirstKeyframe) {
    gst_init(nullptr, nullptr);
    QTemporaryDir dir;
    const QString source = dir.filePath("source.avi");
    // The source is written without an index, so its chunks are read by walking the data.
    ASSERT_EQ(zktest::Run(Program("zkrecord"), QStringList{"record", source} + kOneH264Pcm + QStringList{"--no-index"}).exitCode, 0);
    // The same pictures, the file starting with two that depend on earlier ones.
    const std::vector<AviChunk> chunks = WalkChunks(ReadFile(source));
    std::vector<QByteArray> pictures;
    for (const AviChunk& c : chunks) {
        if (c.id == "00dc") {
            pictures.push_back(c.data);
        }
    }
    ASSERT_GT(pictures.size(), 5u);
    zk::CAviWriter writer;
    zk::AviVideoStream camera;
    camera.width = 160;
    camera.height = 120;
    camera.rate = 10;
    // The new file has one 160x120 camera at 10 fps.
    ASSERT_TRUE(writer.Open(dir.filePath("late.avi"), {camera}, std::nullopt, true));
    // pictures[3] and pictures[4] open the file, with a text record between them, before every
    // picture from pictures[0] on.
    ASSERT_TRUE(writer.WriteVideoFrame(0, pictures[3], false));
    ASSERT_TRUE(writer.WriteTextRecord(0, "M\x80\x80\x80"));
    ASSERT_TRUE(writer.WriteVideoFrame(0, pictures[4], false));
    for (const QByteArray& picture : pictures) {
        ASSERT_TRUE(writer.WriteVideoFrame(0, picture, false));  // flags say nothing: the data does
    }
    ASSERT_TRUE(writer.Close());

    const RunResult repaired = zktest::Run(Program("zkrepair"), {dir.filePath("late.avi"), "-o", dir.filePath("fixed.avi")});
    ASSERT_EQ(repaired.exitCode, 0) << repaired.out.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(repaired.out).object();
    // The two leading pictures are dropped, and the frame count equals the number of source
    // pictures.
    EXPECT_EQ(report.value("streams").toArray().at(0).toObject().value("dropped").toInt(), 2);
    EXPECT_EQ(report.value("frames").toArray().at(0).toInt(), static_cast<int>(pictures.size()));
    EXPECT_EQ(report.value("records").toInt(), 1);  // the record between the dropped pictures stays
    const std::vector<AviChunk> kept = WalkChunks(ReadFile(dir.filePath("fixed.avi")));
    ASSERT_EQ(kept.size(), pictures.size() + 1);
    // After the drop, the text record is first (stream 01, since this file has only one camera and
    // no sound), followed by the source's first picture.
    EXPECT_EQ(kept[0].id, QByteArray("01tx"));
    EXPECT_EQ(kept[1].data, pictures[0]);
    // The fixed file must decode every kept picture.
    EXPECT_EQ(DecodedFrames(dir.filePath("fixed.avi"), 1, false)[0], static_cast<int>(pictures.size()));
}

// Header lists no recorder writes: deeply nested lists, and stream lists inside stream lists.
// A chunk whose ID is garbled ("00dX" for "00dc", "01Wb" for "01wb") is no picture or sound:
// it is left out of the copy and its index and listed as damage; the chunks after it stay.
TEST(Zkrepair, GarbledChunkIdsAreLeftOut) {
    QTemporaryDir dir;
    const QString source = dir.filePath("source.avi");
    ASSERT_EQ(zktest::Run(Program("zkrecord"), QStringList{"record", source} + kOneH264Pcm + QStringList{"--no-index"}).exitCode, 0);
    QByteArray bytes = ReadFile(source);
    // Counts the camera's pictures before the ID bytes are changed.
    const int pictures = CountByStream(WalkChunks(bytes))["00"];
    ASSERT_GT(pictures, 5);
    // Two pictures after the first keyframe, so only they are lost.
    std::vector<qsizetype> at{bytes.indexOf("movi")};
    for (int i = 0; i < 7; ++i) {
        at.push_back(bytes.indexOf("00dc", at.back() + 4));
    }
    // The fifth and seventh pictures are the ones damaged.
    const qsizetype first = at[5];
    const qsizetype second = at[7];
    // The fifth picture's ID becomes "00dX"; the seventh gets a 0x01 byte in place of 'd', which
    // the damage list shows as "00?c".
    bytes[first + 3] = 'X';
    bytes[second + 2] = '\x01';
    ASSERT_TRUE(WriteFile(source, bytes));

    const QString fixed = dir.filePath("fixed.avi");
    const RunResult repaired = zktest::Run(Program("zkrepair"), {source, "-o", fixed});
    ASSERT_EQ(repaired.exitCode, 0) << repaired.out.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(repaired.out).object();
    EXPECT_EQ(report.value("frames").toArray().at(0).toInt(), pictures - 2);
    const QStringList damage = report.value("damage").toVariant().toStringList();
    // The damage list names the garbled ID and its byte offset in the file.
    EXPECT_TRUE(damage.join('\n').contains(QStringLiteral("chunk \"00dX\" at byte %1").arg(first)))
        << damage.join('\n').toStdString();
    EXPECT_TRUE(damage.join('\n').contains(QStringLiteral("chunk \"00?c\"")));
    const QByteArray out = ReadFile(fixed);
    EXPECT_FALSE(out.contains("00dX"));
    EXPECT_EQ(CountByStream(WalkChunks(out))["00"], pictures - 2);
    for (const AviChunk& c : WalkChunks(out)) {
        // Only a camera picture, a sound chunk or a text record may remain; stream 01 is the sound
        // and 02 the text records.
        EXPECT_TRUE(c.id == "00dc" || c.id == "01wb" || c.id == "02tx") << c.id.constData();
    }
}

TEST(Zkrepair, HostileHeaderListsEndCleanly) {
    // Appends a 32-bit value in little-endian byte order.
    auto put32 = [](QByteArray& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            b.append(static_cast<char>(v >> (8 * i)));
        }
    };
    // A LIST's size counts its 4-byte type plus its body.
    auto list = [&](const char* type, const QByteArray& body) {
        QByteArray b("LIST");
        put32(b, static_cast<uint32_t>(body.size() + 4));
        return b + type + body;
    };
    auto riff = [&](const QByteArray& hdrl) {
        // Each hostile file holds the given hdrl and a movi list with a single empty picture
        // chunk.
        QByteArray body = "AVI " + list("hdrl", hdrl) + list("movi", QByteArray("00dc\0\0\0\0", 8));
        QByteArray b("RIFF");
        put32(b, static_cast<uint32_t>(body.size()));
        return b + body;
    };
    QByteArray avih("avih");
    put32(avih, 56);
    avih += QByteArray(56, '\0');
    // 100,000 nested lists: a reader that follows them all runs out of stack. Written outermost
    // first (list k from the inside holds k lists of 12 bytes each).
    QByteArray deep;
    // k counts down from 99,999 to 0, and each list's size is 12·k + 4: its type plus k nested
    // 12-byte list headers. For example, list k = 1 has size 16 and the innermost, k = 0, only its
    // type.
    for (int k = 100000 - 1; k >= 0; --k) {
        deep += "LIST";
        put32(deep, static_cast<uint32_t>(12 * k + 4));
        deep += "xxxx";
    }
    // Stream lists nested in stream lists, each with a header after the nested ones.
    QByteArray strh("strh");
    put32(strh, 56);
    strh += "vidsH264" + QByteArray(48, '\0');
    QByteArray nested = list("strl", strh);
    for (int i = 0; i < 150; ++i) {
        // Each pass wraps the previous strl in a new strl and adds one more header after it, 151
        // levels in all.
        nested = list("strl", nested + strh);
    }
    QTemporaryDir dir;
    for (const QByteArray& hdrl : {avih + deep, avih + nested}) {
        const QString path = dir.filePath("hostile.avi");
        ASSERT_TRUE(WriteFile(path, riff(hdrl)));
        zk::CAviRepair repair;
        zk::RepairReport report;
        // Both hostile headers must end with Nothing to repair and a reported error, without the
        // process crashing.
        EXPECT_EQ(repair.Diagnose(path, report), zk::RepairResult::Nothing);
        EXPECT_FALSE(report.error.isEmpty());
    }
}

TEST(Zkrepair, SavesNothingWhereNothingIsWholeAndRefusesBadUse) {
    QTemporaryDir dir;
    const QString recording = dir.filePath("rec.avi");
    ASSERT_EQ(zktest::Run(Program("zkrecord"), QStringList{"record", recording} + kOneH264Pcm).exitCode, 0);
    const QByteArray bytes = ReadFile(recording);

    struct Case {
        const char* name;
        QByteArray content;
    };
    const Case nothing[] = {
        {"not a recording", QByteArray(4096, 'x')},
        {"empty", QByteArray()},
        {"cut inside the headers", bytes.left(200)},
        {"cut before the first whole picture", bytes.left(bytes.indexOf("00dc") + 20)},
    };
    for (const Case& c : nothing) {
        const QString path = dir.filePath(QStringLiteral("broken.avi"));
        ASSERT_TRUE(WriteFile(path, c.content));
        const RunResult result = zktest::Run(Program("zkrepair"), {path});
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_FALSE(QJsonDocument::fromJson(result.out).object().value("error").toString().isEmpty()) << c.name;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("broken_repaired.avi"))) << c.name;
        // Only broken.avi itself may remain: a failed repair leaves no partial output or temporary
        // file behind.
        EXPECT_EQ(QDir(dir.path()).entryList({"broken*"}, QDir::Files).size(), 1) << c.name << ": no leftovers";
    }
    // Usage errors, and never the recording itself as output.
    EXPECT_EQ(zktest::Run(Program("zkrepair"), {"-x"}).exitCode, 2);
    // Two input files, a missing value after -o, or the input named as output are all refused as
    // bad use.
    EXPECT_EQ(zktest::Run(Program("zkrepair"), {recording, recording}).exitCode, 2);
    EXPECT_EQ(zktest::Run(Program("zkrepair"), {recording, "-o"}).exitCode, 2);
    EXPECT_EQ(zktest::Run(Program("zkrepair"), {recording, "-o", recording}).exitCode, 2);
    EXPECT_EQ(ReadFile(recording), bytes);
    // A FIFO named like a recording is refused at once, never waited on.
    const QString fifo = dir.filePath("fifo.avi");
    // Opening a FIFO for reading would block until something writes to it; the 10-second limit and
    // the finished check prove the tool returned without waiting.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const RunResult refused = zktest::Run(Program("zkrepair"), {fifo}, 10000);
    EXPECT_TRUE(refused.finished);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(QJsonDocument::fromJson(refused.out).object().value("error").toString(), "not a regular file");
    // No arguments and no display: the usage, not an abort in the window system.
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removes every display setting, so starting a window would fail; both runs must print the
        // usage and exit with 2 instead.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
            env.remove(QString::fromLatin1(name));
        }
        tool.setProcessEnvironment(env);
        // The same QProcess is started again only after the first run has finished.
        for (const QStringList& args : {QStringList{}, QStringList{"--gui", recording}}) {
            tool.start(Program("zkrepair"), args);
            ASSERT_TRUE(tool.waitForFinished(30000));
            EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit) << args.join(' ').toStdString();
            EXPECT_EQ(tool.exitCode(), 2) << args.join(' ').toStdString();
            EXPECT_TRUE(tool.readAllStandardError().contains("usage: zkrepair FILE"));
        }
    }
    // A second repair does not replace the first.
    EXPECT_EQ(zktest::Run(Program("zkrepair"), {recording}).exitCode, 0);
    const RunResult second = zktest::Run(Program("zkrepair"), {recording});
    EXPECT_EQ(QJsonDocument::fromJson(second.out).object().value("repaired").toString(), dir.filePath("rec_repaired_2.avi"));
}

}  // namespace
