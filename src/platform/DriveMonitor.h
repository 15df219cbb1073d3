#pragma once

#include "platform/RemovableDrives.h"

#include <QObject>
#include <QSet>
#include <QString>

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace zk {

// What happened to a drive; the monitor's events carry one of these.
enum DriveEventCode : long {
    kDriveEventMediaInserted = 0x20,
    kDriveEventMediaRemoved = 0x40,
    kDriveEventDriveRemoved = 0x80,
    kDriveEventDriveAdded = 0x100,
};

// Watches for removable disks coming and going (a udev monitor; kernel events when no udev
// daemon runs) and for their partitions being mounted and unmounted (the mount table), and
// reports each as a drive event with the mount point or device node it concerns.
class CDriveMonitor : public QObject {
    Q_OBJECT
public:
    explicit CDriveMonitor(QObject* parent = nullptr);
    ~CDriveMonitor() override;

    bool isActive() const { return m_monitor != nullptr || m_mountNotifier != nullptr; }

signals:
    void driveNotify(long eventCode, const QString& path);

private:
    void OnUdevEvent();
    void OnMountTableChanged();
    QSet<QString> MountedDrives() const;

    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    QSocketNotifier* m_udevNotifier = nullptr;
    int m_mountFd = -1;
    QSocketNotifier* m_mountNotifier = nullptr;
    QSet<QString> m_mounted;
};

}  // namespace zk
