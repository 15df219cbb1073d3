/*
 * Loads the card's setup.cfg and the viewer's writable setting.cfg, can reset both to defaults and
 * save them, then prints one compact JSON line with the load result, the stored and recomputed
 * checksums, the edited recorder fields and the two folders. The stored checksum is read straight
 * from the four bytes after the record, apart from the loader, so both values appear even when
 * loading failed. The exit code is 2 for bad arguments, 1 when a requested save was refused or
 * failed, else 0.
 */
#include "ProbeSettings.h"

#include "card/SettingFiles.h"
#include "core/folders/AppFolders.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <string>

int RunSettingsCommand(QStringList args) {
    // Flags are taken out wherever they stand and however often they repeat, so "--save CARD
    // --save" leaves just the card root.
    const bool reset = args.removeAll(QStringLiteral("--reset")) > 0;
    const bool save = args.removeAll(QStringLiteral("--save")) > 0;
    if (args.size() != 1 || args[0].isEmpty() || args[0].startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "usage: zkprobe settings CARD_ROOT [--reset] [--save]\n");
        return 2;
    }
    const std::string cardFile =
        QFile::encodeName(QDir(args[0]).filePath(QStringLiteral("setup.cfg"))).toStdString();
    const std::string localFile =
        QFile::encodeName(zk::WritableFilePath(QStringLiteral("setting.cfg"),
                                               zk::WritableKind::Config))
            .toStdString();
    const std::u16string home = QDir::homePath().toStdU16String();

    zk::RecorderSettingData recorder;
    zk::LocalSettingData local;
    // Only the Loaded result counts; every other load result is reported as loaded:false.
    const bool loaded = zk::LoadRecorderSettingFile(cardFile, recorder) == zk::SettingLoad::Loaded;
    uint8_t stored[4] = {};
    // A file shorter than the record plus four bytes leaves the missing bytes zero. This reads the
    // file before any save, so after --save crc_stored still shows the old checksum.
    if (QFile file(QString::fromStdString(cardFile)); file.open(QIODevice::ReadOnly)) {
        file.seek(zk::RecorderSettingData::kSize);
        file.read(reinterpret_cast<char*>(stored), 4);
    }
    // Little-endian: bytes 78 56 34 12 give 0x12345678; the last byte is widened first so shifting
    // it into the top bit stays unsigned.
    const uint32_t crcStored = stored[0] | (stored[1] << 8) | (stored[2] << 16) |
                               (static_cast<uint32_t>(stored[3]) << 24);
    zk::LoadLocalSettingFile(localFile, local, home);
    if (reset) {
        zk::ResetRecorderSettingData(recorder);
        zk::ResetLocalSettingData(local, home);
    }
    bool saved = true;
    std::string error;
    // A missing or damaged record is never written back with a fresh checksum, which would make
    // it look sound to the recorder: only a loaded record, or the defaults of --reset.
    if (save && !loaded && !reset) {
        std::fprintf(stderr,
                     "zkprobe: %s: missing or damaged; nothing written (--reset --save writes the "
                     "defaults)\n",
                     cardFile.c_str());
        saved = false;
    } else if (save) {
        // The && stops at the first failure: an unwritable card file leaves the local file
        // untouched, but a card file already written stays written if the local save then fails.
        saved = zk::SaveRecorderSettingFile(cardFile, recorder, &error) &&
                zk::SaveLocalSettingFile(localFile, local, &error);
        if (!saved) {
            std::fprintf(stderr, "zkprobe: %s\n", error.c_str());
        }
    }
    QJsonArray fields;
    for (const zk::RecorderFieldSpec& f : zk::kEditedFields) {
        fields.append(QJsonObject{
            {QStringLiteral("label"), QString::fromUtf8(f.label)},
            {QStringLiteral("offset"), static_cast<int>(f.offset)},
            {QStringLiteral("value"),
             static_cast<qint64>(f.word16 ? recorder.W16(f.offset) : recorder.W32(f.offset))}});
    }
    // crc_computed covers the record as it is now, so after --reset it describes the defaults, not
    // the file.
    const QJsonObject result{
        {QStringLiteral("loaded"), loaded},
        {QStringLiteral("crc_stored"), static_cast<qint64>(crcStored)},
        {QStringLiteral("crc_computed"),
         static_cast<qint64>(zk::SettingCrc32(recorder.bytes.data(), recorder.bytes.size()))},
        {QStringLiteral("fields"), fields},
        {QStringLiteral("video_folder"), QString::fromStdU16String(local.videoFolder)},
        {QStringLiteral("capture_folder"), QString::fromStdU16String(local.captureFolder)},
    };
    // The JSON is printed even when saving failed, so a script still sees what was loaded.
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return saved ? 0 : 1;
}
