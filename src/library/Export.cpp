// Export of recordings to the PC: one selected recording, or all listed ones.
#include "core/log/DebugLog.h"
#include "kvfs_system.h"
#include "library/QELFileManager.h"
#include "platform/NewFile.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace zk {

namespace {

// Copies an ordinary file through a temporary name, so the destination is either the whole
// copy or untouched.
bool CopyWhole(const QString& from, const QString& to) {
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        return false;
    }
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly)) {
        return false;
    }
    std::unique_ptr<char[]> buffer(new char[262144]);
    qint64 copied = 0;
    for (;;) {
        const qint64 n = in.read(buffer.get(), 262144);
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0) {
            break;
        }
        if (out.write(buffer.get(), n) != n) {
            out.cancelWriting();
            return false;
        }
        copied += n;
    }
    return copied == in.size() && out.commit();
}

}  // namespace

QString CQELFileManager::PrivateDestination(const RecordingEntry& recording) const {
    // The name comes from the card: it stays one file name inside the save folder. The name's
    // extension gives way to the export extension; a name without one keeps all of it, so
    // "noext" and "other" do not both become ".avi".
    const qsizetype dot = recording.path.lastIndexOf('.');
    QString base = SafeFileName(dot < 0 ? recording.path : recording.path.left(dot));
    // Names that are nothing but dots and spaces once made safe ("", ".", "..", ".hidden"'s
    // empty base) would be hidden or merge: they are named after the folder and the file time.
    bool meaningful = false;
    for (const QChar c : base) {
        meaningful = meaningful || (c != '.' && c != ' ' && c != '_');
    }
    if (!meaningful) {
        const ScanRoot* root = GetRoot(recording.folderPosition);
        const QString kind = root ? SafeFileName(root->name) : QStringLiteral("RECORDING");
        base = kind + recording.CreatedLocal().toString(QStringLiteral("_yyyyMMdd_HHmmss"));
    }
    return WithSlashFolder() + base + '.' + m_exportExtension;
}

QString CQELFileManager::WithSlashFolder() const {
    return m_saveFolder.endsWith('/') ? m_saveFolder : m_saveFolder + '/';
}

int CQELFileManager::Fail(const RecordingEntry& recording, const QString& why) {
    m_lastError = QStringLiteral("%1: %2").arg(recording.name, why);
    LogEvent("CQELFileManager::CopyPrivate", __LINE__, m_lastError);
    return COPY_FAILED;
}

int CQELFileManager::CopyPrivate(const RecordingEntry& recording, const QString& destination) {
    if (destination.isEmpty()) {
        return Fail(recording, QStringLiteral("no name for it can be made in the save folder"));
    }
    const ScanRoot* root = GetRoot(recording.folderPosition);
    if (!root || !m_device) {
        return Fail(recording, QStringLiteral("no such folder on the card"));
    }
    const QByteArray source = "/" + root->narrowName + "/" + recording.privateName;
    if (source.size() > 131) {
        return Fail(recording, QStringLiteral("name too long"));
    }
    const int handle = ZK_KvFS_File_Open(m_device.get(), source.constData(), "r", 0, 0,
                                         recording.m_fdKvFS);
    if (handle < 1) {
        return Fail(recording, QStringLiteral("cannot be opened on the card"));
    }
    // Written under a temporary name and given its own name when complete and checked: a
    // failed or damaged copy leaves nothing.
    CNewFile out(QFileInfo(destination).absolutePath());
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBlockSize]);
    if (!buffer || !out.isOpen()) {
        ZK_KvFS_File_Close(m_device.get(), handle);
        return Fail(recording, QStringLiteral("the save folder cannot be written"));
    }
    int64_t copied = 0;
    int error = 0;
    for (;;) {
        const int n = ZK_KvFS_File_Read(m_device.get(), buffer.get(), kCopyBlockSize, handle);
        if (n < 0) {
            error = n;  // a read error is not the end of the file
            break;
        }
        if (n == 0) {
            break;
        }
        if (!out.Write(buffer.get(), n)) {
            error = -EIO;
            break;
        }
        copied += n;
    }
    ZK_KvFS_File_Close(m_device.get(), handle);
    if (error == KVFS_E_CORRUPT) {
        return Fail(recording, QStringLiteral("damaged on the card (the data does not match its "
                                              "checksum)"));
    }
    if (error != 0 || copied != recording.sizeBytes) {
        return Fail(recording, QStringLiteral("read or write error"));
    }
    return PlaceCopy(out, recording, destination);
}

int CQELFileManager::PlaceCopy(CNewFile& out, const RecordingEntry& recording,
                               const QString& destination) {
    // The name was free when chosen; should something take it meanwhile, the next free one.
    QString placed = destination;
    int placedError = out.Place(placed);
    for (int tries = 0; placedError == EEXIST && tries < 1000; ++tries) {
        placed = MakeUniquePath(destination);
        placedError = out.Place(placed);
    }
    if (placedError != 0) {
        return Fail(recording, QStringLiteral("the save folder cannot be written"));
    }
    m_written.push_back(placed);
    return COPY_DONE;
}

int CQELFileManager::CopyOrdinary(const RecordingEntry& recording, const QString& destination) {
    if (destination.isEmpty()) {
        return Fail(recording, QStringLiteral("no name for it can be made in the save folder"));
    }
    // The recording on the card: a regular file, never a device or a pipe that would block the
    // copy.
    const int in = OpenRegularFile(QFile::encodeName(recording.path).constData());
    struct stat st {};
    if (in < 0 || fstat(in, &st) != 0) {
        if (in >= 0) {
            close(in);
        }
        return Fail(recording, QStringLiteral("cannot be opened on the card"));
    }
    CNewFile out(QFileInfo(destination).absolutePath());
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBlockSize]);
    if (!buffer || !out.isOpen()) {
        close(in);
        return Fail(recording, QStringLiteral("the save folder cannot be written"));
    }
    int64_t copied = 0;
    bool good = true;
    for (;;) {
        const ssize_t n = read(in, buffer.get(), kCopyBlockSize);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 || (n > 0 && !out.Write(buffer.get(), n))) {
            good = false;
            break;
        }
        if (n == 0) {
            break;
        }
        copied += n;
    }
    close(in);
    if (!good || copied != static_cast<int64_t>(st.st_size)) {
        return Fail(recording, QStringLiteral("read or write error"));
    }
    return PlaceCopy(out, recording, destination);
}

int CQELFileManager::CopySelected(int row) {
    const RecordingEntry* r = GetListedRecording(row);
    if (!r) {
        return COPY_FAILED;
    }
    if (r->m_fdKvFS >= 1) {
        return CopyPrivate(*r, MakeUniquePath(PrivateDestination(*r)));
    }
    if (!m_shell) {
        return COPY_FAILED;
    }
    const QString suggested = WithSlashFolder() + QFileInfo(r->path).fileName();
    const qsizetype dot = r->path.lastIndexOf('.');
    const QString extension = dot < 0 ? QStringLiteral("*") : r->path.mid(dot + 1);
    const QString filter = QStringLiteral("Video (*.%1)").arg(extension);
    const std::optional<QString> chosen = m_shell->SaveFileName(suggested, filter);
    if (!chosen) {
        return COPY_CANCELED;
    }
    if (*chosen == r->path || QFileInfo(*chosen).canonicalFilePath() ==
                                  QFileInfo(r->path).canonicalFilePath()) {
        return COPY_FAILED;
    }
    if (!CopyWhole(r->path, *chosen)) {
        return COPY_FAILED;
    }
    m_written.push_back(*chosen);
    return COPY_DONE;
}

int CQELFileManager::copy2DesktopAll(int count) {
    const QString folder = WithSlashFolder();
    CreateFolderPath(folder);
    // Runs on the window's export worker: its entry is its own.
    WriteDebugLogEntry(QStringLiteral("[%1, %2] save path [%3]")
                           .arg(QStringLiteral("CQELFileManager::copy2DesktopAll"))
                           .arg(__LINE__)
                           .arg(folder));
    m_cancelRequested = false;
    for (int i = 0; i < count; ++i) {
        // The user may stop between files; what was copied stays.
        if (m_cancelRequested) {
            return COPY_CANCELED;
        }
        if (m_exportProgress) {
            m_exportProgress(i + 1);
        }
        const RecordingEntry* r = GetListedRecording(i);
        if (!r) {
            return COPY_FAILED;
        }
        // A file of the same name is never replaced: the recording gets the next counted name.
        const int copied =
            r->m_fdKvFS >= 1
                ? CopyPrivate(*r, MakeUniquePath(PrivateDestination(*r)))
                : CopyOrdinary(*r, MakeUniquePath(WithSlashFolder() +
                                                  SafeFileName(QFileInfo(r->path).fileName())));
        if (copied != COPY_DONE) {
            return COPY_FAILED;
        }
        if (m_betweenExports) {
            m_betweenExports();
        }
    }
    return COPY_DONE;
}

QString CQELFileManager::MakeUniquePath(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.lastIndexOf('.');
    const qsizetype cut = dot > slash ? dot : path.size();
    const QString base = path.left(cut);
    const QFileInfo baseInfo(base);
    QDir dir(baseInfo.path());
    const QString prefix = baseInfo.fileName();
    int matching = 0;
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                             QDir::NoDotAndDotDot)) {
        matching += name.startsWith(prefix);
    }
    if (matching == 0) {
        return path;
    }
    // The counted name first; when that one is taken too, the next free number. A name that
    // cannot be looked at (too long, a folder that cannot be read) gives none at all: trying
    // further numbers would fail the same way for ever.
    for (int n = matching; n < matching + kMaxCountedNames; ++n) {
        const QString candidate = CountedName(path, n);
        struct stat st {};
        // lstat: a link, even one pointing nowhere, takes its name.
        if (lstat(QFile::encodeName(candidate).constData(), &st) == 0) {
            continue;
        }
        return errno == ENOENT ? candidate : QString();
    }
    return QString();
}

void CQELFileManager::CreateFolderPath(const QString& path) {
    for (qsizetype at = path.indexOf('/', 1); at >= 0; at = path.indexOf('/', at + 1)) {
        QDir().mkdir(path.left(at));
    }
    QDir().mkdir(path);
}

}  // namespace zk
