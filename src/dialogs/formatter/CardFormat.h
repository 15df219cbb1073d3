#pragma once

#include <cstdint>
#include <string>

namespace zk {

// Formats a whole card the way the recorder expects it: no partitions, then a FAT partition of
// fatMB megabytes, a private partition over the rest with the folders of the partition plan,
// and a FAT file system made by mkfs.fat. Reports each finished step on standard output.
// Returns 0, or prints the failing step to standard error and returns non-zero.
int FormatCard(const std::string& diskPath, int64_t fatMB);

// Runs mkfs.fat on the partition at startSector (sectorCount long) of diskPath (start 0: diskPath
// is the partition's own device node), without a
// shell: FAT12 below 16 MiB (small test cards), FAT16 below 2 GiB (as the plan's 200 MB one
// always is), FAT32 above, chosen explicitly so the type never depends on the size of the whole
// disk. Returns true when
// it succeeded.
bool MakeFatFileSystem(const std::string& diskPath, uint64_t startSector, uint64_t sectorCount);

// The same on a disk already open for writing (the descriptor the disk service gave): mkfs.fat
// writes through the descriptor, so it needs no more rights than the one who opened it.
bool MakeFatFileSystemOnFd(int fd, uint64_t startSector, uint64_t sectorCount);

// Writes a file into the root folder of the FAT file system that starts at startSector of
// diskPath (mtools, without mounting it: a card just formatted is not mounted), replacing a
// file of that name. Returns true when it was written.
bool WriteFileIntoFat(const std::string& diskPath, uint64_t startSector, const std::string& name,
                      const std::string& sourceFile);

// Copies the file of that name out of the FAT file system into targetFile. Returns true when
// the file was there and was copied.
bool ReadFileFromFat(const std::string& diskPath, uint64_t startSector, const std::string& name,
                     const std::string& targetFile);

}  // namespace zk
