/*
 * Builds a demo card: a folder with a default setup.cfg and, when an image path is given, a card
 * image formatted with a FAT part and a private partition opened through KvFS. Each recording is
 * encoded into a scratch folder, written into the image's kind folder, copied into the card
 * folder's kind folder, or both, and then removed from scratch. Kinds cycle NORMAL, EVENT,
 * PARKING, and each start is one recording length plus a minute after the previous one. When
 * recordings go to the folder, a last unfinished recording without an index is added to NORMAL.
 * Each path written is printed on standard output, and closeDevice must run on every exit after
 * the device opens.
 */
#include "DemoCard.h"

#include "card/CardFormat.h"
#include "card/SettingFiles.h"
#include "kvfs.h"
#include "kvfs_system.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Indexed by recording number modulo 3; each string is both a folder name and a file name prefix.
const char* const kKinds[3] = {"NORMAL", "EVENT", "PARKING"};

int Fail(const QString& what) {
    std::fprintf(stderr, "zkrecord: %s\n", qPrintable(what));
    return 1;
}

// Kind, underscore, start time to the second in yyyyMMdd_HHmmss form, then .avi.
QString RecordingName(const char* kind, const QDateTime& start) {
    return QString::fromLatin1(kind) + '_' + start.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".avi");
}

// Source callback for ZK_KvFS_Write_File: context is the open QFile, and the result is what
// QFile::read gives, the bytes read or -1 on error.
int64_t ReadFromFile(void* context, void* buffer, uint32_t length) {
    return static_cast<QFile*>(context)->read(static_cast<char*>(buffer), length);
}

// Writes one finished recording into a folder of the private partition.
int PutIntoImage(KvFSDevice* device, const char* folder, const QString& file,
                 const QDateTime& start) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        return Fail(file + ": " + in.errorString());
    }
    const QByteArray name = QFileInfo(file).fileName().toUtf8();
    // Stored under its base name with the start time in seconds as its stamp; a negative result is
    // the code shown in the failure message.
    const int64_t number =
        ZK_KvFS_Write_File(device, folder, name.constData(),
                           static_cast<int32_t>(start.toSecsSinceEpoch()),
                           static_cast<uint64_t>(in.size()), ReadFromFile, &in);
    if (number < 0) {
        return Fail(QStringLiteral("%1: cannot write into the card image (%2)")
                        .arg(QString::fromUtf8(name))
                        .arg(number));
    }
    std::printf("%s/%s\n", folder, name.constData());
    return 0;
}

// The qint64 cast keeps the product out of int overflow, since 2048 MB is already 2^31 bytes.
// Fails if the file cannot be opened or grown.
bool MakeImageFile(const QString& path, int sizeMB) {
    QFile image(path);
    return image.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           image.resize(static_cast<qint64>(sizeMB) * 1024 * 1024);
}

}  // namespace

int MakeDemoCard(const CardOptions& options) {
    QDir root(options.folder);
    if (!root.mkpath(QStringLiteral("."))) {
        return Fail(options.folder + ": cannot create the folder");
    }
    zk::RecorderSettingData settings;
    zk::ResetRecorderSettingData(settings);
    if (!zk::SaveRecorderSettingFile(root.filePath(QStringLiteral("setup.cfg")).toStdString(),
                                     settings)) {
        return Fail(root.filePath(QStringLiteral("setup.cfg")) + ": cannot write");
    }

    const bool withImage = !options.kvfsImage.isEmpty();
    // Recordings go to the folder when there is no image, or with an image only if fatRecordings
    // asks for it.
    const bool intoFolder = !withImage || options.fatRecordings;
    for (const char* kind : kKinds) {
        if (intoFolder && !root.mkpath(QString::fromLatin1(kind))) {
            return Fail(root.filePath(QString::fromLatin1(kind)) + ": cannot create the folder");
        }
    }

    KvFSDevice device{};
    bool deviceOpen = false;
    // 512 MB gives 200 MB of FAT, 400 MB also 200, and 300 MB gives 75.
    if (withImage) {
        // A small image keeps a quarter for FAT so the private partition still has slots.
        const int fatMB = options.imageSizeMB >= 400 ? 200 : options.imageSizeMB / 4;
        if (!MakeImageFile(options.kvfsImage, options.imageSizeMB)) {
            return Fail(options.kvfsImage + ": cannot create the card image");
        }
        if (zk::FormatCard(options.kvfsImage.toStdString(), fatMB) != 0) {
            return Fail(options.kvfsImage + ": cannot format the card image");
        }
        const int opened = ZK_KvFS_Device_Open(options.kvfsImage.toLocal8Bit().constData(),
                                               KVFS_DEVICE_OPEN_MODE, &device);
        if (opened != 0) {
            return Fail(options.kvfsImage + ": cannot open the private partition");
        }
        deviceOpen = true;
    }
    auto closeDevice = [&] {
        if (deviceOpen) {
            ZK_KvFS_Device_Close(&device);
            deviceOpen = false;
        }
    };

    // The scratch folder lives under the card folder and is deleted with its contents when this
    // function returns.
    QTemporaryDir scratch(root.filePath(QStringLiteral(".zkrecord-XXXXXX")));
    if (!scratch.isValid()) {
        closeDevice();
        return Fail(options.folder + ": cannot make a scratch folder");
    }
    // Starts are spaced by the length plus a minute: 60 s recordings start 0, 120 and 240 s after
    // firstStart.
    const qint64 step = static_cast<qint64>(options.recording.seconds) + 60;
    for (int i = 0; i < options.count; ++i) {
        const char* kind = kKinds[i % 3];
        const QDateTime start = options.firstStart.addSecs(i * step);
        RecordOptions recording = options.recording;
        recording.driving.startLocal = start;
        // i % 3 == 1 is EVENT, which gets the S10 G-sensor format; NORMAL and PARKING get M.
        recording.driving.gsensor = i % 3 == 1 ? zk::GSensorFormat::S10 : zk::GSensorFormat::M;
        const QString name = RecordingName(kind, start);
        const QString made = scratch.filePath(name);
        QString error;
        if (!RecordRecording(made, recording, &error)) {
            closeDevice();
            return Fail(name + ": " + error);
        }
        if (withImage && PutIntoImage(&device, kind, made, start) != 0) {
            closeDevice();
            return 1;
        }
        if (intoFolder) {
            const QString target = root.filePath(QString::fromLatin1(kind) + '/' + name);
            // QFile::copy refuses an existing target, so a file from an earlier run is removed
            // first.
            QFile::remove(target);
            if (!QFile::copy(made, target)) {
                closeDevice();
                return Fail(target + ": cannot write");
            }
            // The file was closed when the recording ended.
            QFile copied(target);
            if (copied.open(QIODevice::ReadWrite)) {
                // The modification time is set to the end of the recording, start plus its whole
                // seconds.
                copied.setFileTime(start.addSecs(static_cast<qint64>(recording.seconds)),
                                   QFileDevice::FileModificationTime);
            }
            std::printf("%s\n", qPrintable(target));
        }
        QFile::remove(made);
    }
    // The device is closed before the unfinished recording, which goes to the folder only.
    closeDevice();

    if (intoFolder) {
        // The recording in progress when the card was pulled: no index, cut mid-chunk.
        RecordOptions inProgress = options.recording;
        // It starts one step after the last finished recording: with 6 recordings, 6 steps after
        // firstStart.
        const QDateTime start = options.firstStart.addSecs(options.count * step);
        inProgress.driving.startLocal = start;
        inProgress.damage.dropIndex = true;
        inProgress.damage.zeroSizes = true;
        const QString name =
            QStringLiteral("DrvWA_") + start.toString(QStringLiteral("yyyyMMdd_HHmmss")) + ".avi";
        const QString target = root.filePath(QStringLiteral("NORMAL/") + name);
        QString error;
        if (!RecordRecording(target, inProgress, &error)) {
            return Fail(name + ": " + error);
        }
        QFile file(target);
        // Keeps two thirds plus one byte, cutting inside a chunk: 9000 bytes become 6001. Files of
        // 4096 bytes or less stay whole.
        if (file.size() > 4096) {
            file.resize(file.size() * 2 / 3 + 1);
        }
        std::printf("%s\n", qPrintable(target));
    }
    return 0;
}
