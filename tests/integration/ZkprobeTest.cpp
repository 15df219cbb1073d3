#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

QJsonObject LastLineAsJson(const QByteArray& out) {
    const QList<QByteArray> lines = out.trimmed().split('\n');
    return QJsonDocument::fromJson(lines.last()).object();
}

TEST(Zkprobe, ConfigOfTheShippedFile) {
    const auto run = zktest::Run(zktest::Program("zkprobe"), {"config"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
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

TEST(Zkprobe, DiagnosticsComeBeforeTheJson) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/dup.cfg";
    zktest::WriteFile(path, "<r><configs><language mode=\"1\">chinese</language></configs><lstrings>"
                            "<lstring id=\"X\"><language type=\"chinese\" mode=\"1\">一</language>"
                            "<language type=\"chinese\">二</language></lstring></lstrings></r>");
    const auto run = zktest::Run(zktest::Program("zkprobe"), {"config", "--config", path});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("Duplicated LSID(X) found, ignore it.\n")) << run.out.constData();
    const QJsonObject json = LastLineAsJson(run.out);
    EXPECT_EQ(json["language"].toInt(), 4);
    EXPECT_EQ(json["strings"].toInt(), 1);

    const auto missing =
        zktest::Run(zktest::Program("zkprobe"), {"config", "--config", dir.path() + "/none.cfg"});
    ASSERT_EQ(missing.exitCode, 0);
    EXPECT_TRUE(missing.out.startsWith("CViewerConfig::Load(line:")) << missing.out.constData();
    EXPECT_FALSE(LastLineAsJson(missing.out)["loaded"].toBool());
}

TEST(Zkprobe, StringLookup) {
    auto run = zktest::Run(zktest::Program("zkprobe"), {"string", "MAIN_BTIP_PLAY"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "Play / Pause\n");

    run = zktest::Run(zktest::Program("zkprobe"), {"string", "NO_SUCH_ID"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");

    run = zktest::Run(zktest::Program("zkprobe"), {"string"});
    EXPECT_EQ(run.exitCode, 2);
}

}  // namespace
