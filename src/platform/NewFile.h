#pragma once

#include <QByteArray>
#include <QString>

namespace zk {

// A file the viewer writes for the user (an export, a capture): made under a fresh temporary
// name in its destination folder with O_CREAT|O_EXCL, so no link or file already there is
// followed or reused, and given its final name only when complete, without replacing anything
// that has that name meanwhile. Removed on destruction unless placed.
class CNewFile {
public:
    explicit CNewFile(const QString& folder);
    ~CNewFile();
    CNewFile(const CNewFile&) = delete;
    CNewFile& operator=(const CNewFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    bool Write(const char* data, qint64 size);
    // Flushes and names the file. Returns 0, EEXIST when the name is taken, or another errno.
    int Place(const QString& destination);

private:
    QByteArray m_path;
    int m_fd = -1;
};

// Writes bytes as a new file at `path` through CNewFile; when the name is taken, the next
// counted name (see CountedName) is used. Returns the name written, or an empty string.
QString WriteNewFile(const QString& path, const QByteArray& bytes);

// "base(n).ext" for path "base.ext": the n-th counted name of a file name.
QString CountedName(const QString& path, int n);

}  // namespace zk
