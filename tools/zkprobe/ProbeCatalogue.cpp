/*
 * Runs the drives, catalogue, export and evidence commands of zkprobe against the viewer's own
 * catalogue code. Each command pulls the options it knows out of the argument list and answers
 * leftovers or a contradictory mix with the usage text. It then builds a CQELFileManager that
 * SetUp configures from the viewer configuration, opens a source through CommandCatalogue, fills a
 * row list and prints one compact JSON line. The configuration is a shared singleton loaded in
 * SetUp; the catalogue, export and evidence commands destroy it before returning. Exit codes are 0
 * on success, 1 when the work fails and 2 for bad arguments.
 */
#include "ProbeCatalogue.h"

#include "card/DiskAccess.h"
#include "library/Evidence.h"

#include <unistd.h>

#include "core/config/ViewerConfig.h"
#include "library/QELFileManager.h"
#include "library/QELListRows.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>

#include <cstdio>

using zk::CQELFileManager;

namespace {

using RowList = zk::CQELListRows;

// The folder browser answers with the folder given on the command line.
class FixedShell : public zk::IQELShell {
public:
    explicit FixedShell(QString folder) : m_folder(std::move(folder)) {}
    // Every call returns the same folder and never an empty optional, so a browse here is never
    // cancelled; the dialog title is ignored.
    std::optional<QString> BrowseForFolder(const QString&) override { return m_folder; }
    // The save dialog takes the name it suggests (the save folder and the recording's name).
    std::optional<QString> SaveFileName(const QString& suggested, const QString&) override {
        return suggested;
    }

private:
    QString m_folder;
};

// Removes KEY and the value after it from ARGS and stores the value. A key with nothing after it
// empties ARGS and leaves the marker --missing-value, which no option matches, so the caller's
// leftover check fails and prints the usage: ["--folder"] becomes ["--missing-value"]. Only the
// first occurrence of KEY is taken; a repeat stays behind for the next call.
bool TakeOption(QStringList& args, const QString& key, QString* value) {
    const qsizetype at = args.indexOf(key);
    if (at < 0) {
        return false;
    }
    if (at + 1 >= args.size()) {
        args.clear();
        args << QStringLiteral("--missing-value");
        return false;
    }
    *value = args.at(at + 1);
    args.remove(at, 2);
    return true;
}

// Removes every copy of KEY and is true if there was at least one, so a repeated flag counts once.
bool TakeFlag(QStringList& args, const QString& key) {
    return args.removeAll(key) > 0;
}

// The set-up the main window gives the catalogue at start-up, from the configuration.
void SetUp(CQELFileManager& manager, const QString& configPath) {
    zk::CViewerConfig& config = *zk::CViewerConfig::GetInstance();
    // No path means the viewer's usual file name, read with Load; a path given on the command line
    // is read with LoadFile.
    if (configPath.isEmpty()) {
        config.Load(QStringLiteral("viewerconfig.cfg"));
    } else {
        config.LoadFile(configPath);
    }
    for (int i = 0; i < config.folderCount(); ++i) {
        zk::FolderEntry entry;
        config.GetFolderEntry(i, entry);
        // Only each folder entry's name reaches the manager; its kind and kvfsp are not passed on.
        manager.AddFolder(entry.name);
    }
    for (int i = 0; i < config.extensionCount(); ++i) {
        QString extension;
        config.GetExtension(i, extension);
        manager.AddExtension(extension);
    }
    QString text;
    // The browse title and label are set only when the configuration holds those strings;
    // otherwise they are left unset here.
    if (config.GetString("COMM_SEL_FOLDER", text)) {
        manager.SetBrowseTitle(text);
    }
    if (config.GetString("SELDRV_COMBO_DESKTOP", text)) {
        manager.SetBrowseLabel(text);
    }
    // The removal flag decides descent on drives and the desktop flag descent in folders; a
    // command's --descend later replaces the folder setting in CommandCatalogue::Open.
    manager.SetDescendOnDrives(config.flags() & zk::CViewerConfig::FLAG_RECURSIVE_REMOVAL);
    manager.SetDescendInFolders(config.flags() & zk::CViewerConfig::FLAG_RECURSIVE_DESKTOP);
}

// Opens the private partition of a disk as the drive dialog would: the disk stands for a card
// whose FAT partition is mounted at the disk's folder.
bool OpenKvfsDisk(CQELFileManager& manager, const QString& disk) {
    const QString absolute = QFileInfo(disk).absoluteFilePath();
    // Names the disk as a simulated drive before the scan: its parent folder and its own path
    // joined by '|', so /tmp/cards/a.img gives /tmp/cards|/tmp/cards/a.img.
    qputenv("ZK_SIMULATED_DRIVES",
            (QFileInfo(absolute).absolutePath() + '|' + absolute).toUtf8());
    const int count = manager.ScanDrives();
    for (int i = 0; i < count; ++i) {
        const zk::DriveEntry* d = manager.GetDrive(i);
        // Only a private-partition entry whose disk path equals this disk is opened; the first
        // match wins and OpenSource's result is returned.
        if (d->sourceKind == zk::SOURCE_KVFS && QString::fromUtf8(d->diskPath) == absolute) {
            return manager.OpenSource(i);
        }
    }
    // Say why when the card itself could not be opened (a refused polkit action, say).
    const zk::CardDevice raw = zk::OpenCardDevice(QFile::encodeName(absolute).toStdString(), false);
    if (raw.fd < 0) {
        std::fprintf(stderr, "zkprobe: %s\n", raw.error.c_str());
        return false;
    }
    // The card did open, so the scan found no private partition on it; the descriptor only tested
    // the open and is closed at once.
    close(raw.fd);
    std::fprintf(stderr, "zkprobe: %s: no private partition\n", qPrintable(disk));
    return false;
}

// An empty --kind lists every kind; otherwise the text is read as a kind number, and text that is
// not a number reads as 0. The return value is the row count that export-all and the evidence
// range check use.
int Fill(CQELFileManager& manager, RowList& list, const QString& kind) {
    if (kind.isEmpty()) {
        return manager.FillListAll(list);
    }
    return manager.FillList(kind.toInt(), list);
}

// Turns each listed row into a JSON object: the first three text columns as name, date and size,
// plus the folder position and KvFS handle of the recording at the same index, so row i of the
// list must match the manager's listed recording i. An unopened source leaves the list empty and
// gives [].
QJsonArray Rows(const CQELFileManager& manager, const RowList& list) {
    QJsonArray rows;
    for (size_t i = 0; i < list.rows().size(); ++i) {
        const zk::RecordingEntry* r = manager.GetListedRecording(static_cast<int>(i));
        rows.append(QJsonObject{{QStringLiteral("name"), list.rows()[i][0]},
                                {QStringLiteral("date"), list.rows()[i][1]},
                                {QStringLiteral("size"), list.rows()[i][2]},
                                {QStringLiteral("folder"), r->folderPosition},
                                {QStringLiteral("fd"), r->m_fdKvFS}});
    }
    return rows;
}

// Prints an array, or an object; a value of any other type prints as {} because toObject returns
// an empty object for it.
void PrintJson(const QJsonValue& value) {
    const QByteArray text = value.isArray()
                                ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                                : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    std::printf("%s\n", text.constData());
}

// The catalogue as a command opens it: set up as the window sets it up, on a folder (the
// folder-browse choice) or on a disk's private partition.
struct CommandCatalogue {
    // Configuration comes first, then the owner and the shell are handed to the manager, all
    // before any scan or open.
    CommandCatalogue(const QString& configPath, const QString& folder)
        : shell(QFileInfo(folder).absoluteFilePath()) {
        SetUp(manager, configPath);
        manager.SetOwner(&owner);
        manager.SetShell(&shell);
    }
    // --descend replaces the configured folder descent. A folder source is the last entry of a
    // fresh scan, the browse choice that FixedShell answers; a disk goes through OpenKvfsDisk.
    bool Open(bool byFolder, const QString& disk, bool descend) {
        manager.SetDescendInFolders(descend);
        return byFolder ? manager.OpenSource(manager.ScanDrives() - 1) : OpenKvfsDisk(manager, disk);
    }
    CQELFileManager manager;
    QObject owner;
    FixedShell shell;
};

// Returns 2, the exit code for bad arguments.
int Usage() {
    std::fprintf(stderr,
                 "usage: zkprobe catalogue (--folder DIR [--descend] | --kvfs DISK [--kind 0|1|2])\n"
                 "       zkprobe export (--kvfs DISK | --folder DIR [--descend]) --to DIR [--kind K] (--row N | --all)\n"
                 "       zkprobe evidence (--kvfs DISK | --folder DIR [--descend]) --to DIR (--row N ... | --all)\n");
    return 2;
}

}  // namespace

// Lists only removable and private-partition entries; other entries of the scan, such as the
// folder-browse choice, are skipped. Returns 0 even for an empty list.
int RunDrivesCommand(const QString& configPath) {
    CQELFileManager manager;
    SetUp(manager, configPath);
    const int count = manager.ScanDrives();
    QJsonArray drives;
    for (int i = 0; i < count; ++i) {
        const zk::DriveEntry* d = manager.GetDrive(i);
        if (d->sourceKind != zk::SOURCE_REMOVABLE && d->sourceKind != zk::SOURCE_KVFS) {
            continue;  // the folder-browse choice
        }
        drives.append(QJsonObject{{QStringLiteral("label"), d->label},
                                  {QStringLiteral("root"), d->root},
                                  {QStringLiteral("disk"), QString::fromUtf8(d->diskPath)},
                                  {QStringLiteral("kvfs"), d->sourceKind == zk::SOURCE_KVFS}});
    }
    PrintJson(drives);
    return 0;
}

int RunCatalogueCommand(QStringList args, const QString& configPath) {
    QString folder;
    QString disk;
    QString kind;
    const bool byFolder = TakeOption(args, QStringLiteral("--folder"), &folder);
    const bool byDisk = TakeOption(args, QStringLiteral("--kvfs"), &disk);
    TakeOption(args, QStringLiteral("--kind"), &kind);
    const bool descend = TakeFlag(args, QStringLiteral("--descend"));
    // Exactly one of --folder and --kvfs must be given (byFolder == byDisk catches both and
    // neither), and every argument must be consumed.
    if (!args.isEmpty() || byFolder == byDisk) {
        return Usage();
    }
    CommandCatalogue catalogue(configPath, folder);
    CQELFileManager& manager = catalogue.manager;
    const bool opened = catalogue.Open(byFolder, disk, descend);
    RowList list;
    // A source that cannot be opened still prints an empty JSON array, with exit code 1.
    if (opened) {
        Fill(manager, list, kind);
    }
    PrintJson(Rows(manager, list));
    zk::CViewerConfig::DestroyInstance();
    return opened ? 0 : 1;
}

// Copies either one listed row (--row N, read with toInt) or every listed row (--all) into --to;
// one == all rejects both and neither.
int RunExportCommand(QStringList args, const QString& configPath) {
    QString disk;
    QString folder;
    QString to;
    QString kind;
    QString row;
    const bool byDisk = TakeOption(args, QStringLiteral("--kvfs"), &disk);
    const bool byFolder = TakeOption(args, QStringLiteral("--folder"), &folder);
    const bool hasTarget = TakeOption(args, QStringLiteral("--to"), &to);
    TakeOption(args, QStringLiteral("--kind"), &kind);
    const bool one = TakeOption(args, QStringLiteral("--row"), &row);
    const bool all = TakeFlag(args, QStringLiteral("--all"));
    const bool descend = TakeFlag(args, QStringLiteral("--descend"));
    if (!args.isEmpty() || byDisk == byFolder || !hasTarget || one == all) {
        return Usage();
    }
    CommandCatalogue catalogue(configPath, folder);
    CQELFileManager& manager = catalogue.manager;
    // Starts as a failure so an unopened source reports COPY_FAILED.
    int result = zk::COPY_FAILED;
    const bool opened = catalogue.Open(byFolder, disk, descend);
    if (opened) {
        RowList list;
        const int rows = Fill(manager, list, kind);
        manager.SetSaveFolder(QFileInfo(to).absoluteFilePath());
        if (all) {
            // rows is the count returned by Fill, so --kind limits what --all copies.
            result = manager.copy2DesktopAll(rows);
        } else {
            QDir().mkpath(to);
            result = manager.CopySelected(row.toInt());
        }
    }
    QJsonArray files;
    // The files written are reported whatever the result.
    for (const QString& f : manager.TakeWrittenFiles()) {
        files.append(f);
    }
    QJsonObject report{{QStringLiteral("result"), result}, {QStringLiteral("files"), files}};
    // An error text is added only on failure and only when the manager has one; exit 0 needs
    // exactly COPY_DONE.
    if (result == zk::COPY_FAILED && !manager.lastError().isEmpty()) {
        report.insert(QStringLiteral("error"), manager.lastError());
        std::fprintf(stderr, "zkprobe: %s\n", manager.lastError().toLocal8Bit().constData());
    }
    PrintJson(report);
    zk::CViewerConfig::DestroyInstance();
    return result == zk::COPY_DONE ? 0 : 1;
}

// Builds an evidence package from the rows named by repeated --row options, or from every row with
// --all.
int RunEvidenceCommand(QStringList args, const QString& configPath) {
    QString disk;
    QString folder;
    QString to;
    const bool byDisk = TakeOption(args, QStringLiteral("--kvfs"), &disk);
    const bool byFolder = TakeOption(args, QStringLiteral("--folder"), &folder);
    const bool hasTarget = TakeOption(args, QStringLiteral("--to"), &to);
    const bool all = TakeFlag(args, QStringLiteral("--all"));
    const bool descend = TakeFlag(args, QStringLiteral("--descend"));
    std::vector<int> rows;
    // Each pass takes the next --row and its value; text that is not a number (toInt sets number
    // false) or a negative number stops with the usage text, so --row 2 --row x fails on the
    // second.
    for (QString row; TakeOption(args, QStringLiteral("--row"), &row);) {
        bool number = false;
        rows.push_back(row.toInt(&number));
        if (!number || rows.back() < 0) {
            return Usage();
        }
    }
    // all == !rows.empty() rejects --all together with rows, and neither; a --row without a value
    // has left --missing-value in args.
    if (!args.isEmpty() || byDisk == byFolder || !hasTarget || all == !rows.empty()) {
        return Usage();
    }
    CommandCatalogue catalogue(configPath, folder);
    CQELFileManager& manager = catalogue.manager;
    const bool opened = catalogue.Open(byFolder, disk, descend);
    zk::EvidenceResult result;
    if (opened) {
        RowList list;
        // The list always covers every kind, so row numbers index the full list.
        const int count = Fill(manager, list, {});
        for (int row : rows) {
            // Rows past the list are refused before anything is written: with 3 rows listed, --row
            // 3 prints "no row 3 (3 listed)" and exits 2.
            if (row >= count) {
                std::fprintf(stderr, "zkprobe: no row %d (%d listed)\n", row, count);
                return 2;
            }
        }
        zk::EvidenceRequest request;
        request.items = zk::EvidenceItemsFor(manager, rows);
        // The disk path is absolute and in local file-name encoding.
        request.diskPath = QFile::encodeName(QFileInfo(disk).absoluteFilePath());
        QDir().mkpath(to);
        request.saveFolder = QFileInfo(to).absoluteFilePath();
        // The G-sensor threshold comes from the configuration SetUp loaded.
        request.threshold = zk::CViewerConfig::GetInstance()->gsensorEventThreshold();
        request.version = QStringLiteral(ZK_VERSION);
        // The flag is const and false, so this package is never cancelled.
        const std::atomic<bool> cancel{false};
        result = zk::MakeEvidencePackage(request, {}, cancel);
    } else {
        result.error = QStringLiteral("the source cannot be opened");
    }
    QJsonArray files;
    for (const QString& f : result.files) {
        files.append(f);
    }
    // folder is reported only for a package that succeeded, and is an empty string otherwise.
    QJsonObject report{{QStringLiteral("ok"), result.ok},
                       {QStringLiteral("folder"), result.ok ? result.folder : QString()},
                       {QStringLiteral("files"), files}};
    if (!result.ok) {
        report.insert(QStringLiteral("error"), result.error);
        std::fprintf(stderr, "zkprobe: %s\n", result.error.toLocal8Bit().constData());
    }
    PrintJson(report);
    zk::CViewerConfig::DestroyInstance();
    return result.ok ? 0 : 1;
}
