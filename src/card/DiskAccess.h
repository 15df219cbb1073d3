#pragma once

#include <string>

// The one way to reach a card's raw device, for the viewer and the card tools alike.
//
// A person runs the viewer as themselves. Their card's device node belongs to root, so the
// node is opened directly only when the user may (root, the "disk" group, a card image);
// otherwise the system's disk service (UDisks2 on the system bus) opens it for them once polkit
// allows it, and also unmounts and re-reads partition tables.
namespace zk {

// A device node or image opened for raw access.
struct CardDevice {
    int fd = -1;               // the caller closes it
    bool throughService = false;
    std::string error;         // why it could not be opened; empty when it was
};

// Opens a whole card, one of its partitions or a card image for reading or for reading and
// writing: directly when permitted, else through the disk service (a block device only). When
// neither works, error says which: the system's refusal, or the polkit action that was denied.
CardDevice OpenCardDevice(const std::string& path, bool writable);

// Unmounts every mounted file system of a whole disk's partitions (or of the disk itself):
// directly when the process may, else through the disk service. Returns false, with the mount
// points still in use (and why) in *why, when one stays mounted. An image has nothing mounted.
bool UnmountCard(const std::string& diskPath, std::string* why);

// After a new partition table was written through fd: makes the kernel and the disk service see
// it (the re-read ioctl, else the service's rescan when the ioctl is not permitted). A card image
// needs nothing. Returns false with the reason in *why.
bool RereadPartitionTable(int fd, const std::string& diskPath, std::string* why);

}  // namespace zk
