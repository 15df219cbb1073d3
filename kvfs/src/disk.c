/* Sector access to disks and images, and the MBR. */
#define _GNU_SOURCE
#include "kvfs_private.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

/* Sector writes left before the emulated power loss; negative: no limit. */
static int64_t g_writeBudget = -1;

/* Sets the process-wide budget that kv_disk_write spends and kv_disk_sync checks. Any negative
   value removes the limit, and 0 makes the next write put nothing and fail. */
void ZK_KvFS_Set_Write_Budget(int64_t sectors) {
    g_writeBudget = sectors;
}

/* Feeds zlib's crc32 in pieces of at most 2^30 bytes because its length parameter is a uInt.
   Passing the running value back in gives the same result as one call, so a 3 GiB buffer takes
   three calls. Pass 0 as crc to start a fresh checksum. */
uint32_t kv_crc32(uint32_t crc, const void *data, size_t length) {
    const unsigned char *p = data;
    while (length > 0) {
        const uInt chunk = length > 0x40000000u ? 0x40000000u : (uInt)length;
        crc = (uint32_t)crc32(crc, p, chunk);
        p += chunk;
        length -= chunk;
    }
    return crc;
}

int kv_disk_open(const char *path, int writable, int *fd) {
    if (path == NULL || path[0] == '\0') {
        return KVFS_E_INVAL;
    }
    const int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    const int opened = open(path, flags);
    if (opened < 0) {
        /* Only a missing path maps to KVFS_E_NOENT; every other open failure is reported as
           KVFS_E_ACCES. */
        return errno == ENOENT ? KVFS_E_NOENT : KVFS_E_ACCES;
    }
    *fd = opened;
    return 0;
}

int kv_disk_sectors(int fd, uint64_t *sectors) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        return KVFS_E_IO;
    }
    uint64_t bytes = 0;
    /* Block devices report their capacity through BLKGETSIZE64, regular files (images) through
       st_size, and anything else, such as a pipe, is refused. */
    if (S_ISBLK(st.st_mode)) {
        if (ioctl(fd, BLKGETSIZE64, &bytes) != 0) {
            return KVFS_E_IO;
        }
    } else if (S_ISREG(st.st_mode)) {
        bytes = (uint64_t)st.st_size;
    } else {
        return KVFS_E_INVAL;
    }
    *sectors = bytes / KVFS_SECTOR_SIZE;
    return 0;
}

/* Reads exactly length bytes or fails. Short reads continue where they stopped, EINTR retries, and
   end of file (pread returning 0) before length is reached is KVFS_E_IO. */
int kv_disk_read(int fd, uint64_t offset, void *buffer, size_t length) {
    unsigned char *p = buffer;
    while (length > 0) {
        const ssize_t got = pread(fd, p, length, (off_t)offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return KVFS_E_IO;
        }
        p += got;
        offset += (uint64_t)got;
        length -= (size_t)got;
    }
    return 0;
}

kv_extent kv_partition_extent(const kv_partition *partition) {
    /* Byte range [first, end) over only the sectors the disk really holds (available), not the MBR
       length; writes are bounded by it. */
    const kv_extent extent = {partition->start * KVFS_SECTOR_SIZE,
                              (partition->start + partition->available) * KVFS_SECTOR_SIZE};
    return extent;
}

static int inside(const kv_extent *bounds, uint64_t offset, uint64_t length) {
    /* Compares length with the room left after offset instead of adding them, so a huge length
       cannot wrap past end; with end 1000 and offset 900, 200 is refused and 100 accepted. A NULL
       bounds rejects everything. */
    return bounds != NULL && offset >= bounds->first && offset <= bounds->end &&
           length <= bounds->end - offset;
}

int kv_disk_write(int fd, const kv_extent *bounds, uint64_t offset, const void *buffer,
                  size_t length) {
    /* The whole range is checked before touching the disk, so an out-of-range request writes
       nothing. */
    if (!inside(bounds, offset, length)) {
        return KVFS_E_CORRUPT;
    }
    size_t allowed = length;
    int cut = 0;
    /* Emulated power loss: with a budget of 3 sectors, an 8-sector write puts only the first 3,
       leaves the budget at 0 and returns KVFS_E_IO. A write shorter than one sector takes nothing
       from the budget. */
    if (g_writeBudget >= 0) {
        const uint64_t budgetBytes = (uint64_t)g_writeBudget * KVFS_SECTOR_SIZE;
        if (budgetBytes < length) {
            allowed = (size_t)budgetBytes;
            cut = 1;
        }
        g_writeBudget -= (int64_t)(allowed / KVFS_SECTOR_SIZE);
    }
    const unsigned char *p = buffer;
    while (allowed > 0) {
        const ssize_t put = pwrite(fd, p, allowed, (off_t)offset);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return KVFS_E_IO;
        }
        p += put;
        offset += (uint64_t)put;
        allowed -= (size_t)put;
    }
    /* A cut write reports failure even though the bytes it was allowed were written. */
    return cut ? KVFS_E_IO : 0;
}

/* Writes zeros from one 1 MiB buffer through kv_disk_write, so bounds and budget apply to every
   chunk and the loop stops at the first failure. */
int kv_disk_zero(int fd, const kv_extent *bounds, uint64_t offset, uint64_t length) {
    if (!inside(bounds, offset, length)) {
        return KVFS_E_CORRUPT;
    }
    enum { kChunk = 1 << 20 };
    unsigned char *zeros = calloc(1, kChunk);
    if (zeros == NULL) {
        return KVFS_E_NOMEM;
    }
    int result = 0;
    while (length > 0 && result == 0) {
        const size_t n = length > kChunk ? kChunk : (size_t)length;
        result = kv_disk_write(fd, bounds, offset, zeros, n);
        offset += n;
        length -= n;
    }
    free(zeros);
    return result;
}

int kv_disk_sync(int fd) {
    /* Once the budget has run out the sync fails too, so callers see the emulated power loss at
       their barrier. */
    if (g_writeBudget == 0) {
        return KVFS_E_IO;
    }
    /* EINVAL from fdatasync, meaning the descriptor does not support syncing, counts as success;
       other errors become KVFS_E_IO. */
    return fdatasync(fd) == 0 || errno == EINVAL ? 0 : KVFS_E_IO;
}

/* Takes the first of the four primary MBR entries whose type is KVFS_MBR_TYPE, whose start and
   length are nonzero and whose start lies on the disk; an unreadable sector 0 or no match gives
   KVFS_E_NOFS. */
int kv_find_private_partition(int fd, kv_partition *partition) {
    unsigned char mbr[KVFS_SECTOR_SIZE];
    uint64_t diskSectors = 0;
    int result = kv_disk_sectors(fd, &diskSectors);
    if (result != 0) {
        return result;
    }
    if (diskSectors == 0 || kv_disk_read(fd, 0, mbr, sizeof(mbr)) != 0) {
        return KVFS_E_NOFS;
    }
    /* 0x55 0xAA in the last two bytes is the standard MBR boot signature. */
    if (mbr[510] != 0x55 || mbr[511] != 0xAA) {
        return KVFS_E_NOFS;
    }
    for (int i = 0; i < 4; ++i) {
        /* Entries are 16 bytes from offset 446: type at byte 4, start sector at 8, sector count at
           12. */
        const unsigned char *entry = mbr + 446 + 16 * i;
        const uint64_t start = kv_get32(entry + 8);
        const uint64_t count = kv_get32(entry + 12);
        if (entry[4] != KVFS_MBR_TYPE || start == 0 || count == 0 || start >= diskSectors) {
            continue;
        }
        /* A disk a little shorter than its table (a reader reporting one sector less, an image
         * copied short) keeps what it does hold; the volume refuses only what lies past the
         * end. */
        partition->start = start;
        partition->sectors = count;
        /* A disk of 1000 sectors with an entry starting at 900 for 200 sectors gives sectors 200,
           available 100. */
        partition->available = count < diskSectors - start ? count : diskSectors - start;
        return 0;
    }
    return KVFS_E_NOFS;
}

static int kv_name_ok(const char *name) {
    /* The name must end within KVFS_NAME_SIZE bytes and be nonempty, which keeps the strcmp
       duplicate checks inside the field. */
    return memchr(name, '\0', KVFS_NAME_SIZE) != NULL && name[0] != '\0';
}

int kv_read_volume(int fd, kv_volume *volume) {
    memset(volume, 0, sizeof(*volume));
    int result = kv_find_private_partition(fd, &volume->partition);
    if (result != 0) {
        return result;
    }
    const kv_partition *part = &volume->partition;
    if (part->sectors < KVFS_RESERVED_SECTORS) {
        return KVFS_E_NOFS;
    }
    const uint64_t base = part->start * KVFS_SECTOR_SIZE;

    unsigned char sb[KVFS_SECTOR_SIZE];
    if (kv_disk_read(fd, base, sb, sizeof(sb)) != 0) {
        return KVFS_E_IO;
    }
    if (memcmp(sb, KVFS_SB_MAGIC, 8) != 0) {
        return KVFS_E_NOFS;
    }
    /* The CRC of the first 508 bytes sits in the last four. Layout constants must match exactly,
       and the claimed size may not exceed the MBR entry's length. */
    if (kv_get32(sb + 508) != kv_crc32(0, sb, 508) || kv_get32(sb + 8) != KVFS_FORMAT_VERSION ||
        kv_get32(sb + 12) != KVFS_SECTOR_SIZE || kv_get64(sb + 16) > part->sectors ||
        kv_get32(sb + 32) > KVFS_MAX_FOLDERS || kv_get32(sb + 36) != KVFS_TABLE_SECTOR ||
        kv_get32(sb + 40) != KVFS_TABLE_BYTES || kv_get32(sb + 44) != KVFS_RESERVED_SECTORS) {
        return KVFS_E_CORRUPT;
    }
    /* Everything below stays inside what the superblock claims, which lies inside the MBR
     * partition. */
    const uint64_t partSectors = kv_get64(sb + 16);
    volume->formatId = kv_get64(sb + 24);
    volume->folderCount = kv_get32(sb + 32);

    unsigned char table[KVFS_TABLE_BYTES];
    if (kv_disk_read(fd, base + KVFS_TABLE_SECTOR * KVFS_SECTOR_SIZE, table, sizeof(table)) != 0) {
        return KVFS_E_IO;
    }
    /* The table has its own CRC over 1020 bytes and must repeat the superblock's format id and
       folder count, so a table left from another format is refused. */
    if (memcmp(table, KVFS_TABLE_MAGIC, 8) != 0 ||
        kv_get32(table + 1020) != kv_crc32(0, table, 1020) ||
        kv_get64(table + 8) != volume->formatId || kv_get32(table + 16) != volume->folderCount) {
        return KVFS_E_CORRUPT;
    }
    /* Every range is checked by subtraction from the partition's size, so no field, however
     * large, can wrap a sum around and pass. */
    uint64_t cursor = KVFS_RESERVED_SECTORS;
    for (uint32_t i = 0; i < volume->folderCount; ++i) {
        /* Each entry is 104 bytes from offset 24: name, then percent, slot count and option at 64,
           68, 72, and table, data and slot-size sectors at 80, 88, 96. */
        const unsigned char *e = table + 24 + 104 * i;
        kv_folder *folder = &volume->folders[i];
        memcpy(folder->name, e, KVFS_NAME_SIZE);
        folder->percent = kv_get32(e + 64);
        folder->slotCount = kv_get32(e + 68);
        folder->option = kv_get32(e + 72);
        folder->tableSector = kv_get64(e + 80);
        folder->dataSector = kv_get64(e + 88);
        folder->slotSectors = kv_get64(e + 96);
        if (!kv_name_ok(folder->name) || folder->percent > 100 ||
            folder->slotCount > KVFS_MAX_SLOTS) {
            return KVFS_E_CORRUPT;
        }
        for (uint32_t j = 0; j < i; ++j) {
            if (strcmp(volume->folders[j].name, folder->name) == 0) {
                return KVFS_E_CORRUPT;
            }
        }
        /* Folders follow each other: table, then data, all inside the partition. */
        if (folder->tableSector < cursor || folder->tableSector > partSectors ||
            folder->slotCount > partSectors - folder->tableSector ||
            folder->dataSector < folder->tableSector + folder->slotCount ||
            folder->dataSector > partSectors) {
            return KVFS_E_CORRUPT;
        }
        if (folder->slotCount > 0 &&
            (folder->slotSectors == 0 ||
             folder->slotSectors > (partSectors - folder->dataSector) / folder->slotCount)) {
            return KVFS_E_CORRUPT;
        }
        cursor = folder->dataSector + folder->slotSectors * folder->slotCount;
    }
    /* From here the volume's size is the superblock's, and available is clipped to it so write
       bounds never reach past the formatted area. */
    volume->partition.sectors = partSectors;
    if (volume->partition.available > partSectors) {
        volume->partition.available = partSectors;
    }
    return 0;
}
