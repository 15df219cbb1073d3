#pragma once

#include <cstdint>
#include <string>

// Formats a whole card the way the recorder expects it: no partitions, then a FAT partition of
// fatMB megabytes, a private partition over the rest with the NORMAL 50 %, EVENT 20 % and
// PARKING 30 % folders (one file slot per 20 MB), and a FAT file system made by mkfs.fat.
// Reports each finished step on standard output. Returns 0, or prints the failing step to
// standard error and returns non-zero.
int FormatCard(const std::string& diskPath, int64_t fatMB);

// Runs mkfs.fat on the partition at startSector (sectorCount long) of diskPath, without a
// shell. Returns true when it succeeded.
bool MakeFatFileSystem(const std::string& diskPath, uint64_t startSector, uint64_t sectorCount);
