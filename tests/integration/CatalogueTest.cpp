// The recording catalogue and export, on real folders and real card images.
#include "core/log/DebugLog.h"
#include "library/QELFileManager.h"
#include "library/QELListRows.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

namespace {

using zk::CQELFileManager;

using RowList = zk::CQELListRows;

// Answers the manager's dialogs from preset fields: BrowseForFolder returns folder and
// SaveFileName returns saveAs. Each call records its arguments so a test can check the title,
// suggested path and filter the manager passed. An empty optional is how a test makes a dialog
// come back cancelled.
class AnsweringShell : public zk::IQELShell {
public:
    std::optional<QString> BrowseForFolder(const QString& title) override {
        lastTitle = title;
        return folder;
    }
    std::optional<QString> SaveFileName(const QString& suggested, const QString& filter) override {
        lastSuggested = suggested;
        lastFilter = filter;
        return saveAs;
    }
    // Read at each OpenSource of the browse drive; reset it to have the browser cancelled.
    std::optional<QString> folder;
    std::optional<QString> saveAs;
    QString lastTitle, lastSuggested, lastFilter;
};

// Receives the export's progress.
class Owner : public QObject {
public:
    // Records every value the export progress callback reports, in order; with two recordings
    // exported the tests expect 1 then 2, one call per finished file.
    void Watch(zk::CQELFileManager& manager) {
        manager.SetExportProgress([this](int done) { progress.push_back(done); });
    }
    std::vector<int> progress;
};

// Runs the kvfs card tool with args and returns its result; callers check exitCode and, on
// failure, print err.
zktest::RunResult Kvfs(const QStringList& args) {
    return zktest::Run(zktest::Program("kvfs"), args);
}

// Raw SHA-256 digest of the bytes, used to compare large file contents and to count distinct
// contents.
QByteArray Sha(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

class CatalogueTest : public testing::Test {
protected:
    // Wires the owner, progress watcher and shell into the manager before any scan or export.
    // Folder order sets folderPosition: NORMAL 0, EVENT 1, PARKING 2, as the ordering test checks.
    void SetUp() override {
        m_manager.SetOwner(&m_owner);
        m_owner.Watch(m_manager);
        m_manager.SetShell(&m_shell);
        for (const char* f : {"NORMAL", "EVENT", "PARKING"}) {
            m_manager.AddFolder(QString::fromLatin1(f));
        }
        // Only this extension is catalogued; the folder test shows the match ignores case and also
        // takes a dotless name that equals it.
        m_manager.AddExtension(QStringLiteral("AVI"));
        // ScanDrives reads this variable, so clearing it keeps a value from the environment out of
        // tests that open plain folders; the image tests set it themselves.
        qunsetenv("ZK_SIMULATED_DRIVES");
    }

    // Creates any missing parent folders and a file of size bytes under the temporary folder,
    // returning its full path; the default is 100 bytes.
    QString Touch(const QString& relative, qint64 size = 100) {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // resize fills with zero bytes, so the file has exactly size bytes; tests that need real
        // content overwrite it through the returned path.
        f.resize(size);
        return path;
    }

    // The last drive from ScanDrives is the folder-browse choice, so opening count - 1 asks the
    // shell, which answers with folder; returns whether the source opened.
    bool OpenFolder(const QString& folder) {
        m_shell.folder = folder;
        const int count = m_manager.ScanDrives();
        return m_manager.OpenSource(count - 1);
    }

    // A formatted card image (8 MB FAT, the rest private) with files put in with given times.
    QString Image(const std::vector<std::tuple<QString, QString, QByteArray, int64_t>>& files) {
        const QString image = m_dir.filePath("card.img");
        EXPECT_EQ(Kvfs({"mkimage", image, "256"}).exitCode, 0);
        EXPECT_EQ(Kvfs({"format", image, "--fat-mb", "8"}).exitCode, 0);
        // n numbers the temporary source files so each put reads its own file, whatever the card
        // name.
        int n = 0;
        for (const auto& [folder, name, bytes, time] : files) {
            const QString file = m_dir.filePath(QStringLiteral("put%1").arg(n++));
            zktest::WriteFile(file, bytes);
            // --time gives the recording time in seconds since the epoch, which the catalogue
            // sorts by; --name sets the card name apart from the temporary file's name.
            const auto put = Kvfs({"put", image, folder, file, "--name", name, "--time",
                                   QString::number(time)});
            EXPECT_EQ(put.exitCode, 0) << put.err.constData();
        }
        return image;
    }

    // Opens the image as a card in a reader whose FAT side is mounted at mount.
    bool OpenImage(const QString& image, const QString& mount = {}) {
        // The simulated drive entry has the form mount|image; the mount defaults to the temporary
        // folder.
        const QString root = mount.isEmpty() ? m_dir.path() : mount;
        qputenv("ZK_SIMULATED_DRIVES", (root + '|' + image).toUtf8());
        const int count = m_manager.ScanDrives();
        for (int i = 0; i < count; ++i) {
            // Only the first KVFS drive is opened; the result is false if the scan offers none.
            if (m_manager.GetDrive(i)->sourceKind == zk::SOURCE_KVFS) {
                return m_manager.OpenSource(i);
            }
        }
        return false;
    }

    // The debug log this test opened (UTF-16LE).
    QString DebugLogText() const {
        // The raw bytes are read as UTF-16 code units, so size / 2 gives the unit count and a
        // trailing odd byte is dropped.
        const QByteArray raw = zktest::ReadFile(m_dir.filePath("DebugMsg.log"));
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()),
                                  raw.size() / 2);
    }

    // Holds every file and image a test writes; removed with its contents when the fixture ends.
    QTemporaryDir m_dir;
    CQELFileManager m_manager;
    AnsweringShell m_shell;
    Owner m_owner;
    // Receives the rows that FillList and FillListAll write, read back through Names() and rows().
    RowList m_list;
};

TEST_F(CatalogueTest, DriveListFromSimulatedDrives) {
    const QString image = Image({});
    const QString plain = m_dir.filePath("plain.img");
    zktest::WriteFile(plain, QByteArray(1 << 20, '\0'));
    QDir().mkpath(m_dir.filePath("a"));
    QDir().mkpath(m_dir.filePath("b"));
    QDir().mkpath(m_dir.filePath("c"));
    // Entries are separated by ';' and each is mount|image: a with the formatted card image, b/
    // with a zero-filled file, c with no image, and a mount that does not exist. The expectations
    // show the first becomes a KVFS drive labelled with " (KVFS)", the next two removable drives
    // (b's trailing slash dropped from its label), the missing mount left out, and the browse
    // choice last, giving four.
    qputenv("ZK_SIMULATED_DRIVES", (m_dir.filePath("a") + "|" + image + ";" + m_dir.filePath("b/") +
                                    "|" + plain + ";" + m_dir.filePath("c") + "|;" +
                                    m_dir.filePath("missing") + "|")
                                       .toUtf8());
    m_manager.SetBrowseLabel(QStringLiteral("내 컴퓨터에서 찾기"));
    // The scan prints its partition checks to stdout; captured so both the [1] and [0] forms of
    // that line can be found.
    testing::internal::CaptureStdout();
    const int count = m_manager.ScanDrives();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(count, 4);
    EXPECT_EQ(m_manager.GetDrive(0)->label, m_dir.filePath("a") + " (KVFS)");
    EXPECT_EQ(m_manager.GetDrive(0)->sourceKind, zk::SOURCE_KVFS);
    EXPECT_EQ(m_manager.GetDrive(1)->label, m_dir.filePath("b"));
    EXPECT_EQ(m_manager.GetDrive(1)->sourceKind, zk::SOURCE_REMOVABLE);
    EXPECT_EQ(m_manager.GetDrive(2)->sourceKind, zk::SOURCE_REMOVABLE);
    EXPECT_EQ(m_manager.GetDrive(3)->label, QStringLiteral("내 컴퓨터에서 찾기"));
    EXPECT_EQ(m_manager.GetDrive(3)->sourceKind, zk::SOURCE_FOLDER);
    // Indexes past the last drive and below zero both give nullptr.
    EXPECT_EQ(m_manager.GetDrive(4), nullptr);
    EXPECT_EQ(m_manager.GetDrive(-1), nullptr);
    EXPECT_NE(out.find("check KvFS partition [1]"), std::string::npos) << out;
    EXPECT_NE(out.find("check KvFS partition [0]"), std::string::npos) << out;

    // Without any removable drive only the folder-browse choice is offered.
    qunsetenv("ZK_SIMULATED_DRIVES");
    // Each ScanDrives call rebuilds the list, so the call on the next line counts again; the
    // browse choice is always the last entry.
    ASSERT_GE(m_manager.ScanDrives(), 1);
    EXPECT_EQ(m_manager.GetDrive(m_manager.ScanDrives() - 1)->sourceKind, zk::SOURCE_FOLDER);
}

TEST_F(CatalogueTest, FolderScanFiltersByExtensionAndDescends) {
    Touch("card/CLIP.AVI");
    Touch("card/clip2.avi");
    Touch("card/notes.txt");
    Touch("card/avi");  // no dot: the whole name is the extension
    Touch("card/NORMAL/NORMAL_20120304_101500.avi");
    Touch("card/NORMAL/DrvWA_20120304_102500.avi");
    const QString card = m_dir.filePath("card");

    EXPECT_TRUE(OpenFolder(card));
    EXPECT_EQ(m_shell.lastTitle, QStringLiteral("Select Folder"));
    // Without descending only the three matching files at the top are listed: notes.txt is
    // filtered out and NORMAL is not entered.
    m_manager.FillListAll(m_list);
    QStringList names = m_list.Names();
    names.sort();
    EXPECT_EQ(names, QStringList({"CLIP.AVI", "avi", "clip2.avi"}));
    // The root name is the chosen folder with a '/' appended.
    EXPECT_EQ(m_manager.GetRoot(0)->name, card + '/');
    EXPECT_EQ(m_manager.GetRoot(0)->count, 3);

    // The setting takes effect at the next open, so the folder is opened again.
    m_manager.SetDescendInFolders(true);
    EXPECT_TRUE(OpenFolder(card));
    EXPECT_EQ(m_manager.FillListAll(m_list), 4);  // the DrvWA file is found but never listed
    // recordings() counts all that was found, three at the top plus two in NORMAL, while the list
    // holds only what FillListAll returned.
    EXPECT_EQ(m_manager.recordings().size(), 5u);
    EXPECT_TRUE(m_list.Names().contains("NORMAL_20120304_101500.avi"));
    EXPECT_EQ(m_manager.GetRoot(0)->count, 4);  // three files and one subfolder
    // A listed index maps back to its entry: a folder file carries its full path, no card
    // descriptor (-1), and folderPosition 0.
    const zk::RecordingEntry* r = m_manager.GetListedRecording(
        static_cast<int>(m_list.Names().indexOf("NORMAL_20120304_101500.avi")));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->path, card + "/NORMAL/NORMAL_20120304_101500.avi");
    EXPECT_EQ(r->m_fdKvFS, -1);
    EXPECT_EQ(r->folderPosition, 0);

    // Only subfolders: fails without descending; with it, empty subfolders open an empty list.
    QDir().mkpath(m_dir.filePath("empty/sub"));
    m_manager.SetDescendInFolders(false);
    EXPECT_FALSE(OpenFolder(m_dir.filePath("empty")));
    m_manager.SetDescendInFolders(true);
    EXPECT_TRUE(OpenFolder(m_dir.filePath("empty")));
    EXPECT_EQ(m_manager.FillListAll(m_list), 0);
    EXPECT_EQ(m_manager.GetListedRecording(0), nullptr);

    // Cancelling the browser leaves the catalogue as it was.
    ASSERT_TRUE(OpenFolder(card));
    const size_t before = m_manager.recordings().size();
    // An empty answer makes the browse dialog come back cancelled.
    m_shell.folder.reset();
    EXPECT_FALSE(m_manager.OpenSource(m_manager.ScanDrives() - 1));
    EXPECT_EQ(m_manager.recordings().size(), before);
    EXPECT_EQ(m_manager.sourceKind(), zk::SOURCE_FOLDER);
}

TEST_F(CatalogueTest, DateAndSizeColumns) {
    Touch("d/AAAA_20120304_101500.avi", 999 * 1024);
    Touch("d/B_2013.avi", 1000 * 1024 + 1023);
    Touch("d/nounderscore.avi", 12345LL * 1024);
    ASSERT_TRUE(OpenFolder(m_dir.filePath("d")));
    m_manager.FillListAll(m_list);
    std::map<QString, QStringList> byName;
    for (const QStringList& r : m_list.rows()) {
        byName[r[0]] = r;
    }
    // The date column takes the eight characters after the first '_' as yyyy-mm-dd whether or not
    // they are digits: B_2013.avi gives "2013.avi", split 4-2-2 as "2013-.a-vi", and a name with
    // no '_' starts at its first character, so "nounders" gives "noun-de-rs".
    EXPECT_EQ(byName["AAAA_20120304_101500.avi"][1], "2012-03-04");
    // The size column is the byte count divided by 1024 with the remainder dropped, grouped by
    // three with a comma: 999*1024 bytes give 0,999, 1000*1024+1023 give 1,000 and not 1,001, and
    // 12345*1024 give 12,345.
    EXPECT_EQ(byName["AAAA_20120304_101500.avi"][2], "0,999");
    EXPECT_EQ(byName["B_2013.avi"][1], "2013-.a-vi");
    EXPECT_EQ(byName["B_2013.avi"][2], "1,000");
    EXPECT_EQ(byName["nounderscore.avi"][1], "noun-de-rs");
    EXPECT_EQ(byName["nounderscore.avi"][2], "12,345");
    // One fill of three rows switched redraw off exactly once, not once per row.
    EXPECT_EQ(m_list.redrawOffCount(), 1);
    EXPECT_EQ(m_manager.GetListedRecording(-1), nullptr);
    // Three rows were listed, so 3 is one past the end.
    EXPECT_EQ(m_manager.GetListedRecording(3), nullptr);
}

TEST_F(CatalogueTest, PrivatePartitionOrderingAndFolders) {
    const QByteArray small(3000, 'x');
    const QByteArray larger(5000, 'y');
    // Seven recordings over three folders; times are seconds since the epoch, and EPOCH.avi at 0
    // must sort first.
    const QString image = Image({
        {"NORMAL", "B.avi", small, 1000},
        {"NORMAL", "a.avi", small, 1000},
        {"EVENT", "A.avi", larger, 1000},
        {"PARKING", "A.avi", small, 1000},
        {"NORMAL", "EPOCH.avi", small, 0},
        {"EVENT", "DrvWA_20120304_101500.avi", small, 500},
        {"PARKING", "LATE_20120304_101500.avi", small, 2000},
    });
    m_manager.AddFolder(QStringLiteral("MANUAL"));  // not on the card: no recordings, a root
    ASSERT_TRUE(OpenImage(image));
    EXPECT_EQ(m_manager.sourceKind(), zk::SOURCE_KVFS);
    ASSERT_NE(m_manager.device(), nullptr);

    std::vector<std::tuple<QString, int, int64_t>> order;
    for (const zk::RecordingEntry& r : m_manager.recordings()) {
        order.emplace_back(r.name, r.folderPosition, r.size);
    }
    // Sorted by time, then by name, then by size: at time 1000 the two A.avi come before B.avi and
    // a.avi. The 3000-byte files show size 2 and the 5000-byte one shows 4.
    const std::vector<std::tuple<QString, int, int64_t>> expected{
        {"EPOCH.avi", 0, 2},   {"DrvWA_20120304_101500.avi", 1, 2},
        {"A.avi", 2, 2},       {"A.avi", 1, 4},  // same time and name: smaller first
        {"B.avi", 0, 2},       {"a.avi", 0, 2},  // code units: "B" before "a"
        {"LATE_20120304_101500.avi", 2, 2}};
    EXPECT_EQ(order, expected);

    // A time of 0 is kept as the epoch itself, not dropped; on a card the path is the bare card
    // name and the entry holds a descriptor of at least 1.
    const zk::RecordingEntry& epoch = m_manager.recordings().front();
    EXPECT_EQ(epoch.created.time_since_epoch().count(), 0);
    EXPECT_EQ(epoch.CreatedLocal().toUTC(), QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(epoch.path, "EPOCH.avi");
    EXPECT_GE(epoch.m_fdKvFS, 1);

    // Roots follow the AddFolder order, so MANUAL is index 3; EVENT, index 1, counts both of its
    // recordings, the hidden DrvWA file included.
    ASSERT_NE(m_manager.GetRoot(3), nullptr);
    EXPECT_EQ(m_manager.GetRoot(3)->name, "MANUAL");
    EXPECT_EQ(m_manager.GetRoot(3)->count, 0);
    EXPECT_EQ(m_manager.GetRoot(1)->count, 2);

    EXPECT_EQ(m_manager.FillList(1, m_list), 1);  // the DrvWA file is hidden
    EXPECT_EQ(m_list.Names(), QStringList({"A.avi"}));
    EXPECT_EQ(m_manager.GetListedRecording(0)->size, 4);
    // PARKING lists both of its recordings, and all folders together list six of the seven.
    EXPECT_EQ(m_manager.FillList(2, m_list), 2);
    EXPECT_EQ(m_manager.FillListAll(m_list), 6);

    // Reset empties everything but keeps the device for playback and export.
    m_manager.Reset();
    EXPECT_EQ(m_manager.GetListedRecording(0), nullptr);
    EXPECT_EQ(m_manager.GetDrive(0), nullptr);
    EXPECT_NE(m_manager.device(), nullptr);
    EXPECT_EQ(m_manager.FillListAll(m_list), 0);
}

TEST_F(CatalogueTest, ExportAllIsByteIdenticalAndSelectedNeverOverwrites) {
    // Each byte depends on its position, so data written at a wrong offset or out of order changes
    // the digest.
    QByteArray first(700000, '\0');
    for (qsizetype i = 0; i < first.size(); ++i) {
        first[i] = static_cast<char>(i * 7 + i / 1000);
    }
    // Starts with RIFF and is 300005 bytes long, not a multiple of any block size.
    const QByteArray second = QByteArray("RIFF") + QByteArray(300001, 'z');
    const QString image = Image({{"NORMAL", "NORMAL_20120304_101500.mp4", first, 1000},
                                 {"EVENT", "EVENT_20120304_101600.avi", second, 2000}});
    ASSERT_TRUE(OpenImage(image));
    ASSERT_EQ(m_manager.FillListAll(m_list), 2);

    // Opened before the export so its entries land in the file that DebugLogText reads.
    zk::OpenDebugLogAt(m_dir.filePath("DebugMsg.log"));
    const QString out = m_dir.filePath("out/saved");
    m_manager.SetSaveFolder(out);
    // Export-all writes straight into the save folder, creating it, with no dialog; the .mp4
    // recording is saved under a .avi name.
    EXPECT_EQ(m_manager.copy2DesktopAll(2), zk::COPY_DONE);
    EXPECT_EQ(m_owner.progress, std::vector<int>({1, 2}));
    EXPECT_EQ(Sha(zktest::ReadFile(out + "/NORMAL_20120304_101500.avi")), Sha(first));
    EXPECT_EQ(Sha(zktest::ReadFile(out + "/EVENT_20120304_101600.avi")), Sha(second));
    const QString log = DebugLogText();
    // The log names the export function and the save path, written with a trailing '/'.
    EXPECT_TRUE(log.contains("[CQELFileManager::copy2DesktopAll, ")) << log.toStdString();
    EXPECT_TRUE(log.contains("] save path [" + out + "/]")) << log.toStdString();

    // Saving all again and saving the selected one both count up: nothing is replaced.
    EXPECT_EQ(m_manager.copy2DesktopAll(2), zk::COPY_DONE);
    // For a card recording the selected export also writes into the save folder without asking the
    // shell: saveAs is empty here, yet the copy is done. Row 0 is the NORMAL recording, so it gets
    // (2) after export-all took (1).
    EXPECT_EQ(m_manager.CopySelected(0), zk::COPY_DONE);
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden),
              QStringList({"EVENT_20120304_101600(1).avi", "EVENT_20120304_101600.avi",
                           "NORMAL_20120304_101500(1).avi", "NORMAL_20120304_101500(2).avi",
                           "NORMAL_20120304_101500.avi"}));
    EXPECT_EQ(Sha(zktest::ReadFile(out + "/NORMAL_20120304_101500(2).avi")), Sha(first));
    EXPECT_EQ(Sha(zktest::ReadFile(out + "/EVENT_20120304_101600(1).avi")), Sha(second));
    // A negative row fails, while exporting zero recordings succeeds and writes nothing.
    EXPECT_EQ(m_manager.CopySelected(-1), zk::COPY_FAILED);
    EXPECT_EQ(m_manager.copy2DesktopAll(0), zk::COPY_DONE);
}

TEST_F(CatalogueTest, FailedExportsLeaveNoPartialFile) {
    // 2 MiB, four times the file size limit set below.
    const QByteArray big(2 * 1024 * 1024, 'q');
    const QString image = Image({{"NORMAL", "BIG_20120304_101500.avi", big, 1000}});
    ASSERT_TRUE(OpenImage(image));
    ASSERT_EQ(m_manager.FillListAll(m_list), 1);
    const QString out = m_dir.filePath("full");
    QDir().mkpath(out);
    m_manager.SetSaveFolder(out);

    // A disk that fills up half way.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 512 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int full = m_manager.CopySelected(0);
    const int fullAll = m_manager.copy2DesktopAll(1);
    // Restored before any check, so later writes, the test's own included, are not limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(full, zk::COPY_FAILED);
    EXPECT_EQ(fullAll, zk::COPY_FAILED);
    // Neither failed export leaves a partial file behind.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());

    // A slot that cannot be read to its end: the card image ends inside the recording.
    const QByteArray bytes = zktest::ReadFile(image);
    // The first 4096-byte run of 'q' marks where the recording's data sits in the image; cutting
    // the image 100000 bytes past it makes the card end inside the 2 MiB recording.
    const qsizetype at = bytes.indexOf(QByteArray(4096, 'q'));
    ASSERT_GT(at, 0);
    QFile(image).resize(at + 100000);
    EXPECT_EQ(m_manager.CopySelected(0), zk::COPY_FAILED);
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// Names from a hostile card: every recording gets a file of its own inside the save folder.
TEST_F(CatalogueTest, ExportAllGivesEveryRecordingItsOwnFile) {
    // The first six go to NORMAL: names that cannot be kept fall back to NORMAL_ plus the shared
    // time and collide up to (3), while noext and other get .avi. In EVENT, dup.mp4 is also saved
    // as .avi and collides with dup.avi.
    const char* kNames[] = {".", "noext", "other", ".hidden", "..", "..avi", "dup.avi", "dup.mp4"};
    std::vector<std::tuple<QString, QString, QByteArray, int64_t>> files;
    int n = 0;
    for (const char* name : kNames) {
        // 2012-03-04 10:15:00 UTC for all, so the fallback names collide too. NORMAL of this
        // card holds six recordings.
        files.emplace_back(n < 6 ? "NORMAL" : "EVENT", QString::fromLatin1(name),
                           QByteArray(1000 + n, static_cast<char>('a' + n)), 1330856100);
        ++n;
    }
    const QString image = Image(files);
    ASSERT_TRUE(OpenImage(image));
    ASSERT_EQ(m_manager.FillListAll(m_list), 8);
    const QString out = m_dir.filePath("hostile");
    m_manager.SetSaveFolder(out);
    EXPECT_EQ(m_manager.copy2DesktopAll(8), zk::COPY_DONE);

    const QStringList written = QDir(out).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(written.size(), 8) << written.join(' ').toStdString();
    // Local time, because the expected fallback names must match what the export produced.
    const QString stamp = QDateTime::fromSecsSinceEpoch(1330856100).toString("yyyyMMdd_HHmmss");
    for (const QString& name : {QStringLiteral("noext.avi"), QStringLiteral("other.avi"),
                                QStringLiteral("dup.avi"), QStringLiteral("dup(1).avi"),
                                "NORMAL_" + stamp + ".avi", "NORMAL_" + stamp + "(3).avi"}) {
        EXPECT_TRUE(written.contains(name)) << name.toStdString();
    }
    for (const QString& name : written) {
        EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
    }
    // Every recording's bytes arrived once, whole.
    QSet<QByteArray> sizes;
    for (const QString& name : written) {
        sizes.insert(Sha(zktest::ReadFile(out + '/' + name)));
    }
    // Eight files and eight distinct digests: no recording was skipped, merged into another or
    // written twice.
    EXPECT_EQ(sizes.size(), 8);
}

// A link planted in the save folder is never written through, nor replaced.
TEST_F(CatalogueTest, ExportNeverFollowsALinkInTheSaveFolder) {
    const QString image = Image({{"NORMAL", "NORMAL_20120304_101500.avi", QByteArray(5000, 'r'), 1000},
                                 {"EVENT", "EVENT_20120304_101600.avi", QByteArray(6000, 's'), 2000}});
    ASSERT_TRUE(OpenImage(image));
    ASSERT_EQ(m_manager.FillListAll(m_list), 2);
    const QString out = m_dir.filePath("links");
    QDir().mkpath(out);
    const QString victim = m_dir.filePath("victim.txt");
    zktest::WriteFile(victim, "keep me");
    // One link points at a file that must stay untouched, two point at paths that do not exist and
    // must not be created; the EVENT name and its (1) are both taken, so EVENT must go to (2).
    ASSERT_TRUE(QFile::link(victim, out + "/NORMAL_20120304_101500.avi"));
    ASSERT_TRUE(QFile::link(m_dir.filePath("nowhere"), out + "/EVENT_20120304_101600.avi"));
    ASSERT_TRUE(QFile::link(m_dir.filePath("nowhere2"), out + "/EVENT_20120304_101600(1).avi"));
    m_manager.SetSaveFolder(out);

    EXPECT_EQ(m_manager.copy2DesktopAll(2), zk::COPY_DONE);
    // NORMAL's own name is the link, so export-all writes (1) and the selected export (2), and the
    // link is left in place.
    EXPECT_EQ(m_manager.CopySelected(0), zk::COPY_DONE);
    EXPECT_EQ(zktest::ReadFile(victim), "keep me");
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("nowhere")));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("nowhere2")));
    EXPECT_TRUE(QFileInfo(out + "/NORMAL_20120304_101500.avi").isSymLink());
    EXPECT_EQ(zktest::ReadFile(out + "/NORMAL_20120304_101500(1).avi"), QByteArray(5000, 'r'));
    EXPECT_EQ(zktest::ReadFile(out + "/NORMAL_20120304_101500(2).avi"), QByteArray(5000, 'r'));
    EXPECT_EQ(zktest::ReadFile(out + "/EVENT_20120304_101600(2).avi"), QByteArray(6000, 's'));
}

// A recording whose bytes differ from its checksum is a failed export, named in the message
// and the log, and leaves no file.
TEST_F(CatalogueTest, DamagedRecordingIsAFailedExport) {
    const QByteArray good(300000, 'g');
    QByteArray damaged(400000, 'd');
    // The 'D' is in the data when kvfs puts it, so the card's checksum covers it; setting that
    // byte back on the card afterwards makes the stored bytes disagree with the checksum.
    damaged[123456] = 'D';
    const QString image = Image({{"NORMAL", "NORMAL_20120304_101500.avi", good, 1000},
                                 {"NORMAL", "NORMAL_20120304_101600.avi", damaged, 2000}});
    QByteArray bytes = zktest::ReadFile(image);
    // The search for dddD finds the changed byte in the image; at + 3 is the 'D'.
    const qsizetype at = bytes.indexOf("dddD");
    ASSERT_GT(at, 0);
    bytes[at + 3] = 'd';  // one flipped byte on the card
    zktest::WriteFile(image, bytes);
    ASSERT_TRUE(OpenImage(image));
    ASSERT_EQ(m_manager.FillListAll(m_list), 2);
    zk::OpenDebugLogAt(m_dir.filePath("DebugMsg.log"));
    const QString out = m_dir.filePath("damaged");
    m_manager.SetSaveFolder(out);

    // Row 1 is the later recording, NORMAL_20120304_101600.avi.
    EXPECT_EQ(m_manager.CopySelected(1), zk::COPY_FAILED);
    EXPECT_TRUE(m_manager.lastError().contains("NORMAL_20120304_101600.avi"));
    // Export-all still writes the good recording, but the damaged one fails the whole call and
    // leaves no file.
    EXPECT_EQ(m_manager.copy2DesktopAll(2), zk::COPY_FAILED);
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden),
              QStringList({"NORMAL_20120304_101500.avi"}));
    const QString log = DebugLogText();
    EXPECT_TRUE(log.contains("NORMAL_20120304_101600.avi: damaged")) << log.toStdString();

    // The card tool refuses it too, unless forced.
    const QString copy = m_dir.filePath("copy.avi");
    // Without --force the tool exits 1 and writes nothing; with it, the tool exits 3, still
    // reports the damage, and writes the card's bytes, which are all 'd' after the change.
    const auto refused = Kvfs({"get", image, "NORMAL", "NORMAL_20120304_101600.avi", copy});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("damaged"));
    EXPECT_FALSE(QFileInfo::exists(copy));
    const auto forced = Kvfs({"get", image, "NORMAL", "NORMAL_20120304_101600.avi", copy, "--force"});
    EXPECT_EQ(forced.exitCode, 3);
    EXPECT_TRUE(forced.err.contains("damaged"));
    QByteArray expected = damaged;
    expected[123456] = 'd';
    EXPECT_EQ(zktest::ReadFile(copy), expected);
}

TEST_F(CatalogueTest, OrdinaryFilesGoThroughTheSaveDialog) {
    const QString source = Touch("d/NORMAL_20120304_101500.avi", 5000);
    ASSERT_TRUE(OpenFolder(m_dir.filePath("d")));
    ASSERT_EQ(m_manager.FillListAll(m_list), 1);
    m_manager.SetSaveFolder(m_dir.filePath("save"));

    // For a folder source the selected export asks the shell for a name, suggesting the save
    // folder plus the recording's name with a video filter; an empty answer cancels.
    m_shell.saveAs.reset();
    EXPECT_EQ(m_manager.CopySelected(0), zk::COPY_CANCELED);
    EXPECT_EQ(m_shell.lastSuggested, m_dir.filePath("save/NORMAL_20120304_101500.avi"));
    EXPECT_EQ(m_shell.lastFilter, "Video (*.avi)");

    // Saving onto the source itself fails and leaves the source at its full 5000 bytes.
    m_shell.saveAs = source;  // the source itself
    EXPECT_EQ(m_manager.CopySelected(0), zk::COPY_FAILED);
    EXPECT_EQ(QFileInfo(source).size(), 5000);

    m_shell.saveAs = m_dir.filePath("copy.avi");
    EXPECT_EQ(m_manager.CopySelected(0), zk::COPY_DONE);
    EXPECT_EQ(zktest::ReadFile(m_dir.filePath("copy.avi")), zktest::ReadFile(source));

}

// Saving all copies the recordings of an ordinary drive too, byte for byte, with the progress
// of each, never over a file or through a link already in the save folder.
// What is not a regular file is never a recording, whatever its name.
TEST_F(CatalogueTest, FifosAndDevicesAreLeftOut) {
    Touch("d/NORMAL_20120304_101500.avi");
    // A FIFO and a link to a character device both carry recording names, yet only the regular
    // file is listed.
    ASSERT_EQ(mkfifo(QFile::encodeName(m_dir.filePath("d/NORMAL_20120304_101600.avi")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", m_dir.filePath("d/NORMAL_20120304_101700.avi")));
    ASSERT_TRUE(OpenFolder(m_dir.filePath("d")));
    ASSERT_EQ(m_manager.FillListAll(m_list), 1);
    EXPECT_EQ(m_list.rows()[0][0], "NORMAL_20120304_101500.avi");
}

// A save folder so deep that the counted name of a second copy is too long for the system:
// the second export fails with a message instead of trying numbers for ever.
TEST_F(CatalogueTest, NoCountedNameNearThePathLimitIsAFailure) {
    zktest::WriteFile(Touch("d/NORMAL_20120304_101500.avi"), QByteArray(1000, 'n'));
    ASSERT_TRUE(OpenFolder(m_dir.filePath("d")));
    ASSERT_EQ(m_manager.FillListAll(m_list), 1);
    const QString name = QStringLiteral("/NORMAL_20120304_101500.avi");
    QString out = m_dir.filePath("deep");
    // Adds 200-character folders while another fits, then pads with a last folder of at most 200
    // 'g's so the export path is exactly 4093 characters. A counted name adds "(1)", three
    // characters, making 4096, which Linux's PATH_MAX, counting the terminating null, does not
    // allow.
    while (out.size() + 201 + name.size() < 4093) {
        out += '/' + QString(200, QLatin1Char('f'));
    }
    out += '/' + QString(4093 - out.size() - 1 - name.size(), QLatin1Char('g'));
    ASSERT_EQ((out + name).size(), 4093);
    ASSERT_TRUE(QDir().mkpath(out));
    m_manager.SetSaveFolder(out);
    // The first export takes the plain name, which still fits.
    EXPECT_EQ(m_manager.copy2DesktopAll(1), zk::COPY_DONE);
    EXPECT_EQ(zktest::ReadFile(out + name), QByteArray(1000, 'n'));
    EXPECT_EQ(m_manager.copy2DesktopAll(1), zk::COPY_FAILED);
    EXPECT_TRUE(m_manager.lastError().contains("NORMAL_20120304_101500.avi"));
    // No counted name fits, so MakeUniquePath returns an empty string, and the export turns that
    // into a failure naming the recording.
    EXPECT_EQ(CQELFileManager::MakeUniquePath(out + name), QString());
}

TEST_F(CatalogueTest, ExportAllCopiesOrdinaryRecordings) {
    QByteArray first(700000, 'a');
    // One differing byte, so a copy taken from a wrong offset would not compare equal.
    first[123] = 'X';
    const QByteArray second(300000, 'b');
    zktest::WriteFile(Touch("d/NORMAL_20120304_101500.avi"), first);
    zktest::WriteFile(Touch("d/EVENT_20120304_101600.avi"), second);
    ASSERT_TRUE(OpenFolder(m_dir.filePath("d")));
    ASSERT_EQ(m_manager.FillListAll(m_list), 2);
    const QString out = m_dir.filePath("save");
    QDir().mkpath(out);
    const QString victim = m_dir.filePath("victim.txt");
    zktest::WriteFile(victim, "keep me");
    // A link at EVENT's name sends that export to (1); the file it points at must stay as written.
    ASSERT_TRUE(QFile::link(victim, out + "/EVENT_20120304_101600.avi"));
    m_manager.SetSaveFolder(out);

    EXPECT_EQ(m_manager.copy2DesktopAll(2), zk::COPY_DONE);
    EXPECT_EQ(m_owner.progress, (std::vector<int>{1, 2}));
    EXPECT_EQ(zktest::ReadFile(out + "/NORMAL_20120304_101500.avi"), first);
    EXPECT_EQ(zktest::ReadFile(out + "/EVENT_20120304_101600(1).avi"), second);
    EXPECT_EQ(zktest::ReadFile(victim), "keep me");
    // TakeWrittenFiles reports both files this export wrote.
    EXPECT_EQ(m_manager.TakeWrittenFiles().size(), size_t{2});
    // Again: nothing is replaced, the copies get counted names.
    EXPECT_EQ(m_manager.copy2DesktopAll(2), zk::COPY_DONE);
    EXPECT_EQ(zktest::ReadFile(out + "/NORMAL_20120304_101500(1).avi"), first);
    EXPECT_EQ(zktest::ReadFile(out + "/EVENT_20120304_101600(2).avi"), second);
    // A recording gone from the card is a failed export that names it, and leaves nothing.
    QFile::remove(m_dir.filePath("d/NORMAL_20120304_101500.avi"));
    // System is included so links, dangling ones too, count in the before and after listing.
    const QStringList before = QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System);
    // The missing source fails the run, and not one new entry appears in the folder, the EVENT
    // copy included.
    EXPECT_EQ(m_manager.copy2DesktopAll(2), zk::COPY_FAILED);
    EXPECT_TRUE(m_manager.lastError().contains("NORMAL_20120304_101500.avi"));
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System), before);
}

TEST(Export, UniquePathsAndSafeNames) {
    QTemporaryDir dir;
    const QString clip = dir.filePath("CLIP.avi");
    // A free path comes back unchanged; once it is taken, the counted names (1) and (2) follow.
    EXPECT_EQ(CQELFileManager::MakeUniquePath(clip), clip);
    zktest::WriteFile(clip, "x");
    EXPECT_EQ(CQELFileManager::MakeUniquePath(clip), dir.filePath("CLIP(1).avi"));
    zktest::WriteFile(dir.filePath("CLIP(1).avi"), "x");
    EXPECT_EQ(CQELFileManager::MakeUniquePath(clip), dir.filePath("CLIP(2).avi"));
    // Two names match but the counted one is taken: the next free number, never an overwrite.
    QFile::remove(clip);
    zktest::WriteFile(dir.filePath("CLIP(2).avi"), "x");
    // With CLIP.avi gone but (1) and (2) present, the result is (3), not the base name that is now
    // free.
    EXPECT_EQ(CQELFileManager::MakeUniquePath(clip), dir.filePath("CLIP(3).avi"));

    // Creates every missing level of the nested path.
    CQELFileManager::CreateFolderPath(dir.filePath("a/b/c"));
    EXPECT_TRUE(QFileInfo(dir.filePath("a/b/c")).isDir());

    // SafeFileName turns '/', '\\' and control characters, DEL included, into '_', and prefixes
    // '_' to ".", ".." and the empty name; dots inside a longer name are kept.
    const struct {
        const char* name;
        const char* safe;
    } names[] = {
        {"NORMAL_20120304_101500.avi", "NORMAL_20120304_101500.avi"},
        {"../../etc/evil.avi", ".._.._etc_evil.avi"},
        {"..", "_.."},
        {".", "_."},
        {"", "_"},
        {"a\\b\x01\x1f\x7f.avi", "a_b___.avi"},
    };
    for (const auto& n : names) {
        EXPECT_EQ(zk::SafeFileName(QString::fromUtf8(n.name)), QString::fromUtf8(n.safe)) << n.name;
    }
}

}  // namespace
