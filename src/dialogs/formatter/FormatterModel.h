#pragma once

#include "card/CardFormat.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <string>
#include <thread>
#include <vector>

namespace zk {

// One card the formatter offers.
struct FormatDriveEntry {
    int driveIndex = 0;     // the drive's number
    QString displayText;    // its root, with " (KVFS)" when the card holds a private partition
    QString root;           // mount point with a trailing "/"
    QByteArray diskPath;    // whole-disk device node or card image
    bool hasPrivatePartition = false;
    uint64_t sizeKiB = 0;
    // The disk's identity when it was listed, checked again right before the first write.
    dev_t device = 0;
    ino_t inode = 0;
};

// The removable cards that may be formatted, and why others could not be opened for writing.
struct FormatCardList {
    std::vector<FormatDriveEntry> drives;
    QStringList refused;  // the reasons, one per card that was there but refused
};
// Never the system's disk, never a drive without a disk of its own.
FormatCardList ListFormattableCards();
// The entry of the disk the viewer has open (by its real path), else 0.
int PreferredCard(const std::vector<FormatDriveEntry>& drives, const QString& openDisk);

// One format of a card on a worker thread. Owns the card's descriptor until the run ends; the
// steps and the outcome arrive as signals on the thread that started it.
class CardFormatRun : public QObject {
    Q_OBJECT
public:
    CardFormatRun() = default;
    ~CardFormatRun() override;

    // Formats through fd (taken over) the card chosen.
    void Start(int fd, const QByteArray& diskPath, int64_t fatMB, const ChosenCard& chosen);
    bool running() const { return m_running; }
    // The disk of the last run and where its FAT partition starts (in sectors, 0 until it
    // succeeded).
    const QString& disk() const { return m_disk; }
    uint64_t fatStartSector() const { return m_fatStart; }

signals:
    void stepDone(zk::FormatStep step);
    void ended(const zk::FormatOutcome& outcome);

private:
    void Join();
    void CloseCard();

    std::thread m_worker;
    int m_fd = -1;
    bool m_running = false;
    QString m_disk;
    uint64_t m_fatStart = 0;
};

}  // namespace zk
