#include "platform/RemovableDrives.h"

#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QVariantMap>

#include <libudev.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>

namespace zk {

namespace {

struct MountEntry {
    dev_t device = 0;
    QString mountPoint;
};

// "/proc/self/mountinfo" fields: id parent major:minor root mountpoint ...; spaces and other
// special characters in the mount point are octal escapes.
QString Unescape(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            out += static_cast<char>(field.mid(i + 1, 3).toInt(nullptr, 8));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return QString::fromUtf8(out);
}

std::vector<MountEntry> ReadMounts() {
    std::vector<MountEntry> mounts;
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly)) {
        return mounts;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 5 || f[3] != "/") {
            continue;  // bind mounts of a subfolder are not the drive's root
        }
        const QList<QByteArray> mm = f[2].split(':');
        if (mm.size() != 2) {
            continue;
        }
        mounts.push_back({makedev(mm[0].toUInt(), mm[1].toUInt()), Unescape(f[4])});
    }
    return mounts;
}

struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

bool Removable(udev_device* disk) {
    const char* removable = udev_device_get_sysattr_value(disk, "removable");
    if (removable && removable[0] == '1') {
        return true;
    }
    // Card readers on MMC hosts report "removable" 0 but hold exchangeable cards.
    const char* name = udev_device_get_sysname(disk);
    return name && QByteArray(name).startsWith("mmcblk");
}

dev_t RootDisk(udev* u) {
    struct stat st {};
    if (stat("/", &st) != 0) {
        return 0;
    }
    std::unique_ptr<udev_device, UdevDeleter> dev(
        udev_device_new_from_devnum(u, 'b', st.st_dev));
    if (!dev) {
        return 0;
    }
    udev_device* disk = udev_device_get_parent_with_subsystem_devtype(dev.get(), "block", "disk");
    if (!disk) {
        disk = dev.get();
    }
    return udev_device_get_devnum(disk);
}

}  // namespace

std::vector<RemovableDrive> ParseSimulatedDrives(const QString& text) {
    std::vector<RemovableDrive> drives;
    for (const QString& entry : text.split(';', Qt::SkipEmptyParts)) {
        const qsizetype bar = entry.indexOf('|');
        RemovableDrive d;
        d.mountPoint = (bar < 0 ? entry : entry.left(bar)).trimmed();
        d.diskPath = bar < 0 ? QString() : entry.mid(bar + 1).trimmed();
        while (d.mountPoint.size() > 1 && d.mountPoint.endsWith('/')) {
            d.mountPoint.chop(1);
        }
        if (d.mountPoint.isEmpty()) {
            continue;
        }
        d.simulated = true;
        drives.push_back(d);
    }
    return drives;
}

std::vector<RemovableDrive> EnumerateRemovableDrives() {
    std::vector<RemovableDrive> drives;
    std::unique_ptr<udev, UdevDeleter> u(udev_new());
    if (u) {
        const std::vector<MountEntry> mounts = ReadMounts();
        const dev_t rootDisk = RootDisk(u.get());
        std::unique_ptr<udev_enumerate, UdevDeleter> e(udev_enumerate_new(u.get()));
        udev_enumerate_add_match_subsystem(e.get(), "block");
        udev_enumerate_scan_devices(e.get());
        std::map<QString, RemovableDrive> byMount;  // one drive per mounted partition
        for (udev_list_entry* it = udev_enumerate_get_list_entry(e.get()); it;
             it = udev_list_entry_get_next(it)) {
            std::unique_ptr<udev_device, UdevDeleter> dev(
                udev_device_new_from_syspath(u.get(), udev_list_entry_get_name(it)));
            if (!dev) {
                continue;
            }
            const char* type = udev_device_get_devtype(dev.get());
            udev_device* disk = dev.get();
            if (type && QByteArray(type) == "partition") {
                disk = udev_device_get_parent_with_subsystem_devtype(dev.get(), "block", "disk");
            }
            if (!disk || !Removable(disk)) {
                continue;
            }
            const dev_t devnum = udev_device_get_devnum(dev.get());
            for (const MountEntry& m : mounts) {
                if (m.device != devnum) {
                    continue;
                }
                RemovableDrive d;
                d.mountPoint = m.mountPoint;
                const char* node = udev_device_get_devnode(disk);
                d.diskPath = node ? QString::fromUtf8(node) : QString();
                d.systemDisk = udev_device_get_devnum(disk) == rootDisk;
                byMount.emplace(d.mountPoint, d);
            }
        }
        for (auto& [mount, d] : byMount) {
            drives.push_back(d);
        }
    }
    for (const RemovableDrive& d : ParseSimulatedDrives(qEnvironmentVariable("ZK_SIMULATED_DRIVES"))) {
        drives.push_back(d);
    }
    std::vector<RemovableDrive> numbered;
    for (RemovableDrive& d : drives) {
        const int number = kFirstDriveNumber + static_cast<int>(numbered.size());
        if (number > kLastDriveNumber) {
            break;  // as many drives as there are letters from D to Z
        }
        d.driveNumber = number;
        numbered.push_back(d);
    }
    return numbered;
}

bool GetDriveFreeSpace(const QString& path, qint64* freeBytes, qint64* totalBytes) {
    struct statvfs st {};
    if (statvfs(QFile::encodeName(path).constData(), &st) != 0 || st.f_frsize == 0) {
        return false;
    }
    if (freeBytes) {
        *freeBytes = static_cast<qint64>(st.f_bavail) * static_cast<qint64>(st.f_frsize);
    }
    if (totalBytes) {
        *totalBytes = static_cast<qint64>(st.f_blocks) * static_cast<qint64>(st.f_frsize);
    }
    return true;
}

int GetPhysicalDriveNumber(const RemovableDrive& drive) {
    if (drive.systemDisk) {
        return 0;
    }
    if (drive.diskPath.isEmpty()) {
        return -1;
    }
    return drive.driveNumber - kFirstDriveNumber + 1;
}

int OpenRawDisk(const QString& diskPath, bool writable) {
    const QByteArray path = QFile::encodeName(diskPath);
    const int fd = open(path.constData(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd >= 0 || (errno != EACCES && errno != EPERM)) {
        return fd;
    }
    // Not permitted: ask UDisks2, which opens the device for us once polkit agrees.
    const int denied = errno;
    struct stat st {};
    if (stat(path.constData(), &st) != 0 || !S_ISBLK(st.st_mode)) {
        errno = denied;
        return -1;
    }
    const QString object = QStringLiteral("/org/freedesktop/UDisks2/block_devices/") +
                           QFileInfo(diskPath).fileName();
    QDBusInterface block(QStringLiteral("org.freedesktop.UDisks2"), object,
                         QStringLiteral("org.freedesktop.UDisks2.Block"),
                         QDBusConnection::systemBus());
    if (!block.isValid()) {
        errno = denied;
        return -1;
    }
    QVariantMap options;
    options.insert(QStringLiteral("auth.no_user_interaction"), false);
    QDBusReply<QDBusUnixFileDescriptor> reply =
        block.call(QStringLiteral("OpenDevice"), writable ? QStringLiteral("rw") : QStringLiteral("r"),
                   options);
    if (!reply.isValid() || !reply.value().isValid()) {
        errno = denied;
        return -1;
    }
    return fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0);
}

namespace {

// The mounted partitions (or the whole) of the disk with the given kernel name ("sdb"), by
// their kernel names ("sdb1") and mount points.
struct DiskMount {
    QString name;
    QString mountPoint;
};

std::vector<DiskMount> MountsOfDisk(const QString& diskName) {
    std::vector<DiskMount> found;
    for (const MountEntry& mount : ReadMounts()) {
        const QString target = QFileInfo(QStringLiteral("/sys/dev/block/%1:%2")
                                             .arg(major(mount.device))
                                             .arg(minor(mount.device)))
                                   .canonicalFilePath();
        const QString name = QFileInfo(target).fileName();
        if (name == diskName || QFileInfo(QFileInfo(target).path()).fileName() == diskName) {
            found.push_back({name, mount.mountPoint});
        }
    }
    return found;
}

}  // namespace

bool UnmountDiskPartitions(const QString& diskPath, QString* busy) {
    struct stat st {};
    if (stat(QFile::encodeName(diskPath).constData(), &st) != 0 || !S_ISBLK(st.st_mode)) {
        return true;
    }
    const QString diskName = QFileInfo(diskPath).fileName();
    for (const DiskMount& mount : MountsOfDisk(diskName)) {
        if (umount2(QFile::encodeName(mount.mountPoint).constData(), 0) == 0) {
            continue;
        }
        // Not permitted: the disk service unmounts for the user.
        QDBusInterface filesystem(QStringLiteral("org.freedesktop.UDisks2"),
                                  QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + mount.name,
                                  QStringLiteral("org.freedesktop.UDisks2.Filesystem"),
                                  QDBusConnection::systemBus());
        if (filesystem.isValid()) {
            filesystem.call(QStringLiteral("Unmount"), QVariantMap{});
        }
    }
    QStringList left;
    for (const DiskMount& mount : MountsOfDisk(diskName)) {
        left << mount.mountPoint;
    }
    if (busy) {
        *busy = left.join(QStringLiteral(", "));
    }
    return left.isEmpty();
}

bool FormatFirstPartitionWithDiskService(const QString& diskPath, int fatBits) {
    const QString disk = QFileInfo(diskPath).fileName();
    const QString name = disk + (disk.isEmpty() || !disk.back().isDigit() ? "1" : "p1");
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(QStringLiteral("/sys/class/block/") + name) && waited.elapsed() < 10000) {
        QThread::msleep(100);
    }
    QDBusInterface block(QStringLiteral("org.freedesktop.UDisks2"),
                         QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + name,
                         QStringLiteral("org.freedesktop.UDisks2.Block"),
                         QDBusConnection::systemBus());
    if (!block.isValid()) {
        return false;
    }
    block.setTimeout(120000);
    QVariantMap options;
    options.insert(QStringLiteral("mkfs-args"),
                   QStringList{QStringLiteral("-F"), QString::number(fatBits)});
    const QDBusMessage reply =
        block.call(QStringLiteral("Format"), QStringLiteral("vfat"), options);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace zk
