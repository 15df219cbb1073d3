/*
 * libkvfs: the recorder's private file system (KvFS) on an SD card.
 *
 * A card holds an MBR with a FAT partition and a private partition (MBR type KVFS_MBR_TYPE).
 * The private partition holds a few folders of preallocated file slots; the on-disk format is
 * described in docs/kvfs-format.md.
 *
 * Disks are named by paths: a device node ("/dev/sdb", "/dev/mmcblk0") or a disk image file.
 * All access is by 512-byte sectors. Results: 0 or a positive count is success; a negative
 * value is a KVFS_E* error code (a negated errno value). Records that cross this interface
 * have fixed sizes and offsets; the caller owns every record it passes.
 *
 * Thread rule: calls on one KvFSDevice may come from several threads; the library serialises
 * them with the device's own lock. Closing a device must wait until no other thread uses it.
 */
#ifndef KVFS_H
#define KVFS_H

#include <errno.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KVFS_SECTOR_SIZE 512
#define KVFS_MBR_TYPE 0xDA           /* MBR partition type of the private partition */
#define KVFS_FAT12_MBR_TYPE 0x01     /* MBR partition type of a FAT partition below 16 MiB (FAT12) */
#define KVFS_FAT_MBR_TYPE 0x06       /* below 2 GiB (FAT16), the plan's 200 MB partition */
#define KVFS_FAT32_MBR_TYPE 0x0C     /* MBR partition type of a larger one (FAT32, LBA) */
#define KVFS_LIST_CAPACITY 30        /* entries of one file list buffer */
#define KVFS_LIST_BUFFER_SIZE 3845
#define KVFS_MAX_FOLDERS 6
#define KVFS_NAME_SIZE 64            /* folder and file names, NUL included */
#define KVFS_MAX_PATH 132            /* "/FOLDER/NAME" with its NUL */
#define KVFS_DEVICE_OPEN_MODE 130    /* the mode the viewer opens devices with */
#define KVFS_PARTITION_FAT 1
#define KVFS_PARTITION_PRIVATE 2

/* Error codes. */
#define KVFS_E_IO (-EIO)             /* the disk failed to read or write */
#define KVFS_E_INVAL (-EINVAL)       /* a bad argument */
#define KVFS_E_NOENT (-ENOENT)       /* no such folder or file */
#define KVFS_E_NOFS (-ENODEV)        /* no private partition, or it is not formatted */
#define KVFS_E_CORRUPT (-EUCLEAN)    /* an on-disk structure failed its checks */
#define KVFS_E_NOSPC (-ENOSPC)       /* the partition or folder has no room */
#define KVFS_E_FBIG (-EFBIG)         /* the file is larger than a slot */
#define KVFS_E_BADF (-EBADF)         /* a bad device or file handle, or a read-only device */
#define KVFS_E_NOMEM (-ENOMEM)
#define KVFS_E_MFILE (-EMFILE)       /* too many open files on the device */
#define KVFS_E_ACCES (-EACCES)       /* the disk cannot be opened */

#pragma pack(push, 1)

/* An open device: zeroed and owned by the caller, filled by ZK_KvFS_Device_Open. */
typedef struct KvFSDevice {
    unsigned char opaque[161];
} KvFSDevice;

/* One file of a folder listing. */
typedef struct KvFSFileEntry {
    char name[KVFS_NAME_SIZE];  /* 0: NUL-terminated */
    unsigned char reserved1[34];
    int32_t fileNumber;         /* 98: >= 1, stable while the file exists */
    uint32_t size;              /* 102: bytes */
    int32_t time;               /* 106: seconds since 1970-01-01 UTC */
    unsigned char reserved2[18];
} KvFSFileEntry;

/* The list buffer of ZK_KvFS_Get_FileList: capacity first (30), then the entries. */
typedef struct KvFSFileList {
    int32_t capacity;
    KvFSFileEntry entries[KVFS_LIST_CAPACITY];
    unsigned char reserved;
} KvFSFileList;

/* Disk information; words[3] is the disk size in 512-byte sectors. */
typedef struct KvFSMasterInfo {
    uint32_t words[4];
} KvFSMasterInfo;

/* One folder of a format layout. */
typedef struct KvFSFormatEntry {
    char name[KVFS_NAME_SIZE];  /* NUL-terminated */
    int64_t percent;            /* share of the private partition, 0 to 100 */
    uint32_t fileCount;         /* number of file slots (folder megabytes / 20) */
    uint8_t option;
} KvFSFormatEntry;

typedef struct KvFSFormatLayout {
    uint8_t count;  /* at most KVFS_MAX_FOLDERS */
    KvFSFormatEntry entries[KVFS_MAX_FOLDERS];
} KvFSFormatLayout;

#pragma pack(pop)

/* Library start and stop; reference counted. Returns 0. */
int ZK_KvFS_Start(void);
int ZK_KvFS_Stop(void);

/* Whether diskPath has a private partition with a valid superblock.
 * Returns 1 when it has, 0 otherwise (also when the disk cannot be read). */
int ZK_KvFS_Check_KvFS_partition(const char *diskPath);

/* Fills info with the disk size. Returns 0, or an error. */
int ZK_KvFS_Get_Master_Device_Info(const char *diskPath, KvFSMasterInfo *info);

/* Opens the private partition of diskPath. mode KVFS_DEVICE_OPEN_MODE asks for read and
 * write access and falls back to reading when writing is not permitted.
 * Returns 0, or an error (KVFS_E_NOFS for a disk without a formatted private partition). */
int ZK_KvFS_Device_Open(const char *diskPath, int mode, KvFSDevice *device);

/* Closes the device and every file open on it. Returns 0, or KVFS_E_BADF. */
int ZK_KvFS_Device_Close(KvFSDevice *device);

/* Lists a folder, oldest file first, list->capacity entries per call. *cursor starts at 1
 * and is advanced by each call. Returns the number of entries filled (1 to 30); 0 at the end
 * of the folder; or an error. */
int ZK_KvFS_Get_FileList(KvFSDevice *device, const char *folder, int32_t *cursor,
                         KvFSFileList *list, int flags);

/* Opens "/FOLDER/NAME" for reading ("r"). With fileNumber >= 1 the file must also carry that
 * number. Returns a handle >= 1, or an error. */
int ZK_KvFS_File_Open(KvFSDevice *device, const char *path, const char *mode, int reserved1,
                      int reserved2, int32_t fileNumber);

/* Reads the next size bytes of the file. A file read from its start to its end is checked
 * against the checksum written with it: the read that completes a file whose bytes differ
 * returns KVFS_E_CORRUPT without moving the read position, and so does every later read.
 * Returns the number of bytes read, 0 at the end of the file, or an error. */
int ZK_KvFS_File_Read(KvFSDevice *device, void *buffer, int size, int handle);

/* Closes a file handle. Returns 0, or KVFS_E_BADF. */
int ZK_KvFS_File_Close(KvFSDevice *device, int handle);

/* Removes every partition of diskPath (a fresh empty MBR). flags is accepted and ignored.
 * Returns 0, or an error. */
int ZK_KvFS_Delete_Partition(const char *diskPath, int flags);

/* Creates partition type KVFS_PARTITION_FAT (first, from 1 MiB; MBR type 0x01 below 16 MB,
 * 0x06 below 2048 MB and 0x0C from 2048 MB on, for FAT12, FAT16 and FAT32) or
 * KVFS_PARTITION_PRIVATE (after the FAT partition, 1 MiB aligned, up to the end of the disk)
 * of sizeMB megabytes. startSector and sectorCount, when given, receive the new partition's
 * first sector and size in sectors (clamped to 32 bits). Returns 0, or an error. */
int ZK_KvFS_Create_Partition(const char *diskPath, int type, int64_t sizeMB,
                             int32_t *startSector, int32_t *sectorCount);

/* Lays the folders of layout out on the private partition of diskPath; every file on it is
 * lost. targetPath names the same disk; versionMajor and versionMinor must be 2 and flags 0.
 * Returns 0, or an error. */
int ZK_KvFS_Format(const char *diskPath, const char *targetPath, int versionMajor,
                   int versionMinor, const KvFSFormatLayout *layout, int flags);

#ifdef __cplusplus
}
#endif

#endif /* KVFS_H */
