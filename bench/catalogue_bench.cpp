// Times the catalogue as the viewer uses it: opening a source and filling the list, and
// exporting a recording from a card image. Prints the best of 3 runs in seconds.
//
//   catalogue_bench folder DIR N     N empty recordings in DIR (made if missing)
//   catalogue_bench kvfs IMAGE N     a card image whose NORMAL folder holds N recordings
//   catalogue_bench export IMAGE OUT the card made by kvfs_read_bench, its recording saved in OUT
#include "kvfs.h"
#include "kvfs_system.h"
#include "library/QELFileManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Stands in for the viewer's list: it draws nothing and only counts inserted rows, so FillListAll
// is timed without any widget work.
class NullList : public zk::IQELListControl {
public:
    void SetRedraw(bool) override {}
    void DeleteAllItems() override { rows = 0; }
    // The comma operator bumps the row count, then returns the requested row as the inserted
    // position.
    int InsertItem(int row, const QString&) override { return ++rows, row; }
    void SetItemText(int, int, const QString&) override {}
    int rows = 0;
};

// Answers every folder browse with `folder`, which folder mode fills in from DIR, and turns down
// every save-name question with an empty optional.
class Shell : public zk::IQELShell {
public:
    std::optional<QString> BrowseForFolder(const QString&) override { return folder; }
    std::optional<QString> SaveFileName(const QString&, const QString&) override { return {}; }
    QString folder;
};

// Runs `run` three times and returns the shortest wall-clock time in seconds. The first run that
// returns false ends it at once with -1, which main reports as a failed run. Starting at 1e9 means
// the first real time always replaces it.
double Best(const std::function<bool()>& run) {
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        if (!run()) {
            return -1;
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = s < best ? s : best;
    }
    return best;
}

// Write callback for ZK_KvFS_Write_File: it ignores its context, fills the buffer with 0x5A and
// reports the whole length as written.
int64_t Nothing(void*, void* buffer, uint32_t length) {
    std::memset(buffer, 0x5A, length);
    return length;
}

// If IMAGE already opens as a device it is reused as it is, and its recording count is not checked
// against `count`. Otherwise the file is made, sized, partitioned and formatted with one NORMAL
// folder of `count` slots, then filled.
bool PrepareKvfs(const std::string& image, int count) {
    KvFSDevice device{};
    if (ZK_KvFS_Device_Open(image.c_str(), KVFS_DEVICE_OPEN_MODE, &device) == 0) {
        ZK_KvFS_Device_Close(&device);
        return true;
    }
    // Small slots, so ten thousand recordings fit a small sparse image.
    const int64_t imageMB = count / 8 + 64;
    QFile file(QString::fromStdString(image));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(imageMB << 20)) {
        return false;
    }
    file.close();
    KvFSFormatLayout layout{};
    layout.count = 1;
    std::strcpy(layout.entries[0].name, "NORMAL");
    layout.entries[0].percent = 100;
    layout.entries[0].fileCount = static_cast<uint32_t>(count);
    // The `||` chain stops at the first step that does not return 0, and the function then returns
    // false.
    if (ZK_KvFS_Delete_Partition(image.c_str(), 7) != 0 ||
        ZK_KvFS_Create_Partition(image.c_str(), KVFS_PARTITION_PRIVATE, imageMB, nullptr, nullptr) != 0 ||
        ZK_KvFS_Format(image.c_str(), image.c_str(), 2, 2, &layout, 0) != 0 ||
        ZK_KvFS_Device_Open(image.c_str(), KVFS_DEVICE_OPEN_MODE, &device) != 0) {
        return false;
    }
    bool good = true;
    // Names and times both step with i: i = 7 gives NORMAL_20120304_000007.avi, stamped
    // 1330856107, of 4096 bytes. A result below 1 stops the loop and fails.
    for (int i = 0; i < count && good; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "NORMAL_20120304_%06d.avi", i);
        good = ZK_KvFS_Write_File(&device, "NORMAL", name, 1330856100 + i, 4096, Nothing, nullptr) >= 1;
    }
    ZK_KvFS_Device_Close(&device);
    return good;
}

// The drive list position of the image, after a drive scan; -1 when it is not offered.
int FindImage(zk::CQELFileManager& manager, const QString& image) {
    // The variable is set just before ScanDrives, and its value joins the image's folder and its
    // absolute path with '|'.
    qputenv("ZK_SIMULATED_DRIVES",
            (QFileInfo(image).absolutePath() + '|' + QFileInfo(image).absoluteFilePath()).toUtf8());
    const int count = manager.ScanDrives();
    for (int i = 0; i < count; ++i) {
        // The first drive whose sourceKind is SOURCE_KVFS is taken.
        if (manager.GetDrive(i)->sourceKind == zk::SOURCE_KVFS) {
            return i;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: catalogue_bench folder DIR N | kvfs IMAGE N | export IMAGE OUT\n");
        return 2;
    }
    const std::string mode = argv[1];
    const QString target = QString::fromLocal8Bit(argv[2]);
    zk::CQELFileManager manager;
    // The folder name and the extension match the names that the folder and kvfs modes create.
    manager.AddFolder(QStringLiteral("NORMAL"));
    manager.AddExtension(QStringLiteral("avi"));
    QObject owner;
    Shell shell;
    manager.SetOwner(&owner);
    manager.SetShell(&shell);
    NullList list;
    double seconds = -1;
    int rows = 0;

    if (mode == "folder") {
        const int count = std::atoi(argv[3]);
        // Files that already exist are kept, so repeat runs reuse DIR. A missing one is made empty
        // by opening it write-only, and QFile closes it when it goes out of scope.
        QDir().mkpath(target);
        for (int i = 0; i < count; ++i) {
            QFile f(target + QStringLiteral("/NORMAL_20120304_%1.avi").arg(i, 6, 10, QChar('0')));
            if (!f.exists()) {
                f.open(QIODevice::WriteOnly);
            }
        }
        shell.folder = target;
        // The last entry of the scanned drive list is the one opened in each round.
        const int browse = manager.ScanDrives() - 1;
        // Each round opens the source again and refills the list. `rows` keeps the count from the
        // last round.
        seconds = Best([&] {
            const bool opened = manager.OpenSource(browse);
            rows = manager.FillListAll(list);
            return opened;
        });
    } else if (mode == "kvfs") {
        if (!PrepareKvfs(argv[2], std::atoi(argv[3]))) {
            std::fprintf(stderr, "catalogue_bench: cannot prepare %s\n", argv[2]);
            return 1;
        }
        const int drive = FindImage(manager, target);
        if (drive < 0) {
            return 1;
        }
        seconds = Best([&] {
            const bool opened = manager.OpenSource(drive);
            rows = manager.FillListAll(list);
            return opened;
        });
    } else if (mode == "export") {
        const QString out = QString::fromLocal8Bit(argv[3]);
        const int drive = FindImage(manager, target);
        // Opening and listing happen once, outside the timing, and export needs at least one
        // listed row.
        if (drive < 0 || !manager.OpenSource(drive) || manager.FillListAll(list) < 1) {
            std::fprintf(stderr, "catalogue_bench: cannot open %s\n", argv[2]);
            return 1;
        }
        QDir().mkpath(out);
        manager.SetSaveFolder(out);
        // Each round empties OUT before copying row 0, so every copy writes into an empty folder;
        // the removal is part of the timed span.
        seconds = Best([&] {
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            return manager.CopySelected(0) == zk::COPY_DONE;
        });
        rows = 1;
    }
    // `seconds` is still -1 here for an unknown mode, or when Best stopped on a failed round.
    if (seconds < 0) {
        std::fprintf(stderr, "catalogue_bench: the run failed\n");
        return 1;
    }
    // For example, "10000 0.123456": the rows listed, then the best time in seconds.
    std::printf("%d %.6f\n", rows, seconds);
    return 0;
}
