/*
 * Integration tests that run the zkprobe command-line program as a child process through
 * zktest::Run and check its exit code, standard output and standard error. Several tests first
 * build their inputs with zkrecord inside a QTemporaryDir: demo cards as a folder plus a
 * private-partition image, or single recordings with GPS and g-sensor data. zkprobe's answer is
 * read as JSON, usually from the last line of standard output via LastLineAsJson, so any earlier
 * progress lines do no harm. Across the tests, exit code 0 is success, 1 is input that cannot be
 * read or written, and 2 is a missing argument. GpxPoints and Degrees let the evidence test match
 * a package's GPX track against the fixes that the "recording" command reports.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cmath>
#include <vector>

namespace {

// Trims trailing whitespace before splitting, so a final newline does not leave an empty last
// element. If the last line is not a JSON object, Qt gives an empty object, and later lookups
// return false or 0 rather than throwing.
QJsonObject LastLineAsJson(const QByteArray& out) {
    const QList<QByteArray> lines = out.trimmed().split('\n');
    return QJsonDocument::fromJson(lines.last()).object();
}

TEST(Zkprobe, ConfigOfTheShippedFile) {
    const auto run = zktest::Run(zktest::Program("zkprobe"), {"config"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // Exactly one newline proves nothing but the JSON reached standard output.
    EXPECT_EQ(run.out.count('\n'), 1) << "the JSON is the only line";
    const QJsonObject json = LastLineAsJson(run.out);
    EXPECT_TRUE(json["loaded"].toBool());
    EXPECT_EQ(json["language"].toInt(), 0);
    const QJsonArray folders = json["folders"].toArray();
    ASSERT_EQ(folders.size(), 3);
    EXPECT_EQ(folders[0].toObject()["name"].toString(), "NORMAL");
    EXPECT_EQ(folders[1].toObject()["kind"].toInt(), 1);
    EXPECT_EQ(folders[2].toObject()["name"].toString(), "PARKING");
    EXPECT_EQ(folders[2].toObject()["kvfsp"].toInt(), 0);
    EXPECT_EQ(json["extensions"].toArray(), QJsonArray({"avi"}));
    EXPECT_EQ(json["strings"].toInt(), 180);
    EXPECT_EQ(json["flags"].toInt(), 3);
}

// Standard output holds only the JSON; the loader's diagnostics go to standard error.
TEST(Zkprobe, DiagnosticsGoToStandardError) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/dup.cfg";
    // The string id X appears twice for the same language, so the loader keeps the first, reports
    // the second on standard error, and the string count is 1.
    zktest::WriteFile(path, "<r><configs><language mode=\"1\">chinese</language></configs><lstrings>"
                            "<lstring id=\"X\"><language type=\"chinese\" mode=\"1\">一</language>"
                            "<language type=\"chinese\">二</language></lstring></lstrings></r>");
    const auto run = zktest::Run(zktest::Program("zkprobe"), {"config", "--config", path});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "Duplicated LSID(X) found, ignore it.\n");
    // The whole of standard output is parsed here, not just the last line, because that output
    // must be the JSON alone.
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(json["language"].toInt(), 4);
    EXPECT_EQ(json["strings"].toInt(), 1);

    // A config path that does not exist still yields JSON, with loaded false, plus exit code 1 and
    // the loader's message on standard error.
    const auto missing =
        zktest::Run(zktest::Program("zkprobe"), {"config", "--config", dir.path() + "/none.cfg"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.startsWith("CViewerConfig::Load(line:")) << missing.err.constData();
    EXPECT_FALSE(QJsonDocument::fromJson(missing.out).object()["loaded"].toBool());
}

// The card's settings as the viewer loads them; --reset --save repairs a card from a script.
TEST(Zkprobe, SettingsOfACard) {
    QTemporaryDir card;
    // Each 'x' byte is 0x78, so the four bytes read as the stored checksum give 0x78787878, which
    // cannot match the checksum computed over the junk.
    zktest::WriteFile(card.filePath("setup.cfg"), QByteArray(240, 'x'));  // a broken file
    const auto broken = zktest::Run(zktest::Program("zkprobe"), {"settings", card.path()});
    ASSERT_EQ(broken.exitCode, 0) << broken.err.constData();
    QJsonObject json = QJsonDocument::fromJson(broken.out).object();
    EXPECT_FALSE(json["loaded"].toBool());
    EXPECT_EQ(json["crc_stored"].toInteger(), 0x78787878);
    EXPECT_NE(json["crc_computed"].toInteger(), json["crc_stored"].toInteger());
    // Reading a card's settings must leave the file byte for byte as it was.
    EXPECT_EQ(zktest::ReadFile(card.filePath("setup.cfg")), QByteArray(240, 'x'));  // untouched

    // Saving without --reset never blesses a damaged or missing record with a fresh checksum.
    const auto blessed = zktest::Run(zktest::Program("zkprobe"), {"settings", card.path(), "--save"});
    // Exit code 1 and an unchanged file show the write was refused, not merely reported as
    // refused.
    EXPECT_EQ(blessed.exitCode, 1);
    EXPECT_TRUE(blessed.err.contains("nothing written")) << blessed.err.constData();
    EXPECT_EQ(zktest::ReadFile(card.filePath("setup.cfg")), QByteArray(240, 'x'));
    QTemporaryDir empty;
    // With no settings file on the card, a plain save also fails and must not create one.
    EXPECT_EQ(zktest::Run(zktest::Program("zkprobe"), {"settings", empty.path(), "--save"}).exitCode, 1);
    EXPECT_FALSE(QFile::exists(empty.filePath("setup.cfg")));

    // --reset replaces the damaged record before --save writes it, so a fresh checksum is allowed
    // here.
    const auto repaired =
        zktest::Run(zktest::Program("zkprobe"), {"settings", card.path(), "--reset", "--save"});
    ASSERT_EQ(repaired.exitCode, 0) << repaired.err.constData();
    // Loading again in a separate run checks what was written to disk, not state held in memory.
    const auto after = zktest::Run(zktest::Program("zkprobe"), {"settings", card.path()});
    json = QJsonDocument::fromJson(after.out).object();
    EXPECT_TRUE(json["loaded"].toBool());
    EXPECT_EQ(json["crc_stored"].toInteger(), json["crc_computed"].toInteger());
    const QJsonArray fields = json["fields"].toArray();
    ASSERT_EQ(fields.size(), 17);
    EXPECT_EQ(fields[0].toObject()["label"].toString(), QStringLiteral("녹화화질"));
    // The first field is reported with its byte offset inside the settings record, together with
    // its value after the reset.
    EXPECT_EQ(fields[0].toObject()["offset"].toInt(), 172);
    EXPECT_EQ(fields[0].toObject()["value"].toInt(), 2);
    EXPECT_FALSE(json["video_folder"].toString().isEmpty());

    // Leaving out the card path is a usage error, exit 2, unlike the exit 1 for a bad card.
    EXPECT_EQ(zktest::Run(zktest::Program("zkprobe"), {"settings"}).exitCode, 2);
}

TEST(Zkprobe, StringLookup) {
    // A known id prints its text followed by one newline; an unknown id prints nothing and exits
    // 1; a missing id exits 2.
    auto run = zktest::Run(zktest::Program("zkprobe"), {"string", "MAIN_BTIP_PLAY"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "Play / Pause\n");

    run = zktest::Run(zktest::Program("zkprobe"), {"string", "NO_SUCH_ID"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");

    run = zktest::Run(zktest::Program("zkprobe"), {"string"});
    EXPECT_EQ(run.exitCode, 2);
}

// A demo card listed and backed up from the command line, as a user's script would.
TEST(Zkprobe, CatalogueAndExportOfACard) {
    QTemporaryDir dir;
    const QString card = dir.filePath("card");
    const QString image = dir.filePath("card.img");
    // Builds a card folder with FAT copies and a 256 MB private-partition image holding the same
    // three one-second recordings.
    const auto made = zktest::Run(zktest::Program("zkrecord"),
                                  {"card", card, "--kvfs-image", image, "--size-mb", "256",
                                   "--count", "3", "--fat", "--seconds", "1", "--size", "64x48",
                                   "--fps", "5", "--audio", "none"});
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();

    const auto listed = zktest::Run(zktest::Program("zkprobe"), {"catalogue", "--kvfs", image});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.constData();
    // Standard output is the JSON alone; the drive probe's line goes to standard error.
    const QJsonArray rows = QJsonDocument::fromJson(listed.out).array();
    EXPECT_EQ(listed.out.count('\n'), 1);
    ASSERT_EQ(rows.size(), 3);
    // The date field is taken from the name, so NORMAL_20260512_083000 gives 2026-05-12.
    EXPECT_EQ(rows[0].toObject()["name"].toString(), "NORMAL_20260512_083000.avi");
    EXPECT_EQ(rows[0].toObject()["date"].toString(), "2026-05-12");
    EXPECT_EQ(rows[1].toObject()["folder"].toInt(), 1);
    // Rows read from the image carry a positive fd, while rows read from a folder carry -1, as the
    // folder listing below checks.
    EXPECT_GE(rows[2].toObject()["fd"].toInt(), 1);

    // Filtering with --kind 1 leaves exactly one of the three recordings.
    const auto events = zktest::Run(zktest::Program("zkprobe"),
                                    {"catalogue", "--kvfs", image, "--kind", "1"});
    EXPECT_EQ(QJsonDocument::fromJson(events.out.trimmed().split('\n').last()).array().size(), 1);

    const auto folder = zktest::Run(zktest::Program("zkprobe"),
                                    {"catalogue", "--folder", card, "--descend"});
    ASSERT_EQ(folder.exitCode, 0) << folder.err.constData();
    const QJsonArray files =
        QJsonDocument::fromJson(folder.out.trimmed().split('\n').last()).array();
    EXPECT_EQ(files.size(), 3);  // the file in progress is not listed
    EXPECT_EQ(files[0].toObject()["fd"].toInt(), -1);

    const QString out = dir.filePath("backup");
    const auto saved = zktest::Run(zktest::Program("zkprobe"),
                                   {"export", "--kvfs", image, "--to", out, "--all"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.constData();
    const QJsonObject result = LastLineAsJson(saved.out);
    EXPECT_EQ(result["result"].toInt(), 0);
    ASSERT_EQ(result["files"].toArray().size(), 3);
    for (const QJsonValue& f : result["files"].toArray()) {
        // The text before the first underscore names the card subfolder, so
        // NORMAL_20260512_083000.avi is compared with card/NORMAL/NORMAL_20260512_083000.avi.
        const QString name = QFileInfo(f.toString()).fileName();
        const QString kind = name.section('_', 0, 0);
        EXPECT_EQ(zktest::ReadFile(f.toString()), zktest::ReadFile(card + "/" + kind + "/" + name))
            << name.toStdString();
    }

    // The card's FAT side, as a folder: saving all copies its recordings too, each next to
    // (never over) the copy the private partition gave.
    const auto ordinary = zktest::Run(zktest::Program("zkprobe"),
                                      {"export", "--folder", card, "--descend", "--to", out, "--all"});
    ASSERT_EQ(ordinary.exitCode, 0) << ordinary.err.constData();
    const QJsonObject copied = LastLineAsJson(ordinary.out);
    EXPECT_EQ(copied["result"].toInt(), 0);
    ASSERT_EQ(copied["files"].toArray().size(), 3);
    for (const QJsonValue& f : copied["files"].toArray()) {
        const QString name = QFileInfo(f.toString()).fileName();
        // A taken name gets "(1)" before the extension rather than overwriting the earlier file.
        EXPECT_TRUE(name.endsWith("(1).avi")) << name.toStdString();
        // Dropping the last 7 characters removes "(1).avi", so X(1).avi maps back to X.avi on the
        // card.
        const QString original = name.left(name.size() - 7) + ".avi";
        EXPECT_EQ(zktest::ReadFile(f.toString()),
                  zktest::ReadFile(card + "/" + name.section('_', 0, 0) + "/" + original))
            << name.toStdString();
    }
}

// A recording inspected and played from the command line.
TEST(Zkprobe, RecordingAndPlay) {
    QTemporaryDir dir;
    const QString file = dir.filePath("EVENT_20130531_093012.avi");
    // Two sizes give two video streams; the origin is south and west, so both coordinates come
    // back negative.
    const auto made = zktest::Run(zktest::Program("zkrecord"),
                                  {"record", file, "--seconds", "2", "--size", "96x64,64x48",
                                   "--fps", "10", "--audio", "pcm", "--gsensor", "s10",
                                   "--origin", "-33.8688,-70.6693"});
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();

    const auto info = zktest::Run(zktest::Program("zkprobe"), {"recording", file});
    ASSERT_EQ(info.exitCode, 0) << info.err.constData();
    const QJsonObject json = LastLineAsJson(info.out);
    EXPECT_EQ(json["video_pins"].toArray(), QJsonArray({"Video 1", "Video 2"}));
    EXPECT_EQ(json["audio"].toString(), "pcm");
    EXPECT_NEAR(json["duration_ms"].toDouble(), 2000, 100);
    const QJsonArray gps = json["gps"].toArray();
    ASSERT_EQ(gps.size(), 2);
    const QJsonObject fix = gps[0].toObject();
    EXPECT_EQ(fix["hour"].toInt(), 9);    // 00 UTC sent, plus 9
    EXPECT_EQ(fix["minute"].toInt(), 30);
    EXPECT_EQ(fix["day"].toInt(), 31);
    // -33.8688 degrees is 33 degrees 52.128 minutes, written -3352.128 in ddmm.mmmm, which is
    // below -3352; the longitude -70.6693 becomes -7040.158 in the same way.
    EXPECT_LT(fix["lat"].toDouble(), -3352.0);  // southern hemisphere, ddmm.mmmm
    EXPECT_LT(fix["lon"].toDouble(), -7040.0);
    EXPECT_EQ(fix["valid"].toInt(), 0);
    const QJsonArray gsensor = json["gsensor"].toArray();
    // Twenty g-sensor samples are expected over the two seconds recorded.
    ASSERT_EQ(gsensor.size(), 20);
    EXPECT_EQ(gsensor[0].toObject()["kind"].toInt(), 2);
    EXPECT_NEAR(gsensor[0].toObject()["z"].toInt(), 256, 20);  // one g in the 10-bit form

    // Plays 0.6 s after seeking to 200 ms, then captures one still per video stream into the shots
    // folder.
    const auto play = zktest::Run(zktest::Program("zkprobe"),
                                  {"play", file, "--seconds", "0.6", "--rate", "3", "--seek", "200",
                                   "--capture", dir.filePath("shots")});
    ASSERT_EQ(play.exitCode, 0) << play.err.constData();
    const QJsonObject played = LastLineAsJson(play.out);
    // Each entry in frames is one stream's count, and both streams must have shown more than three
    // frames.
    EXPECT_GT(played["frames"].toArray()[0].toInt(), 3);
    EXPECT_GT(played["frames"].toArray()[1].toInt(), 3);
    EXPECT_EQ(played["state"].toInt(), 1);  // paused for the capture
    EXPECT_EQ(played["rate"].toDouble(), 2.0);
    EXPECT_GT(played["position_ms"].toInt(), 1000);
    ASSERT_EQ(played["files"].toArray().size(), 2);
    // Capture names are the recording name plus _CH and the stream number, e.g. ..._CH2.jpg for
    // the second stream.
    EXPECT_TRUE(played["files"].toArray()[1].toString().endsWith("EVENT_20130531_093012_CH2.jpg"));
    // A second capture keeps the first pair and takes the next counted names.
    const QByteArray firstShot = zktest::ReadFile(played["files"].toArray()[0].toString());
    // The second capture uses the same folder, so both names collide and take the "(1)" suffix.
    const auto again = zktest::Run(zktest::Program("zkprobe"),
                                   {"play", file, "--seconds", "0.3", "--seek", "1500",
                                    "--capture", dir.filePath("shots")});
    ASSERT_EQ(again.exitCode, 0) << again.err.constData();
    const QJsonArray second = LastLineAsJson(again.out)["files"].toArray();
    ASSERT_EQ(second.size(), 2);
    EXPECT_TRUE(second[0].toString().endsWith("EVENT_20130531_093012_CH1(1).jpg"));
    EXPECT_TRUE(second[1].toString().endsWith("EVENT_20130531_093012_CH2(1).jpg"));
    // The first capture file must keep its original bytes after the second run.
    EXPECT_EQ(zktest::ReadFile(played["files"].toArray()[0].toString()), firstShot);

    const auto broken = zktest::Run(zktest::Program("zkprobe"), {"recording", dir.filePath("none.avi")});
    EXPECT_EQ(broken.exitCode, 1);

    // A FIFO named like a recording is refused at once, never waited on.
    const QString fifo = dir.filePath("EVENT_20130531_093100.avi");
    // Using a FIFO that nothing writes to tests that zkprobe checks the file type rather than
    // opening the path and blocking on a read.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const char* command : {"recording", "play"}) {
        const auto refused = zktest::Run(zktest::Program("zkprobe"), {command, fifo}, 10000);
        // finished is checked alongside the exit code, so a command that waits on the pipe counts
        // as a failure.
        EXPECT_TRUE(refused.finished) << command;
        EXPECT_EQ(refused.exitCode, 1) << command;
    }
}

}  // namespace

namespace {

// The trkpt coordinates of a GPX document, in order.
std::vector<std::pair<double, double>> GpxPoints(const QByteArray& gpx, const QString& track) {
    std::vector<std::pair<double, double>> points;
    // The track is found by its exact <name> element, here the recording's file name.
    const qsizetype start = gpx.indexOf("<name>" + track.toUtf8() + "</name>");
    // Ending at this track's closing tag keeps points of later tracks out of the result.
    const qsizetype end = gpx.indexOf("</trk>", start);
    for (qsizetype at = gpx.indexOf("<trkpt ", start); at >= 0 && at < end;
         at = gpx.indexOf("<trkpt ", at + 1)) {
        const auto attribute = [&](const char* name) {
            // Moves past the attribute name, the '=' and the opening quote (length plus 2), then
            // reads up to the closing quote; for lat="-33.5" this yields -33.5. The search starts
            // at this trkpt, so it finds this point's own attribute.
            const qsizetype from = gpx.indexOf(QByteArray(name) + "=\"", at) + qstrlen(name) + 2;
            return gpx.mid(from, gpx.indexOf('"', from) - from).toDouble();
        };
        points.emplace_back(attribute("lat"), attribute("lon"));
    }
    return points;
}

// Converts ddmm.mmmm to decimal degrees: 3352.128 gives whole 33 and minutes 52.128, so 33 +
// 52.128/60 = 33.8688. trunc rounds toward zero, so -3352.128 gives -33 and -0.8688, keeping the
// sign on both parts.
double Degrees(double ddmm) {
    const double whole = std::trunc(ddmm / 100);
    return whole + (ddmm - whole * 100) / 60;
}

}  // namespace

// A planted shock is found at its time; the package of a card's recordings, from its folder
// and from its private partition, checks with sha256sum and its GPX holds the valid fixes.
TEST(Zkprobe, EventsAndEvidencePackage) {
    QTemporaryDir dir;
    const QString shaken = dir.filePath("NORMAL_20260512_090000.avi");
    // A six-second recording with 20 Hz g-sensor samples and a shock at 4200 ms.
    ASSERT_EQ(zktest::Run(zktest::Program("zkrecord"),
                          {"record", shaken, "--seconds", "6", "--size", "64x48", "--fps", "5",
                           "--audio", "none", "--gsensor", "s10", "--gsensor-hz", "20",
                           "--shock-at", "4200"})
                  .exitCode,
              0);
    const auto events = zktest::Run(zktest::Program("zkprobe"), {"events", shaken});
    ASSERT_EQ(events.exitCode, 0) << events.err.constData();
    const QJsonArray found = LastLineAsJson(events.out)["events"].toArray();
    ASSERT_EQ(found.size(), 1) << events.out.constData();
    // At 20 Hz the samples are 50 ms apart, so the event must be stamped within the 100 ms just
    // after the planted shock.
    EXPECT_GE(found[0].toObject()["stamp_ms"].toInt(), 4200);
    EXPECT_LE(found[0].toObject()["stamp_ms"].toInt(), 4300);
    EXPECT_GT(found[0].toObject()["strength"].toDouble(), 0.25);
    // lat being a number shows the event was matched to a GPS fix.
    EXPECT_TRUE(found[0].toObject()["lat"].isDouble());

    const QString card = dir.filePath("card");
    const QString image = dir.filePath("card.img");
    ASSERT_EQ(zktest::Run(zktest::Program("zkrecord"),
                          {"card", card, "--kvfs-image", image, "--size-mb", "256", "--count", "2",
                           "--fat", "--seconds", "4", "--size", "64x48", "--fps", "5", "--audio",
                           "none"})
                  .exitCode,
              0);
    const QString out = dir.filePath("out");
    // The same two recordings are packaged from two sources: the folder with --all, and the image
    // by row, given in reverse order.
    const QStringList sources[] = {{"--folder", card, "--descend", "--all"},
                                   {"--kvfs", image, "--row", "1", "--row", "0"}};
    for (const QStringList& source : sources) {
        const auto made = zktest::Run(zktest::Program("zkprobe"),
                                      QStringList{"evidence", "--to", out} + source);
        ASSERT_EQ(made.exitCode, 0) << made.err.constData();
        const QJsonObject result = LastLineAsJson(made.out);
        const QString folder = result["folder"].toString();
        // Each run reports its own package folder under out, so the second run does not reuse the
        // first run's files.
        ASSERT_TRUE(QFileInfo(folder).isDir()) << made.out.constData();
        EXPECT_EQ(result["files"].toArray().size(), 6);  // two recordings, gpx, csv, html, sums
        QProcess check;
        check.setWorkingDirectory(folder);
        // Run from inside the package folder so the relative names in SHA256SUMS resolve; --strict
        // also fails on badly formed lines.
        check.start("sha256sum", {"-c", "--strict", "SHA256SUMS"});
        ASSERT_TRUE(check.waitForFinished(30000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAll().constData();
        // Five lines, one for each file in the package except SHA256SUMS itself.
        EXPECT_EQ(QString::fromUtf8(zktest::ReadFile(folder + "/SHA256SUMS")).count('\n'), 5);
        // Every valid fix the parse element gives, in the GPX, converted as the map does.
        const QByteArray gpx = zktest::ReadFile(folder + "/track.gpx");
        for (const QJsonValue& name : result["files"].toArray()) {
            if (!name.toString().endsWith(".avi")) {
                continue;
            }
            // Fixes come from the packaged copy of the recording, and only those with valid equal
            // to 1 should appear in the GPX.
            const auto recording = zktest::Run(zktest::Program("zkprobe"),
                                               {"recording", folder + "/" + name.toString()});
            std::vector<std::pair<double, double>> fixes;
            for (const QJsonValue& fix : LastLineAsJson(recording.out)["gps"].toArray()) {
                if (fix.toObject()["valid"].toInt() == 1) {
                    fixes.emplace_back(Degrees(fix.toObject()["lat"].toDouble()),
                                       Degrees(fix.toObject()["lon"].toDouble()));
                }
            }
            const auto points = GpxPoints(gpx, name.toString());
            ASSERT_FALSE(fixes.empty());
            // Same count and same order, within 1e-6 degrees after the ddmm conversion.
            ASSERT_EQ(points.size(), fixes.size()) << name.toString().toStdString();
            for (size_t i = 0; i < fixes.size(); ++i) {
                EXPECT_NEAR(points[i].first, fixes[i].first, 1e-6);
                EXPECT_NEAR(points[i].second, fixes[i].second, 1e-6);
            }
            // The recording byte for byte.
            EXPECT_EQ(zktest::ReadFile(folder + "/" + name.toString()),
                      zktest::ReadFile(card + "/" + name.toString().section('_', 0, 0) + "/" +
                                       name.toString()));
        }
        const QByteArray csv = zktest::ReadFile(folder + "/driving.csv");
        // The CSV must start with exactly this header line.
        EXPECT_TRUE(csv.startsWith("recording,stamp_ms,type,lat,lon,speed_kmh,course,x,y,z\n"));
        const QByteArray html = zktest::ReadFile(folder + "/report.html");
        EXPECT_TRUE(html.contains("<svg")) << "the route and graphs inline";
        EXPECT_FALSE(html.contains("<script")) << "readable without scripts";
    }

    // A package that cannot be written says why, leaves nothing and exits 1.
    const QString blocked = dir.filePath("blocked");
    // A regular file sits at the path where the package folder would be made, so the package
    // cannot be written there.
    zktest::WriteFile(blocked, "a file where the save folder should be");
    const auto failed = zktest::Run(zktest::Program("zkprobe"),
                                    {"evidence", "--folder", card, "--descend", "--all", "--to", blocked});
    EXPECT_EQ(failed.exitCode, 1);
    // Failure still produces a JSON line, with ok false and a non-empty error explaining why.
    EXPECT_FALSE(LastLineAsJson(failed.out)["ok"].toBool());
    EXPECT_FALSE(LastLineAsJson(failed.out)["error"].toString().isEmpty());
}
