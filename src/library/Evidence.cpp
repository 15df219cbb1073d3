// The evidence package: the recordings of an incident with checksums, the route, the driving
// data and a report that reads without the viewer.
#include "library/Evidence.h"

#include "card/DiskAccess.h"
#include "drivingdata/GSensorEvents.h"
#include "drivingdata/QELTextData.h"
#include "kvfs.h"
#include "kvfs_system.h"
#include "library/QELFileManager.h"
#include "platform/NewFile.h"
#include "platform/RegularFile.h"
#include "playback/AviFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

namespace zk {

namespace {

// Copies go through one heap buffer of this many bytes (256 KiB), allocated once per package and
// reused for every recording, whether it is read from the card or from a file.
constexpr int kBlock = 262144;

// A recording once it is in the package.
struct Packed {
    // The catalogue entry as requested, kept for the report's kind, start and size columns.
    EvidenceItem item;
    // The recording's name inside the package: SafeFileName of its own name, made unique among the
    // recordings packed before it.
    QString fileName;
    // Hex SHA-256 of the bytes exactly as written to the package, reused for SHA256SUMS so the
    // file is never hashed twice.
    QByteArray sha256;  // hex
    // Driving data parsed from the package's own copy, so the report, GPX and CSV describe the
    // hashed bytes.
    CQELTextData data;
    // Events found at the request's threshold; empty when the copy could not be read back.
    std::vector<GSensorEvent> events;
    // From the first video stream with a nonzero rate; stays 0 when there is none or the file does
    // not parse.
    int64_t durationMs = 0;
};

// The card's private partition, opened read-only for the package's own use.
class PrivateCard {
public:
    // The device is closed only when Open succeeded, so an unused or failed PrivateCard releases
    // nothing.
    ~PrivateCard() {
        if (m_open) {
            ZK_KvFS_Device_Close(&m_device);
        }
    }
    // Called at most once per package: MakeEvidencePackage opens the card lazily at its first card
    // item and keeps it open for the rest.
    bool Open(const QByteArray& diskPath, QString* why) {
        const CardDevice card = OpenCardDevice(diskPath.toStdString(), false);
        if (card.fd < 0) {
            *why = QString::fromStdString(card.error);
            return false;
        }
        // The descriptor is closed right after this attempt whether it succeeded or not; m_open
        // alone decides whether the destructor closes the device.
        m_open = ZK_KvFS_Device_Open_Fd(card.fd, 0, &m_device) == 0;
        close(card.fd);
        if (!m_open) {
            *why = QStringLiteral("the card's private partition cannot be opened");
        }
        return m_open;
    }
    // Used only after Open has returned true.
    KvFSDevice* get() { return &m_device; }

private:
    KvFSDevice m_device{};
    bool m_open = false;
};

// Reads a recording's driving data and length from its copy in the package.
void ReadRecording(const QString& path, Packed& packed, double threshold) {
    // Reads the copy in the package rather than the source, so what is reported matches what was
    // hashed; on failure to open, data, duration and events all stay empty.
    const int fd = OpenRegularFile(QFile::encodeName(path).constData());
    if (fd < 0) {
        return;
    }
    AviInfo info;
    // Records are parsed only from a file that parses as AVI; otherwise the events below are found
    // over an empty sample list.
    if (ParseAvi(FileAviSource(fd), info) == AviParse::Ok) {
        for (const AviTextRecord& record : info.records) {
            packed.data.ParseRecord(reinterpret_cast<const uint8_t*>(record.bytes.data()),
                                    record.stampMs, static_cast<uint32_t>(record.bytes.size()));
        }
        for (const AviStream& stream : info.streams) {
            if (stream.type == AviStream::Type::Video && stream.rate != 0) {
                // Frames times scale over rate, in milliseconds: 1800 frames at scale 1, rate 30
                // give 60000 ms. The cast comes first so the product is taken in 64 bits, and a
                // zero rate is skipped so nothing divides by zero.
                packed.durationMs = static_cast<int64_t>(stream.length) * stream.scale * 1000 /
                                    stream.rate;
                break;
            }
        }
    }
    close(fd);
    packed.events = FindGSensorEvents(packed.data.m_gsensor, threshold);
}

// The fix's moment in UTC: the recorder keeps its hours 9 ahead of what the satellites sent.
QDateTime FixTimeUtc(const CQELGPSData& fix) {
    // The year is sent as two digits. A fix without a date has all zeros here, month 0 is not a
    // valid date, and the null result makes the GPX leave out <time>.
    const QDate date(2000 + fix.year, fix.month, fix.day);
    if (!date.isValid()) {
        return {};
    }
    // Since Parse does not wrap the hour, adding seconds to midnight handles any value: sent
    // 20:30:00 is stored as hour 29, and (29 - 9) * 3600 + 1800 gives 20:30 UTC on the fix's date.
    return QDateTime(date, QTime(0, 0), Qt::UTC)
        .addSecs((fix.hour - 9) * 3600 + fix.minute * 60 + fix.second);
}

// Used for text placed in both the HTML report and the GPX XML, in element bodies and in attribute
// values.
QString Escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Fixed-point with the given number of decimals: Number(12.36, 1) is "12.4".
QString Number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// One <trk> per recording, named by its package file name, with one <trkpt> per valid fix; a
// recording without a valid fix still gets an empty segment.
QByteArray Gpx(const std::vector<Packed>& packed, const QString& version) {
    QString out = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"zkviewer %1\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
        "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\">\n")
                      .arg(Escaped(version));
    for (const Packed& p : packed) {
        out += QStringLiteral("  <trk>\n    <name>%1</name>\n    <trkseg>\n").arg(Escaped(p.fileName));
        for (const CQELGPSData& fix : p.data.m_gps) {
            if (!fix.valid) {
                continue;
            }
            out += QStringLiteral("      <trkpt lat=\"%1\" lon=\"%2\">")
                       .arg(Number(DecimalDegrees(fix.latitude), 7), Number(DecimalDegrees(fix.longitude), 7));
            const QDateTime at = FixTimeUtc(fix);
            if (at.isValid()) {
                out += QStringLiteral("<time>%1</time>").arg(at.toString(Qt::ISODate));
            }
            // Speed in metres per second, course in degrees, as the track point extension has them.
            out += QStringLiteral("<extensions><gpxtpx:TrackPointExtension><gpxtpx:speed>%1"
                                  "</gpxtpx:speed><gpxtpx:course>%2</gpxtpx:course>"
                                  "</gpxtpx:TrackPointExtension></extensions></trkpt>\n")
                       .arg(Number(fix.speed / 3.6, 3), Number(fix.course, 1));
        }
        out += QStringLiteral("    </trkseg>\n  </trk>\n");
    }
    out += QStringLiteral("</gpx>\n");
    return out.toUtf8();
}

// A field is quoted only if it holds a comma, a quote or a newline, and inner quotes are doubled:
// a"b,c becomes "a""b,c". Only file names pass through it; every other CSV field is a number.
QString CsvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n'))) {
        return text;
    }
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// Ten columns: GPS rows leave x, y and z empty, G-sensor rows leave the four GPS columns and
// course empty.
QByteArray Csv(const std::vector<Packed>& packed) {
    QString out = QStringLiteral("recording,stamp_ms,type,lat,lon,speed_kmh,course,x,y,z\n");
    for (const Packed& p : packed) {
        const QString name = CsvField(p.fileName);
        // Both kinds of record in stamp order, a fix before the samples of its millisecond.
        auto fix = p.data.m_gps.begin();
        auto sample = p.data.m_gsensor.begin();
        // A two-list merge that keeps arrival order within each list; ties go to the fix because
        // of the <= below. For a fix at 1000 ms and samples at 1000 and 1100 ms, the rows are gps
        // 1000, gsensor 1000, gsensor 1100.
        while (fix != p.data.m_gps.end() || sample != p.data.m_gsensor.end()) {
            if (fix != p.data.m_gps.end() &&
                (sample == p.data.m_gsensor.end() || fix->stamp <= sample->stamp)) {
                // An invalid fix still gets a row with its stamp, speed and course, but its
                // latitude and longitude are left empty.
                const bool valid = fix->valid != 0;
                out += QStringLiteral("%1,%2,gps,%3,%4,%5,%6,,,\n")
                           .arg(name)
                           .arg(fix->stamp)
                           .arg(valid ? Number(DecimalDegrees(fix->latitude), 7) : QString(),
                                valid ? Number(DecimalDegrees(fix->longitude), 7) : QString(),
                                Number(fix->speed, 1), Number(fix->course, 1));
                ++fix;
            } else {
                out += QStringLiteral("%1,%2,gsensor,,,,,%3,%4,%5\n")
                           .arg(name)
                           .arg(sample->stamp)
                           .arg(sample->x)
                           .arg(sample->y)
                           .arg(sample->z);
                ++sample;
            }
        }
    }
    return out.toUtf8();
}

// A line graph as inline SVG: series of (x, y) points over the given ranges.
QString SvgGraph(const QString& title, const std::vector<std::vector<std::pair<double, double>>>& series,
                 const QStringList& colours, double xMax, double yMin, double yMax,
                 const std::vector<double>& marks) {
    // Fixed 720 by 160 pixel canvas; values are mapped into it linearly.
    constexpr int kWidth = 720;
    constexpr int kHeight = 160;
    // Degenerate ranges fall back to a span of 1 so the mapping below never divides by zero.
    const double xSpan = xMax > 0 ? xMax : 1;
    const double ySpan = yMax > yMin ? yMax - yMin : 1;
    QString svg = QStringLiteral("<figure><figcaption>%1</figcaption><svg xmlns=\"http://www.w3.org/2000/svg\" "
                                 "width=\"%2\" height=\"%3\" viewBox=\"0 0 %2 %3\">"
                                 "<rect width=\"%2\" height=\"%3\" fill=\"#f6f6f6\" stroke=\"#999\"/>")
                      .arg(Escaped(title))
                      .arg(kWidth)
                      .arg(kHeight);
    for (double mark : marks) {
        // A mark at 30000 ms on a 60000 ms graph lands at x = 360.0.
        const double x = mark / xSpan * kWidth;
        svg += QStringLiteral("<line class=\"event\" x1=\"%1\" y1=\"0\" x2=\"%1\" y2=\"%2\" stroke=\"#d00\" "
                              "stroke-dasharray=\"4 3\"/>")
                   .arg(Number(x, 1))
                   .arg(kHeight);
    }
    for (size_t i = 0; i < series.size(); ++i) {
        QStringList points;
        for (const auto& [x, y] : series[i]) {
            // The y axis is flipped for SVG: yMin maps to 160, the bottom, and yMax to 0, the top.
            points << Number(x / xSpan * kWidth, 1) + QLatin1Char(',') +
                          Number(kHeight - (y - yMin) / ySpan * kHeight, 1);
        }
        // A series with no points draws nothing; series past the given colours are drawn in #333.
        if (!points.isEmpty()) {
            svg += QStringLiteral("<polyline fill=\"none\" stroke=\"%1\" stroke-width=\"1.5\" points=\"%2\"/>")
                       .arg(colours.value(static_cast<int>(i), QStringLiteral("#333")), points.join(QLatin1Char(' ')));
        }
    }
    return svg + QStringLiteral("</svg></figure>\n");
}

// The route of every recording, and its events, as inline SVG.
QString SvgRoute(const std::vector<Packed>& packed) {
    // The bounds start inverted, so the first valid fix sets all four; if none is found, minLat
    // stays above maxLat.
    double minLat = 90, maxLat = -90, minLon = 180, maxLon = -180;
    for (const Packed& p : packed) {
        for (const CQELGPSData& fix : p.data.m_gps) {
            if (fix.valid) {
                const double lat = DecimalDegrees(fix.latitude);
                const double lon = DecimalDegrees(fix.longitude);
                minLat = std::min(minLat, lat);
                maxLat = std::max(maxLat, lat);
                minLon = std::min(minLon, lon);
                maxLon = std::max(maxLon, lon);
            }
        }
    }
    if (minLat > maxLat) {
        return QStringLiteral("<p>No valid GPS fix: there is no route.</p>\n");
    }
    constexpr double kSize = 480;
    // Degrees of longitude are shorter away from the equator.
    const double shrink = std::cos((minLat + maxLat) / 2 * M_PI / 180);
    // A floor for a single fix or a straight north–south or east–west route, which would otherwise
    // give a zero extent and an infinite scale.
    const double width = std::max((maxLon - minLon) * shrink, 1e-6);
    const double height = std::max(maxLat - minLat, 1e-6);
    // The larger extent fills the 460 pixels inside a 10 pixel margin; a 0.046 degree extent gives
    // 10000 pixels per degree.
    const double scale = (kSize - 20) / std::max(width, height);
    const auto x = [&](double lon) { return 10 + (lon - minLon) * shrink * scale; };
    // Latitude grows upward on screen, so north is up.
    const auto y = [&](double lat) { return kSize - 10 - (lat - minLat) * scale; };
    QString svg = QStringLiteral("<figure><figcaption>Route (north up)</figcaption><svg xmlns=\"http://www.w3.org/2000/svg\" "
                                 "width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\"><rect width=\"%1\" "
                                 "height=\"%1\" fill=\"#eef3ee\" stroke=\"#999\"/>")
                      .arg(kSize);
    for (const Packed& p : packed) {
        QStringList points;
        for (const CQELGPSData& fix : p.data.m_gps) {
            if (fix.valid) {
                points << Number(x(DecimalDegrees(fix.longitude)), 1) + QLatin1Char(',') +
                              Number(y(DecimalDegrees(fix.latitude)), 1);
            }
        }
        // Each recording gets its own polyline, so separate recordings are not joined by a line.
        svg += QStringLiteral("<polyline fill=\"none\" stroke=\"#e6ab28\" stroke-width=\"3\" points=\"%1\"/>")
                   .arg(points.join(QLatin1Char(' ')));
        for (const GSensorEvent& event : p.events) {
            // An event is placed at the fix NearestValidFix returns and is left off the map when
            // it returns none.
            if (const CQELGPSData* fix = NearestValidFix(p.data, event.stampMs)) {
                svg += QStringLiteral("<circle class=\"event\" cx=\"%1\" cy=\"%2\" r=\"6\" fill=\"#d00\" "
                                      "stroke=\"#fff\"><title>%3 at %4 s</title></circle>")
                           .arg(Number(x(DecimalDegrees(fix->longitude)), 1),
                                Number(y(DecimalDegrees(fix->latitude)), 1), Escaped(p.fileName),
                                Number(event.stampMs / 1000.0, 1));
            }
        }
    }
    return svg + QStringLiteral("</svg></figure>\n");
}

// Sections in order: recordings with hashes, route, events, then speed and G-sensor graphs for
// each recording.
QByteArray Report(const std::vector<Packed>& packed, const EvidenceRequest& request,
                  const QDateTime& madeUtc) {
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<title>Evidence package</title><style>body{font-family:sans-serif;margin:24px;}"
        "table{border-collapse:collapse;margin:8px 0 16px;}td,th{border:1px solid #bbb;padding:3px 8px;"
        "text-align:left;}td.hash{font-family:monospace;font-size:11px;}figure{margin:12px 0;}"
        "</style></head><body>\n<h1>Evidence package</h1>\n");
    html += QStringLiteral("<p>Made %1 (UTC) by zkviewer %2. Every file of this folder is listed with its "
                           "SHA-256 in SHA256SUMS (<code>sha256sum -c SHA256SUMS</code> checks them).</p>\n")
                .arg(madeUtc.toString(Qt::ISODate), Escaped(request.version));
    html += QStringLiteral("<h2>Recordings</h2>\n<table><tr><th>Recording</th><th>Kind</th><th>Start</th>"
                           "<th>Duration</th><th>Size (bytes)</th><th>SHA-256</th></tr>\n");
    // The size shown is the catalogue's, which the copy step has already checked against the bytes
    // actually copied.
    for (const Packed& p : packed) {
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4 s</td><td>%5</td>"
                               "<td class=\"hash\">%6</td></tr>\n")
                    .arg(Escaped(p.fileName), Escaped(p.item.kind),
                         p.item.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                         Number(p.durationMs / 1000.0, 1))
                    .arg(p.item.size)
                    .arg(QString::fromLatin1(p.sha256));
    }
    html += QStringLiteral("</table>\n<h2>Route</h2>\n") + SvgRoute(packed);
    html += QStringLiteral("<h2>Events</h2>\n<p>A G-sensor event: some axis left its resting value by more "
                           "than %1 % of full scale; samples less than 2 s apart are one event.</p>\n")
                .arg(Number(request.threshold * 100, 0));
    html += QStringLiteral("<table><tr><th>Recording</th><th>Time in it</th><th>Strength</th>"
                           "<th>Latitude</th><th>Longitude</th></tr>\n");
    int eventCount = 0;
    for (const Packed& p : packed) {
        for (const GSensorEvent& event : p.events) {
            // Latitude and longitude show "-" when no valid fix is found for the event.
            const CQELGPSData* fix = NearestValidFix(p.data, event.stampMs);
            html += QStringLiteral("<tr class=\"event\"><td>%1</td><td>%2 s</td><td>%3 %</td><td>%4</td><td>%5</td></tr>\n")
                        .arg(Escaped(p.fileName), Number(event.stampMs / 1000.0, 3),
                             Number(event.strength * 100, 0),
                             fix ? Number(DecimalDegrees(fix->latitude), 6) : QStringLiteral("-"),
                             fix ? Number(DecimalDegrees(fix->longitude), 6) : QStringLiteral("-"));
            ++eventCount;
        }
    }
    html += QStringLiteral("</table>\n");
    if (eventCount == 0) {
        html += QStringLiteral("<p>No event in these recordings.</p>\n");
    }
    html += QStringLiteral("<h2>Speed and G-sensor</h2>\n");
    for (const Packed& p : packed) {
        // At least one second, so a recording whose duration stayed 0 still gets a nonzero x
        // range.
        const double length = std::max<double>(static_cast<double>(p.durationMs), 1000.0);
        std::vector<std::pair<double, double>> speed;
        // Starts at 10 km/h so a recording that never moves still has a 0 to 10 range. Every fix
        // counts here, valid or not.
        double fastest = 10;
        for (const CQELGPSData& fix : p.data.m_gps) {
            speed.emplace_back(fix.stamp, fix.speed);
            fastest = std::max(fastest, static_cast<double>(fix.speed));
        }
        std::vector<std::vector<std::pair<double, double>>> axes(3);
        double scale = 128;
        for (const GSensorSample& s : p.data.m_gsensor) {
            axes[0].emplace_back(s.stamp, s.x);
            axes[1].emplace_back(s.stamp, s.y);
            axes[2].emplace_back(s.stamp, s.z);
            // The full scale comes from the last sample; 128 stays when the recording has no
            // samples.
            scale = GSensorFullScale(s);
        }
        std::vector<double> marks;
        for (const GSensorEvent& event : p.events) {
            marks.push_back(event.stampMs);
        }
        html += QStringLiteral("<h3>%1</h3>\n").arg(Escaped(p.fileName));
        html += SvgGraph(QStringLiteral("Speed, km/h (0 to %1)").arg(Number(fastest, 0)), {speed},
                         {QStringLiteral("#2060c0")}, length, 0, fastest, marks);
        html += SvgGraph(QStringLiteral("G-sensor: x red, y green, z blue (full scale %1)").arg(scale),
                         axes, {QStringLiteral("#c00"), QStringLiteral("#080"), QStringLiteral("#00c")},
                         length, -scale, scale, marks);
    }
    html += QStringLiteral("</body></html>\n");
    return html.toUtf8();
}

}  // namespace

std::vector<EvidenceItem> EvidenceItemsFor(const CQELFileManager& catalogue,
                                           const std::vector<int>& rows) {
    std::vector<EvidenceItem> items;
    std::vector<int> chosen = rows;
    if (chosen.empty()) {
        // No rows chosen means every listed recording, counting up from row 0 until the catalogue
        // returns no entry.
        for (int row = 0; catalogue.GetListedRecording(row); ++row) {
            chosen.push_back(row);
        }
    }
    const bool onCard = catalogue.sourceKind() == SOURCE_KVFS;
    for (int row : chosen) {
        const RecordingEntry* r = catalogue.GetListedRecording(row);
        // Rows with no entry are skipped, so the result can be shorter than the rows given.
        if (!r) {
            continue;
        }
        EvidenceItem item;
        item.name = r->name;
        item.size = r->sizeBytes;
        item.start = r->CreatedLocal();
        const ScanRoot* root = catalogue.GetRoot(r->folderPosition);
        // A card item is addressed by its folder's name, its private name and its file number on
        // the private partition; anything else, including a card entry whose root is missing, is
        // addressed by its path.
        if (onCard && root) {
            item.kind = QString::fromUtf8(root->narrowName);
            item.privatePath = "/" + root->narrowName + "/" + r->privateName;
            item.fileNumber = r->m_fdKvFS;
        } else {
            // The part of the name before the first underscore: PARK_0001.avi gives PARK.
            item.kind = r->name.section(QLatin1Char('_'), 0, 0);
            item.path = r->path;
        }
        items.push_back(item);
    }
    return items;
}

EvidenceResult MakeEvidencePackage(const EvidenceRequest& request,
                                   const std::function<void(int, int)>& progress,
                                   const std::atomic<bool>& cancel) {
    EvidenceResult result;
    if (request.items.empty()) {
        result.error = QStringLiteral("no recording was chosen");
        return result;
    }
    // One step per recording plus one for the derived files and SHA256SUMS, so progress reaches
    // total only at the very end.
    const int total = static_cast<int>(request.items.size()) + 1;
    const auto report = [&progress, total](int done) {
        if (progress) {
            progress(done, total);
        }
    };
    // The folder is made here and now (never one that was there): a failure removes it whole.
    const QString first = SafeFileName(QFileInfo(request.items.front().name).completeBaseName());
    const QString wanted = QDir(request.saveFolder).filePath(first + QStringLiteral("_evidence"));
    QString folder;
    // mkdir either creates a new folder or fails, so the folder taken never held anything before.
    // EEXIST moves on to name(1), name(2) and so on up to kMaxCountedNames; any other error stops
    // at once.
    for (int n = 0; n <= CQELFileManager::kMaxCountedNames && folder.isEmpty(); ++n) {
        const QString candidate = n == 0 ? wanted : QStringLiteral("%1(%2)").arg(wanted).arg(n);
        if (mkdir(QFile::encodeName(candidate).constData(), 0755) == 0) {
            folder = candidate;
        } else if (errno != EEXIST) {
            result.error = QStringLiteral("%1: the save folder cannot be written (%2)")
                               .arg(request.saveFolder, QString::fromLocal8Bit(std::strerror(errno)));
            return result;
        }
    }
    if (folder.isEmpty()) {
        result.error = QStringLiteral("no free name for the package in %1").arg(request.saveFolder);
        return result;
    }
    result.folder = folder;
    // Each failure after this point removes the whole folder, clears the file list and returns the
    // result, so no partial package is left behind.
    const auto fail = [&result, &folder](const QString& why, bool canceled = false) {
        QDir(folder).removeRecursively();
        result.ok = false;
        result.canceled = canceled;
        result.error = why;
        result.files.clear();
        return result;
    };

    PrivateCard card;
    bool cardOpen = false;
    std::vector<Packed> packed;
    std::unique_ptr<char[]> buffer(new char[kBlock]);
    report(0);
    for (const EvidenceItem& item : request.items) {
        Packed p;
        p.item = item;
        p.fileName = SafeFileName(item.name);
        // Two items whose SafeFileName forms match get a counted name from CountedName; only its
        // file-name part is kept.
        if (std::any_of(packed.begin(), packed.end(),
                        [&p](const Packed& other) { return other.fileName == p.fileName; })) {
            p.fileName = QFileInfo(CountedName(p.fileName, static_cast<int>(packed.size()))).fileName();
        }
        // Bytes go into out and get their final name only at Place, after the cancel and size
        // checks below.
        CNewFile out(folder);
        if (!out.isOpen()) {
            return fail(QStringLiteral("%1: the package cannot be written").arg(folder));
        }
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 copied = 0;
        if (item.path.isEmpty()) {
            QString why;
            if (!cardOpen && !(cardOpen = card.Open(request.diskPath, &why))) {
                return fail(QStringLiteral("%1: %2").arg(item.name, why));
            }
            const int handle = ZK_KvFS_File_Open(card.get(), item.privatePath.constData(), "r", 0, 0,
                                                 item.fileNumber);
            // Handles below 1 count as failure.
            if (handle < 1) {
                return fail(QStringLiteral("%1: cannot be opened on the card").arg(item.name));
            }
            int n = 0;
            // Cancel is checked after each read, so a block read just as cancel is set is not
            // written. A failed write sets n to -EIO so it ends at the generic error below rather
            // than the checksum one.
            while ((n = ZK_KvFS_File_Read(card.get(), buffer.get(), kBlock, handle)) > 0 && !cancel) {
                if (!out.Write(buffer.get(), n)) {
                    n = -EIO;
                    break;
                }
                hash.addData(QByteArrayView(buffer.get(), n));
                copied += n;
            }
            ZK_KvFS_File_Close(card.get(), handle);
            // A checksum failure on the card is reported apart from other errors before any other
            // negative n is handled.
            if (n == KVFS_E_CORRUPT) {
                return fail(QStringLiteral("%1: damaged on the card (the data does not match its checksum)")
                                .arg(item.name));
            }
            if (n < 0) {
                return fail(QStringLiteral("%1: read or write error").arg(item.name));
            }
        } else {
            const int in = OpenRegularFile(QFile::encodeName(item.path).constData());
            if (in < 0) {
                return fail(QStringLiteral("%1: cannot be opened").arg(item.name));
            }
            ssize_t n = 0;
            // Reads interrupted by a signal (EINTR) are retried; any other negative result ends
            // the loop and fails the package.
            while (!cancel && ((n = read(in, buffer.get(), kBlock)) > 0 || (n < 0 && errno == EINTR))) {
                if (n < 0) {
                    continue;
                }
                if (!out.Write(buffer.get(), n)) {
                    n = -1;
                    break;
                }
                hash.addData(QByteArrayView(buffer.get(), n));
                copied += n;
            }
            close(in);
            if (n < 0) {
                return fail(QStringLiteral("%1: read or write error").arg(item.name));
            }
        }
        // Checked after both branches, so either kind of copy that stopped on cancel ends here
        // with canceled set.
        if (cancel) {
            return fail(QStringLiteral("canceled"), true);
        }
        // A copy shorter or longer than the catalogue's size fails, e.g. "1000 bytes read of 2000"
        // for a file that shrank after it was listed.
        if (copied != item.size) {
            return fail(QStringLiteral("%1: %2 bytes read of %3").arg(item.name).arg(copied).arg(item.size));
        }
        const QString destination = QDir(folder).filePath(p.fileName);
        if (out.Place(destination) != 0) {
            return fail(QStringLiteral("%1: the package cannot be written").arg(item.name));
        }
        p.sha256 = hash.result().toHex();
        // Reads back from the placed file under its final name in the package.
        ReadRecording(destination, p, request.threshold);
        result.files << p.fileName;
        packed.push_back(std::move(p));
        // Progress runs 1 through the number of recordings here; the last step is reported only
        // after SHA256SUMS.
        report(static_cast<int>(packed.size()));
    }

    const QDateTime made = QDateTime::currentDateTimeUtc();
    // Built only after every recording is packed, since all three cover every recording.
    const std::pair<QString, QByteArray> derived[] = {
        {QStringLiteral("track.gpx"), Gpx(packed, request.version)},
        {QStringLiteral("driving.csv"), Csv(packed)},
        {QStringLiteral("report.html"), Report(packed, request, made)},
    };
    QByteArray sums;
    for (const Packed& p : packed) {
        // The "hash, two spaces, name" lines that sha256sum -c reads; recordings come first, then
        // the derived files in the order written, and SHA256SUMS does not list itself.
        sums += p.sha256 + "  " + QFile::encodeName(p.fileName) + "\n";
    }
    for (const auto& [name, bytes] : derived) {
        // Cancel is checked before each derived file and not again after the last one.
        if (cancel) {
            return fail(QStringLiteral("canceled"), true);
        }
        // A write counts as successful only when WriteNewFile returns exactly the path that was
        // asked for.
        if (WriteNewFile(QDir(folder).filePath(name), bytes) != QDir(folder).filePath(name)) {
            return fail(QStringLiteral("%1: the package cannot be written").arg(name));
        }
        sums += QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  " +
                name.toUtf8() + "\n";
        result.files << name;
    }
    // Here only an empty return counts as failure.
    if (WriteNewFile(QDir(folder).filePath(QStringLiteral("SHA256SUMS")), sums).isEmpty()) {
        return fail(QStringLiteral("SHA256SUMS: the package cannot be written"));
    }
    result.files << QStringLiteral("SHA256SUMS");
    report(total);
    result.ok = true;
    return result;
}

}  // namespace zk
