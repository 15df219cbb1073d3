/*
 * libkvfs calls for the system's own use: random-access reads for playback, the recorder side
 * (writing files into a folder's ring), inspection for the card tool, and the power-loss
 * emulation of the tests. Results as in kvfs.h.
 */
#ifndef KVFS_SYSTEM_H
#define KVFS_SYSTEM_H

#include "kvfs.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The same as ZK_KvFS_Device_Open and ZK_KvFS_Check_KvFS_partition on a disk the caller has
 * already opened: the viewer gets the descriptor of a card from the system's disk service when
 * the user may not open the device node. The library works on its own duplicate of fd; the
 * caller keeps and closes fd. writable: whether fd was opened for writing. */
int ZK_KvFS_Device_Open_Fd(int fd, int writable, KvFSDevice *device);
int ZK_KvFS_Check_KvFS_partition_Fd(int fd);
/* The formatting calls on an open disk (opened for writing), for the same reason. */
int ZK_KvFS_Get_Master_Device_Info_Fd(int fd, KvFSMasterInfo *info);
int ZK_KvFS_Delete_Partition_Fd(int fd);
int ZK_KvFS_Create_Partition_Fd(int fd, int type, int64_t sizeMB, int32_t *startSector,
                                int32_t *sectorCount);
int ZK_KvFS_Format_Fd(int fd, const KvFSFormatLayout *layout);

/* Version of the on-disk format this library reads and writes. */
#define KVFS_FORMAT_VERSION 1

/* Reads up to length bytes at offset of an open file without moving its read position and
 * without checking the file's checksum (playback, and copies that keep damaged bytes).
 * Returns the number of bytes read (0 at or past the end), or an error. */
int64_t ZK_KvFS_File_ReadAt(KvFSDevice *device, int handle, uint64_t offset, void *buffer,
                            uint32_t length);

/* Size in bytes of an open file, or an error. */
int64_t ZK_KvFS_File_Size(KvFSDevice *device, int handle);

/* Supplies the next bytes of a file being written: fills up to length bytes of buffer and
 * returns how many it filled (0 only at the end), or a negative value on failure. */
typedef int64_t (*KvFSSource)(void *context, void *buffer, uint32_t length);

/* Writes a file of size bytes into folder, as the recorder does: into a free slot, or over the
 * oldest file when the folder is full. The file becomes visible only once all its bytes are on
 * the disk. name: 1 to 63 bytes of UTF-8 without '/' or control characters. time: seconds
 * since 1970 UTC. Returns the new file's number (>= 1), or an error. */
int64_t ZK_KvFS_Write_File(KvFSDevice *device, const char *folder, const char *name,
                           int32_t time, uint64_t size, KvFSSource source, void *context);

/* What a device holds, for inspection. */
typedef struct KvFSFolderInfo {
    char name[KVFS_NAME_SIZE];
    uint32_t percent;
    uint32_t slotCount;
    uint32_t option;
    uint32_t usedSlots;
    uint32_t lostSlots;    /* slots past the end of a disk shorter than its partition table */
    uint64_t tableSector;  /* partition-relative first sector of the slot header table */
    uint64_t dataSector;   /* partition-relative first sector of slot 0's data */
    uint64_t slotSectors;  /* sectors of one slot's data */
} KvFSFolderInfo;

typedef struct KvFSDeviceInfo {
    uint64_t partitionStart;    /* disk sector of the private partition */
    uint64_t partitionSectors;
    uint64_t availableSectors;  /* of partitionSectors, those the disk holds */
    uint32_t formatVersion;
    uint64_t formatId;
    uint64_t nextSequence;      /* file number the next written file gets */
    uint32_t folderCount;
    KvFSFolderInfo folders[KVFS_MAX_FOLDERS];
} KvFSDeviceInfo;

int ZK_KvFS_Get_Device_Info(KvFSDevice *device, KvFSDeviceInfo *info);

/* One slot of a folder as stored, for the dump and check commands. state: 0 empty, 1 a valid
 * file, 2 a header that fails its checks (ignored by listings), 3 a slot that lies past the end
 * of a disk shorter than its partition table (unreadable, ignored by listings). */
typedef struct KvFSSlotInfo {
    int state;
    KvFSFileEntry entry;
    uint64_t sequence;
    uint32_t dataCrc;
} KvFSSlotInfo;

int ZK_KvFS_Get_Slot_Info(KvFSDevice *device, uint32_t folderIndex, uint32_t slotIndex,
                          KvFSSlotInfo *info);

/* Checks the data of a valid slot against its stored CRC-32. Returns 1 when it matches, 0 when
 * it does not, or an error. */
int ZK_KvFS_Verify_Slot(KvFSDevice *device, uint32_t folderIndex, uint32_t slotIndex);

/* Power-loss emulation for tests: after sectors more sector writes, every write of this
 * process is dropped and fails. A negative value writes without limit again. */
void ZK_KvFS_Set_Write_Budget(int64_t sectors);

#ifdef __cplusplus
}
#endif

#endif /* KVFS_SYSTEM_H */
