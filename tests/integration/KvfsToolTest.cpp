// The kvfs card tool, run as a user runs it.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

zktest::RunResult Kvfs(const QStringList& args) {
    return zktest::Run(zktest::Program("kvfs"), args);
}

TEST(KvfsTool, FormatsACardAndMovesFilesInAndOut) {
    QTemporaryDir dir;
    const QString image = dir.filePath("card.img");
    ASSERT_EQ(Kvfs({"mkimage", image, "256"}).exitCode, 0);
    EXPECT_EQ(QFile(image).size(), 256 * 1024 * 1024);

    const auto format = Kvfs({"format", image, "--fat-mb", "8"});
    ASSERT_EQ(format.exitCode, 0) << format.err.constData();
    EXPECT_EQ(format.out, "Format Started.\nDelete Partition OK.\nCreate FAT Partition OK.\n"
                          "Create KVFS Partition OK.\nFormat KVFS Partition OK.\nFormat Completed.\n");
    // mkfs.fat made a FAT file system at the FAT partition's start (1 MiB).
    QFile card(image);
    ASSERT_TRUE(card.open(QIODevice::ReadOnly));
    card.seek(1024 * 1024);
    const QByteArray boot = card.read(512);
    EXPECT_EQ(boot.mid(510, 2), QByteArray("\x55\xAA"));
    EXPECT_TRUE(boot.mid(0x36, 3) == "FAT" || boot.mid(0x52, 3) == "FAT");
    card.close();

    const QByteArray recording = QByteArray("RIFF") + QByteArray(123457, 'r');
    const QString source = dir.filePath("NORMAL_20120304_101500.avi");
    zktest::WriteFile(source, recording);
    auto put = Kvfs({"put", image, "NORMAL", source, "--time", "1330856100"});
    ASSERT_EQ(put.exitCode, 0) << put.err.constData();
    EXPECT_EQ(put.out, "1\n");
    put = Kvfs({"put", image, "EVENT", source, "--name", "EVENT_20120304_101600.avi"});
    ASSERT_EQ(put.exitCode, 0) << put.err.constData();

    const auto list = Kvfs({"ls", image, "NORMAL"});
    ASSERT_EQ(list.exitCode, 0);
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
    ASSERT_EQ(Kvfs({"mkimage", image, "128"}).exitCode, 0);

    auto run = Kvfs({"ls", image, "NORMAL"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("no formatted private partition")) << run.err.constData();
    EXPECT_EQ(Kvfs({"ls", image}).exitCode, 2);
    EXPECT_EQ(Kvfs({"frobnicate"}).exitCode, 2);
    EXPECT_NE(Kvfs({"info", dir.filePath("missing.img")}).exitCode, 0);

    ASSERT_EQ(Kvfs({"format", image, "--fat-mb", "0"}).exitCode, 0);
    const QString source = dir.filePath("a.avi");
    zktest::WriteFile(source, QByteArray(5000, 'a'));
    ASSERT_EQ(Kvfs({"put", image, "NORMAL", source}).exitCode, 0);
    run = Kvfs({"put", image, "NORMAL", source, "--name", "../escape"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_FALSE(run.err.isEmpty());

    const QString out = dir.filePath("out.avi");
    EXPECT_NE(Kvfs({"get", image, "NORMAL", "nothing.avi", out}).exitCode, 0);
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_FALSE(QFile::exists(out + ".part"));

    // Flip a data byte of the file: its checksum no longer matches.
    const QByteArray dump = Kvfs({"dump", image}).out;
    const qsizetype at = dump.indexOf("data sector ");
    ASSERT_GE(at, 0);
    const qint64 dataSector = dump.mid(at + 12).split(',').first().toLongLong();
    const qsizetype start = dump.indexOf("partition 1: type 0xda, start ");
    ASSERT_GE(start, 0);
    const qint64 partitionStart = dump.mid(start + 30).split(',').first().toLongLong();
    QFile card(image);
    ASSERT_TRUE(card.open(QIODevice::ReadWrite));
    card.seek((partitionStart + dataSector) * 512 + 100);
    card.write("X");
    card.close();
    run = Kvfs({"check", image});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.contains("does not match its checksum")) << run.out.constData();
}

}  // namespace
