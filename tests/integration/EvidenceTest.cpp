// An evidence package that cannot be finished leaves nothing behind and never says it was made.
#include "library/Evidence.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

// Builds an item as listed: name from the path's last part, kind NORMAL, and the size the package
// expects, which may differ from the file on disk.
zk::EvidenceItem Item(const QString& path, qint64 size) {
    zk::EvidenceItem item;
    item.path = path;
    item.name = QFileInfo(path).fileName();
    item.kind = QStringLiteral("NORMAL");
    item.size = size;
    return item;
}

}  // namespace

TEST(Evidence, AFailureOrACancelRemovesThePackage) {
    QTemporaryDir dir;
    const QString good = dir.filePath("NORMAL_20260101_120000.avi");
    ASSERT_TRUE(zktest::WriteFile(good, QByteArray(300000, 'x')));
    const QString save = dir.filePath("save");
    ASSERT_TRUE(QDir().mkpath(save));
    // cancel is the flag's value before the call; canceled is the result flag the case expects.
    struct Case {
        const char* name;
        std::vector<zk::EvidenceItem> items;
        bool cancel;
        bool canceled;
    };
    // A second item that does not exist, a listed size one byte longer than the file, and a cancel
    // set before the call: each must fail with an error and leave the save folder empty.
    const Case cases[] = {
        {"a recording that vanished", {Item(good, 300000), Item(dir.filePath("gone.avi"), 10)}, false, false},
        {"a recording shorter than listed", {Item(good, 300001)}, false, false},
        {"canceled", {Item(good, 300000)}, true, true},
    };
    for (const Case& c : cases) {
        zk::EvidenceRequest request;
        request.items = c.items;
        request.saveFolder = save;
        std::atomic<bool> cancel{c.cancel};
        std::vector<int> progress;
        const zk::EvidenceResult result = zk::MakeEvidencePackage(
            request, [&progress](int done, int) { progress.push_back(done); }, cancel);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_EQ(result.canceled, c.canceled) << c.name;
        EXPECT_FALSE(result.error.isEmpty()) << c.name;
        EXPECT_TRUE(QDir(save).isEmpty()) << c.name;
    }
    // The same recording whole: a package, and progress to the end.
    zk::EvidenceRequest request;
    request.items = {Item(good, 300000)};
    request.saveFolder = save;
    std::atomic<bool> cancel{false};
    std::vector<int> progress;
    const zk::EvidenceResult made = zk::MakeEvidencePackage(
        request, [&progress](int done, int total) { progress.push_back(done * 10 + total); }, cancel);
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    // The package is a folder inside the save folder, named after the recording's name without its
    // extension plus _evidence.
    EXPECT_EQ(made.folder, save + "/NORMAL_20260101_120000_evidence");
    EXPECT_EQ(progress, (std::vector<int>{2, 12, 22}));
    EXPECT_EQ(zktest::ReadFile(made.folder + "/NORMAL_20260101_120000.avi"), QByteArray(300000, 'x'));
}
