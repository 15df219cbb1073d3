/* Open devices: listing, reading and writing files. */
#define _GNU_SOURCE
#include "kvfs_private.h"

#include <fcntl.h>
#include <pthread.h>
#include <stddef.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* The records that cross the interface keep their sizes and offsets. */
_Static_assert(sizeof(KvFSDevice) == 161, "KvFSDevice is 161 bytes");
/* The offsets match the header's layout: 64 name bytes plus 34 reserved bytes put fileNumber at
   98, and the entry ends at 106 + 4 + 18 = 128. */
_Static_assert(sizeof(KvFSFileEntry) == 128, "KvFSFileEntry is 128 bytes");
_Static_assert(offsetof(KvFSFileEntry, fileNumber) == 98, "file number at 98");
_Static_assert(offsetof(KvFSFileEntry, size) == 102, "size at 102");
_Static_assert(offsetof(KvFSFileEntry, time) == 106, "time at 106");
/* 4 bytes of capacity, plus 30 entries of 128 bytes, plus 1 reserved byte, make 3845. */
_Static_assert(sizeof(KvFSFileList) == KVFS_LIST_BUFFER_SIZE, "list buffer is 3845 bytes");
_Static_assert(sizeof(KvFSMasterInfo) == 16, "KvFSMasterInfo is 16 bytes");
/* The packed layout entry is 64 + 8 + 4 + 1 = 77 bytes. */
_Static_assert(sizeof(KvFSFormatEntry) == 77, "layout entries are 77 bytes");
_Static_assert(sizeof(KvFSFormatLayout) == 1 + 6 * 77, "layout is a count and 6 entries");

/* open_on stores this tag at offset 0 of the caller's block, and get_device checks it there; a
   zeroed block never matches it. */
#define DEVICE_MAGIC 0x5646564Bu /* "KVFV" */

/* The decoded form of one slot header. decode_slot sets sequence, size, time and dataCrc only when
   state ends as 1, so listings and reads look at state-1 slots only. */
typedef struct kv_slot {
    int state;          /* 0 empty, 1 valid, 2 failed its checks, 3 past the end of the disk */
    uint64_t sequence;  /* the file number */
    uint32_t size;
    int32_t time;
    uint32_t dataCrc;
    char name[KVFS_NAME_SIZE];
} kv_slot;

/* An open file. folder and slot locate its data. sequence is the file number at open time, so
   handle_slot can tell when the slot has since been emptied or given to a newer file. */
typedef struct kv_handle {
    int used;
    uint32_t folder;
    uint32_t slot;
    uint64_t sequence;
    uint64_t position;
    /* The checksum of the bytes read in order from the start, so a file read through once is
     * checked against its header as it is copied. */
    uint64_t checked;
    /* crc is the running CRC of bytes [0, checked). damaged is set once the completing read fails
       its checksum, and from then on it makes every File_Read fail. */
    uint32_t crc;
    int damaged;
} kv_handle;

/* The heap state behind a KvFSDevice block. slots[f] has one entry per slot of folder f. order[f]
   holds the first orderCount[f] indices of its state-1 slots, sorted by file number. nextSequence
   is shared by all folders. */
typedef struct kv_device {
    int fd;
    int writable;
    kv_volume volume;
    kv_slot *slots[KVFS_MAX_FOLDERS];
    uint32_t *order[KVFS_MAX_FOLDERS]; /* valid slots, oldest first */
    uint32_t orderCount[KVFS_MAX_FOLDERS];
    uint64_t nextSequence;
    kv_handle handles[KVFS_MAX_HANDLES];
    pthread_mutex_t lock;  /* recursive: a call may make another */
} kv_device;

/* A start count only: Stop never takes it below zero, and both calls always return 0. */
static int g_started = 0;

int ZK_KvFS_Start(void) {
    ++g_started;
    return 0;
}

int ZK_KvFS_Stop(void) {
    if (g_started > 0) {
        --g_started;
    }
    return 0;
}

/* The device state lives on the heap; the caller's block holds a tag and its address. */
static kv_device *get_device(KvFSDevice *block) {
    /* The block holds the tag in bytes 0–3 and the kv_device pointer from byte 8. A NULL block, or
       one zeroed by Device_Close, yields NULL, which callers report as KVFS_E_BADF. */
    if (block == NULL) {
        return NULL;
    }
    uint32_t magic = 0;
    kv_device *device = NULL;
    memcpy(&magic, block->opaque, sizeof(magic));
    memcpy(&device, block->opaque + 8, sizeof(device));
    return magic == DEVICE_MAGIC ? device : NULL;
}

/* Locks only when the block is valid, so callers that get NULL have nothing to unlock. */
static kv_device *lock_device(KvFSDevice *block) {
    kv_device *device = get_device(block);
    if (device != NULL) {
        pthread_mutex_lock(&device->lock);
    }
    return device;
}

/* Accepts a non-empty name with no control characters, DEL, '/' or '\\', whose bytes form UTF-8
   sequences: lead bytes C2–DF take one continuation byte, E0–EF take two and F0–F4 take three. For
   example, C3 A9 passes, while C0, C1 and F5 onward are refused. */
static int valid_utf8_name(const char *name) {
    const unsigned char *p = (const unsigned char *)name;
    if (*p == '\0') {
        return 0;
    }
    while (*p != '\0') {
        const unsigned char c = *p;
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') {
            return 0;
        }
        int extra = 0;
        if (c >= 0x80) {
            if (c >= 0xC2 && c <= 0xDF) {
                extra = 1;
            } else if (c >= 0xE0 && c <= 0xEF) {
                extra = 2;
            } else if (c >= 0xF0 && c <= 0xF4) {
                extra = 3;
            } else {
                return 0;
            }
        }
        ++p;
        /* A continuation byte must look like 10xxxxxx. The terminating NUL fails that test, so a
           name cut inside a sequence is refused and the loop never runs past the end. */
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) {
                return 0;
            }
        }
    }
    return 1;
}

/* A header sector holds the magic (8 bytes), formatId at 8, folder and slot index at 16 and 20,
   sequence at 24, size at 32, time at 36, dataCrc at 40, the name at 44 (64 bytes), and a CRC-32
   of bytes 0–507 at 508. A wrong magic leaves the slot empty (state 0); any other failed check
   leaves state 2. */
static void decode_slot(const unsigned char *h, const kv_device *device, uint32_t folderIndex,
                        uint32_t slotIndex, kv_slot *slot) {
    memset(slot, 0, sizeof(*slot));
    if (memcmp(h, KVFS_SLOT_MAGIC, 8) != 0) {
        return;  /* empty */
    }
    slot->state = 2;
    const kv_folder *folder = &device->volume.folders[folderIndex];
    /* The folder and slot indices reject a valid header found at the wrong place, and formatId
       rejects a header left from an earlier format. */
    if (kv_get32(h + 508) != kv_crc32(0, h, 508) || kv_get64(h + 8) != device->volume.formatId ||
        kv_get32(h + 16) != folderIndex || kv_get32(h + 20) != slotIndex) {
        return;
    }
    const uint64_t sequence = kv_get64(h + 24);
    const uint32_t size = kv_get32(h + 32);
    /* File numbers must fit the int32 fileNumber of KvFSFileEntry, the size must fit the slot's
       data area, and the name needs a NUL within its 64 bytes before it is copied. */
    if (sequence == 0 || sequence > INT32_MAX ||
        (uint64_t)size > folder->slotSectors * KVFS_SECTOR_SIZE ||
        memchr(h + 44, '\0', KVFS_NAME_SIZE) == NULL) {
        return;
    }
    memcpy(slot->name, h + 44, KVFS_NAME_SIZE);
    if (!valid_utf8_name(slot->name)) {
        return;
    }
    slot->sequence = sequence;
    slot->size = size;
    slot->time = (int32_t)kv_get32(h + 36);
    slot->dataCrc = kv_get32(h + 40);
    slot->state = 1;
}

/* The inverse of decode_slot. The sector is zeroed first, so the bytes between the name and the
   checksum are defined and the CRC over bytes 0–507 does not depend on old contents. */
static void encode_slot(unsigned char *h, const kv_device *device, uint32_t folderIndex,
                        uint32_t slotIndex, const kv_slot *slot) {
    memset(h, 0, KVFS_SECTOR_SIZE);
    memcpy(h, KVFS_SLOT_MAGIC, 8);
    kv_put64(h + 8, device->volume.formatId);
    kv_put32(h + 16, folderIndex);
    kv_put32(h + 20, slotIndex);
    kv_put64(h + 24, slot->sequence);
    kv_put32(h + 32, slot->size);
    kv_put32(h + 36, (uint32_t)slot->time);
    kv_put32(h + 40, slot->dataCrc);
    memcpy(h + 44, slot->name, KVFS_NAME_SIZE);
    kv_put32(h + 508, kv_crc32(0, h, 508));
}

/* Uses the GNU qsort_r order, with the context last; the context is the folder's slot array, and
   the items are slot indices. */
static int compare_by_sequence(const void *a, const void *b, void *context) {
    const kv_slot *slots = context;
    const uint64_t x = slots[*(const uint32_t *)a].sequence;
    const uint64_t y = slots[*(const uint32_t *)b].sequence;
    return x < y ? -1 : (x > y ? 1 : 0);
}

/* Rebuilds a folder's listing order: valid slots by file number. */
static void sort_folder(kv_device *device, uint32_t f) {
    uint32_t count = 0;
    for (uint32_t s = 0; s < device->volume.folders[f].slotCount; ++s) {
        if (device->slots[f][s].state == 1) {
            device->order[f][count++] = s;
        }
    }
    /* Sorts ascending, so order[f][0] is the oldest file, the one pick_slot replaces in a full
       folder. */
    qsort_r(device->order[f], count, sizeof(uint32_t), compare_by_sequence, device->slots[f]);
    device->orderCount[f] = count;
}

/* Takes a slot out of a folder's listing order; the oldest file, the one a full folder
 * replaces, is found at once. */
static void drop_from_order(kv_device *device, uint32_t f, uint32_t s) {
    /* Keeps the remaining order: the indices after the removed one shift down by one position. */
    uint32_t *order = device->order[f];
    const uint32_t count = device->orderCount[f];
    for (uint32_t i = 0; i < count; ++i) {
        if (order[i] == s) {
            memmove(order + i, order + i + 1, (size_t)(count - i - 1) * sizeof(uint32_t));
            device->orderCount[f] = count - 1;
            return;
        }
    }
}

/* Also works on a partly built device: unloaded folder arrays are still NULL from calloc, and fd
   -1 is skipped. */
static void free_device(kv_device *device) {
    for (int i = 0; i < KVFS_MAX_FOLDERS; ++i) {
        free(device->slots[i]);
        free(device->order[i]);
    }
    if (device->fd >= 0) {
        close(device->fd);
    }
    pthread_mutex_destroy(&device->lock);
    free(device);
}

/* Whether a slot's header and data lie on the disk (a short disk loses its last slots). */
static int slot_on_disk(const kv_device *device, const kv_folder *folder, uint32_t s) {
    const uint64_t available = device->volume.partition.available;
    return folder->tableSector + s < available && folder->dataSector <= available &&
           folder->slotSectors * ((uint64_t)s + 1) <= available - folder->dataSector;
}

/* Reads every folder's slot header table into memory, a bounded page at a time, so a folder of
 * a million slots costs its decoded slots and not half a gigabyte of raw headers. */
static int load_slots(kv_device *device) {
    /* 256 header sectors make a 128 KiB page. */
    enum { kPageSectors = 256 };
    const uint64_t base = device->volume.partition.start * KVFS_SECTOR_SIZE;
    uint64_t maxSequence = 0;
    unsigned char *page = malloc((size_t)kPageSectors * KVFS_SECTOR_SIZE);
    if (page == NULL) {
        return KVFS_E_NOMEM;
    }
    int result = 0;
    for (uint32_t f = 0; f < device->volume.folderCount && result == 0; ++f) {
        const kv_folder *folder = &device->volume.folders[f];
        const uint32_t count = folder->slotCount;
        /* A folder with no slots still gets a one-element array, so NULL means only that the
           allocation failed. */
        device->slots[f] = calloc(count ? count : 1, sizeof(kv_slot));
        device->order[f] = calloc(count ? count : 1, sizeof(uint32_t));
        if (device->slots[f] == NULL || device->order[f] == NULL) {
            result = KVFS_E_NOMEM;
            break;
        }
        for (uint32_t first = 0; first < count && result == 0; first += kPageSectors) {
            /* n counts the headers of this page that can be read. For example, with 300 slots the
               second page starts at 256 and reads 44; it reads fewer when the disk ends inside the
               table. */
            uint32_t n = count - first < kPageSectors ? count - first : kPageSectors;
            /* Headers past the end of a short disk are not read: their slots are lost. */
            const uint64_t available = device->volume.partition.available;
            const uint64_t sector = folder->tableSector + first;
            if (sector >= available) {
                n = 0;
            } else if (available - sector < n) {
                n = (uint32_t)(available - sector);
            }
            if (n > 0 && kv_disk_read(device->fd, base + sector * KVFS_SECTOR_SIZE, page,
                                      (size_t)n * KVFS_SECTOR_SIZE) != 0) {
                result = KVFS_E_IO;
                break;
            }
            /* last is the page's full count. Entries past n are the unread headers, and they are
               marked lost (state 3). */
            const uint32_t last = count - first < kPageSectors ? count - first : kPageSectors;
            for (uint32_t i = 0; i < last; ++i) {
                const uint32_t s = first + i;
                kv_slot *slot = &device->slots[f][s];
                if (i >= n || !slot_on_disk(device, folder, s)) {
                    slot->state = 3;
                    continue;
                }
                decode_slot(page + (size_t)i * KVFS_SECTOR_SIZE, device, f, s, slot);
                if (slot->state == 1 && slot->sequence > maxSequence) {
                    maxSequence = slot->sequence;
                }
            }
        }
        if (result == 0) {
            sort_folder(device, f);
        }
    }
    free(page);
    /* The next file number is one past the highest valid number in any folder, so numbering is
       shared across folders. A disk with no files starts at 1. */
    device->nextSequence = maxSequence + 1;
    return result;
}

/* Opens read-only, tries to read the volume, closes the descriptor, and maps every failure to 0. */
int ZK_KvFS_Check_KvFS_partition(const char *diskPath) {
    int fd = -1;
    if (kv_disk_open(diskPath, 0, &fd) != 0) {
        return 0;
    }
    kv_volume volume;
    const int result = kv_read_volume(fd, &volume);
    close(fd);
    return result == 0 ? 1 : 0;
}

int ZK_KvFS_Check_KvFS_partition_Fd(int fd) {
    kv_volume volume;
    return fd >= 0 && kv_read_volume(fd, &volume) == 0 ? 1 : 0;
}

int ZK_KvFS_Get_Master_Device_Info_Fd(int fd, KvFSMasterInfo *info) {
    if (info == NULL || fd < 0) {
        return KVFS_E_INVAL;
    }
    uint64_t sectors = 0;
    const int result = kv_disk_sectors(fd, &sectors);
    if (result != 0) {
        return result;
    }
    memset(info, 0, sizeof(*info));
    info->words[2] = KVFS_SECTOR_SIZE;
    /* A disk of more than UINT32_MAX sectors is reported as UINT32_MAX. */
    info->words[3] = sectors > UINT32_MAX ? UINT32_MAX : (uint32_t)sectors;
    return 0;
}

int ZK_KvFS_Get_Master_Device_Info(const char *diskPath, KvFSMasterInfo *info) {
    if (info == NULL) {
        return KVFS_E_INVAL;
    }
    int fd = -1;
    const int result = kv_disk_open(diskPath, 0, &fd);
    if (result != 0) {
        return result;
    }
    const int got = ZK_KvFS_Get_Master_Device_Info_Fd(fd, info);
    close(fd);
    return got;
}

/* Reads the volume of an open disk and hands the device to the caller's block; on failure the
 * device (and fd) is released. */
static int open_on(kv_device *device, KvFSDevice *block) {
    /* The volume is read first because load_slots needs its folder geometry. The caller's block is
       written only on success, so a failed open leaves it as it was and frees the device together
       with its descriptor. */
    int result = kv_read_volume(device->fd, &device->volume);
    if (result == 0) {
        result = load_slots(device);
    }
    if (result != 0) {
        free_device(device);
        return result;
    }
    const uint32_t magic = DEVICE_MAGIC;
    memset(block, 0, sizeof(*block));
    memcpy(block->opaque, &magic, sizeof(magic));
    memcpy(block->opaque + 8, &device, sizeof(device));
    return 0;
}

static kv_device *new_device(void) {
    kv_device *device = calloc(1, sizeof(kv_device));
    if (device == NULL) {
        return NULL;
    }
    device->fd = -1;
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&device->lock, &attributes);
    pthread_mutexattr_destroy(&attributes);
    return device;
}

int ZK_KvFS_Device_Open(const char *diskPath, int mode, KvFSDevice *block) {
    if (block == NULL) {
        return KVFS_E_INVAL;
    }
    kv_device *device = new_device();
    if (device == NULL) {
        return KVFS_E_NOMEM;
    }
    int result = KVFS_E_ACCES;
    /* Bit 2 asks for write access; KVFS_DEVICE_OPEN_MODE is 130, and 130 & 2 = 2. When the
       writable open fails, the read-only attempt follows and writable stays 0. */
    if (mode & 2) {
        result = kv_disk_open(diskPath, 1, &device->fd);
        device->writable = result == 0;
    }
    if (result != 0) {
        result = kv_disk_open(diskPath, 0, &device->fd);
    }
    if (result != 0) {
        free_device(device);
        return result;
    }
    return open_on(device, block);
}

int ZK_KvFS_Device_Open_Fd(int fd, int writable, KvFSDevice *block) {
    if (block == NULL || fd < 0) {
        return KVFS_E_INVAL;
    }
    kv_device *device = new_device();
    if (device == NULL) {
        return KVFS_E_NOMEM;
    }
    /* The library closes its own duplicate in free_device, so the caller's fd stays open; the
       duplicate is close-on-exec. */
    device->fd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    device->writable = writable != 0;
    if (device->fd < 0) {
        free_device(device);
        return KVFS_E_BADF;
    }
    return open_on(device, block);
}

int ZK_KvFS_Device_Close(KvFSDevice *block) {
    kv_device *device = get_device(block);
    if (device == NULL) {
        return KVFS_E_BADF;
    }
    /* Waits for a call in progress on another thread; the caller makes sure none follows. */
    pthread_mutex_lock(&device->lock);
    /* Clearing the block under the lock makes get_device fail for any later call on it before the
       state is freed; open handles vanish with the device. */
    memset(block, 0, sizeof(*block));
    pthread_mutex_unlock(&device->lock);
    free_device(device);
    return 0;
}

/* Compares exactly length bytes against the full folder name, so a path segment that is not
   NUL-terminated can be matched. */
static int find_folder(const kv_device *device, const char *name, size_t length) {
    if (name == NULL || length == 0 || length >= KVFS_NAME_SIZE) {
        return -1;
    }
    for (uint32_t f = 0; f < device->volume.folderCount; ++f) {
        const char *candidate = device->volume.folders[f].name;
        if (strlen(candidate) == length && memcmp(candidate, name, length) == 0) {
            return (int)f;
        }
    }
    return -1;
}

/* *cursor is a 1-based position in the folder's listing order. For example, with 70 files and
   capacity 30, cursor 1 gives 30 entries and then 31, cursor 31 gives 30 and then 61, cursor 61
   gives 10 and then 71, and cursor 71 gives 0. */
static int device_get_filelist(KvFSDevice *block, const char *folder, int32_t *cursor,
                         KvFSFileList *list, int flags) {
    (void)flags;
    kv_device *device = get_device(block);
    if (device == NULL) {
        return KVFS_E_BADF;
    }
    if (folder == NULL || cursor == NULL || list == NULL || *cursor < 1 || list->capacity < 1) {
        return KVFS_E_INVAL;
    }
    const int f = find_folder(device, folder, strlen(folder));
    if (f < 0) {
        return KVFS_E_NOENT;
    }
    /* A larger capacity than the buffer's 30 entries is clamped to 30. */
    const uint32_t capacity =
        list->capacity > KVFS_LIST_CAPACITY ? KVFS_LIST_CAPACITY : (uint32_t)list->capacity;
    uint32_t index = (uint32_t)(*cursor - 1);
    int filled = 0;
    while (index < device->orderCount[f] && (uint32_t)filled < capacity) {
        const kv_slot *slot = &device->slots[f][device->order[f][index]];
        KvFSFileEntry *entry = &list->entries[filled];
        memset(entry, 0, sizeof(*entry));
        memcpy(entry->name, slot->name, KVFS_NAME_SIZE);
        entry->fileNumber = (int32_t)slot->sequence;
        entry->size = slot->size;
        entry->time = slot->time;
        ++filled;
        ++index;
    }
    *cursor += filled;
    return filled;
}

/* The byte offset on the disk of the start of slot s's data: partition start, plus the folder's
   data area, plus s whole slots, times 512. */
static uint64_t slot_data_offset(const kv_device *device, uint32_t f, uint32_t s) {
    const kv_folder *folder = &device->volume.folders[f];
    return (device->volume.partition.start + folder->dataSector + folder->slotSectors * s) *
           KVFS_SECTOR_SIZE;
}

/* Splits "/FOLDER/NAME" at the second '/'; everything after it must equal the stored name. Slots
   are searched oldest first, so with duplicate names and fileNumber < 1 the oldest match opens.
   Handles are the table index plus 1, so 0 is never returned. */
static int device_file_open(KvFSDevice *block, const char *path, const char *mode, int reserved1,
                      int reserved2, int32_t fileNumber) {
    (void)reserved1;
    (void)reserved2;
    kv_device *device = get_device(block);
    if (device == NULL) {
        return KVFS_E_BADF;
    }
    if (path == NULL || mode == NULL || mode[0] != 'r' || path[0] != '/' ||
        strnlen(path, KVFS_MAX_PATH) >= KVFS_MAX_PATH) {
        return KVFS_E_INVAL;
    }
    const char *name = strchr(path + 1, '/');
    if (name == NULL) {
        return KVFS_E_INVAL;
    }
    const int f = find_folder(device, path + 1, (size_t)(name - path - 1));
    ++name;
    if (f < 0) {
        return KVFS_E_NOENT;
    }
    for (uint32_t i = 0; i < device->orderCount[f]; ++i) {
        const uint32_t s = device->order[f][i];
        const kv_slot *slot = &device->slots[f][s];
        if (strcmp(slot->name, name) != 0 ||
            (fileNumber >= 1 && slot->sequence != (uint64_t)fileNumber)) {
            continue;
        }
        for (int h = 0; h < KVFS_MAX_HANDLES; ++h) {
            if (!device->handles[h].used) {
                /* The CRC starts from kv_crc32's initial value, and position and checked start at
                   0. */
                device->handles[h] = (kv_handle){1, (uint32_t)f, s, slot->sequence, 0, 0,
                                                 kv_crc32(0, NULL, 0), 0};
                return h + 1;
            }
        }
        return KVFS_E_MFILE;
    }
    return KVFS_E_NOENT;
}

/* The slot behind a handle, as long as it still holds the file that was opened. */
static const kv_slot *handle_slot(kv_device *device, int handle, kv_handle **out) {
    if (device == NULL || handle < 1 || handle > KVFS_MAX_HANDLES ||
        !device->handles[handle - 1].used) {
        return NULL;
    }
    kv_handle *h = &device->handles[handle - 1];
    const kv_slot *slot = &device->slots[h->folder][h->slot];
    if (slot->state != 1 || slot->sequence != h->sequence) {
        return NULL;
    }
    *out = h;
    return slot;
}

/* Reads without touching position, crc or damaged, so the checksum is never checked here; the
   length is clamped to the file's end. */
static int64_t device_file_readat(KvFSDevice *block, int handle, uint64_t offset, void *buffer,
                            uint32_t length) {
    kv_device *device = get_device(block);
    kv_handle *h = NULL;
    const kv_slot *slot = handle_slot(device, handle, &h);
    if (slot == NULL) {
        return KVFS_E_BADF;
    }
    if (buffer == NULL) {
        return KVFS_E_INVAL;
    }
    if (offset >= slot->size) {
        return 0;
    }
    const uint64_t left = slot->size - offset;
    const uint32_t n = left < length ? (uint32_t)left : length;
    if (kv_disk_read(device->fd, slot_data_offset(device, h->folder, h->slot) + offset, buffer,
                     n) != 0) {
        return KVFS_E_IO;
    }
    return n;
}

/* Reads at the handle's position and folds the bytes into the running CRC. For example, a
   1000-byte file read in 400-byte pieces returns 400, 400, and then the final 200 only when the
   CRC matches dataCrc. */
static int device_file_read(KvFSDevice *block, void *buffer, int size, int handle) {
    kv_device *device = get_device(block);
    kv_handle *h = NULL;
    const kv_slot *slot = handle_slot(device, handle, &h);
    if (slot == NULL) {
        return KVFS_E_BADF;
    }
    if (size < 0) {
        return KVFS_E_INVAL;
    }
    if (h->damaged) {
        return KVFS_E_CORRUPT;
    }
    /* A negative size has already been refused, so the cast cannot wrap. */
    const int64_t got = device_file_readat(block, handle, h->position, buffer, (uint32_t)size);
    if (got < 0) {
        return (int)got;
    }
    if (h->position == h->checked) {
        h->crc = kv_crc32(h->crc, buffer, (size_t)got);
        h->checked += (uint64_t)got;
        /* The read that completes the file is refused when the bytes differ from what was
         * written, so no caller takes a damaged recording for a good copy. The bytes stay
         * readable with ZK_KvFS_File_ReadAt. */
        if (h->checked == slot->size && h->crc != slot->dataCrc) {
            h->damaged = 1;
            /* checked has advanced but position has not. damaged makes every later File_Read fail,
               and ReadAt still reaches the bytes. */
            return KVFS_E_CORRUPT;
        }
    }
    h->position += (uint64_t)got;
    return (int)got;
}

static int64_t device_file_size(KvFSDevice *block, int handle) {
    kv_handle *h = NULL;
    const kv_slot *slot = handle_slot(get_device(block), handle, &h);
    return slot == NULL ? KVFS_E_BADF : (int64_t)slot->size;
}

/* Only frees the table entry; nothing on disk changes. */
static int device_file_close(KvFSDevice *block, int handle) {
    kv_device *device = get_device(block);
    if (device == NULL || handle < 1 || handle > KVFS_MAX_HANDLES ||
        !device->handles[handle - 1].used) {
        return KVFS_E_BADF;
    }
    device->handles[handle - 1].used = 0;
    return 0;
}

/* The slot a new file goes to: the first free one on the disk, else the oldest file's.
 * Returns count when the folder has no slot on the disk. */
static uint32_t pick_slot(const kv_device *device, uint32_t f) {
    const uint32_t count = device->volume.folders[f].slotCount;
    for (uint32_t s = 0; s < count; ++s) {
        if (device->slots[f][s].state == 0 || device->slots[f][s].state == 2) {
            return s;
        }
    }
    return device->orderCount[f] > 0 ? device->order[f][0] : count;
}

/* The order of steps matters for power loss: zero the old header and sync, stream the data in 1
   MiB chunks, sync, write the new header and sync, and only then update memory. An interruption
   leaves the slot empty or holding the whole new file, never a valid header over partial data. */
static int64_t device_write_file(KvFSDevice *block, const char *folderName, const char *name,
                           int32_t time, uint64_t size, KvFSSource source, void *context) {
    kv_device *device = get_device(block);
    if (device == NULL) {
        return KVFS_E_BADF;
    }
    if (!device->writable) {
        return KVFS_E_BADF;
    }
    if (folderName == NULL || name == NULL || source == NULL ||
        strnlen(name, KVFS_NAME_SIZE) >= KVFS_NAME_SIZE || !valid_utf8_name(name)) {
        return KVFS_E_INVAL;
    }
    const int f = find_folder(device, folderName, strlen(folderName));
    if (f < 0) {
        return KVFS_E_NOENT;
    }
    const kv_folder *folder = &device->volume.folders[f];
    if (folder->slotCount == 0) {
        return KVFS_E_NOSPC;
    }
    /* The size must fit both the slot's data area and the 32-bit size field of the header. */
    if (size > folder->slotSectors * KVFS_SECTOR_SIZE || size > UINT32_MAX) {
        return KVFS_E_FBIG;
    }
    /* File numbers must stay within int32, which both fileNumber and decode_slot's check require. */
    if (device->nextSequence > INT32_MAX) {
        return KVFS_E_NOSPC;
    }
    const uint32_t s = pick_slot(device, (uint32_t)f);
    if (s >= folder->slotCount) {
        return KVFS_E_NOSPC;
    }
    const kv_extent bounds = kv_partition_extent(&device->volume.partition);
    const uint64_t base = device->volume.partition.start * KVFS_SECTOR_SIZE;
    const uint64_t headerOffset = base + (folder->tableSector + s) * KVFS_SECTOR_SIZE;

    /* The old header goes first: from here on the slot lists as empty until the new header,
     * written after every data byte is on the disk, makes the new file appear whole. */
    kv_slot *slot = &device->slots[f][s];
    if (slot->state == 1) {
        drop_from_order(device, (uint32_t)f, s);
    }
    /* Memory marks the slot empty before the disk does. If a later step fails, the slot stays
       state 0 in memory, and pick_slot offers it again. */
    memset(slot, 0, sizeof(*slot));
    int result = kv_disk_zero(device->fd, &bounds, headerOffset, KVFS_SECTOR_SIZE);
    if (result == 0) {
        result = kv_disk_sync(device->fd);
    }

    enum { kChunk = 1 << 20 };
    unsigned char *buffer = result == 0 ? malloc(kChunk) : NULL;
    if (result == 0 && buffer == NULL) {
        result = KVFS_E_NOMEM;
    }
    uint64_t written = 0;
    uint32_t crc = kv_crc32(0, NULL, 0);
    const uint64_t dataOffset = slot_data_offset(device, (uint32_t)f, s);
    while (result == 0 && written < size) {
        const uint32_t want = size - written > kChunk ? kChunk : (uint32_t)(size - written);
        uint32_t filled = 0;
        while (filled < want) {
            const int64_t got = source(context, buffer + filled, want - filled);
            /* A source that returns 0 before size bytes, or more than it was asked for, gives
               KVFS_E_INVAL; a negative result gives KVFS_E_IO. */
            if (got <= 0 || (uint64_t)got > want - filled) {
                result = got < 0 ? KVFS_E_IO : KVFS_E_INVAL; /* short or failing source */
                break;
            }
            filled += (uint32_t)got;
        }
        if (result != 0) {
            break;
        }
        crc = kv_crc32(crc, buffer, filled);
        /* The data is padded to whole sectors with zeros; for example, 1000 bytes become 1024. The
           1 MiB buffer is a multiple of 512, so padding always fits, and only the last chunk can
           be short. */
        const size_t padded = (filled + KVFS_SECTOR_SIZE - 1) / KVFS_SECTOR_SIZE * KVFS_SECTOR_SIZE;
        memset(buffer + filled, 0, padded - filled);
        result = kv_disk_write(device->fd, &bounds, dataOffset + written, buffer, padded);
        /* written grows by the real byte count, so the padding of the last chunk is never counted
           in the file size or the CRC. */
        written += filled;
    }
    free(buffer);
    if (result == 0) {
        result = kv_disk_sync(device->fd);
    }
    if (result != 0) {
        return result;
    }
    kv_slot fresh;
    memset(&fresh, 0, sizeof(fresh));
    fresh.state = 1;
    fresh.sequence = device->nextSequence;
    fresh.size = (uint32_t)size;
    fresh.time = time;
    fresh.dataCrc = crc;
    strcpy(fresh.name, name);
    unsigned char header[KVFS_SECTOR_SIZE];
    encode_slot(header, device, (uint32_t)f, s, &fresh);
    result = kv_disk_write(device->fd, &bounds, headerOffset, header, sizeof(header));
    if (result == 0) {
        result = kv_disk_sync(device->fd);
    }
    if (result != 0) {
        return result;
    }
    *slot = fresh;
    /* The newest file: last in the listing order. */
    device->order[f][device->orderCount[f]++] = s;
    ++device->nextSequence;
    return (int64_t)fresh.sequence;
}

/* usedSlots is the count of listed files, and lostSlots counts state-3 slots past the end of a
   short disk. */
static int device_get_device_info(KvFSDevice *block, KvFSDeviceInfo *info) {
    kv_device *device = get_device(block);
    if (device == NULL) {
        return KVFS_E_BADF;
    }
    if (info == NULL) {
        return KVFS_E_INVAL;
    }
    memset(info, 0, sizeof(*info));
    info->partitionStart = device->volume.partition.start;
    info->partitionSectors = device->volume.partition.sectors;
    info->availableSectors = device->volume.partition.available;
    info->formatVersion = KVFS_FORMAT_VERSION;
    info->formatId = device->volume.formatId;
    info->nextSequence = device->nextSequence;
    info->folderCount = device->volume.folderCount;
    for (uint32_t f = 0; f < device->volume.folderCount; ++f) {
        const kv_folder *folder = &device->volume.folders[f];
        KvFSFolderInfo *out = &info->folders[f];
        memcpy(out->name, folder->name, KVFS_NAME_SIZE);
        out->percent = folder->percent;
        out->slotCount = folder->slotCount;
        out->option = folder->option;
        out->usedSlots = device->orderCount[f];
        for (uint32_t s = 0; s < folder->slotCount; ++s) {
            out->lostSlots += device->slots[f][s].state == 3;
        }
        out->tableSector = folder->tableSector;
        out->dataSector = folder->dataSector;
        out->slotSectors = folder->slotSectors;
    }
    return 0;
}

/* Copies the decoded slot as it is, so a state-2 slot reports its fields as decode_slot left them. */
static int device_get_slot_info(KvFSDevice *block, uint32_t folderIndex, uint32_t slotIndex,
                          KvFSSlotInfo *info) {
    kv_device *device = get_device(block);
    if (device == NULL) {
        return KVFS_E_BADF;
    }
    if (info == NULL || folderIndex >= device->volume.folderCount ||
        slotIndex >= device->volume.folders[folderIndex].slotCount) {
        return KVFS_E_INVAL;
    }
    const kv_slot *slot = &device->slots[folderIndex][slotIndex];
    memset(info, 0, sizeof(*info));
    info->state = slot->state;
    memcpy(info->entry.name, slot->name, KVFS_NAME_SIZE);
    info->entry.fileNumber = (int32_t)slot->sequence;
    info->entry.size = slot->size;
    info->entry.time = slot->time;
    info->sequence = slot->sequence;
    info->dataCrc = slot->dataCrc;
    return 0;
}

/* Reads the whole data area of a valid slot in 1 MiB chunks and compares its CRC with dataCrc. It
   returns 1 on a match, 0 on a mismatch, and the read error if a read fails. */
static int device_verify_slot(KvFSDevice *block, uint32_t folderIndex, uint32_t slotIndex) {
    kv_device *device = get_device(block);
    if (device == NULL) {
        return KVFS_E_BADF;
    }
    if (folderIndex >= device->volume.folderCount ||
        slotIndex >= device->volume.folders[folderIndex].slotCount ||
        device->slots[folderIndex][slotIndex].state != 1) {
        return KVFS_E_INVAL;
    }
    const kv_slot *slot = &device->slots[folderIndex][slotIndex];
    enum { kChunk = 1 << 20 };
    unsigned char *buffer = malloc(kChunk);
    if (buffer == NULL) {
        return KVFS_E_NOMEM;
    }
    uint32_t crc = kv_crc32(0, NULL, 0);
    const uint64_t offset = slot_data_offset(device, folderIndex, slotIndex);
    /* The disk reads ahead while the checksum of the previous block is summed. */
    posix_fadvise(device->fd, (off_t)offset, (off_t)slot->size, POSIX_FADV_WILLNEED);
    int result = 0;
    for (uint64_t done = 0; done < slot->size && result == 0;) {
        const uint32_t n = slot->size - done > kChunk ? kChunk : (uint32_t)(slot->size - done);
        result = kv_disk_read(device->fd, offset + done, buffer, n);
        crc = kv_crc32(crc, buffer, n);
        done += n;
    }
    free(buffer);
    return result != 0 ? result : (crc == slot->dataCrc ? 1 : 0);
}

/* Every call on a device holds the device's lock, so the viewer's listing, export and playback
 * may share one open device from several threads. */

int ZK_KvFS_Get_FileList(KvFSDevice *block, const char *folder, int32_t *cursor, KvFSFileList *list, int flags) {
    /* The inner function looks the block up again while the lock is held; the lock is recursive,
       so nested locking on this thread cannot deadlock. */
    kv_device *device = lock_device(block);
    if (device == NULL) {
        return KVFS_E_BADF;
    }
    const int result = device_get_filelist(block, folder, cursor, list, flags);
    pthread_mutex_unlock(&device->lock);
    return result;
}

int ZK_KvFS_File_Open(KvFSDevice *block, const char *path, const char *mode, int reserved1, int reserved2, int32_t fileNumber) {
    kv_device *device = lock_device(block);
    if (device == NULL) {
        return KVFS_E_BADF;
    }
    const int result = device_file_open(block, path, mode, reserved1, reserved2, fileNumber);
    pthread_mutex_unlock(&device->lock);
    return result;
}

int64_t ZK_KvFS_File_ReadAt(KvFSDevice *block, int handle, uint64_t offset, void *buffer, uint32_t length) {
    kv_device *device = lock_device(block);
    if (device == NULL) {
        return KVFS_E_BADF;
    }
    const int64_t result = device_file_readat(block, handle, offset, buffer, length);
    pthread_mutex_unlock(&device->lock);
    return result;
}

int ZK_KvFS_File_Read(KvFSDevice *block, void *buffer, int size, int handle) {
    kv_device *device = lock_device(block);
    if (device == NULL) {
        return KVFS_E_BADF;
    }
    const int result = device_file_read(block, buffer, size, handle);
    pthread_mutex_unlock(&device->lock);
    return result;
}

int64_t ZK_KvFS_File_Size(KvFSDevice *block, int handle) {
    kv_device *device = lock_device(block);
    if (device == NULL) {
        return KVFS_E_BADF;
    }
    const int64_t result = device_file_size(block, handle);
    pthread_mutex_unlock(&device->lock);
    return result;
}

int ZK_KvFS_File_Close(KvFSDevice *block, int handle) {
    kv_device *device = lock_device(block);
    if (device == NULL) {
        return KVFS_E_BADF;
    }
    const int result = device_file_close(block, handle);
    pthread_mutex_unlock(&device->lock);
    return result;
}

int64_t ZK_KvFS_Write_File(KvFSDevice *block, const char *folderName, const char *name, int32_t time, uint64_t size, KvFSSource source, void *context) {
    kv_device *device = lock_device(block);
    if (device == NULL) {
        return KVFS_E_BADF;
    }
    const int64_t result = device_write_file(block, folderName, name, time, size, source, context);
    pthread_mutex_unlock(&device->lock);
    return result;
}

int ZK_KvFS_Get_Device_Info(KvFSDevice *block, KvFSDeviceInfo *info) {
    kv_device *device = lock_device(block);
    if (device == NULL) {
        return KVFS_E_BADF;
    }
    const int result = device_get_device_info(block, info);
    pthread_mutex_unlock(&device->lock);
    return result;
}

int ZK_KvFS_Get_Slot_Info(KvFSDevice *block, uint32_t folderIndex, uint32_t slotIndex, KvFSSlotInfo *info) {
    kv_device *device = lock_device(block);
    if (device == NULL) {
        return KVFS_E_BADF;
    }
    const int result = device_get_slot_info(block, folderIndex, slotIndex, info);
    pthread_mutex_unlock(&device->lock);
    return result;
}

int ZK_KvFS_Verify_Slot(KvFSDevice *block, uint32_t folderIndex, uint32_t slotIndex) {
    kv_device *device = lock_device(block);
    if (device == NULL) {
        return KVFS_E_BADF;
    }
    const int result = device_verify_slot(block, folderIndex, slotIndex);
    pthread_mutex_unlock(&device->lock);
    return result;
}
