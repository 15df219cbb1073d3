/* The card's MBR, written with libfdisk. */
#include "kvfs_private.h"

#include <libfdisk/libfdisk.h>
#include <string.h>
#include <unistd.h>

/* Edits the card's DOS partition table through libfdisk, given either a path or an open descriptor
   that the caller keeps. Each call opens a context with open_context and changes the label in
   memory. close_context then writes the label, asks the kernel to re-read a block device's table
   and frees the context. Deleting replaces the label with an empty one. Creating places a FAT
   partition at 1 MiB, or a private partition either as entry 1 after an existing entry 0 or at 1
   MiB when there is none, and then zeroes the new private partition's first sector within its own
   bounds. */
#define MIB_SECTORS 2048u

/* A disk named by its path, or already open (fd >= 0, kept by the caller). */
static int open_context(const char *diskPath, int fd, struct fdisk_context **context) {
    /* An open descriptor takes precedence, so a path is needed only when fd is negative. */
    if (fd < 0 && (diskPath == NULL || diskPath[0] == '\0')) {
        return KVFS_E_INVAL;
    }
    struct fdisk_context *cxt = fdisk_new_context();
    if (cxt == NULL) {
        return KVFS_E_NOMEM;
    }
    /* The last argument 0 asks libfdisk for read-write access; "card" only names the descriptor's
       device. */
    const int assigned = fd >= 0 ? fdisk_assign_device_by_fd(cxt, fd, "card", 0)
                                 : fdisk_assign_device(cxt, diskPath, 0);
    if (assigned != 0) {
        fdisk_unref_context(cxt);
        /* With a descriptor every failure is an I/O error. With a path, a file that exists but
           cannot be assigned counts as a permission error, and one that does not exist counts as
           missing. */
        return fd >= 0 ? KVFS_E_IO : (access(diskPath, F_OK) == 0 ? KVFS_E_ACCES : KVFS_E_NOENT);
    }
    *context = cxt;
    return 0;
}

/* Writes the label and lets the kernel re-read a block device's table, so the new partitions
 * appear as device nodes (the FAT file system is made on its own node). */
static int close_context(struct fdisk_context *cxt, int write) {
    int result = 0;
    if (write && fdisk_write_disklabel(cxt) != 0) {
        result = KVFS_E_IO;
    }
    /* Regular files such as disk images have no kernel table to refresh. */
    if (write && result == 0 && !fdisk_is_regfile(cxt)) {
        fdisk_reread_partition_table(cxt);  /* a busy disk keeps its old nodes until replugged */
    }
    /* Deassigning also runs after a failed write, so the device is always released. Its own error
       is reported only when nothing failed before it. */
    if (fdisk_deassign_device(cxt, 0) != 0 && result == 0) {
        result = KVFS_E_IO;
    }
    fdisk_unref_context(cxt);
    return result;
}

static int delete_partitions(const char *diskPath, int fd) {
    struct fdisk_context *cxt = NULL;
    int result = open_context(diskPath, fd, &cxt);
    if (result != 0) {
        return result;
    }
    /* A fresh empty DOS label removes every partition, whatever table was there. */
    if (fdisk_create_disklabel(cxt, "dos") != 0) {
        /* Closing without writing leaves the old table on disk untouched. */
        close_context(cxt, 0);
        return KVFS_E_IO;
    }
    return close_context(cxt, 1);
}

int ZK_KvFS_Delete_Partition(const char *diskPath, int flags) {
    (void)flags;
    return delete_partitions(diskPath, -1);
}

int ZK_KvFS_Delete_Partition_Fd(int fd) {
    return fd < 0 ? KVFS_E_INVAL : delete_partitions(NULL, fd);
}

/* Start and end (inclusive) of partition number partno, or 0 when it does not exist. */
static int find_partition(struct fdisk_context *cxt, size_t partno, uint64_t *start,
                          uint64_t *end) {
    struct fdisk_partition *pa = NULL;
    /* A failed lookup counts the same as an absent partition. */
    if (fdisk_get_partition(cxt, partno, &pa) != 0 || pa == NULL) {
        return 0;
    }
    /* An empty MBR entry may lack a start or have a zero size; only an entry with a start and a
       positive size counts as used. */
    const int used = fdisk_partition_has_start(pa) && fdisk_partition_has_size(pa) &&
                     fdisk_partition_get_size(pa) > 0;
    if (used) {
        *start = fdisk_partition_get_start(pa);
        *end = fdisk_partition_get_end(pa);
    }
    fdisk_unref_partition(pa);
    return used;
}

static int create_partition(const char *diskPath, int diskFd, int type, int64_t sizeMB,
                            int32_t *startSector, int32_t *sectorCount) {
    if ((type != KVFS_PARTITION_FAT && type != KVFS_PARTITION_PRIVATE) || sizeMB <= 0) {
        return KVFS_E_INVAL;
    }
    struct fdisk_context *cxt = NULL;
    int result = open_context(diskPath, diskFd, &cxt);
    if (result != 0) {
        return result;
    }
    /* A blank disk first gets an empty DOS label, so a first partition can still be added. */
    if (!fdisk_has_label(cxt) && fdisk_create_disklabel(cxt, "dos") != 0) {
        close_context(cxt, 0);
        return KVFS_E_IO;
    }
    const uint64_t diskSectors = fdisk_get_nsectors(cxt);
    uint64_t start = MIB_SECTORS;
    size_t partno = 0;
    uint64_t fatStart = 0;
    uint64_t fatEnd = 0;
    if (type == KVFS_PARTITION_PRIVATE && find_partition(cxt, 0, &fatStart, &fatEnd)) {
        /* Rounds the sector after the FAT partition up to a 1 MiB boundary. For example, a FAT end
           of 5000 gives (5001 + 2047) / 2048 * 2048 = 6144. An end of 4196351 gives 4196352, which
           is already aligned. */
        start = (fatEnd + 1 + MIB_SECTORS - 1) / MIB_SECTORS * MIB_SECTORS;
        partno = 1;
    }
    /* There are 2048 sectors per MiB, so sizeMB 100 asks for 204800 sectors. */
    uint64_t size = (uint64_t)sizeMB * MIB_SECTORS;
    /* This check runs before the subtractions below, so diskSectors - start cannot wrap. */
    if (start >= diskSectors) {
        close_context(cxt, 0);
        return KVFS_E_NOSPC;
    }
    if (type == KVFS_PARTITION_PRIVATE) {
        /* The plan's private size counts the 1 MiB before the FAT partition; take what is left. */
        if (size > diskSectors - start) {
            /* For example, a 7800000-sector disk with start 6144 and sizeMB 4000 asks for 8192000
               sectors and is clipped to 7793856. */
            size = diskSectors - start;
        }
    } else if (size > diskSectors - start) {
        /* A FAT partition that does not fit is refused rather than shrunk. */
        close_context(cxt, 0);
        return KVFS_E_NOSPC;
    }
    if (size > UINT32_MAX) {
        size = UINT32_MAX;  /* an MBR entry counts sectors in 32 bits */
    }

    /* A private partition always gets KVFS_MBR_TYPE. A FAT partition's code follows its size:
       FAT12 below 16 MiB, the plain FAT code below 2048 MiB, and FAT32 from there up. */
    const unsigned code = type == KVFS_PARTITION_PRIVATE ? KVFS_MBR_TYPE
                          : sizeMB < 16               ? KVFS_FAT12_MBR_TYPE
                          : sizeMB < 2048             ? KVFS_FAT_MBR_TYPE
                                                      : KVFS_FAT32_MBR_TYPE;
    struct fdisk_parttype *ptype =
        fdisk_label_get_parttype_from_code(fdisk_get_label(cxt, NULL), code);
    struct fdisk_parttype *unknown = NULL;
    /* A code the DOS label does not list is wrapped in a new unknown type. Only that one is
       unreferenced below; a type taken from the label is not. */
    if (ptype == NULL) {
        ptype = unknown = fdisk_new_unknown_parttype(code, NULL);
    }
    struct fdisk_partition *pa = fdisk_new_partition();
    if (pa == NULL || ptype == NULL) {
        fdisk_unref_partition(pa);
        fdisk_unref_parttype(unknown);
        close_context(cxt, 0);
        return KVFS_E_NOMEM;
    }
    /* Pinning the number puts the private partition in entry 1 when the FAT partition holds entry
       0. */
    fdisk_partition_set_partno(pa, partno);
    fdisk_partition_set_start(pa, start);
    fdisk_partition_set_size(pa, size);
    fdisk_partition_set_type(pa, ptype);
    result = fdisk_add_partition(cxt, pa, NULL) == 0 ? 0 : KVFS_E_IO;
    fdisk_unref_partition(pa);
    fdisk_unref_parttype(unknown);
    /* The label is written only when adding succeeded, and a close failure replaces the result
       only if nothing failed before it. */
    const int closed = close_context(cxt, result == 0);
    if (result == 0) {
        result = closed;
    }
    if (result == 0 && type == KVFS_PARTITION_PRIVATE) {
        /* A new private partition starts unformatted, even over an old volume's superblock. */
        int fd = diskFd;
        /* A path caller gets its own descriptor, which is closed again below; a descriptor the
           caller lent stays open. */
        result = diskFd >= 0 ? 0 : kv_disk_open(diskPath, 1, &fd);
        if (result == 0) {
            /* The bounds cover only the new partition, so the zeroing cannot reach the MBR or the
               FAT partition. */
            const kv_partition created = {start, size, size};
            const kv_extent bounds = kv_partition_extent(&created);
            result = kv_disk_zero(fd, &bounds, start * KVFS_SECTOR_SIZE, KVFS_SECTOR_SIZE);
            if (result == 0) {
                result = kv_disk_sync(fd);
            }
            if (diskFd < 0) {
                close(fd);
            }
        }
    }
    if (result == 0) {
        /* The outputs are signed 32-bit values, so anything above INT32_MAX is reported as
           INT32_MAX. An entry can hold up to UINT32_MAX sectors, which would otherwise turn
           negative. */
        if (startSector != NULL) {
            *startSector = start > INT32_MAX ? INT32_MAX : (int32_t)start;
        }
        if (sectorCount != NULL) {
            *sectorCount = size > INT32_MAX ? INT32_MAX : (int32_t)size;
        }
    }
    return result;
}

int ZK_KvFS_Create_Partition(const char *diskPath, int type, int64_t sizeMB,
                             int32_t *startSector, int32_t *sectorCount) {
    return create_partition(diskPath, -1, type, sizeMB, startSector, sectorCount);
}

int ZK_KvFS_Create_Partition_Fd(int fd, int type, int64_t sizeMB, int32_t *startSector,
                                int32_t *sectorCount) {
    return fd < 0 ? KVFS_E_INVAL : create_partition(NULL, fd, type, sizeMB, startSector, sectorCount);
}
