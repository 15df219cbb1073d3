// zkrecord: the recorder simulator. Makes recordings in the recorder's AVI layout and demo
// cards, for the tests, the benchmarks and users who want to try the viewer without a card.
#include "DemoCard.h"
#include "Recorder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <map>

namespace {

constexpr const char* kUsage =
    "usage: zkrecord record OUT.avi [--channels 1-4] [--seconds S] [--size WxH[,WxH...]]\n"
    "                [--fps N] [--codec h264|mjpeg] [--preset NAME] [--audio pcm|aac|none]\n"
    "                [--gsensor m|s8|s10|none] [--gsensor-hz N] [--shock-at MS]\n"
    "                [--gps route|none] [--empty-text] [--origin LAT,LON]\n"
    "                [--start YYYYMMDD_HHMMSS]\n"
    "                [--cut BYTES|PERCENT%] [--no-index] [--zero-sizes]\n"
    "                [--video-from A.h264[,B.h264...] [--audio-from SOUND.aac]]\n"
    "       zkrecord card DIR [--kvfs-image IMG --size-mb N] [--count N] [--fat]\n"
    "                [--seconds S] [--size ...] [--fps N] [--codec ...] [--audio ...]\n"
    "                [--start YYYYMMDD_HHMMSS]\n";

// Exit code 2 marks a usage error. The reason, when one is given, is printed before the usage
// text.
int Usage(const QString& why = {}) {
    if (!why.isEmpty()) {
        std::fprintf(stderr, "zkrecord: %s\n", qPrintable(why));
    }
    std::fputs(kUsage, stderr);
    return 2;
}

// Options as "--name value" pairs, with flags that take no value.
struct Arguments {
    QStringList positional;
    std::map<QString, QString> values;
    QStringList flags;

    // An argument without a leading "--" is positional, and the names in flagNames take no value.
    // Any other option takes the next argument as its value, even when that argument starts with
    // "--". When an option is repeated, its last value wins. An option left at the end with no
    // value is an error.
    bool Parse(const QStringList& args, const QStringList& flagNames, QString* error) {
        for (int i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            if (!a.startsWith(QStringLiteral("--"))) {
                positional << a;
            } else if (flagNames.contains(a)) {
                flags << a;
            } else if (i + 1 < args.size()) {
                values[a] = args[++i];
            } else {
                *error = a + " needs a value";
                return false;
            }
        }
        return true;
    }
    // Removes the key it reads, so NoLeftovers can later report whatever no parser asked for. An
    // absent key yields the fallback. Callers that test isEmpty treat an explicitly empty value
    // the same as an absent one.
    QString Take(const QString& key, const QString& fallback = {}) {
        auto it = values.find(key);
        if (it == values.end()) {
            return fallback;
        }
        QString v = it->second;
        values.erase(it);
        return v;
    }
};

// Clears the list first, so the list always holds only the sizes parsed from this text. Spaces
// after the commas are allowed. Empty text fails because it splits into one empty part. A number
// too large for int converts to 0 and fails the lower bound.
bool ParseSizes(const QString& text, std::vector<QSize>& sizes) {
    sizes.clear();
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)x(\\d+)$"));
    for (const QString& part : text.split(',')) {
        const auto m = pattern.match(part.trimmed());
        if (!m.hasMatch()) {
            return false;
        }
        const int w = m.captured(1).toInt();
        const int h = m.captured(2).toInt();
        // Even sizes: the encoders work on 4:2:0 pictures.
        if (w < 16 || h < 16 || w > 4096 || h > 4096 || w % 2 || h % 2) {
            return false;
        }
        sizes.emplace_back(w, h);
    }
    return !sizes.empty();
}

// Returns an invalid QDateTime when the text does not match, and callers check isValid.
QDateTime ParseStart(const QString& text) {
    return QDateTime::fromString(text, QStringLiteral("yyyyMMdd_HHmmss"));
}

// The start time in a recorder file name, for example NORMAL_20120304_101500.avi.
QDateTime StartFromName(const QString& path) {
    // The stamp must come directly before the extension, and .AVI matches as well as .avi.
    static const QRegularExpression pattern(QStringLiteral("_(\\d{8}_\\d{6})\\.avi$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = pattern.match(QFileInfo(path).fileName());
    return m.hasMatch() ? ParseStart(m.captured(1)) : QDateTime();
}

// Options shared by both commands.
bool ParseRecording(Arguments& args, RecordOptions& r, QString* error) {
    bool ok = true;
    // A bad value records an error and clears ok, yet it is still returned and parsing goes on. A
    // later check can overwrite the error text.
    auto number = [&](const QString& key, double fallback, double low, double high) {
        const QString text = args.Take(key);
        if (text.isEmpty()) {
            return fallback;
        }
        bool good = false;
        const double v = text.toDouble(&good);
        if (!good || v < low || v > high) {
            *error = key + ": " + text + " is out of range";
            ok = false;
        }
        return v;
    };
    // Each fallback is the field's current value, so values the caller set beforehand act as
    // defaults. The cast truncates, so 2.5 channels becomes 2 and 29.97 fps becomes 29.
    r.channels = static_cast<int>(number("--channels", r.channels, 1, 4));
    r.seconds = number("--seconds", r.seconds, 0.1, 3600);
    r.fps = static_cast<int>(number("--fps", r.fps, 1, 60));
    const QString sizes = args.Take("--size");
    if (!sizes.isEmpty() && !ParseSizes(sizes, r.sizes)) {
        *error = "--size: " + sizes + " is not WxH[,WxH...] with even sides of 16 to 4096";
        return false;
    }
    const QString codec = args.Take("--codec", "h264");
    if (codec != "h264" && codec != "mjpeg") {
        *error = "--codec: h264 or mjpeg";
        return false;
    }
    r.codec = codec == "h264" ? "H264" : "MJPG";
    const QString audio = args.Take("--audio", "aac");
    static const std::map<QString, RecordOptions::Audio> kAudio{
        {"pcm", RecordOptions::Audio::Pcm},
        {"aac", RecordOptions::Audio::Aac},
        {"none", RecordOptions::Audio::None}};
    if (!kAudio.count(audio)) {
        *error = "--audio: pcm, aac or none";
        return false;
    }
    r.audio = kAudio.at(audio);
    static const QStringList kPresets{"ultrafast", "superfast", "veryfast", "faster", "fast",
                                      "medium", "slow", "slower", "veryslow"};
    r.preset = args.Take("--preset", "ultrafast");
    if (!kPresets.contains(r.preset)) {
        *error = "--preset: one of " + kPresets.join(", ");
        return false;
    }
    // This check depends on channels and codec being parsed above, so this order must be kept.
    const QString videoFrom = args.Take("--video-from");
    if (!videoFrom.isEmpty()) {
        r.videoFrom = videoFrom.split(',');
        if (r.videoFrom.size() != r.channels || r.codec != "H264") {
            *error = "--video-from: one H.264 stream per camera (--channels)";
            return false;
        }
    }
    r.audioFrom = args.Take("--audio-from");
    // This check depends on r.audio already being set.
    if (!r.audioFrom.isEmpty() && r.audio != RecordOptions::Audio::Aac) {
        *error = "--audio-from: AAC sound (--audio aac)";
        return false;
    }
    const QString start = args.Take("--start");
    if (!start.isEmpty()) {
        // Overrides the start taken from the file name or the caller's default.
        r.driving.startLocal = ParseStart(start);
        if (!r.driving.startLocal.isValid()) {
            *error = "--start: " + start + " is not YYYYMMDD_HHMMSS";
            return false;
        }
    }
    // The result reflects only failures from the number lambda, because every other failure has
    // already returned false.
    return ok;
}

// Only the record command calls this, so card rejects these options as unknown.
bool ParseDriving(Arguments& args, RecordOptions& r, QString* error) {
    const QString gsensor = args.Take("--gsensor", "m");
    static const std::map<QString, zk::GSensorFormat> kForms{
        {"m", zk::GSensorFormat::M},
        {"s8", zk::GSensorFormat::S8},
        {"s10", zk::GSensorFormat::S10},
        {"none", zk::GSensorFormat::None}};
    if (!kForms.count(gsensor)) {
        *error = "--gsensor: m, s8, s10 or none";
        return false;
    }
    r.driving.gsensor = kForms.at(gsensor);
    bool ok = true;
    r.driving.gsensorHz = args.Take("--gsensor-hz", "10").toInt(&ok);
    if (!ok || r.driving.gsensorHz < 1 || r.driving.gsensorHz > 100) {
        *error = "--gsensor-hz: 1 to 100";
        return false;
    }
    // The default of -1 is kept as given. Apart from being an integer, the value is not
    // range-checked.
    r.driving.shockAtMs = args.Take("--shock-at", "-1").toInt(&ok);
    if (!ok) {
        *error = "--shock-at: milliseconds";
        return false;
    }
    const QString gps = args.Take("--gps", "route");
    if (gps != "route" && gps != "none") {
        *error = "--gps: route or none";
        return false;
    }
    r.driving.gps = gps == "route";
    const QString origin = args.Take("--origin");
    if (!origin.isEmpty()) {
        const QStringList parts = origin.split(',');
        bool okLat = false;
        bool okLon = false;
        r.driving.originLat = parts.value(0).toDouble(&okLat);
        r.driving.originLon = parts.value(1).toDouble(&okLon);
        if (parts.size() != 2 || !okLat || !okLon || std::abs(r.driving.originLat) > 85 ||
            std::abs(r.driving.originLon) > 180) {
            *error = "--origin: LAT,LON in signed degrees";
            return false;
        }
    }
    const QString cut = args.Take("--cut");
    if (!cut.isEmpty()) {
        // "50%" sets cutPercent to 50 and "100%" is rejected. A plain byte offset sets
        // damage.cutAt and leaves cutPercent at -1.
        if (cut.endsWith('%')) {
            r.cutPercent = cut.chopped(1).toInt(&ok);
            ok = ok && r.cutPercent >= 0 && r.cutPercent < 100;
        } else {
            r.damage.cutAt = cut.toLongLong(&ok);
            ok = ok && r.damage.cutAt >= 0;
        }
        if (!ok) {
            *error = "--cut: a byte offset or a percentage";
            return false;
        }
    }
    r.emptyText = args.flags.contains("--empty-text");
    r.damage.dropIndex = args.flags.contains("--no-index");
    r.damage.zeroSizes = args.flags.contains("--zero-sizes");
    return true;
}

// Only valued options are checked, and flags are not. The map keeps its keys sorted, so the
// leftover reported is the lowest-sorting name.
bool NoLeftovers(const Arguments& args, QString* error) {
    if (!args.values.empty()) {
        *error = "unknown option " + args.values.begin()->first;
        return false;
    }
    return true;
}

int Record(const QStringList& rest) {
    Arguments args;
    QString error;
    if (!args.Parse(rest, {"--no-index", "--zero-sizes", "--empty-text"}, &error)) {
        return Usage(error);
    }
    if (args.positional.size() != 1) {
        return Usage();
    }
    const QString out = args.positional[0];
    RecordOptions r;
    // The start is taken from the output name first, then the fixed time if the name has none. It
    // is set before the parsers run so that --start can override it.
    r.driving.startLocal = StartFromName(out);
    if (!r.driving.startLocal.isValid()) {
        r.driving.startLocal = ParseStart(QStringLiteral("20120304_101500"));
    }
    if (!ParseRecording(args, r, &error) || !ParseDriving(args, r, &error) ||
        !NoLeftovers(args, &error)) {
        return Usage(error);
    }
    // Exit code 1 means the recording failed, and 0 means it succeeded.
    if (!RecordRecording(out, r, &error)) {
        std::fprintf(stderr, "zkrecord: %s: %s\n", qPrintable(out), qPrintable(error));
        return 1;
    }
    return 0;
}

int Card(const QStringList& rest) {
    Arguments args;
    QString error;
    if (!args.Parse(rest, {"--fat"}, &error)) {
        return Usage(error);
    }
    if (args.positional.size() != 1) {
        return Usage();
    }
    CardOptions card;
    card.folder = args.positional[0];
    card.kvfsImage = args.Take("--kvfs-image");
    bool ok = true;
    card.imageSizeMB = args.Take("--size-mb", "512").toInt(&ok);
    // Only a lower bound is enforced here.
    if (!ok || card.imageSizeMB < 16) {
        return Usage("--size-mb: at least 16");
    }
    card.count = args.Take("--count", "6").toInt(&ok);
    if (!ok || card.count < 0 || card.count > 1000) {
        return Usage("--count: 0 to 1000");
    }
    card.fatRecordings = args.flags.contains("--fat");
    // Set before ParseRecording so that 15 seconds and this start time become this command's
    // defaults.
    card.recording.seconds = 15;
    card.recording.driving.startLocal = ParseStart(QStringLiteral("20260512_083000"));
    if (!ParseRecording(args, card.recording, &error) || !NoLeftovers(args, &error)) {
        return Usage(error);
    }
    // Copied after parsing so that --start takes effect.
    card.firstStart = card.recording.driving.startLocal;
    return MakeDemoCard(card);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // Drops the program name, then the first remaining argument selects the command.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        return Usage();
    }
    const QString command = args.takeFirst();
    if (command == "record") {
        return Record(args);
    }
    if (command == "card") {
        return Card(args);
    }
    return Usage();
}
