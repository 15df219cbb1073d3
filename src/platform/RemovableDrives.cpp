/*
 * Builds the list of removable drives by joining three sources: the mount table (device number to
 * mount point), libudev's block devices (which disks are removable and which holds "/"), and
 * simulated drives from the environment. Each mounted root of a partition, or of a whole disk, on
 * a removable disk becomes one drive. Real drives come out ordered by mount point, simulated ones
 * follow, and all are numbered consecutively from kFirstDriveNumber, cut at kLastDriveNumber. Udev
 * handles are held in unique_ptr with UdevDeleter, so every return path releases them.
 */
#include "platform/RemovableDrives.h"

#include <QFile>
#include <QFileInfo>

#include <libudev.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>

namespace zk {

namespace {

// One mount of a file system's root, from the mount table.
struct MountEntry {
    dev_t device = 0;
    QString mountPoint;
};

// "/proc/self/mountinfo" fields: id parent major:minor root mountpoint ...; spaces and other
// special characters in the mount point are octal escapes.
QString Unescape(const QByteArray& field) {
    // A backslash followed by three octal digits becomes the single byte they encode; the whole
    // result is decoded as UTF-8.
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
    // Empty or short lines have fewer than five fields and are skipped below.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        // Field 3 is the root of the mount within its file system, field 4 the mount point.
        if (f.size() < 5 || f[3] != "/") {
            continue;  // bind mounts of a subfolder are not the drive's root
        }
        const QList<QByteArray> mm = f[2].split(':');
        if (mm.size() != 2) {
            continue;
        }
        // Field 2 is "major:minor", e.g. "8:17", combined into the same dev_t that udev reports.
        mounts.push_back({makedev(mm[0].toUInt(), mm[1].toUInt()), Unescape(f[4])});
    }
    return mounts;
}

struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

// A disk counts as removable when any one of three tests holds: the sysfs attribute, an MMC block
// name, or a flash property set to 1.
bool Removable(udev_device* disk) {
    const char* removable = udev_device_get_sysattr_value(disk, "removable");
    if (removable && removable[0] == '1') {
        return true;
    }
    // Card readers on MMC hosts report "removable" 0 but hold exchangeable cards.
    const char* name = udev_device_get_sysname(disk);
    if (name && QByteArray(name).startsWith("mmcblk")) {
        return true;
    }
    // So do readers whose udev rules say they hold flash media (as the disk service sees them).
    for (udev_list_entry* p = udev_device_get_properties_list_entry(disk); p;
         p = udev_list_entry_get_next(p)) {
        const QByteArray key = udev_list_entry_get_name(p);
        const char* value = udev_list_entry_get_value(p);
        if ((key.startsWith("ID_DRIVE_FLASH") || key.startsWith("ID_DRIVE_MEDIA_FLASH")) && value &&
            value[0] == '1') {
            return true;
        }
    }
    return false;
}

// The device of the file system holding "/", climbed to its whole disk; 0 when stat or udev fails.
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
        // A device with no disk parent is taken as the disk itself.
        disk = dev.get();
    }
    return udev_device_get_devnum(disk);
}

}  // namespace

// Entries separated by ';', each "MOUNT" or "MOUNT|DISK", e.g. "/mnt/a/|/tmp/card.img; /mnt/b"
// gives {"/mnt/a", "/tmp/card.img"} and {"/mnt/b", ""}.
std::vector<RemovableDrive> ParseSimulatedDrives(const QString& text) {
    std::vector<RemovableDrive> drives;
    for (const QString& entry : text.split(';', Qt::SkipEmptyParts)) {
        const qsizetype bar = entry.indexOf('|');
        RemovableDrive d;
        d.mountPoint = (bar < 0 ? entry : entry.left(bar)).trimmed();
        d.diskPath = bar < 0 ? QString() : entry.mid(bar + 1).trimmed();
        // Trailing slashes are trimmed, but a lone "/" is kept.
        while (d.mountPoint.size() > 1 && d.mountPoint.endsWith('/')) {
            d.mountPoint.chop(1);
        }
        // An entry such as "|/x" has no mount point and is dropped.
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
            // For a partition the removable test and diskPath use its parent disk; a whole disk
            // serves as its own.
            if (type && QByteArray(type) == "partition") {
                disk = udev_device_get_parent_with_subsystem_devtype(dev.get(), "block", "disk");
            }
            if (!disk || !Removable(disk)) {
                continue;
            }
            // The device's own number, partition or disk, is matched against the mounts, so an
            // unpartitioned medium mounted whole is found too.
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
                // emplace keeps the first drive seen for a mount point, and the map orders real
                // drives by mount point string.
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
        // The number follows position, e.g. the third drive gets 5; the 24th would get 26, past
        // 25, so at most 23 drives are returned.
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
    // A file system reporting no fragment size is treated as unreadable, not as empty.
    if (statvfs(QFile::encodeName(path).constData(), &st) != 0 || st.f_frsize == 0) {
        return false;
    }
    // Either output pointer may be null to skip that value.
    if (freeBytes) {
        *freeBytes = static_cast<qint64>(st.f_bavail) * static_cast<qint64>(st.f_frsize);
    }
    if (totalBytes) {
        *totalBytes = static_cast<qint64>(st.f_blocks) * static_cast<qint64>(st.f_frsize);
    }
    return true;
}

// E.g. driveNumber 5 gives 3; the system disk is always 0 whatever its number.
int GetPhysicalDriveNumber(const RemovableDrive& drive) {
    if (drive.systemDisk) {
        return 0;
    }
    if (drive.diskPath.isEmpty()) {
        return -1;
    }
    return drive.driveNumber - kFirstDriveNumber + 1;
}

}  // namespace zk
