// Export of recordings to the PC: one selected recording, or all listed ones.
#include "core/log/DebugLog.h"
#include "kvfs_system.h"
#include "library/QELFileManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
    // The name comes from the card: it stays one file name inside the save folder.
    const qsizetype dot = recording.path.lastIndexOf('.');
    const QString base = dot < 0 ? QString() : recording.path.left(dot);
    return WithSlashFolder() + SafeFileName(base + '.' + m_exportExtension);
}

QString CQELFileManager::WithSlashFolder() const {
    return m_saveFolder.endsWith('/') ? m_saveFolder : m_saveFolder + '/';
}

int CQELFileManager::CopyPrivate(const RecordingEntry& recording, const QString& destination) {
    const ScanRoot* root = GetRoot(recording.folderPosition);
    if (!root || !m_device) {
        return COPY_FAILED;
    }
    const QByteArray source = "/" + root->narrowName + "/" + recording.privateName;
    if (source.size() > 131) {
        return COPY_FAILED;
    }
    const int handle = ZK_KvFS_File_Open(m_device.get(), source.constData(), "r", 0, 0,
                                         recording.m_fdKvFS);
    if (handle < 1) {
        return COPY_FAILED;
    }
    // Written under a temporary name and renamed when complete: a failed copy leaves nothing.
    QSaveFile out(destination);
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBlockSize]);
    if (!buffer || !out.open(QIODevice::WriteOnly)) {
        ZK_KvFS_File_Close(m_device.get(), handle);
        return COPY_FAILED;
    }
    int64_t copied = 0;
    bool good = true;
    for (;;) {
        const int n = ZK_KvFS_File_Read(m_device.get(), buffer.get(), kCopyBlockSize, handle);
        if (n < 0) {
            good = false;  // a read error is not the end of the file
            break;
        }
        if (n == 0) {
            break;
        }
        if (out.write(buffer.get(), n) != n) {
            good = false;
            break;
        }
        copied += n;
    }
    ZK_KvFS_File_Close(m_device.get(), handle);
    if (!good || copied != recording.sizeBytes || !out.commit()) {
        out.cancelWriting();
        return COPY_FAILED;
    }
    m_written.push_back(destination);
    return COPY_DONE;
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
    const QString filter = QStringLiteral("video(*.%1)|*.%1||").arg(extension);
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
    g_logMessage = QStringLiteral("[%1, %2] save path [%3]")
                       .arg(QStringLiteral("CQELFileManager::copy2DesktopAll"))
                       .arg(__LINE__)
                       .arg(folder);
    WriteDebugLog();
    for (int i = 0; i < count; ++i) {
        if (m_owner) {
            CProgressPosEvent progress(i + 1, 0);
            QCoreApplication::sendEvent(m_owner, &progress);
        }
        const RecordingEntry* r = GetListedRecording(i);
        if (!r) {
            return COPY_FAILED;
        }
        // Recordings of an ordinary drive are already files on a drive the PC reads.
        if (r->m_fdKvFS >= 1 && CopyPrivate(*r, PrivateDestination(*r)) != COPY_DONE) {
            return COPY_FAILED;
        }
        PumpMessages();
    }
    return COPY_DONE;
}

void CQELFileManager::PumpMessages() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

QString CQELFileManager::MakeUniquePath(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.lastIndexOf('.');
    const qsizetype cut = dot > slash ? dot : path.size();
    const QString base = path.left(cut);
    const QString extension = path.mid(cut);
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
    // The counted name first; when that one is taken too, the next free number.
    for (int n = matching;; ++n) {
        const QString candidate = base + QStringLiteral("(%1)").arg(n) + extension;
        if (!QFileInfo::exists(candidate)) {
            return candidate;
        }
    }
}

void CQELFileManager::CreateFolderPath(const QString& path) {
    for (qsizetype at = path.indexOf('/', 1); at >= 0; at = path.indexOf('/', at + 1)) {
        QDir().mkdir(path.left(at));
    }
    QDir().mkdir(path);
}

}  // namespace zk
