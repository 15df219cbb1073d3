/*
 * Writes files without overwriting anything. A temporary file is created in the destination
 * folder, filled by Write and given its name by Place, using a no-replace rename or, where that is
 * unsupported, a hard link. Calls go construct, Write, then Place; after EEXIST, Place may be
 * called again with another name, since the temporary file stays until a call succeeds and clears
 * m_path. The destructor closes and unlinks the temporary file unless Place succeeded.
 * WriteNewFile drives that retry loop with counted names.
 */
#include "platform/NewFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zk {

CNewFile::CNewFile(const QString& folder) {
    // mkostemp replaces the X characters in place in m_path's buffer, so m_path then holds the
    // name actually created.
    m_path = QFile::encodeName(folder) + "/.zknew-XXXXXX";
    // mkostemp creates with O_CREAT|O_EXCL, which never follows a link at that name.
    m_fd = mkostemp(m_path.data(), O_CLOEXEC);
    // A cleared path makes the destructor unlink nothing and Place return EIO.
    if (m_fd < 0) {
        m_path.clear();
    }
}

CNewFile::~CNewFile() {
    if (m_fd >= 0) {
        close(m_fd);
    }
    if (!m_path.isEmpty()) {
        unlink(m_path.constData());
    }
}

// Loops over partial writes; EINTR is retried, and a write of zero bytes counts as failure so the
// loop cannot spin.
bool CNewFile::Write(const char* data, qint64 size) {
    if (m_fd < 0) {
        return false;
    }
    while (size > 0) {
        const ssize_t n = write(m_fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

int CNewFile::Place(const QString& destination) {
    if (m_path.isEmpty()) {
        return EIO;
    }
    if (m_fd >= 0) {
        // Done only on the first Place call: mkostemp creates the file 0600, so it is opened up to
        // 0644 and synced before naming. The descriptor is closed and set to -1 either way, so
        // retries skip this and the destructor does not close it again.
        const bool flushed = fchmod(m_fd, 0644) == 0 && fsync(m_fd) == 0;
        if (close(m_fd) != 0 || !flushed) {
            m_fd = -1;
            return EIO;
        }
        m_fd = -1;
    }
    const QByteArray target = QFile::encodeName(destination);
    if (renameat2(AT_FDCWD, m_path.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) ==
        0) {
        // Clearing the path keeps the destructor from unlinking the file that now has its final
        // name.
        m_path.clear();
        return 0;
    }
    // Only EINVAL and ENOSYS mean the rename flag is unsupported; any other errno, EEXIST
    // included, goes back to the caller.
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system without the no-replace rename: a hard link fails on any existing name.
    if (link(m_path.constData(), target.constData()) != 0) {
        return errno;
    }
    // The link left the file under two names; the temporary one is removed.
    unlink(m_path.constData());
    m_path.clear();
    return 0;
}

// A dot counts only after the last slash, e.g. "/x/pic.png" with n 1 gives "/x/pic(1).png", while
// "/a.b/c" with n 2 gives "/a.b/c(2)".
QString CountedName(const QString& path, int n) {
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.lastIndexOf('.');
    const qsizetype cut = dot > slash ? dot : path.size();
    return path.left(cut) + QStringLiteral("(%1)").arg(n) + path.mid(cut);
}

QString WriteNewFile(const QString& path, const QByteArray& bytes) {
    // The temporary file is made in the target's own folder so rename and link stay on one file
    // system.
    CNewFile file(QFileInfo(path).absolutePath());
    if (!file.Write(bytes.constData(), bytes.size())) {
        return QString();
    }
    QString placed = path;
    int error = file.Place(placed);
    // Tries counted names 1 to 9999 while the name is taken; any other error ends the loop and
    // yields an empty string.
    for (int n = 1; error == EEXIST && n < 10000; ++n) {
        placed = CountedName(path, n);
        error = file.Place(placed);
    }
    return error == 0 ? placed : QString();
}

}  // namespace zk
