/* Laying a volume out: the plan, the superblock, the folder table. */
#define _GNU_SOURCE
#include "kvfs_private.h"

#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include "kvfs_system.h"

/* Lays fields out at the offsets and constants kv_read_volume checks, zero elsewhere, and computes
   the CRC last so it covers every field. */
void kv_encode_superblock(unsigned char sb[KVFS_SECTOR_SIZE], const kv_volume *volume) {
    memset(sb, 0, KVFS_SECTOR_SIZE);
    memcpy(sb, KVFS_SB_MAGIC, 8);
    kv_put32(sb + 8, KVFS_FORMAT_VERSION);
    kv_put32(sb + 12, KVFS_SECTOR_SIZE);
    kv_put64(sb + 16, volume->partition.sectors);
    kv_put64(sb + 24, volume->formatId);
    kv_put32(sb + 32, volume->folderCount);
    kv_put32(sb + 36, KVFS_TABLE_SECTOR);
    kv_put32(sb + 40, KVFS_TABLE_BYTES);
    kv_put32(sb + 44, KVFS_RESERVED_SECTORS);
    kv_put32(sb + 508, kv_crc32(0, sb, 508));
}

/* One 104-byte entry per folder from offset 24, unused entries left zero; the CRC is computed
   after all entries are in place. */
void kv_encode_table(unsigned char table[KVFS_TABLE_BYTES], const kv_volume *volume) {
    memset(table, 0, KVFS_TABLE_BYTES);
    memcpy(table, KVFS_TABLE_MAGIC, 8);
    kv_put64(table + 8, volume->formatId);
    kv_put32(table + 16, volume->folderCount);
    for (uint32_t i = 0; i < volume->folderCount; ++i) {
        unsigned char *e = table + 24 + 104 * i;
        const kv_folder *folder = &volume->folders[i];
        memcpy(e, folder->name, KVFS_NAME_SIZE);
        kv_put32(e + 64, folder->percent);
        kv_put32(e + 68, folder->slotCount);
        kv_put32(e + 72, folder->option);
        kv_put64(e + 80, folder->tableSector);
        kv_put64(e + 88, folder->dataSector);
        kv_put64(e + 96, folder->slotSectors);
    }
    kv_put32(table + 1020, kv_crc32(0, table, 1020));
}

static uint64_t align_up(uint64_t value, uint64_t step) {
    /* Rounds up to a multiple of step: 5 with step 8 gives 8, 16 stays 16, 0 stays 0. step must be
       nonzero. */
    return (value + step - 1) / step * step;
}

/* Places the layout's folders in the partition. Returns 0, or an error. */
static int plan_volume(const KvFSFormatLayout *layout, kv_volume *volume) {
    /* Folders are placed one after another from the end of the reserved area, each as slot table
       then slots, the order kv_read_volume's cursor check expects. */
    if (layout->count > KVFS_MAX_FOLDERS) {
        return KVFS_E_INVAL;
    }
    /* format_on only calls this when sectors exceeds KVFS_RESERVED_SECTORS, so the subtraction
       cannot wrap. */
    const uint64_t usable = volume->partition.sectors - KVFS_RESERVED_SECTORS;
    uint64_t cursor = KVFS_RESERVED_SECTORS;
    int64_t percentSum = 0;
    volume->folderCount = layout->count;
    for (uint32_t i = 0; i < layout->count; ++i) {
        const KvFSFormatEntry *entry = &layout->entries[i];
        kv_folder *folder = &volume->folders[i];
        /* Names follow the read rules (terminated within the field, nonempty) and additionally may
           not contain '/'. */
        if (memchr(entry->name, '\0', KVFS_NAME_SIZE) == NULL || entry->name[0] == '\0' ||
            strchr(entry->name, '/') != NULL || entry->percent < 0 || entry->percent > 100 ||
            entry->fileCount > KVFS_MAX_SLOTS) {
            return KVFS_E_INVAL;
        }
        for (uint32_t j = 0; j < i; ++j) {
            if (strcmp(volume->folders[j].name, entry->name) == 0) {
                return KVFS_E_INVAL;
            }
        }
        percentSum += entry->percent;
        /* The running sum is checked after each folder, so a layout totalling over 100 fails at
           the folder that crosses it. */
        if (percentSum > 100) {
            return KVFS_E_INVAL;
        }
        memset(folder->name, 0, sizeof(folder->name));
        strcpy(folder->name, entry->name);
        folder->percent = (uint32_t)entry->percent;
        folder->slotCount = entry->fileCount;
        folder->option = entry->option;
        /* With 10000 usable sectors, an alignment of 8, 30 percent and 10 slots: share 3000, table
           16 sectors, each slot (3000-16)/10 = 298 rounded down to 296. */
        const uint64_t share = usable * (uint64_t)entry->percent / 100;
        const uint64_t tableSectors = align_up(folder->slotCount, KVFS_ALIGN_SECTORS);
        folder->tableSector = cursor;
        folder->dataSector = cursor + tableSectors;
        /* A folder with no slots takes only its empty table and leaves its share unused. */
        folder->slotSectors = 0;
        if (folder->slotCount > 0) {
            if (share <= tableSectors) {
                return KVFS_E_NOSPC;
            }
            folder->slotSectors =
                (share - tableSectors) / folder->slotCount / KVFS_ALIGN_SECTORS * KVFS_ALIGN_SECTORS;
            if (folder->slotSectors == 0) {
                return KVFS_E_NOSPC;
            }
        }
        cursor = folder->dataSector + folder->slotSectors * folder->slotCount;
    }
    /* Rounding down keeps each folder within its share, and this final check confirms the last
       folder ends inside the partition. */
    return cursor <= volume->partition.sectors ? 0 : KVFS_E_NOSPC;
}

static uint64_t new_format_id(void) {
    uint64_t id = 0;
    if (getrandom(&id, sizeof(id), 0) != (ssize_t)sizeof(id)) {
        /* Falls back to time and process id when getrandom fails or returns short. */
        id = (uint64_t)time(NULL) ^ ((uint64_t)getpid() << 32);
    }
    /* The id is never 0. */
    return id == 0 ? 1 : id;
}

/* Lays the layout out on the private partition of an open disk. */
static int format_on(int fd, const KvFSFormatLayout *layout) {
    int result = 0;
    kv_volume volume;
    memset(&volume, 0, sizeof(volume));
    result = kv_find_private_partition(fd, &volume.partition);
    /* A disk shorter than its table is laid out over what it holds. */
    volume.partition.sectors = volume.partition.available;
    if (result == 0 && volume.partition.sectors <= KVFS_RESERVED_SECTORS) {
        result = KVFS_E_NOSPC;
    }
    if (result == 0) {
        volume.formatId = new_format_id();
        result = plan_volume(layout, &volume);
    }
    const uint64_t base = volume.partition.start * KVFS_SECTOR_SIZE;
    const kv_extent bounds = kv_partition_extent(&volume.partition);
    /* The old superblock goes first, so a format cut short leaves an unformatted partition,
     * never a new table over old slots. The new superblock is written last. */
    if (result == 0) {
        /* Each step runs only if all earlier ones succeeded, and each sync is a barrier, so the
           cleared superblock is on disk before any table changes. */
        result = kv_disk_zero(fd, &bounds, base, KVFS_SECTOR_SIZE);
    }
    if (result == 0) {
        result = kv_disk_sync(fd);
    }
    for (uint32_t i = 0; result == 0 && i < volume.folderCount; ++i) {
        const kv_folder *folder = &volume.folders[i];
        /* Clears each folder's slot table, from tableSector up to dataSector; slot data is left as
           it was. */
        result = kv_disk_zero(fd, &bounds, base + folder->tableSector * KVFS_SECTOR_SIZE,
                              (folder->dataSector - folder->tableSector) * KVFS_SECTOR_SIZE);
    }
    if (result == 0) {
        unsigned char table[KVFS_TABLE_BYTES];
        kv_encode_table(table, &volume);
        result = kv_disk_write(fd, &bounds, base + KVFS_TABLE_SECTOR * KVFS_SECTOR_SIZE, table,
                               sizeof(table));
    }
    if (result == 0) {
        /* The table must be durable before the superblock that makes the volume valid is written. */
        result = kv_disk_sync(fd);
    }
    if (result == 0) {
        unsigned char sb[KVFS_SECTOR_SIZE];
        kv_encode_superblock(sb, &volume);
        result = kv_disk_write(fd, &bounds, base, sb, sizeof(sb));
    }
    if (result == 0) {
        result = kv_disk_sync(fd);
    }
    return result;
}

int ZK_KvFS_Format(const char *diskPath, const char *targetPath, int versionMajor,
                   int versionMinor, const KvFSFormatLayout *layout, int flags) {
    /* Only format version 2.2 with flags 0 is accepted; targetPath is checked only against NULL. */
    if (diskPath == NULL || targetPath == NULL || layout == NULL || versionMajor != 2 ||
        versionMinor != 2 || flags != 0) {
        return KVFS_E_INVAL;
    }
    int fd = -1;
    int result = kv_disk_open(diskPath, 1, &fd);
    if (result != 0) {
        return result;
    }
    result = format_on(fd, layout);
    /* The descriptor opened here is closed whether or not formatting succeeded. */
    close(fd);
    return result;
}

int ZK_KvFS_Format_Fd(int fd, const KvFSFormatLayout *layout) {
    /* The caller's descriptor stays open; only its validity and the layout pointer are checked
       here. */
    return fd < 0 || layout == NULL ? KVFS_E_INVAL : format_on(fd, layout);
}
