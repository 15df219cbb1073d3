/*
 * Keeps the catalogue of recordings behind the main window's list. ScanDrives builds the drive
 * choices, and OpenSource turns one of them into m_recordings and sorts it; the recordings come
 * from a statx walk of a folder, or from the listings of the configured folders on a private
 * partition read through the KvFS library. Fill then shows a filtered subset, and m_shown keeps
 * pointers into m_recordings so that list rows map back to recordings. AddFolder and AddExtension
 * must come before OpenSource, and Fill must come after it, because clearing or re-sorting the
 * recordings invalidates the rows.
 */
#include "library/QELFileManager.h"

#include "card/DiskAccess.h"

#include "core/config/ViewerConfig.h"
#include "core/log/DebugLog.h"
#include "kvfs_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdio>

namespace zk {

namespace {

// Folder names (as UTF-8 bytes) and private listing names longer than this are refused by
// AddFolder or skipped by ReadKvFSFolder.
constexpr int kMaxNarrowName = 63;

// Adds the slash only once: "/media/card" becomes "/media/card/", while "/media/card/" stays as it
// is.
QString WithSlash(QString path) {
    if (!path.endsWith('/')) {
        path += '/';
    }
    return path;
}

}  // namespace

// duration_cast truncates to whole milliseconds, so any finer part of the time point is dropped.
QDateTime LocalDateTime(std::chrono::system_clock::time_point when) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count(), Qt::LocalTime);
}

QDateTime RecordingEntry::CreatedLocal() const {
    return LocalDateTime(created);
}

// Each bad character becomes one '_', so the length is kept: "a/b" gives "a_b". Only the names "",
// "." and ".." get a leading '_', giving "_", "_." and "_..".
QString SafeFileName(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        out += (c == '/' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) ? QChar('_') : c;
    }
    if (out.isEmpty() || out == "." || out == "..") {
        out = QStringLiteral("_") + out;
    }
    return out;
}

// The library is started here, for the life of the catalogue. The destructor closes any open
// device before stopping the library.
CQELFileManager::CQELFileManager() {
    ZK_KvFS_Start();
}

CQELFileManager::~CQELFileManager() {
    CloseDevice();
    ZK_KvFS_Stop();
}

// The index in m_folders becomes the folderPosition of that folder's recordings in OpenKvFS. A
// name already added, or one longer than 63 UTF-8 bytes, is refused.
bool CQELFileManager::AddFolder(const QString& name) {
    for (const Folder& f : m_folders) {
        if (f.name == name) {
            return false;
        }
    }
    const QByteArray narrow = name.toUtf8();
    if (narrow.size() > kMaxNarrowName) {
        return false;
    }
    m_folders.push_back({name, narrow});
    return true;
}

// Extensions are kept lower-case in two parallel forms, text and UTF-8, for AcceptedExtension.
// Empty extensions and case-insensitive duplicates are refused.
bool CQELFileManager::AddExtension(const QString& extension) {
    if (extension.isEmpty()) {
        return false;
    }
    const QString lower = extension.toLower();
    if (std::find(m_extensions.begin(), m_extensions.end(), lower) != m_extensions.end()) {
        return false;
    }
    m_extensions.push_back(lower);
    m_narrowExtensions.push_back(lower.toUtf8());
    return true;
}

// Rebuilds m_drives from scratch. A drive is skipped when its free space cannot be read, when its
// physical drive number is below 1, or when its disk cannot be opened read-only. The browse entry
// is always appended last, so the answer is at least 1.
int CQELFileManager::ScanDrives() {
    m_drives.clear();
    for (const RemovableDrive& drive : EnumerateRemovableDrives()) {
        DriveEntry entry;
        entry.driveNumber = drive.driveNumber;
        entry.label = drive.mountPoint;
        entry.root = WithSlash(drive.mountPoint);
        qint64 freeBytes = 0;
        if (!GetDriveFreeSpace(drive.mountPoint, &freeBytes, nullptr)) {
            continue;  // a reader without a medium
        }
        if (drive.simulated && drive.diskPath.isEmpty()) {
            // A simulated card without a disk behind it: an ordinary drive.
            entry.sourceKind = SOURCE_REMOVABLE;
            m_drives.push_back(entry);
            continue;
        }
        if (GetPhysicalDriveNumber(drive) < 1) {
            continue;  // never the system disk
        }
        entry.diskPath = QFile::encodeName(drive.diskPath);
        // Opened as the user may (directly, or through the disk service): the check reads
        // through that same descriptor.
        const CardDevice device = OpenCardDevice(QFile::encodeName(drive.diskPath).toStdString(), false);
        if (device.fd < 0) {
            DeveloperPrint("%s\n", device.error.c_str());
            continue;
        }
        // A nonzero answer marks a private partition; the descriptor is only needed for this
        // probe.
        const int check = ZK_KvFS_Check_KvFS_partition_Fd(device.fd);
        close(device.fd);
        DeveloperPrint("check KvFS partition [%d]\n", check);
        if (check != 0) {
            entry.sourceKind = SOURCE_KVFS;
            entry.label += QStringLiteral(" (KVFS)");
        } else {
            entry.sourceKind = SOURCE_REMOVABLE;
        }
        m_drives.push_back(entry);
    }
    DriveEntry browse;
    browse.label = m_browseLabel;
    browse.sourceKind = SOURCE_FOLDER;
    m_drives.push_back(browse);
    return static_cast<int>(m_drives.size());
}

const DriveEntry* CQELFileManager::GetDrive(int index) const {
    if (index < 0 || index >= static_cast<int>(m_drives.size())) {
        return nullptr;
    }
    return &m_drives[static_cast<size_t>(index)];
}

void CQELFileManager::CloseDevice() {
    if (m_device) {
        ZK_KvFS_Device_Close(m_device.get());
        m_device.reset();
    }
}

void CQELFileManager::ClearRecordings() {
    m_roots.clear();
    m_recordings.clear();
    m_shown.clear();
}

// A negative index returns before anything changes. Any other index closes the open device first,
// even if it turns out to be invalid. m_sourceKind is set before the open is tried, but
// m_selectedDrive changes only on success.
bool CQELFileManager::OpenSource(int index) {
    if (index < 0) {
        return false;
    }
    CloseDevice();
    const DriveEntry* entry = GetDrive(index);
    if (!entry) {
        return false;
    }
    const DriveEntry chosen = *entry;
    m_sourceKind = static_cast<SourceKind>(chosen.sourceKind);
    bool opened = false;
    switch (chosen.sourceKind) {
    case SOURCE_REMOVABLE:
        opened = OpenRemovable(chosen);
        break;
    case SOURCE_KVFS:
        opened = OpenKvFS(chosen);
        break;
    case SOURCE_FOLDER:
        opened = OpenFolder();
        break;
    default:
        return false;
    }
    if (opened) {
        SortRecordings();
        m_selectedDrive = index;
    }
    return opened;
}

// The previous catalogue is cleared before the scan, so it is gone even when this fails. Every
// readable subfolder adds to count, so with descending on, a drive whose only content is an empty
// subfolder still opens.
bool CQELFileManager::OpenRemovable(const DriveEntry& entry) {
    ClearRecordings();
    ScanRoot root{entry.root, {}, 0};
    ScanFolder(root, entry.driveNumber, m_descendOnDrives);
    if (root.count == 0) {
        return false;
    }
    m_roots.push_back(root);
    return true;
}

// A cancelled dialog returns before ClearRecordings, so the previous catalogue stays. Folder
// recordings all get position 0.
bool CQELFileManager::OpenFolder() {
    if (!m_owner || !m_shell) {
        return false;
    }
    const std::optional<QString> chosen = m_shell->BrowseForFolder(m_browseTitle);
    if (!chosen) {
        return false;
    }
    ClearRecordings();
    ScanRoot root{WithSlash(*chosen), {}, 0};
    ScanFolder(root, 0, m_descendInFolders);
    if (root.count == 0) {
        return false;
    }
    m_roots.push_back(root);
    return true;
}

// Answers false only when the folder cannot be opened; unreadable entries are skipped. Recordings
// of subfolders go into the same m_recordings with the same position, and the subfolder ScanRoot
// is dropped.
bool CQELFileManager::ScanFolder(ScanRoot& root, int32_t position, bool descend) {
    // readdir and one statx per entry: a card folder can hold thousands of recordings.
    const QByteArray rootName = QFile::encodeName(root.name);
    DIR* dir = opendir(rootName.constData());
    if (!dir) {
        return false;
    }
    const int dirFd = dirfd(dir);
    while (const dirent* item = readdir(dir)) {
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        struct statx st {};
        // No automount and no link following: a link to a folder could lead back up the tree.
        if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC,
                  STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME, &st) != 0) {
            continue;
        }
        if (S_ISDIR(st.stx_mode)) {
            if (descend) {
                ScanRoot sub{root.name + QFile::decodeName(name) + '/', {}, 0};
                if (ScanFolder(sub, position, true)) {
                    ++root.count;
                }
            }
            continue;
        }
        // The second statx follows the link, so a regular file behind a link is taken like any
        // other.
        if (S_ISLNK(st.stx_mode) &&
            statx(dirFd, name, AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC,
                  STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME, &st) != 0) {
            continue;  // a dangling link
        }
        if (!S_ISREG(st.stx_mode)) {
            continue;  // a folder behind a link, a FIFO, a device: never a recording
        }
        // A name without a dot is compared whole as its extension, so a file named "avi" passes. A
        // trailing dot gives an empty extension, which AddExtension never accepts.
        const char* dot = std::strrchr(name, '.');
        if (!AcceptedExtension(dot ? dot + 1 : name)) {
            continue;
        }
        // The birth time is used when the file system reports one; otherwise the modification
        // time.
        const statx_timestamp& t = (st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime;
        RecordingEntry r;
        r.folderPosition = position;
        r.m_fdKvFS = -1;
        r.name = QFile::decodeName(name);
        r.path = root.name + r.name;
        r.created = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
        r.sizeBytes = static_cast<int64_t>(st.stx_size);
        // Rounded down: 1536 bytes give 1 kilobyte.
        r.size = r.sizeBytes / 1024;
        m_recordings.push_back(std::move(r));
        ++root.count;
    }
    closedir(dir);
    return true;
}

// The device node is tried read-write, then read-only. On success every configured folder becomes
// a root at its own index, even an empty one, so root positions match m_folders indices, and this
// answers true even with no recordings.
bool CQELFileManager::OpenKvFS(const DriveEntry& entry) {
    ClearRecordings();
    m_device = std::make_unique<KvFSDevice>();
    *m_device = KvFSDevice{};
    // Read and write when permitted, else read only; through the disk service when the user
    // may not open the device node.
    bool writable = true;
    CardDevice device = OpenCardDevice(entry.diskPath.toStdString(), true);
    if (device.fd < 0) {
        writable = false;
        device = OpenCardDevice(entry.diskPath.toStdString(), false);
    }
    const int opened = device.fd < 0 ? KVFS_E_ACCES
                                     : ZK_KvFS_Device_Open_Fd(device.fd, writable, m_device.get());
    if (device.fd >= 0) {
        close(device.fd);
    } else {
        DeveloperPrint("%s\n", device.error.c_str());
    }
    if (opened != 0) {
        m_device.reset();
        DeveloperPrint("KVFS drive cannot be opened\n");
        return false;
    }
    for (size_t i = 0; i < m_folders.size(); ++i) {
        ScanRoot root{Utf8ToWide(m_folders[i].narrow.toStdString()), m_folders[i].narrow, 0};
        ReadKvFSFolder(root, static_cast<int32_t>(i));
        m_roots.push_back(root);
    }
    return true;
}

// The library advances cursor on each call, and listing stops at the first answer of zero or less.
// At most KVFS_LIST_CAPACITY entries are read per call, but count still adds all n, including the
// names skipped as too long.
void CQELFileManager::ReadKvFSFolder(ScanRoot& root, int32_t position) {
    auto list = std::make_unique<KvFSFileList>();
    *list = KvFSFileList{};
    list->capacity = KVFS_LIST_CAPACITY;
    int32_t cursor = 1;
    int n = ZK_KvFS_Get_FileList(m_device.get(), root.narrowName.constData(), &cursor, list.get(), 0);
    while (n > 0) {
        for (int i = 0; i < n && i < KVFS_LIST_CAPACITY; ++i) {
            const KvFSFileEntry& e = list->entries[i];
            const size_t nameLength = strnlen(e.name, KVFS_NAME_SIZE);
            if (nameLength > static_cast<size_t>(kMaxNarrowName)) {
                continue;
            }
            RecordingEntry r;
            r.folderPosition = position;
            r.m_fdKvFS = e.fileNumber;
            r.privateName = QByteArray(e.name, static_cast<qsizetype>(nameLength));
            r.name = QString::fromUtf8(r.privateName);
            r.path = r.name;
            r.created = std::chrono::system_clock::time_point(
                std::chrono::seconds(static_cast<int64_t>(e.time)));  // the listing's time is signed
                r.sizeBytes = e.size;
            // For a non-negative size, shifting by 10 equals dividing by 1024.
            r.size = static_cast<int64_t>(e.size) >> 10;
            m_recordings.push_back(std::move(r));
        }
        root.count += n;
        n = ZK_KvFS_Get_FileList(m_device.get(), root.narrowName.constData(), &cursor, list.get(), 0);
    }
}

// Ties in time are broken by case-sensitive name, then by size, so the order does not depend on
// the order of the scan.
void CQELFileManager::SortRecordings() {
    std::sort(m_recordings.begin(), m_recordings.end(),
              [](const RecordingEntry& a, const RecordingEntry& b) {
                  if (a.created != b.created) {
                      return a.created < b.created;
                  }
                  const int byName = QString::compare(a.name, b.name, Qt::CaseSensitive);
                  if (byName != 0) {
                      return byName < 0;
                  }
                  return a.size < b.size;
              });
}

// Pure ASCII is compared with qstricmp, which ignores ASCII case, so "AVI" matches "avi". Other
// extensions are lower-cased as text and compared with the stored list.
bool CQELFileManager::AcceptedExtension(const char* extension) const {
    bool ascii = true;
    for (const char* p = extension; *p && ascii; ++p) {
        ascii = static_cast<unsigned char>(*p) < 0x80;
    }
    if (ascii) {
        // Compared as bytes, without building a string for every file of a large folder.
        for (const QByteArray& accepted : m_narrowExtensions) {
            if (qstricmp(accepted.constData(), extension) == 0) {
                return true;
            }
        }
        return false;
    }
    const QString lower = QString::fromUtf8(extension).toLower();
    return std::find(m_extensions.begin(), m_extensions.end(), lower) != m_extensions.end();
}

void CQELFileManager::Reset() {
    ClearRecordings();
    m_drives.clear();
}

int CQELFileManager::FillList(int folderPosition, IQELListControl& list) {
    return Fill(&folderPosition, list);
}

int CQELFileManager::FillListAll(IQELListControl& list) {
    return Fill(nullptr, list);
}

// The date is read from the characters after the first '_': four, then two, then two. With no '_',
// u is -1, so the date comes from the start of the name.
int CQELFileManager::Fill(const int* folderPosition, IQELListControl& list) {
    m_shown.clear();
    list.SetRedraw(false);
    list.DeleteAllItems();
    int row = 0;
    for (const RecordingEntry& r : m_recordings) {
        if (folderPosition && r.folderPosition != *folderPosition) {
            continue;
        }
        if (r.name.startsWith(QStringLiteral("DrvWA")) || r.name.startsWith(QStringLiteral("PakWA"))) {
            continue;
        }
        list.InsertItem(row, r.name);
        const qsizetype u = r.name.indexOf('_');
        const QStringView name(r.name);
        QString date;
        date.reserve(10);
        date.append(name.mid(u + 1, 4)).append('-').append(name.mid(u + 5, 2)).append('-')
            .append(name.mid(u + 7, 2));
        list.SetItemText(row, 1, date);
        // "%d,%03d" of the kilobytes: one separator, thousands and the rest.
        const int kb = static_cast<int>(r.size);
        // For example, 12345 kB shows as "12,345" and 999 kB as "0,999".
        list.SetItemText(row, 2, QString::number(kb / 1000) + ',' +
                                     QString::number(kb % 1000).rightJustified(3, '0'));
        // These pointers stay valid only until the recordings are cleared or re-sorted.
        m_shown.push_back(&r);
        ++row;
    }
    list.SetRedraw(true);
    return row;
}

// The row numbers refer to the rows of the last Fill. A row outside them gives nullptr.
const RecordingEntry* CQELFileManager::GetListedRecording(int row) const {
    if (row < 0 || row >= static_cast<int>(m_shown.size())) {
        return nullptr;
    }
    return m_shown[static_cast<size_t>(row)];
}

const ScanRoot* CQELFileManager::GetRoot(int position) const {
    if (position < 0 || position >= static_cast<int>(m_roots.size())) {
        return nullptr;
    }
    return &m_roots[static_cast<size_t>(position)];
}

}  // namespace zk
