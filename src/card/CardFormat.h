#pragma once

#include "card/PartitionPlan.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zk {

// The steps of formatting a card, in order; each is reported once it is done.
enum class FormatStep {
    Started,                  // the card is the one chosen and the plan fits it
    PartitionsDeleted,
    FatPartitionCreated,      // only with a FAT partition
    PrivatePartitionCreated,
    PrivateFormatted,
    FatMade,                  // the FAT file system, only with a FAT partition
};

// Where a format stopped.
enum class FormatFailure {
    None,
    FindingDisk,        // the size cannot be read, or it is not the card that was chosen
    PlanDoesNotFit,     // the card is too small: nothing was written
    DeletingPartition,
    CreatingFat,
    CreatingPrivate,
    FormattingPrivate,
    ReadingTable,       // the kernel cannot be told about the new partitions
    MakingFat,
};

struct FormatOutcome {
    FormatFailure failure = FormatFailure::None;
    int code = 0;          // the card library's negative error code, where it failed
    std::string detail;    // more of the reason, where there is more
    PartitionPlan plan;    // the plan applied (or that did not fit)
    uint64_t fatStartSector = 0;  // where the FAT partition was made, when one was
    uint64_t fatSectors = 0;
    bool ok() const { return failure == FormatFailure::None; }
};

// The card the user chose, so that a card swapped meanwhile is not the one erased. Zero fields
// are not checked.
struct ChosenCard {
    uint64_t sizeKiB = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
};

// Formats a whole card (or image) the way the recorder expects it, through fd (open for
// writing): no partitions, then a FAT partition of fatMB megabytes, a private partition over
// the rest with the folders of the partition plan, the kernel told of the new table, and a FAT
// file system (mkfs.fat through fd, or the system's disk service for a user who may not run it
// on the partition). The whole plan is checked against the disk before anything is written.
// progress is called on this thread after each step. Its mounted partitions must already be
// unmounted (UnmountCard).
FormatOutcome FormatCardDevice(int fd, const std::string& diskPath, int64_t fatMB,
                               const ChosenCard& chosen,
                               const std::function<void(FormatStep)>& progress);

// The card tool's format: opens diskPath (directly or through the disk service), unmounts it,
// formats it and reports each finished step on standard output. Returns 0, or prints what
// failed to standard error and returns non-zero.
int FormatCard(const std::string& diskPath, int64_t fatMB);

// Runs mkfs.fat on the partition at startSector (sectorCount long) of diskPath (start 0: diskPath
// is the partition's own device node), without a shell: FAT12 below 16 MiB (small test cards),
// FAT16 below 2 GiB (as the plan's 200 MB one always is), FAT32 above, chosen explicitly so the
// type never depends on the size of the whole disk. Returns true when it succeeded.
bool MakeFatFileSystem(const std::string& diskPath, uint64_t startSector, uint64_t sectorCount);

// The same on a disk already open for writing (the descriptor the disk service gave): mkfs.fat
// writes through the descriptor, so it needs no more rights than the one who opened it.
bool MakeFatFileSystemOnFd(int fd, uint64_t startSector, uint64_t sectorCount);

// The same for a descriptor mkfs.fat cannot reopen (one the disk service gave): mkfs.fat makes
// the file system in a sparse scratch file, whose written parts are copied through fd.
bool MakeFatFileSystemByCopy(int fd, uint64_t startSector, uint64_t sectorCount);

// Writes a file into the root folder of the FAT file system that starts at startSector of
// diskPath (mtools, without mounting it: a card just formatted is not mounted), replacing a
// file of that name. Returns true when it was written.
bool WriteFileIntoFat(const std::string& diskPath, uint64_t startSector, const std::string& name,
                      const std::string& sourceFile);

// The same through a descriptor (one the disk service gave, for a user who may not open the
// card's node): mcopy changes a scratch copy of the file system's structures, and the changed
// structures and the file's new clusters are written through fd.
bool WriteFileIntoFatThroughFd(int fd, uint64_t startSector, const std::string& name,
                               const std::string& sourceFile);

// Copies the file of that name out of the FAT file system into targetFile. Returns true when
// the file was there and was copied.
bool ReadFileFromFat(const std::string& diskPath, uint64_t startSector, const std::string& name,
                     const std::string& targetFile);

}  // namespace zk
