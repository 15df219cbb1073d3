/*
 * Runs the recording, events and play commands, each opening one recording the way the main
 * window's player does and printing one compact JSON line. Source turns the arguments into either
 * a plain file path or a file of a card's private partition, finding that file's name from its
 * number; ProbePlayer then opens it through a CQELPlayer attached to two CountingWindow panes.
 * recording dumps video pins, audio codec, duration, GPS and G-sensor samples; events reports
 * G-sensor events at the configured threshold with the nearest valid fix; play runs the player for
 * a while and reports frames, position, state and any captured pictures.
 */
#include "playback/QELPlayer.h"
#include "ProbePlayback.h"

#include "card/DiskAccess.h"
#include "core/config/ViewerConfig.h"
#include "drivingdata/GSensorEvents.h"
#include "kvfs_system.h"

#include <unistd.h>

#include "drivingdata/QELTextData.h"
#include "kvfs.h"
#include "playback/FrameCapture.h"
#include "playback/QELPlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// A pane that only counts the pictures it is given.
class CountingWindow : public zk::IQELVideoWindow {
public:
    // Reports an empty size, and each presented picture only increments frames; the count is
    // atomic and read with load() for the report.
    QSize PaneSize() const override { return {}; }
    void PresentFrame(const QImage&) override { ++frames; }
    std::atomic<int> frames{0};
};

// Unlike the catalogue version, a key with no value stays in ARGS; Source::Open then sees an extra
// argument and fails, so "clip.qel --seconds" leaves two arguments and prints the usage.
bool TakeOption(QStringList& args, const QString& key, QString* value) {
    const qsizetype at = args.indexOf(key);
    if (at < 0 || at + 1 >= args.size()) {
        return false;
    }
    *value = args.at(at + 1);
    args.remove(at, 2);
    return true;
}

void Print(const QJsonObject& json) {
    std::printf("%s\n", QJsonDocument(json).toJson(QJsonDocument::Compact).constData());
}

// The open source of a recording: a file, or a file of a private partition.
struct Source {
    QString path;           // file path, or the recording's name on the partition
    // Engaged only while a partition is open; the destructor closes it.
    std::optional<KvFSDevice> device;
    // -1 for a plain file, the --file number otherwise.
    int32_t fileNumber = -1;

    ~Source() {
        if (device) {
            ZK_KvFS_Device_Close(&*device);
        }
    }

    // Either takes --kvfs, --folder and --file and then needs no argument left, or takes exactly
    // one remaining argument as the file path; the caller's own options must already be removed.
    bool Open(QStringList& args) {
        QString disk;
        QString folder;
        QString file;
        if (TakeOption(args, QStringLiteral("--kvfs"), &disk)) {
            if (!TakeOption(args, QStringLiteral("--folder"), &folder) ||
                !TakeOption(args, QStringLiteral("--file"), &file)) {
                return false;
            }
            // The device is emplaced before opening so the open call can fill it, and reset on
            // each failure so the destructor closes only an opened partition.
            device.emplace();
            const zk::CardDevice raw = zk::OpenCardDevice(QFile::encodeName(disk).toStdString(), false);
            if (raw.fd < 0) {
                device.reset();
                std::fprintf(stderr, "zkprobe: %s\n", raw.error.c_str());
                return false;
            }
            // The raw descriptor is closed as soon as the open call returns, whether it succeeded
            // or not.
            const int opened = ZK_KvFS_Device_Open_Fd(raw.fd, 0, &*device);
            close(raw.fd);
            if (opened != 0) {
                device.reset();
                std::fprintf(stderr, "zkprobe: %s: no private partition\n", qPrintable(disk));
                return false;
            }
            // A --file value that is not a number reads as 0.
            fileNumber = file.toInt();
            // The name of the file with that number.
            KvFSFileList list{};
            list.capacity = KVFS_LIST_CAPACITY;
            // The listing is read in batches: the cursor starts at 1 and each call returns how
            // many entries it filled, until it returns 0 or less. A name is taken from every
            // matching entry, so with duplicates the last one wins.
            int32_t cursor = 1;
            const QByteArray folderName = folder.toUtf8();
            for (int n; (n = ZK_KvFS_Get_FileList(&*device, folderName.constData(), &cursor, &list, 0)) > 0;) {
                for (int i = 0; i < n; ++i) {
                    if (list.entries[i].fileNumber == fileNumber) {
                        // strnlen stops at KVFS_NAME_SIZE, so a name that fills the whole field
                        // without a terminating zero is still read within it.
                        path = QString::fromUtf8(list.entries[i].name,
                                                 static_cast<qsizetype>(strnlen(list.entries[i].name, KVFS_NAME_SIZE)));
                    }
                }
            }
            // An empty path means no entry had that number.
            if (path.isEmpty()) {
                std::fprintf(stderr, "zkprobe: no file %d in %s\n", fileNumber, qPrintable(folder));
                return false;
            }
            // Any leftover argument, such as a file path as well, fails here; the open partition
            // is then closed by the destructor.
            return args.isEmpty();
        }
        if (args.size() != 1) {
            return false;
        }
        // Plain file mode: the one argument left is the path, and fileNumber stays -1.
        path = args.takeFirst();
        return true;
    }

    // Null for a plain file, which is what the player receives in that case.
    KvFSDevice* dev() { return device ? &*device : nullptr; }
};

// The player as the main window sets it up, with two counting panes and the sound to a fake
// sink unless ZK_AUDIO_SINK names another.
struct ProbePlayer {
    CountingWindow pane1;
    CountingWindow pane2;
    zk::CQELPlayer player;

    bool Open(Source& source) {
        // The default sink is set only when ZK_AUDIO_SINK is unset or empty, and before the player
        // opens.
        if (qEnvironmentVariableIsEmpty("ZK_AUDIO_SINK")) {
            qputenv("ZK_AUDIO_SINK", "fakesink");
        }
        // Both panes are attached before Open, and each keeps its own frame count.
        player.Attach(&pane1, &pane2);
        player.setParseOption(false);
        // Passes the path or partition name, the device (null for a plain file) and the file
        // number (-1 for a plain file).
        return player.Open(source.path, source.dev(), source.fileNumber);
    }
};

int Usage() {
    std::fprintf(stderr,
                 "usage: zkprobe recording (FILE | --kvfs DISK --folder NAME --file N)\n"
                 "       zkprobe play FILE [--seconds S] [--rate R] [--seek MS] [--capture DIR]\n");
    return 2;
}

// Lists the parse filter's output pins whose names contain "Video" (case-sensitive); no graph or
// no parse filter gives an empty array. gst_pad_get_name returns a copy, which is freed with
// g_free after each pin.
QJsonArray PinNames(const zk::CQELPlaybackGraph* graph) {
    QJsonArray pins;
    if (graph && graph->parseFilter()) {
        for (GstPad* pin : graph->parseFilter()->OutputPins()) {
            gchar* name = gst_pad_get_name(pin);
            if (std::strstr(name, "Video")) {
                pins.append(QString::fromUtf8(name));
            }
            g_free(name);
        }
    }
    return pins;
}

}  // namespace

int RunRecordingCommand(QStringList args) {
    Source source;
    if (!source.Open(args)) {
        return Usage();
    }
    ProbePlayer probe;
    zk::CQELPlayer& player = probe.player;
    if (!probe.Open(source)) {
        std::fprintf(stderr, "zkprobe: %s: cannot be opened\n", qPrintable(source.path));
        // A recording that cannot be opened still prints every key, with empty or zero values, and
        // exits 1.
        Print(QJsonObject{{"video_pins", QJsonArray()}, {"audio", QJsonValue()},
                          {"duration_ms", 0}, {"gps", QJsonArray()}, {"gsensor", QJsonArray()}});
        return 1;
    }
    zk::CQELTextData data;
    // Reads the player's driving records into the GPS and G-sensor lists.
    zk::LoadDrivingData(*player.DrivingRecords(), data);
    QJsonArray gps;
    for (const zk::CQELGPSData& f : data.m_gps) {
        gps.append(QJsonObject{{"stamp", static_cast<qint64>(f.stamp)}, {"valid", f.valid},
                               {"lat", f.latitude}, {"lon", f.longitude}, {"speed", f.speed},
                               {"course", f.course}, {"year", f.year}, {"month", f.month},
                               {"day", f.day}, {"hour", f.hour}, {"minute", f.minute},
                               {"second", f.second}});
    }
    QJsonArray gsensor;
    for (const zk::GSensorSample& s : data.m_gsensor) {
        gsensor.append(QJsonObject{{"stamp", static_cast<qint64>(s.stamp)}, {"x", s.x},
                                   {"y", s.y}, {"z", s.z}, {"kind", s.kind}});
    }
    const zk::CStreamParseFilter* parse = player.graph()->parseFilter();
    // audio stays null when the stream has no audio, and is pcm or aac otherwise.
    QJsonValue audio;
    if (parse->info().Audio()) {
        audio = parse->audioIsPcm() ? QStringLiteral("pcm") : QStringLiteral("aac");
    }
    Print(QJsonObject{{"video_pins", PinNames(player.graph())},
                      {"audio", audio},
                      {"duration_ms", static_cast<qint64>(player.GetDurationMs())},
                      {"gps", gps},
                      {"gsensor", gsensor}});
    return 0;
}

int RunEventsCommand(QStringList args, const QString& configPath) {
    // The configuration is loaded first, only for the G-sensor event threshold.
    zk::CViewerConfig& config = *zk::CViewerConfig::GetInstance();
    if (configPath.isEmpty()) {
        config.Load(QStringLiteral("viewerconfig.cfg"));
    } else {
        config.LoadFile(configPath);
    }
    Source source;
    if (!source.Open(args)) {
        std::fprintf(stderr, "usage: zkprobe events (FILE | --kvfs DISK --folder NAME --file N)\n");
        return 2;
    }
    ProbePlayer probe;
    if (!probe.Open(source)) {
        std::fprintf(stderr, "zkprobe: %s: cannot be opened\n", qPrintable(source.path));
        Print(QJsonObject{{"events", QJsonArray()}});
        return 1;
    }
    zk::CQELTextData data;
    zk::LoadDrivingData(*probe.player.DrivingRecords(), data);
    const double threshold = config.gsensorEventThreshold();
    QJsonArray events;
    // Events found at the configured threshold, each paired with the valid GPS fix nearest its
    // stamp; lat and lon are null when there is no such fix.
    for (const zk::GSensorEvent& event : zk::FindGSensorEvents(data.m_gsensor, threshold)) {
        const zk::CQELGPSData* fix = zk::NearestValidFix(data, event.stampMs);
        events.append(QJsonObject{
            {"stamp_ms", static_cast<qint64>(event.stampMs)},
            {"strength", event.strength},
            {"lat", fix ? QJsonValue(zk::DecimalDegrees(fix->latitude)) : QJsonValue()},
            {"lon", fix ? QJsonValue(zk::DecimalDegrees(fix->longitude)) : QJsonValue()}});
    }
    Print(QJsonObject{{"events", events}, {"threshold", threshold}});
    return 0;
}

int RunPlayCommand(QStringList args) {
    // Plays for 2 seconds unless --seconds says otherwise; the options are taken before
    // Source::Open so only the file is left.
    QString seconds = QStringLiteral("2");
    QString rate;
    QString seek;
    QString captureDir;
    TakeOption(args, QStringLiteral("--seconds"), &seconds);
    TakeOption(args, QStringLiteral("--rate"), &rate);
    TakeOption(args, QStringLiteral("--seek"), &seek);
    TakeOption(args, QStringLiteral("--capture"), &captureDir);
    Source source;
    if (!source.Open(args)) {
        return Usage();
    }
    ProbePlayer probe;
    zk::CQELPlayer& player = probe.player;
    const bool opened = probe.Open(source);
    QJsonArray files;
    if (opened) {
        // Seek and rate are applied before Play.
        if (!seek.isEmpty()) {
            player.SeekMs(seek.toInt());
        }
        if (!rate.isEmpty()) {
            player.SetRate(rate.toFloat());
        }
        player.Play();
        QElapsedTimer timer;
        timer.start();
        // Seconds become whole milliseconds: 1.5 gives 1500, and text that is not a number gives
        // 0, which skips the wait loop.
        const qint64 wait = static_cast<qint64>(seconds.toDouble() * 1000);
        // Waits while letting queued events run, up to 20 ms at a time, with a 5 ms sleep between
        // passes.
        while (timer.elapsed() < wait) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        // Pauses before any capture and before the report.
        if (player.graph()) {
            player.graph()->Pause();
        }
        if (!captureDir.isEmpty() && player.graph()) {
            QDir().mkpath(captureDir);
            // The base is the capture folder, the file name without its last suffix, and _CH:
            // clip.qel gives <dir>/clip_CH.
            const QString base = QDir(captureDir).filePath(QFileInfo(source.path).completeBaseName() + "_CH");
            // One picture per video pin of the graph, each filled by CaptureFrame with its pin
            // index.
            std::vector<QImage> pictures(static_cast<size_t>(player.graph()->videoPinCount()));
            for (size_t i = 0; i < pictures.size(); ++i) {
                player.CaptureFrame(static_cast<int>(i), pictures[i]);
            }
            for (const QString& file : zk::SaveCapture(base, pictures)) {
                files.append(file);
            }
        }
    }
    zk::CQELPlaybackGraph* graph = player.graph();
    // Without a graph, state reads NoFile and rate 1.0; frames lists pane1 then pane2.
    Print(QJsonObject{{"opened", opened},
                      {"frames", QJsonArray{probe.pane1.frames.load(), probe.pane2.frames.load()}},
                      {"position_ms", static_cast<qint64>(player.GetPositionMs())},
                      {"duration_ms", static_cast<qint64>(player.GetDurationMs())},
                      {"state", graph ? graph->state() : zk::NoFile},
                      {"rate", graph ? static_cast<double>(graph->rate()) : 1.0},
                      {"files", files}});
    return opened ? 0 : 1;
}
