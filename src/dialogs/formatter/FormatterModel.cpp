/*
 * Finds the removable cards that can be opened for writing and runs one format on a worker thread.
 * ListFormattableCards opens each candidate disk, reads its identity, private-partition flag and
 * size, and closes it again. PreferredCard then picks the entry that matches the disk the viewer
 * has open. CardFormatRun::Start takes over a descriptor and runs FormatCardDevice on its own
 * thread, posting each step and the final outcome back to the object's thread as queued calls; the
 * last of these closes the descriptor and clears the running flag. A new Start or the destructor
 * joins the previous worker first.
 */
#include "dialogs/formatter/FormatterModel.h"

#include "card/DiskAccess.h"
#include "kvfs_system.h"
#include "platform/RemovableDrives.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zk {

FormatCardList ListFormattableCards() {
    FormatCardList list;
    for (const RemovableDrive& drive : EnumerateRemovableDrives()) {
        // Drives whose number is below 1 are left out before anything is opened.
        if (GetPhysicalDriveNumber(drive) < 1) {
            continue;
        }
        const CardDevice device = OpenCardDevice(QFile::encodeName(drive.diskPath).toStdString(), true);
        if (device.fd < 0) {
            // errno still holds the open's failure here. Only permission refusals are reported;
            // any other failure drops the card without a word.
            if (errno == EACCES || errno == EPERM) {
                list.refused << QString::fromStdString(device.error);
            }
            continue;
        }
        struct stat st {};
        fstat(device.fd, &st);
        FormatDriveEntry entry;
        entry.driveIndex = drive.driveNumber;
        entry.root = drive.mountPoint.endsWith('/') ? drive.mountPoint : drive.mountPoint + '/';
        entry.displayText = entry.root;
        entry.diskPath = QFile::encodeName(drive.diskPath);
        // Device and inode of the opened node are kept so the run can tell whether the same disk
        // is still there.
        entry.device = st.st_dev;
        entry.inode = st.st_ino;
        entry.hasPrivatePartition = ZK_KvFS_Check_KvFS_partition_Fd(device.fd) != 0;
        if (entry.hasPrivatePartition) {
            entry.displayText += QStringLiteral(" (KVFS)");
        }
        KvFSMasterInfo info{};
        if (ZK_KvFS_Get_Master_Device_Info_Fd(device.fd, &info) == 0) {
            // words[3] is taken as a count of 512-byte sectors, so 2,000,000 sectors give
            // 1,000,000 KiB. When the master info cannot be read, sizeKiB stays 0.
            entry.sizeKiB = static_cast<uint64_t>(info.words[3]) * 512 / 1024;
        }
        ::close(device.fd);
        list.drives.push_back(entry);
    }
    return list;
}

int PreferredCard(const std::vector<FormatDriveEntry>& drives, const QString& openDisk) {
    const QString open = QFileInfo(openDisk).canonicalFilePath();
    // An empty canonical path (no open disk, or one that no longer exists) skips the loop, so the
    // first entry is chosen. An empty list also gives 0.
    for (size_t i = 0; i < drives.size() && !open.isEmpty(); ++i) {
        if (QFileInfo(QFile::decodeName(drives[i].diskPath)).canonicalFilePath() == open) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

CardFormatRun::~CardFormatRun() {
    Join();
    CloseCard();
}

void CardFormatRun::Join() {
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void CardFormatRun::CloseCard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void CardFormatRun::Start(int fd, const QByteArray& diskPath, int64_t fatMB, const ChosenCard& chosen) {
    Join();  // the previous run has ended: it posted its outcome
    CloseCard();
    m_fd = fd;
    m_disk = QFile::decodeName(diskPath);
    // Reset so that fatStartSector reads 0 until this run succeeds.
    m_fatStart = 0;
    m_running = true;
    m_worker = std::thread([this, fd, path = diskPath.toStdString(), fatMB, chosen] {
        const FormatOutcome outcome = FormatCardDevice(fd, path, fatMB, chosen, [this](FormatStep step) {
            // Each step is posted as a queued call, so stepDone is emitted on the object's thread
            // and not on the worker.
            QMetaObject::invokeMethod(this, [this, step] { emit stepDone(step); },
                                      Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                // Runs on the object's thread after every step the worker posted. The descriptor
                // is closed here, and running() turns false before ended is emitted.
                CloseCard();
                m_running = false;
                if (outcome.ok()) {
                    m_fatStart = outcome.fatStartSector;
                }
                emit ended(outcome);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace zk
