// The kvfs card tool, run as a user runs it.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Runs the kvfs program with the given arguments and returns its exit code with its stdout and
// stderr; each test checks the tool only through these three.
zktest::RunResult Kvfs(const QStringList& args) {
    return zktest::Run(zktest::Program("kvfs"), args);
}

// The plan of a 31,914,983,424-byte card, as the formatter shows it and kvfs format applies it.
TEST(KvfsTool, PlanOfACard) {
    // The size is given in bytes: 62333952 sectors of 512 bytes.
    const auto plan = Kvfs({"plan", QString::number(62333952LL * 512)});
    ASSERT_EQ(plan.exitCode, 0) << plan.err.constData();
    // In this expected output, private_mb is 30436 − 200 = 30236, and each row's size_mb is its
    // percent of 30236 rounded down (30 % gives 9070.8 → 9070). Each row's file count is its
    // size_mb over 20, rounded down (15118 / 20 = 755.9 → 755).
    EXPECT_EQ(plan.out,
              "{\"total_mb\":30436,\"fat_mb\":200,\"fat_share\":\"0.66 %\",\"private_mb\":30236,"
              "\"private_share\":\"99.34 %\",\"rows\":[{\"name\":\"NORMAL\",\"percent\":50,"
              "\"size_mb\":15118,\"files\":755},{\"name\":\"EVENT\",\"percent\":20,\"size_mb\":6047,"
              "\"files\":302},{\"name\":\"PARKING\",\"percent\":30,\"size_mb\":9070,\"files\":453}],"
              "\"rule\":\"OK, You can format this drive.\"}\n");
    // A negative size gives exit code 2, the same code the tool returns for an unknown command or
    // a missing argument in ReportsDamageAndErrors.
    EXPECT_EQ(Kvfs({"plan", "-5"}).exitCode, 2);
}

// A formatted card image of sizeMB (8 MB FAT) holding one recording in NORMAL.
QString CardWithOneRecording(const QTemporaryDir& dir, int sizeMB, const QString& name,
                             const QByteArray& bytes) {
    const QString image = dir.filePath("card.img");
    const QString source = dir.filePath(name);
    // The && chain stops at the first failing step, so any failure leaves made false and the later
    // steps unrun.
    const bool made = Kvfs({"mkimage", image, QString::number(sizeMB)}).exitCode == 0 &&
                      Kvfs({"format", image, "--fat-mb", "8"}).exitCode == 0 &&
                      zktest::WriteFile(source, bytes) &&
                      Kvfs({"put", image, "NORMAL", source}).exitCode == 0;
    // An empty path means the card could not be made; callers ASSERT it is non-empty before using
    // it.
    return made ? image : QString();
}

// Sizes no card can be formatted at: never a negative size or share, never "OK".
TEST(KvfsTool, PlansOfCardsTooSmallOrTooLarge) {
    struct Case {
        const char* bytes;
        const char* rule;
    };
    // 241172480 bytes are 230 MiB and 262144000 bytes are 250 MiB. A 200 MiB FAT partition plus 30
    // MiB is refused, and plus 50 MiB is accepted.
    const Case cases[] = {
        {"0", "Capacity Lacked(0 %),  MUST BE 100% !!"},
        {"1048576", "Capacity Lacked(0 %),  MUST BE 100% !!"},
        {"209715200", "Capacity Lacked(0 %),  MUST BE 100% !!"},  // the FAT partition only
        {"241172480", "Capacity Lacked(0 %),  MUST BE 100% !!"},  // no room for one recording
        {"262144000", "OK, You can format this drive."},          // room for one
        {"9223372036854775807", "Capacity Exceeded: the card is larger than 2 TB, the most the "
                                "recorder can use."},
    };
    for (const Case& c : cases) {
        const auto plan = Kvfs({"plan", c.bytes});
        ASSERT_EQ(plan.exitCode, 0) << c.bytes;
        // The rule must be the last key, so its quoted text is followed directly by the closing
        // brace.
        EXPECT_TRUE(plan.out.contains(QByteArray("\"rule\":\"") + c.rule + "\"}")) << plan.out.constData();
        // ":-" catches a bare negative number, and "\"-" catches a quoted one such as a share.
        EXPECT_FALSE(plan.out.contains(":-")) << plan.out.constData();
        EXPECT_FALSE(plan.out.contains("\"-")) << plan.out.constData();
        for (const QByteArray& share : {QByteArray("fat_share"), QByteArray("private_share")}) {
            // For "fat_share":"0.66 %", indexOf lands on the key's f. Adding the key length and
            // the three characters ":" puts at on the 0, and the text up to the space reads 0.66.
            const qsizetype at = plan.out.indexOf(share + "\":\"") + share.size() + 3;
            EXPECT_LE(plan.out.mid(at, plan.out.indexOf(' ', at) - at).toDouble(), 100.0) << c.bytes;
        }
    }
    // 9223372036854775807 / 2^20 rounded down is 8796093022207 (2^43 − 1): the total is still
    // reported in full even though the rule refuses the card.
    EXPECT_TRUE(Kvfs({"plan", "9223372036854775807"}).out.contains("\"total_mb\":8796093022207,"));
}

// A size whose bytes do not fit a file size is refused before anything is created.
TEST(KvfsTool, ImagesOfImpossibleSizesAreRefused) {
    QTemporaryDir dir;
    const QString image = dir.filePath("huge.img");
    // The size is in MB. 17592186044416 MB is 2^44 MiB, or 2^64 bytes, which does not fit a 64-bit
    // file size, and the int64 maximum overflows likewise. 0 and -1 are plainly invalid.
    for (const char* size : {"17592186044416", "9223372036854775807", "0", "-1"}) {
        const auto made = Kvfs({"mkimage", image, size});
        EXPECT_EQ(made.exitCode, 2) << size;
        // The refusal must come before the image file is created, so no partial file is left
        // behind.
        EXPECT_FALSE(QFile::exists(image)) << size;
    }
    EXPECT_TRUE(Kvfs({"mkimage", image, "17592186044416"}).err.contains("too large"));
}

// A format whose plan cannot fit the card is refused before the first write: the recordings on
// the card stay.
TEST(KvfsTool, AFormatThatCannotFitLeavesTheCardAlone) {
    QTemporaryDir dir;
    // A 300 MB card holding one 70000-byte recording in NORMAL.
    const QString image = CardWithOneRecording(dir, 300, "rec.avi", QByteArray(70000, 'r'));
    ASSERT_FALSE(image.isEmpty());
    auto digest = [&] {
        QFile f(image);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        return f.open(QIODevice::ReadOnly) && hash.addData(&f) ? hash.result() : QByteArray();
    };
    const QByteArray before = digest();
    // On a 300 MB card, these FAT sizes leave at most 10 MB for the private partition. That is
    // less than the 30 MiB the 230 MiB plan case already rejects.
    for (const char* fat : {"400", "300", "290"}) {
        const auto format = Kvfs({"format", image, "--fat-mb", fat});
        // Exit code 1 here, unlike the usage code 2: the arguments are well formed, but the card
        // cannot take them.
        EXPECT_EQ(format.exitCode, 1) << fat;
        EXPECT_TRUE(format.err.contains("too small")) << format.err.constData();
        // "Delete Partition OK" is the first step line of a format (see
        // FormatsACardAndMovesFilesInAndOut), so its absence shows nothing was started.
        EXPECT_FALSE(format.out.contains("Delete Partition OK")) << fat;
    }
    EXPECT_EQ(digest(), before);
    // Besides matching byte for byte, the card still passes its own consistency check with the
    // recording in place.
    EXPECT_EQ(Kvfs({"check", image}).exitCode, 0);
}

// kvfs get writes its copy under a fresh name: a link planted where a temporary name could be
// guessed is never followed, even when the copy then fails.
TEST(KvfsTool, GetNeverWritesThroughAPlantedLink) {
    QTemporaryDir dir;
    const QString image =
        CardWithOneRecording(dir, 128, "NORMAL_20120304_101500.avi", QByteArray(5000, 'r'));
    ASSERT_FALSE(image.isEmpty());
    const QString victim = dir.filePath("victim.txt");
    ASSERT_TRUE(zktest::WriteFile(victim, "keep me"));
    const QString out = dir.filePath("out/copy.avi");
    QDir().mkpath(dir.filePath("out"));
    // Both the visible out.part name and the hidden dot-prefixed .part name are links to
    // victim.txt.
    for (const QString& planted : {out + ".part", dir.filePath("out/.copy.avi.part")}) {
        ASSERT_TRUE(QFile::link(victim, planted));
    }
    // The failing get runs first: even a copy that fails must not write through the links or
    // remove them.
    EXPECT_NE(Kvfs({"get", image, "NORMAL", "missing.avi", out}).exitCode, 0);
    EXPECT_EQ(Kvfs({"get", image, "NORMAL", "NORMAL_20120304_101500.avi", out}).exitCode, 0);
    EXPECT_EQ(zktest::ReadFile(out), QByteArray(5000, 'r'));
    EXPECT_EQ(zktest::ReadFile(victim), "keep me");
    // Nothing but the copy and the planted links is left behind.
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
}

// Cards of real sizes, as sparse images: the FAT partition is a FAT16 file system that
// fsck.fat accepts, and the private partition holds the planned folders.
TEST(KvfsTool, FormatsCardsOfEverySize) {
    QTemporaryDir dir;
    for (const int gigabytes : {1, 8, 32, 128}) {
        const QString image = dir.filePath(QStringLiteral("card%1.img").arg(gigabytes));
        // The image size is in MB, so 128 GB is 131072 MB.
        ASSERT_EQ(Kvfs({"mkimage", image, QString::number(gigabytes * 1024)}).exitCode, 0);
        const auto format = Kvfs({"format", image});
        ASSERT_EQ(format.exitCode, 0) << gigabytes << format.err.constData();
        // A clean format writes nothing to stderr, not even warnings.
        EXPECT_TRUE(format.err.isEmpty()) << format.err.constData();

        const auto dump = Kvfs({"dump", image});
        // Partition 1 starts at sector 2048 (1 MiB) and spans 409600 sectors (200 MiB). Type 0x06
        // is the MBR type for FAT16.
        EXPECT_TRUE(dump.out.contains("partition 1: type 0x06, start 2048, sectors 409600"))
            << dump.out.constData();
        // The FAT partition copied out, checked on its own.
        const QString fat = dir.filePath("fat.img");
        QFile card(image);
        ASSERT_TRUE(card.open(QIODevice::ReadOnly));
        card.seek(1024 * 1024);
        // This reads exactly the partition that the dump reports: 200 MiB starting at byte 1 MiB.
        zktest::WriteFile(fat, card.read(200 * 1024 * 1024));
        // fsck.fat -n checks without writing anything; exit code 0 means it found no errors.
        const auto fsck = zktest::Run("/usr/sbin/fsck.fat", {"-n", fat});
        EXPECT_EQ(fsck.exitCode, 0) << fsck.out.constData() << fsck.err.constData();
        QFile::remove(fat);

        const QString plan = QString::fromUtf8(
            Kvfs({"plan", QString::number(qint64(gigabytes) << 30)}).out);
        const auto info = Kvfs({"info", image});
        for (const auto& [folder, percent] :
             {std::pair{"NORMAL", 50}, std::pair{"EVENT", 20}, std::pair{"PARKING", 30}}) {
            const qsizetype at = plan.indexOf(QStringLiteral("\"name\":\"%1\"").arg(folder));
            // The 8 characters of "files": are skipped, and the text up to the row's closing brace
            // is kept. From the first test's output, this yields 755 for NORMAL.
            const QString files = plan.mid(plan.indexOf("\"files\":", at) + 8).section('}', 0, 0);
            // The slot counts of the formatted card must equal the file counts that plan promised
            // for the same byte size.
            const QString line = QStringLiteral("folder %1: %2 %, 0 of %3 slots")
                                     .arg(QString::fromLatin1(folder))
                                     .arg(percent)
                                     .arg(files);
            EXPECT_TRUE(info.out.contains(line.toUtf8()))
                << gigabytes << " " << line.toStdString() << info.out.constData();
        }
        QFile::remove(image);
    }
}

TEST(KvfsTool, FormatsACardAndMovesFilesInAndOut) {
    QTemporaryDir dir;
    const QString image = dir.filePath("card.img");
    ASSERT_EQ(Kvfs({"mkimage", image, "256"}).exitCode, 0);
    // mkimage sizes the image in MiB exactly: 256 gives 268435456 bytes.
    EXPECT_EQ(QFile(image).size(), 256 * 1024 * 1024);

    const auto format = Kvfs({"format", image, "--fat-mb", "8"});
    ASSERT_EQ(format.exitCode, 0) << format.err.constData();
    // The five step lines must appear in this order, with nothing else on stdout.
    EXPECT_EQ(format.out, "Format Started.\nDelete Partition OK.\nCreate FAT Partition OK.\n"
                          "Create KVFS Partition OK.\nFormat KVFS Partition OK.\nFormat Completed.\n");
    // mkfs.fat made a FAT file system at the FAT partition's start (1 MiB).
    QFile card(image);
    ASSERT_TRUE(card.open(QIODevice::ReadOnly));
    card.seek(1024 * 1024);
    const QByteArray boot = card.read(512);
    // 0x55 0xAA at bytes 510–511 is the boot sector signature.
    EXPECT_EQ(boot.mid(510, 2), QByteArray("\x55\xAA"));
    // The "FAT" type string sits at offset 0x36 in a FAT12/16 boot sector and at 0x52 in a FAT32
    // one, so either layout is accepted.
    EXPECT_TRUE(boot.mid(0x36, 3) == "FAT" || boot.mid(0x52, 3) == "FAT");
    card.close();

    // 4 + 123457 = 123461 bytes, the size that ls reports below.
    const QByteArray recording = QByteArray("RIFF") + QByteArray(123457, 'r');
    const QString source = dir.filePath("NORMAL_20120304_101500.avi");
    zktest::WriteFile(source, recording);
    auto put = Kvfs({"put", image, "NORMAL", source, "--time", "1330856100"});
    ASSERT_EQ(put.exitCode, 0) << put.err.constData();
    // put prints the number of the stored file; the first file stored in NORMAL is 1.
    EXPECT_EQ(put.out, "1\n");
    // --name stores the same bytes in EVENT under a different name.
    put = Kvfs({"put", image, "EVENT", source, "--name", "EVENT_20120304_101600.avi"});
    ASSERT_EQ(put.exitCode, 0) << put.err.constData();

    const auto list = Kvfs({"ls", image, "NORMAL"});
    ASSERT_EQ(list.exitCode, 0);
    // The ls columns are number, size, the --time value, and name, separated by tabs.
    EXPECT_EQ(list.out, "1\t123461\t1330856100\tNORMAL_20120304_101500.avi\n");

    const QString out = dir.filePath("copy.avi");
    ASSERT_EQ(Kvfs({"get", image, "EVENT", "EVENT_20120304_101600.avi", out}).exitCode, 0);
    EXPECT_EQ(zktest::ReadFile(out), recording);

    const auto info = Kvfs({"info", image});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_TRUE(info.out.contains("private partition: yes"));
    EXPECT_TRUE(info.out.contains("folder PARKING: 30 %"));
    EXPECT_EQ(Kvfs({"check", image}).exitCode, 0);
    EXPECT_TRUE(Kvfs({"dump", image}).out.contains("name NORMAL_20120304_101500.avi"));
}

TEST(KvfsTool, ReportsDamageAndErrors) {
    QTemporaryDir dir;
    const QString image = dir.filePath("card.img");
    // The image is made but never formatted, so it has no private partition.
    ASSERT_EQ(Kvfs({"mkimage", image, "128"}).exitCode, 0);

    auto run = Kvfs({"ls", image, "NORMAL"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("no formatted private partition")) << run.err.constData();
    // A missing folder argument, like an unknown command, is a usage error (code 2). Failures on a
    // real card use code 1.
    EXPECT_EQ(Kvfs({"ls", image}).exitCode, 2);
    EXPECT_EQ(Kvfs({"frobnicate"}).exitCode, 2);
    EXPECT_NE(Kvfs({"info", dir.filePath("missing.img")}).exitCode, 0);

    // A FAT size of 0 is accepted. In the dump below, partition 1 is then the private partition,
    // of type 0xda.
    ASSERT_EQ(Kvfs({"format", image, "--fat-mb", "0"}).exitCode, 0);
    const QString source = dir.filePath("a.avi");
    zktest::WriteFile(source, QByteArray(5000, 'a'));
    ASSERT_EQ(Kvfs({"put", image, "NORMAL", source}).exitCode, 0);
    // A name containing "../" is refused, and the tool explains why on stderr.
    run = Kvfs({"put", image, "NORMAL", source, "--name", "../escape"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_FALSE(run.err.isEmpty());

    const QString out = dir.filePath("out.avi");
    EXPECT_NE(Kvfs({"get", image, "NORMAL", "nothing.avi", out}).exitCode, 0);
    // A failed get leaves neither the output file nor a .part file behind.
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_FALSE(QFile::exists(out + ".part"));

    // Flip a data byte of the file: its checksum no longer matches.
    const QByteArray dump = Kvfs({"dump", image}).out;
    const qsizetype at = dump.indexOf("data sector ");
    ASSERT_GE(at, 0);
    // "data sector " is 12 characters; the number runs up to the next comma.
    const qint64 dataSector = dump.mid(at + 12).split(',').first().toLongLong();
    const qsizetype start = dump.indexOf("partition 1: type 0xda, start ");
    ASSERT_GE(start, 0);
    // "partition 1: type 0xda, start " is 30 characters; the start sector runs up to the next
    // comma.
    const qint64 partitionStart = dump.mid(start + 30).split(',').first().toLongLong();
    QFile card(image);
    ASSERT_TRUE(card.open(QIODevice::ReadWrite));
    // The data sector counts from the partition start in 512-byte sectors. For example, start 2048
    // and data sector 10 give 2058 × 512 + 100 = 1053796. The +100 stays inside the 5000-byte
    // file.
    card.seek((partitionStart + dataSector) * 512 + 100);
    card.write("X");
    card.close();
    run = Kvfs({"check", image});
    // check exits with 1 and reports the mismatch on stdout, not stderr.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.contains("does not match its checksum")) << run.out.constData();
}

}  // namespace
