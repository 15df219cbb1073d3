/*
 * Turns two kernel sources into driveNotify signals. A udev netlink monitor, filtered to whole
 * block disks, gives drive added or removed with the device node. The mountinfo file, on each
 * change, triggers a fresh enumeration that is compared with the previous set of mount points to
 * give media inserted or removed. The constructor sets up each source on its own, and either may
 * fail and leave its pointer null. The m_mounted snapshot is taken at construction and replaced
 * after every mount-table change, so media events report only differences since the last snapshot.
 */
#include "platform/DriveMonitor.h"

#include <QFileInfo>
#include <QSocketNotifier>

#include <libudev.h>

#include <fcntl.h>
#include <unistd.h>

namespace zk {

CDriveMonitor::CDriveMonitor(QObject* parent) : QObject(parent) {
    m_udev = udev_new();
    if (m_udev) {
        // Without a udev daemon nothing arrives on the "udev" source; the kernel's events do.
        const bool daemon = QFileInfo::exists(QStringLiteral("/run/udev/control"));
        m_monitor = udev_monitor_new_from_netlink(m_udev, daemon ? "udev" : "kernel");
        // When the filter or enabling fails, the monitor is released and left null, so no notifier
        // is made and isActive then depends only on the mount-table watch.
        if (m_monitor &&
            (udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "block", "disk") < 0 ||
             udev_monitor_enable_receiving(m_monitor) < 0)) {
            udev_monitor_unref(m_monitor);
            m_monitor = nullptr;
        }
        if (m_monitor) {
            m_udevNotifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor),
                                                 QSocketNotifier::Read, this);
            connect(m_udevNotifier, &QSocketNotifier::activated, this, &CDriveMonitor::OnUdevEvent);
        }
    }
    // The mount table signals a change as an exceptional condition on its file.
    m_mountFd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (m_mountFd >= 0) {
        m_mountNotifier = new QSocketNotifier(m_mountFd, QSocketNotifier::Exception, this);
        connect(m_mountNotifier, &QSocketNotifier::activated, this,
                &CDriveMonitor::OnMountTableChanged);
    }
    // Baseline for OnMountTableChanged; without it the first change would report every mounted
    // drive as newly inserted.
    m_mounted = MountedDrives();
}

// The notifiers are deleted before their descriptors are closed or released, so neither watches a
// descriptor that no longer exists.
CDriveMonitor::~CDriveMonitor() {
    delete m_udevNotifier;
    delete m_mountNotifier;
    if (m_mountFd >= 0) {
        close(m_mountFd);
    }
    if (m_monitor) {
        udev_monitor_unref(m_monitor);
    }
    if (m_udev) {
        udev_unref(m_udev);
    }
}

// Simulated drives are left out, so they never produce media inserted or removed events.
QSet<QString> CDriveMonitor::MountedDrives() const {
    QSet<QString> mounted;
    for (const RemovableDrive& d : EnumerateRemovableDrives()) {
        if (!d.simulated) {
            mounted.insert(d.mountPoint);
        }
    }
    return mounted;
}

void CDriveMonitor::OnUdevEvent() {
    // One device is taken per activation; null when nothing could be read, which is ignored.
    udev_device* dev = udev_monitor_receive_device(m_monitor);
    if (!dev) {
        return;
    }
    // A missing action becomes empty and matches neither branch below.
    const QByteArray action = udev_device_get_action(dev) ? udev_device_get_action(dev) : "";
    const char* node = udev_device_get_devnode(dev);
    // Without a device node the path is built from the kernel name, e.g. sysname "sdb" gives
    // "/dev/sdb".
    const QString path = node ? QString::fromUtf8(node)
                              : QStringLiteral("/dev/") + QString::fromUtf8(udev_device_get_sysname(dev));
    // Released only after its strings were copied into action and path, since those pointers
    // belong to the device.
    udev_device_unref(dev);
    if (action == "add") {
        emit driveNotify(kDriveEventDriveAdded, path);
    } else if (action == "remove") {
        emit driveNotify(kDriveEventDriveRemoved, path);
    }
}

void CDriveMonitor::OnMountTableChanged() {
    // Reading the file again re-arms the notification.
    lseek(m_mountFd, 0, SEEK_SET);
    char buffer[4096];
    // Drains to end of file or error; the bytes are discarded because MountedDrives reads the
    // table on its own.
    while (read(m_mountFd, buffer, sizeof buffer) > 0) {
    }
    const QSet<QString> now = MountedDrives();
    // Set differences, e.g. before {/media/a, /media/b} and now {/media/b, /media/c}: /media/a is
    // reported removed and /media/c inserted.
    for (const QString& gone : m_mounted - now) {
        emit driveNotify(kDriveEventMediaRemoved, gone);
    }
    for (const QString& added : now - m_mounted) {
        emit driveNotify(kDriveEventMediaInserted, added);
    }
    m_mounted = now;
}

}  // namespace zk
