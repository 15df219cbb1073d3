#pragma once

#include "kvfs.h"
#include "platform/RemovableDrives.h"

#include <QByteArray>
#include <QDateTime>
#include <QEvent>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QObject;

namespace zk {

class CNewFile;

enum SourceKind : int32_t {
    SOURCE_REMOVABLE = 0,  // removable drive with an ordinary file system
    SOURCE_KVFS = 1,       // removable drive whose disk holds a private partition
    SOURCE_FOLDER = 2,     // folder chosen in the folder browser
    SOURCE_NONE = 3,
};

// One recording of the catalogue.
struct RecordingEntry {
    int32_t folderPosition = 0;  // private partition: folder index; else the drive number (0 for a folder)
    int32_t m_fdKvFS = -1;       // private partition: file number; else -1
    QByteArray privateName;      // private partition: the listing's name bytes
    QString name;                // file name without folder
    QString path;                // ordinary files: root + name; private partition: the name
    std::chrono::system_clock::time_point created;  // the file's creation (or the listing's) time
    int64_t size = 0;            // kilobytes, rounded down
    int64_t sizeBytes = 0;       // exact size, so an export can tell a short copy

    // The same moment in the PC's local time; worked out when asked, because converting
    // thousands of times to local time costs more than listing the folder.
    QDateTime CreatedLocal() const;
};

// One choice of the drive selection dialog.
struct DriveEntry {
    int32_t driveNumber = 0;
    QString label;        // mount point, + " (KVFS)" with a private partition; or the browse label
    QByteArray diskPath;  // the disk's device node (or card image)
    int32_t sourceKind = SOURCE_NONE;
    QString root;         // the drive's root folder (mount point and "/")
};

struct ScanRoot {
    QString name;          // folder path with a trailing "/", or the private folder name
    QByteArray narrowName; // private folder name
    int32_t count = 0;
};

// The main window's list, reached without a widget dependency.
class IQELListControl {
public:
    virtual ~IQELListControl() = default;
    virtual void SetRedraw(bool redraw) = 0;
    virtual void DeleteAllItems() = 0;
    virtual int InsertItem(int row, const QString& text) = 0;
    virtual void SetItemText(int row, int column, const QString& text) = 0;
};

// The dialogs the catalogue shows; the main window answers them with real dialogs, tests with
// their own answers. An empty result means the user cancelled.
class IQELShell {
public:
    virtual ~IQELShell() = default;
    virtual std::optional<QString> BrowseForFolder(const QString& title) = 0;
    virtual std::optional<QString> SaveFileName(const QString& suggested, const QString& filter) = 0;
};

// Export results.
enum CopyResult : int { COPY_DONE = 0, COPY_FAILED = 1, COPY_CANCELED = 2 };

// The catalogue of recordings behind the main window's list: the sources recordings come from,
// the ordered recordings of the open source, the list rows, and the export of recordings.
class CQELFileManager {
public:
    CQELFileManager();
    ~CQELFileManager();
    CQELFileManager(const CQELFileManager&) = delete;
    CQELFileManager& operator=(const CQELFileManager&) = delete;

    // Set-up by the main window.
    void SetOwner(QObject* owner) { m_owner = owner; }
    void SetShell(IQELShell* shell) { m_shell = shell; }
    bool AddFolder(const QString& name);
    bool AddExtension(const QString& extension);
    void SetBrowseTitle(const QString& title) { m_browseTitle = title; }
    void SetBrowseLabel(const QString& label) { m_browseLabel = label; }
    void SetDescendOnDrives(bool descend) { m_descendOnDrives = descend; }
    void SetDescendInFolders(bool descend) { m_descendInFolders = descend; }

    // Sources.
    int ScanDrives();
    const DriveEntry* GetDrive(int index) const;
    bool OpenSource(int index);
    const DriveEntry* GetCurrentDrive() const { return GetDrive(m_selectedDrive); }
    void Reset();
    SourceKind sourceKind() const { return m_sourceKind; }
    KvFSDevice* device() const { return m_device.get(); }

    // List.
    int FillList(int folderPosition, IQELListControl& list);
    int FillListAll(IQELListControl& list);
    const RecordingEntry* GetListedRecording(int row) const;
    const ScanRoot* GetRoot(int position) const;
    const std::vector<RecordingEntry>& recordings() const { return m_recordings; }
    QString browseTitle() const { return m_browseTitle; }
    QString browseLabel() const { return m_browseLabel; }

    // Export.
    void SetSaveFolder(const QString& folder) { m_saveFolder = folder; }
    QString GetSaveFolder() const { return m_saveFolder; }
    int CopySelected(int row);
    // Answers COPY_DONE, COPY_FAILED, or COPY_CANCELED when RequestCancel came between files.
    // May run on a worker while the catalogue stays as it is; the window runs it on one.
    int copy2DesktopAll(int count);
    // Called before each recording of copy2DesktopAll with its position from 1, on the thread
    // that runs it.
    void SetExportProgress(std::function<void(int done)> progress) {
        m_exportProgress = std::move(progress);
    }
    // Called by copy2DesktopAll after each recording, before it looks for a cancel: a window
    // that runs it on a worker waits here until it has taken what the user did meanwhile.
    void SetBetweenExports(std::function<void()> caughtUp) { m_betweenExports = std::move(caughtUp); }
    // Asked while copy2DesktopAll runs (any thread).
    void RequestCancel() { m_cancelRequested = true; }
    // Empty when no free name can be found (a name that cannot be looked at, or none free).
    static QString MakeUniquePath(const QString& path);
    static constexpr int kMaxCountedNames = 100000;
    static void CreateFolderPath(const QString& path);
    // What made the last export fail, with the recording's name; for the message and the log.
    QString lastError() const { return m_lastError; }
    // Every file an export wrote since the last call (for reports).
    std::vector<QString> TakeWrittenFiles() { return std::exchange(m_written, {}); }

private:
    bool OpenRemovable(const DriveEntry& entry);
    bool OpenFolder();
    bool OpenKvFS(const DriveEntry& entry);
    bool ScanFolder(ScanRoot& root, int32_t position, bool descend);
    bool AcceptedExtension(const char* extension) const;
    void ReadKvFSFolder(ScanRoot& root, int32_t position);
    void CloseDevice();
    void ClearRecordings();
    void SortRecordings();
    int Fill(const int* folderPosition, IQELListControl& list);
    int CopyPrivate(const RecordingEntry& recording, const QString& destination);
    int CopyOrdinary(const RecordingEntry& recording, const QString& destination);
    int PlaceCopy(CNewFile& out, const RecordingEntry& recording, const QString& destination);
    int Fail(const RecordingEntry& recording, const QString& why);
    QString PrivateDestination(const RecordingEntry& recording) const;
    QString WithSlashFolder() const;
    static constexpr int kCopyBlockSize = 262144;

    struct Folder {
        QString name;
        QByteArray narrow;
    };

    QObject* m_owner = nullptr;
    IQELShell* m_shell = nullptr;
    SourceKind m_sourceKind = SOURCE_NONE;
    std::vector<ScanRoot> m_roots;
    std::vector<RecordingEntry> m_recordings;
    std::vector<DriveEntry> m_drives;
    std::vector<Folder> m_folders;
    std::vector<const RecordingEntry*> m_shown;
    std::vector<QString> m_extensions;
    std::vector<QByteArray> m_narrowExtensions;
    bool m_descendOnDrives = false;
    bool m_descendInFolders = false;
    std::unique_ptr<KvFSDevice> m_device;
    int32_t m_selectedDrive = -1;
    QString m_browseTitle = QStringLiteral("Select Folder");
    QString m_browseLabel = QStringLiteral("Find in My Computer");
    QString m_exportExtension = QStringLiteral("avi");
    QString m_saveFolder;
    std::vector<QString> m_written;
    QString m_lastError;
    std::atomic<bool> m_cancelRequested{false};
    std::function<void(int)> m_exportProgress;
    std::function<void()> m_betweenExports;
};

// A moment as a date and time in the PC's local time.
QDateTime LocalDateTime(std::chrono::system_clock::time_point when);

// A recording name from a card made safe as one file name inside a folder: no folder
// separators, no control characters, never "." or "..".
QString SafeFileName(const QString& name);

}  // namespace zk
