// Toolbar commands of the main window: the recorder's settings and formatting the card.
#include "core/config/ViewerConfig.h"
#include "card/CardFormat.h"
#include "card/DiskAccess.h"
#include "dialogs/formatter/KVFSFormatterDlg.h"
#include "dialogs/settings/SettingDlg.h"
#include "dialogs/gsensor/GSensorDlg.h"
#include "dialogs/zoom/ZoomDlg.h"
#include "ui/skin/QELButton.h"
#include "core/log/DebugLog.h"
#include "mainwnd/ZkViewerDlg.h"
#include "playback/FrameCapture.h"
#include "core/folders/AppFolders.h"
#include "ui/shell/QELDialogs.h"
#include "library/Evidence.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QRadioButton>
#include <QTemporaryFile>
#include <QTreeWidget>

#include <unistd.h>

#include <memory>
#include <thread>

using namespace zk;

namespace {

// Name of the installer file that is copied off the card before a format and written back onto the
// new card afterwards.
const QString kInstaller = QStringLiteral("ZKViewerInstaller.msi");

}  // namespace

// Turns the strip's QRect into left, top, right, bottom form, where right is left plus width and
// bottom is top plus height; a strip at 10,20 sized 300 by 40 gives 10, 20, 310, 60.
GraphRect CZkViewerDlg::GSensorStripArea() {
    return {kGSensorStrip.left(), kGSensorStrip.top(), kGSensorStrip.left() + kGSensorStrip.width(),
            kGSensorStrip.top() + kGSensorStrip.height()};
}

// Stores the position and repaints the whole strip, one pixel wider and taller than kGSensorStrip,
// so the traces and the marker are drawn again; the G-sensor window, once made, follows the same
// position.
void CZkViewerDlg::DrawGSensorStrip(uint32_t positionMs) {
    m_gsensorPosition = positionMs;
    update(kGSensorStrip.adjusted(0, 0, 1, 1));  // the skin comes back from the cache beneath
    if (m_gsensorWindow) {
        m_gsensorWindow->SetPosition(positionMs);
    }
}

void CZkViewerDlg::MoveGSensorMarker(uint32_t positionMs) {
    // Ten ticks a second move the marker by about a pixel: only the two columns it leaves and
    // enters are painted again, not the whole strip with its traces.
    const GraphRect area = GSensorStripArea();
    // Both columns come from the same area, and the old one is read from the stored position
    // before that position is overwritten below; a negative column is never painted.
    const int from = PositionMarkerX(area, m_gsensorPosition);
    const int to = PositionMarkerX(area, positionMs);
    m_gsensorPosition = positionMs;
    // When the marker stays in its column nothing is repainted, but the position is still stored
    // and passed on.
    if (from != to) {
        const QRect strip = kGSensorStrip.adjusted(0, 0, 1, 1);
        for (int x : {from, to}) {
            if (x >= 0) {
                // Each repaint is a one-pixel-wide column clipped to the enlarged strip, so a
                // column outside it paints nothing.
                update(QRect(x, strip.top(), 1, strip.height()).intersected(strip));
            }
        }
    }
    if (m_gsensorWindow) {
        m_gsensorWindow->SetPosition(positionMs);
    }
}

// Hides a visible window or shows a hidden one, keeping the toolbar button's check in step: 0 when
// hidden, 1 when shown.
void CZkViewerDlg::ToggleChildWindow(QWidget* window, Control buttonId) {
    CQELButton* toggle = button(buttonId);
    if (window->isVisible()) {
        window->hide();
        toggle->SetCheck(0);
    } else {
        window->showNormal();
        toggle->SetCheck(1);
    }
}

void CZkViewerDlg::OnClickGSensor() {
    // The window is made on the first click and then kept for later toggles.
    if (!m_gsensorWindow) {
        m_gsensorWindow = new CGSensorDlg(this);
        // Its close request runs this same handler, which hides it and unchecks the button; the
        // connection is queued, so the toggle runs after the window's own signal emission has
        // returned.
        connect(m_gsensorWindow, &CGSensorDlg::closeRequested, this, &CZkViewerDlg::OnClickGSensor,
                Qt::QueuedConnection);
        m_gsensorWindow->SetTextData(&m_session->textData());
    }
    ToggleChildWindow(m_gsensorWindow, Control::GSensor);
}

void CZkViewerDlg::OnClickZoom() {
    if (!m_zoomWindow) {
        m_zoomWindow = new CZoomDlg(this);
        m_zoomWindow->setGeometry(CZoomDlg::kInitialRect);
        // The zoom window reports a hide by the user, so here only the button's check is cleared
        // and the window is not toggled again.
        connect(m_zoomWindow, &CZoomDlg::hiddenByUser, this,
                [this] { button(Control::Zoom)->SetCheck(0); });
    }
    ToggleChildWindow(m_zoomWindow, Control::Zoom);
}

void CZkViewerDlg::OnClickRecovery() {
    // Our own repair tool, beside the viewer; it gets the open recording when there is a file
    // for it (a recording on a private partition has none). It runs on its own: the viewer
    // neither waits for it nor reads its result.
    const QString program = GetModuleFolder() + QStringLiteral("/zkrepair");
    // It opens centred over the viewer.
    const QRect frame = frameGeometry();
    // The viewer's outer frame goes as one argument "x,y,width,height", for example
    // "100,80,1024,768".
    QStringList arguments{QStringLiteral("--gui"), QStringLiteral("--over"),
                          QStringLiteral("%1,%2,%3,%4")
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(frame.width())
                              .arg(frame.height())};
    const RecordingEntry* record = m_fileManager.GetListedRecording(m_session->currentRow());
    const DriveEntry* drive = m_fileManager.GetCurrentDrive();
    // The recording's path is added only when there is a listed recording, an open session and a
    // current drive that is not a KVFS source.
    if (record && m_session->open() && drive && drive->sourceKind != SOURCE_KVFS) {
        arguments << record->path;
    }
    // startDetached returns false when the program cannot be started; the message then shows its
    // path with native separators.
    if (!QProcess::startDetached(program, arguments)) {
        CQELDialogs::Message(this, windowTitle(),
                             tr("영상복구: %1").arg(QDir::toNativeSeparators(program)),
                             CQELDialogs::Error);
    }
}

void CZkViewerDlg::OnClickSettings() {
    const DriveEntry* drive = m_fileManager.GetCurrentDrive();
    const SourceKind kind = m_fileManager.sourceKind();
    // Settings apply only to a current drive whose source is removable or KVFS; any other case
    // returns without doing anything.
    if (!drive || (kind != SOURCE_REMOVABLE && kind != SOURCE_KVFS)) {
        return;
    }
    // Playback stops and pending opens are waited for before the dialog reaches the card.
    StopPlayback();
    CSettingDlg settings(this);
    settings.SetSettingPaths(drive->root);
    CQELDialogs::Exec(settings);
    // The folders are read back however the dialog was closed, so later saves and captures use
    // them.
    m_savePath = settings.videoFolder();
    m_capturePath = settings.captureFolder();
}

void CZkViewerDlg::OnClickFormat() {
    StopPlayback();
    const DriveEntry* drive = m_fileManager.GetCurrentDrive();
    // Without a current drive the root is empty and the installer is not kept aside.
    const QString root = drive ? drive->root : QString();
    // The installer the card carries is kept aside during the format.
    const QString cardCopy = QDir(root).filePath(kInstaller);
    const QString localCopy = WritableFilePath(kInstaller, WritableKind::State);
    if (!root.isEmpty() && QFile::exists(cardCopy)) {
        // Any earlier local copy is removed first, because QFile::copy does not overwrite an
        // existing file.
        QFile::remove(localCopy);
        QFile::copy(cardCopy, localCopy);
    }
    CKVFSFormatterDlg formatter(this);
    connect(&formatter, &CKVFSFormatterDlg::busyChanged, this,
            [this](bool busy) { m_busy = busy ? 1 : 0; });
    if (drive) {
        formatter.SetOpenDisk(QFile::decodeName(drive->diskPath));
    }
    CQELDialogs::Exec(formatter);
    // A failed or abandoned format ends here: nothing is written, and neither the file list nor
    // the player is reset.
    if (!formatter.formatSucceeded()) {
        return;
    }
    // The new card is not mounted: its settings file and the installer are written into its
    // FAT file system directly, through the card opened as the user may (directly or through
    // the disk service).
    const std::string disk = QFile::encodeName(formatter.formattedDisk()).toStdString();
    const CardDevice card = OpenCardDevice(disk, true);
    const uint64_t fatStart = formatter.fatStartSector();
    RecorderSettingData defaults;
    ResetRecorderSettingData(defaults);
    // The default recorder settings are serialised into a temporary file first, because
    // WriteFileIntoFatThroughFd copies from a file path.
    const auto bytes = RecorderSettingFileBytes(defaults);
    QTemporaryFile settingsFile;
    // written is true only when the temporary file opened, every byte was written and the flush
    // succeeded.
    bool written = settingsFile.open() &&
                   settingsFile.write(reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<qint64>(bytes.size())) ==
                       static_cast<qint64>(bytes.size()) &&
                   settingsFile.flush();
    // The short-circuit skips the FAT write when the file step failed or when the card did not
    // open, which shows as a negative descriptor.
    written = written && card.fd >= 0 &&
              WriteFileIntoFatThroughFd(card.fd, fatStart, "setup.cfg",
                                        QFile::encodeName(settingsFile.fileName()).toStdString());
    if (!written) {
        CQELDialogs::Message(this, windowTitle(),
                             QStringLiteral("%1: setup.cfg cannot be written to the new card.")
                                 .arg(formatter.formattedDisk()),
                             CQELDialogs::Error);
    }
    // The viewer's own folders return to their defaults (its card file is not used here).
    CSettingDlg local;
    // The local settings are placed under the card root when there was one, and under the home
    // folder otherwise.
    local.SetSettingPaths(root.isEmpty() ? QDir::homePath() : root);
    local.ResetLocalSettingData();
    local.SaveLocalSettingData();
    // The kept installer goes back only when a local copy exists and the card opened; the result
    // of this write is not checked.
    if (QFile::exists(localCopy) && card.fd >= 0) {
        WriteFileIntoFatThroughFd(card.fd, fatStart, kInstaller.toStdString(),
                                  QFile::encodeName(localCopy).toStdString());
    }
    // The descriptor is closed once, after both writes.
    if (card.fd >= 0) {
        ::close(card.fd);
    }
    // The file manager and the player are reset, so the list no longer shows the card as it was
    // before the format.
    m_fileManager.Reset();
    ResetPlayer();
}

namespace {

// Returns whatever GetString put into a string that starts out empty.
QString LanguageText(const char* id) {
    QString text;
    CViewerConfig::GetInstance()->GetString(id, text);
    return text;
}

}  // namespace

void CZkViewerDlg::OnClickSave() {
    const SourceKind kind = m_fileManager.sourceKind();
    // Saving does nothing for the folder and none source kinds.
    if (kind == SOURCE_FOLDER || kind == SOURCE_NONE) {
        return;
    }
    // When this call paused playback, the playing row is saved; otherwise the row comes from the
    // list's focused item. The same flag is handed back to ResumeAfterDialog.
    const bool paused = m_session->PauseForDialog();
    int row = -1;
    if (paused) {
        row = m_session->currentRow();
    } else if (QTreeWidgetItem* focused = m_list->currentItem()) {
        row = m_list->indexOfTopLevelItem(focused);
    }
    // If neither source gives a row, the no-selection message is shown.
    if (row < 0) {
        CQELDialogs::Message(this, windowTitle(), LanguageText("MAIN_MSG_NO_SELECT"), CQELDialogs::Error);
        return;
    }
    // Answering No leaves the result at COPY_CANCELED, so the cancel message is still shown.
    int result = COPY_CANCELED;
    if (CQELDialogs::Message(this, windowTitle(), tr("선택 영상을 저장하시겠습니까?"),
                             CQELDialogs::Question, QMessageBox::Yes | QMessageBox::No) ==
        QMessageBox::Yes) {
        // The save folder is set from m_savePath before each copy, because the settings dialog may
        // have changed it.
        m_fileManager.SetSaveFolder(m_savePath);
        result = m_fileManager.CopySelected(row);
    }
    ReportCopy(result, true);
    m_session->ResumeAfterDialog(paused);
}

void CZkViewerDlg::OnClickSaveAll() {
    const SourceKind kind = m_fileManager.sourceKind();
    if (kind == SOURCE_FOLDER || kind == SOURCE_NONE) {
        return;
    }
    if (CQELDialogs::Message(this, windowTitle(),
                             tr("전체 영상을 저장하려면 시간이 많이 걸립니다.\r\n계속 진행하시겠습니까?"),
                             CQELDialogs::Question, QMessageBox::Yes | QMessageBox::No) !=
        QMessageBox::Yes) {
        return;
    }
    // A second Save All while the worker thread is still joinable returns after the question,
    // without starting another export.
    if (m_exportWorker.joinable()) {
        return;  // one at a time
    }
    // The pause state is kept in a member because EndSaveAll, not this method, resumes playback.
    m_exportResume = m_session->PauseForDialog();
    const int count = m_list->topLevelItemCount();
    // The bar runs from 0 to the list's item count, one step per listed row.
    m_progress->setRange(0, count);
    m_progress->setValue(0);
    m_progress->show();
    m_exporting = true;  // Escape now cancels between files
    // The catalogue must not change under the export: nothing opens, formats or refills the
    // list until it has ended.
    std::vector<QWidget*> lock{button(Control::Open), button(Control::Format),
                               button(Control::Settings), button(Control::Save), m_list,
                               button(Control::Previous), button(Control::Next)};
    for (QRadioButton* radio : m_typeRadios) {
        lock.push_back(radio);
    }
    m_exportLocked.clear();
    for (QWidget* w : lock) {
        // Each widget's enabled state is stored before it is disabled, so EndSaveAll restores the
        // earlier state instead of enabling everything.
        m_exportLocked.emplace_back(w, w->isEnabled());
        w->setEnabled(false);
    }
    m_fileManager.SetSaveFolder(m_savePath);
    // The copies run on a worker: the window keeps painting, playing and taking Escape.
    m_exportWorker = std::thread([this, count] {
        // The result goes into m_exportResult, which is read only after the join in EndSaveAll;
        // the queued call runs EndSaveAll on the window thread.
        m_exportResult = m_fileManager.copy2DesktopAll(count);
        QMetaObject::invokeMethod(this, &CZkViewerDlg::EndSaveAll, Qt::QueuedConnection);
    });
}

void CZkViewerDlg::EndSaveAll() {
    // A worker that was never started, or has already been joined, makes this call do nothing, so
    // a repeated call is harmless.
    if (!m_exportWorker.joinable()) {
        return;  // already ended
    }
    {
        std::lock_guard lock(m_exportMutex);
        m_exportStopping = true;  // a worker still between files goes on to its end
    }
    // The flag is set under m_exportMutex before the waiters on m_exportCaughtUp are woken, so a
    // thread waiting there sees it before join waits for the worker.
    m_exportCaughtUp.notify_all();
    m_exportWorker.join();
    {
        std::lock_guard lock(m_exportMutex);
        // The flag is cleared after the join, so the next export does not start with it set.
        m_exportStopping = false;
    }
    for (const auto& [w, enabled] : m_exportLocked) {
        w->setEnabled(enabled);
    }
    m_exportLocked.clear();
    m_exporting = false;
    // withPath is false, so the Save All success message carries no folder.
    ReportCopy(m_exportResult, false);
    m_progress->hide();
    m_session->ResumeAfterDialog(m_exportResume);
}

void CZkViewerDlg::ReportCopy(int result, bool withPath) {
    // A result other than these three COPY_ values shows no message.
    if (result == COPY_DONE) {
        QString text = LanguageText("MAIN_MSG_COPY_COMPLETED");
        if (withPath) {
            text += tr("(경로 : %1/)").arg(m_savePath);
        }
        CQELDialogs::Message(this, windowTitle(), text, CQELDialogs::Information);
    } else if (result == COPY_FAILED) {
        QString text = LanguageText("MAIN_MSG_COPY_FAILED");
        // A non-empty lastError from the file manager is appended on a new line.
        if (!m_fileManager.lastError().isEmpty()) {
            text += QStringLiteral("\n") + m_fileManager.lastError();
        }
        CQELDialogs::Message(this, windowTitle(), text, CQELDialogs::Error);
    } else if (result == COPY_CANCELED) {
        CQELDialogs::Message(this, windowTitle(), LanguageText("MAIN_MSG_COPY_CANCELED"), CQELDialogs::Error);
    }
}

void CZkViewerDlg::OnClickCapture() {
    if (!m_session->open()) {
        return;
    }
    const bool wasRunning = m_session->PauseForDialog();
    const int row = m_session->currentRow();
    const RecordingEntry* record = m_fileManager.GetListedRecording(row);
    // Without a listed recording the descriptor is -1.
    const int fd = record ? record->m_fdKvFS : -1;
    g_logMessage = QStringLiteral("[%1, %2] m_fdKvFS [%3], m_nCurPlayIndex [%4]")
                       .arg(QStringLiteral("CZkViewerDlg::OnClickCapture"))
                       .arg(1251)
                       .arg(fd)
                       .arg(row);
    WriteDebugLog();
    int64_t positionMs = 0;
    // The frames and their position in milliseconds are taken while playback is paused.
    std::vector<QImage> pictures = m_session->CaptureFrames(&positionMs);
    const uint32_t flags = CViewerConfig::GetInstance()->flags();
    const bool addPosition = (flags & CViewerConfig::FLAG_CAPTURE_ADDPOS) != 0;
    QString baseName;
    // With FLAG_CAPTURE_FILETIME the name comes from the recording's creation time, and the
    // position is added only when FLAG_CAPTURE_ADDPOS is also set; without a recording the name
    // stays empty.
    if (flags & CViewerConfig::FLAG_CAPTURE_FILETIME) {
        baseName = record ? MakeNameFromCreationTime(record->created, addPosition ? positionMs : 0, true)
                          : QString();
    } else if (addPosition) {
        // With only the position flag set, the name is built from the recording's path, and it
        // stays empty when there is no recording.
        if (record) {
            MakeNameFromFileName(record->path, positionMs, &baseName);
        }
    } else {
        const QString& name = m_session->currentName();
        // Otherwise the name is the session's current name without its last four characters, so
        // "clip.avi" gives "clip".
        baseName = name.left(name.size() - 4);
    }
    QString basePath;
    QString folder;
    // A descriptor below 1 asks the user for a file; otherwise the capture goes straight into the
    // capture folder.
    if (fd < 1) {
        const std::optional<QString> chosen = CQELDialogs::SaveFileName(
            nullptr, QString(), baseName + QStringLiteral("_CH.jpg"),
            tr("JPG Image(*.jpg)"));
        // A cancelled file dialog resumes playback and saves nothing.
        if (!chosen) {
            m_session->ResumeAfterDialog(wasRunning);
            return;
        }
        // Dropping the last four characters removes ".jpg", and the folder is everything before
        // the last slash: "/data/a_CH.jpg" gives the base "/data/a_CH" and the folder "/data".
        basePath = chosen->left(chosen->size() - 4);
        folder = chosen->left(chosen->lastIndexOf('/'));
    } else {
        baseName += QStringLiteral("_CH");
        basePath = QDir(m_capturePath).filePath(baseName);
        folder = m_capturePath;
    }
    g_logMessage = QStringLiteral("[%1, %2] path [%3, %4]")
                       .arg(QStringLiteral("CZkViewerDlg::OnClickCapture"))
                       .arg(1314)
                       .arg(basePath, baseName);
    WriteDebugLog();
    SaveCapture(basePath, pictures);  // a second capture of the same moment keeps the first
    CQELDialogs::Message(this, windowTitle(),
                         tr("영상을 %1/ 에 캡처하였습니다.").arg(folder),
                         CQELDialogs::Information);
    m_session->ResumeAfterDialog(wasRunning);
}

// An evidence package of the selected recording (or of every listed one) into the save
// folder, made on a worker while a progress window offers to cancel.
void CZkViewerDlg::OnClickExportEvidence() {
    const SourceKind kind = m_fileManager.sourceKind();
    // Only removable and KVFS sources can be exported, and only one package is made at a time.
    if ((kind != SOURCE_REMOVABLE && kind != SOURCE_KVFS) || m_evidenceRunning) {
        return;
    }
    std::vector<int> rows;
    for (QTreeWidgetItem* item : m_list->selectedItems()) {
        rows.push_back(m_list->indexOfTopLevelItem(item));
    }
    EvidenceRequest request;
    request.items = EvidenceItemsFor(m_fileManager, rows);
    // An empty list of items from EvidenceItemsFor ends here before any dialog appears.
    if (request.items.empty()) {
        return;
    }
    if (const DriveEntry* drive = m_fileManager.GetCurrentDrive()) {
        request.diskPath = drive->diskPath;
    }
    request.saveFolder = m_savePath;
    request.threshold = CViewerConfig::GetInstance()->gsensorEventThreshold();
    request.version = QStringLiteral(ZK_VERSION);

    auto* progress = new QProgressDialog(tr("Making the evidence package..."), tr("Cancel"), 0,
                                         static_cast<int>(request.items.size()) + 1, this);
    progress->setObjectName(QStringLiteral("evidenceProgress"));
    progress->setWindowTitle(windowTitle());
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(0);
    // Auto close and auto reset are off, so the dialog stays until the finishing callback deletes
    // it.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setPalette(CQELDialogs::SkinPalette());
    // The cancel flag is shared: the Cancel slot sets it, the worker reads it, and
    // m_evidenceCancel also keeps it.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    connect(progress, &QProgressDialog::canceled, this, [cancel] { *cancel = true; });
    progress->open();
    m_evidenceRunning = true;
    // Assigning a new thread to a joinable std::thread calls std::terminate, so the previous
    // worker must be joined before the assignment below.
    if (m_evidenceWorker.joinable()) {
        m_evidenceWorker.join();  // the last one has ended: it posted its result
    }
    m_evidenceCancel = cancel;
    // The request is captured by value, so the worker uses its own copy.
    m_evidenceWorker = std::thread([this, progress, cancel, request] {
        const EvidenceResult result = MakeEvidencePackage(
            request,
            [progress](int done, int) {
                // Progress is posted as a queued call to the dialog instead of being set from the
                // worker thread.
                QMetaObject::invokeMethod(progress, [progress, done] { progress->setValue(done); },
                                          Qt::QueuedConnection);
            },
            *cancel);
        // The result is posted back to the window thread, which frees the dialog, clears the
        // running flag and reports the outcome.
        QMetaObject::invokeMethod(this, [this, progress, result] {
            progress->deleteLater();
            m_evidenceRunning = false;
            OnEvidenceMade(result);
        }, Qt::QueuedConnection);
    });
}

void CZkViewerDlg::OnEvidenceMade(const EvidenceResult& result) {
    if (result.ok) {
        CQELDialogs::Message(this, windowTitle(),
                             tr("The evidence package was saved in\n%1").arg(result.folder),
                             CQELDialogs::Information);
    } else if (result.canceled) {
        CQELDialogs::Message(this, windowTitle(),
                             tr("The evidence package was canceled; nothing was kept."),
                             CQELDialogs::Information);
    } else {
        CQELDialogs::Message(this, windowTitle(),
                             tr("The evidence package could not be made; nothing was kept.\n%1")
                                 .arg(result.error),
                             CQELDialogs::Error);
    }
    // The signal is emitted for every outcome, carrying the result's folder.
    emit evidenceMade(result.ok, result.folder);
}
