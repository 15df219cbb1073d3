#pragma once

#include <QString>

#include <vector>

// Removable drives: card readers with a medium and a mounted FAT partition.
//
// A drive is known by its mount point (the "drive root" and its label) and its whole-disk
// device node (the "physical drive", which also holds the private partition). Drive numbers
// stand in for drive letters: 3 for the first drive, 4 for the next, up to 25.

namespace zk {

struct RemovableDrive {
    int driveNumber = 0;   // 3 to 25, in enumeration order
    QString mountPoint;    // without a trailing slash
    QString diskPath;      // whole-disk device node or card image; empty: none
    bool systemDisk = false;  // the disk that holds "/": never offered
    bool simulated = false;
};

inline constexpr int kFirstDriveNumber = 3;
inline constexpr int kLastDriveNumber = 25;

// Real removable drives with a mounted medium (libudev: the disk's "removable" attribute, USB
// and MMC card readers; the mount table gives their mounted partition), then the simulated ones
// of ZK_SIMULATED_DRIVES ("MOUNTPOINT|DISKPATH;..."), numbered in that order.
std::vector<RemovableDrive> EnumerateRemovableDrives();

// The simulated drives alone, parsed from the given text.
std::vector<RemovableDrive> ParseSimulatedDrives(const QString& text);

// Free space of the file system at path; false when it cannot be read or reports no block
// size (a reader without a medium).
bool GetDriveFreeSpace(const QString& path, qint64* freeBytes, qint64* totalBytes);

// The number that stands for the drive's physical disk: 0 for the disk holding "/", -1 when
// the drive has no disk, else 1 + the drive's position among the drives with a disk.
int GetPhysicalDriveNumber(const RemovableDrive& drive);

}  // namespace zk
