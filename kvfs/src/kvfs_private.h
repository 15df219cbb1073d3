/* Internals shared by the parts of libkvfs. */
#ifndef KVFS_PRIVATE_H
#define KVFS_PRIVATE_H

#include "kvfs_system.h"

#include <stddef.h>
#include <stdint.h>

#define KVFS_RESERVED_SECTORS 2048u  /* superblock and folder table, 1 MiB */
#define KVFS_TABLE_SECTOR 1u
#define KVFS_TABLE_BYTES 1024u
#define KVFS_ALIGN_SECTORS 8u        /* 4 KiB */
#define KVFS_MAX_SLOTS (1u << 20)
#define KVFS_MAX_HANDLES 16
#define KVFS_SB_MAGIC "KVFSSUPR"
#define KVFS_TABLE_MAGIC "KVFSFTBL"
#define KVFS_SLOT_MAGIC "KVFSSLOT"

/* Little-endian field access of on-disk records. */
static inline uint32_t kv_get32(const unsigned char *p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
static inline uint64_t kv_get64(const unsigned char *p) {
    return (uint64_t)kv_get32(p) | ((uint64_t)kv_get32(p + 4) << 32);
}
static inline void kv_put32(unsigned char *p, uint32_t v) {
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}
static inline void kv_put64(unsigned char *p, uint64_t v) {
    kv_put32(p, (uint32_t)v);
    kv_put32(p + 4, (uint32_t)(v >> 32));
}

uint32_t kv_crc32(uint32_t crc, const void *data, size_t length);

/* The bytes a write may touch: [first, end). Every write names the region it belongs to (the
 * private partition, or one sector the caller owns), and a write that would leave it is refused
 * before anything reaches the disk: the last defence of the MBR, the FAT partition and
 * whatever follows the card's private partition against a table that slipped through. */
typedef struct kv_extent {
    uint64_t first;
    uint64_t end;
} kv_extent;

/* Disk access by sectors. Offsets and lengths are in bytes and sector-aligned for writes.
 * kv_disk_write and kv_disk_zero return KVFS_E_CORRUPT, writing nothing, for a range outside
 * bounds. */
int kv_disk_open(const char *path, int writable, int *fd);
int kv_disk_sectors(int fd, uint64_t *sectors);
int kv_disk_read(int fd, uint64_t offset, void *buffer, size_t length);
int kv_disk_write(int fd, const kv_extent *bounds, uint64_t offset, const void *buffer,
                  size_t length);
int kv_disk_zero(int fd, const kv_extent *bounds, uint64_t offset, uint64_t length);
int kv_disk_sync(int fd);

/* The private partition named by the MBR. available is how much of it the disk really holds:
 * less than sectors when the disk (or an image of it) is shorter than its partition table. */
typedef struct kv_partition {
    uint64_t start;
    uint64_t sectors;
    uint64_t available;
} kv_partition;

/* The partition's bytes on the disk, as the bounds of its writes. */
kv_extent kv_partition_extent(const kv_partition *partition);

/* Finds the first MBR entry of the private partition type that starts inside the disk.
 * Returns 0, KVFS_E_NOFS when there is none, or an error. */
int kv_find_private_partition(int fd, kv_partition *partition);

/* Decoded superblock and folder table. */
typedef struct kv_folder {
    char name[KVFS_NAME_SIZE];
    uint32_t percent;
    uint32_t slotCount;
    uint32_t option;
    uint64_t tableSector;
    uint64_t dataSector;
    uint64_t slotSectors;
} kv_folder;

typedef struct kv_volume {
    kv_partition partition;
    uint64_t formatId;
    uint32_t folderCount;
    kv_folder folders[KVFS_MAX_FOLDERS];
} kv_volume;

/* Reads and checks the superblock and folder table. Returns 0, KVFS_E_NOFS, or an error. */
int kv_read_volume(int fd, kv_volume *volume);

/* Encoders of the on-disk records (format.c). */
void kv_encode_superblock(unsigned char sector[KVFS_SECTOR_SIZE], const kv_volume *volume);
void kv_encode_table(unsigned char table[KVFS_TABLE_BYTES], const kv_volume *volume);

#endif
