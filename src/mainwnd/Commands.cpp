// Toolbar commands of the main window: the recorder's settings and formatting the card.
#include "dialogs/formatter/CardFormat.h"
#include "dialogs/formatter/KVFSFormatterDlg.h"
#include "dialogs/settings/SettingDlg.h"
#include "drivingdata/GSensorDlg.h"
#include "ui/shell/WindowMessage.h"
#include "ui/skin/QELButton.h"
#include "mainwnd/ZkViewerDlg.h"
#include "platform/AppFolders.h"
#include "ui/shell/QELDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

using namespace zk;

namespace {

const QString kInstaller = QStringLiteral("ZKViewerInstaller.msi");

}  // namespace

void CZkViewerDlg::DrawGSensorStrip(uint32_t positionMs) {
    m_gsensorPosition = positionMs;
    update(kGSensorStrip.adjusted(0, 0, 1, 1));  // the skin comes back from the cache beneath
    if (m_gsensorWindow) {
        m_gsensorWindow->SetPosition(positionMs);
    }
}

void CZkViewerDlg::OnClickGSensor() {
    if (!m_gsensorWindow) {
        m_gsensorWindow = new CGSensorDlg(this);
        m_gsensorWindow->SetNotify(WM_CHILD_TOGGLE, 1);
        m_gsensorWindow->SetTextData(&m_textData);
    }
    auto* button = findChild<CQELButton*>(QStringLiteral("1098"));
    if (m_gsensorWindow->isVisible()) {
        m_gsensorWindow->hide();
        button->SetCheck(0);
    } else {
        m_gsensorWindow->show();
        button->SetCheck(1);
    }
}

void CZkViewerDlg::OnClickSettings() {
    const DriveEntry* drive = m_fileManager.GetCurrentDrive();
    const SourceKind kind = m_fileManager.sourceKind();
    if (!drive || (kind != SOURCE_REMOVABLE && kind != SOURCE_KVFS)) {
        return;
    }
    StopPlayback();
    CSettingDlg settings(this);
    settings.SetSettingPaths(drive->root);
    CQELDialogs::Exec(settings);
    m_savePath = settings.videoFolder();
    m_capturePath = settings.captureFolder();
}

void CZkViewerDlg::OnClickFormat() {
    StopPlayback();
    const DriveEntry* drive = m_fileManager.GetCurrentDrive();
    const QString root = drive ? drive->root : QString();
    // The installer the card carries is kept aside during the format.
    const QString cardCopy = QDir(root).filePath(kInstaller);
    const QString localCopy = WritableFilePath(kInstaller, WritableKind::State);
    if (!root.isEmpty() && QFile::exists(cardCopy)) {
        QFile::remove(localCopy);
        QFile::copy(cardCopy, localCopy);
    }
    CKVFSFormatterDlg formatter(this);
    CQELDialogs::Exec(formatter);
    if (!formatter.formatSucceeded()) {
        return;
    }
    // The new card is not mounted: its settings file and the installer are written into its
    // FAT file system directly.
    const std::string disk = QFile::encodeName(formatter.formattedDisk()).toStdString();
    const uint64_t fatStart = formatter.fatStartSector();
    RecorderSettingData defaults;
    ResetRecorderSettingData(defaults);
    const auto bytes = RecorderSettingFileBytes(defaults);
    QTemporaryFile settingsFile;
    bool written = settingsFile.open() &&
                   settingsFile.write(reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<qint64>(bytes.size())) ==
                       static_cast<qint64>(bytes.size()) &&
                   settingsFile.flush();
    written = written && WriteFileIntoFat(disk, fatStart, "setup.cfg",
                                          QFile::encodeName(settingsFile.fileName()).toStdString());
    if (!written) {
        CQELDialogs::Message(this, windowTitle(),
                             QStringLiteral("%1: setup.cfg cannot be written to the new card.")
                                 .arg(formatter.formattedDisk()),
                             CQELDialogs::Error);
    }
    // The viewer's own folders return to their defaults (its card file is not used here).
    CSettingDlg local;
    local.SetSettingPaths(root.isEmpty() ? QDir::homePath() : root);
    local.ResetLocalSettingData();
    local.SaveLocalSettingData();
    if (QFile::exists(localCopy)) {
        WriteFileIntoFat(disk, fatStart, kInstaller.toStdString(),
                         QFile::encodeName(localCopy).toStdString());
    }
    m_fileManager.Reset();
    ResetPlayer();
}
