// The recording list and the type filter of the main window: Open, the list rows, double click
// to play, and the current drive going away.
#include "dialogs/selectdrive/SelectDriveDlg.h"
#include "dialogs/settings/SettingDlg.h"
#include "core/config/ViewerConfig.h"
#include "core/log/DebugLog.h"
#include "mainwnd/ZkViewerDlg.h"
#include "platform/DriveMonitor.h"
#include "ui/shell/QELDialogs.h"
#include "ui/shell/WindowMessage.h"
#include "ui/skin/QELSlider.h"

#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>

using namespace zk;

namespace {

QString LanguageString(const char* id) {
    QString text;
    CViewerConfig::GetInstance()->GetString(id, text);
    return text;
}

// The catalogue's view of the list control.
class ListRows : public IQELListControl {
public:
    explicit ListRows(QTreeWidget* list) : m_list(list) {}
    void SetRedraw(bool redraw) override { m_list->setUpdatesEnabled(redraw); }
    void DeleteAllItems() override { m_list->clear(); }
    int InsertItem(int row, const QString& text) override {
        auto* item = new QTreeWidgetItem;
        item->setText(0, text);
        item->setTextAlignment(1, Qt::AlignCenter);
        item->setTextAlignment(2, Qt::AlignCenter);
        m_list->insertTopLevelItem(row, item);
        return row;
    }
    void SetItemText(int row, int column, const QString& text) override {
        if (QTreeWidgetItem* item = m_list->topLevelItem(row)) {
            item->setText(column, text);
        }
    }

private:
    QTreeWidget* m_list;
};

}  // namespace

int CZkViewerDlg::FillList() {
    ListRows rows(m_list);
    return m_filterKind == 4 ? m_fileManager.FillListAll(rows)
                             : m_fileManager.FillList(m_filterKind, rows);
}

void CZkViewerDlg::ShowTypeFilter(bool show) {
    const bool visible = show && m_fileManager.sourceKind() == SOURCE_KVFS;
    for (QRadioButton* radio : m_typeRadios) {
        radio->setVisible(visible);
    }
}

void CZkViewerDlg::EnableToolbarForSource() {
    const SourceKind kind = m_fileManager.sourceKind();
    const bool rows = m_list->topLevelItemCount() > 0;
    Enable({1019}, kind == SOURCE_KVFS);
    Enable({1114}, (kind == SOURCE_REMOVABLE || kind == SOURCE_KVFS) && rows);
    Enable({1124}, true);
    Enable({1115}, kind == SOURCE_REMOVABLE || kind == SOURCE_KVFS);
}

void CZkViewerDlg::OnClickOpen() {
    bool noFiles = true;
    StopPlayback();
    CSelectDriveDlg select(this);
    select.SetCatalogue(&m_fileManager);
    if (CQELDialogs::Exec(select) == QDialog::Accepted && m_fileManager.OpenSource(select.selection())) {
        const bool privatePartition = m_fileManager.sourceKind() == SOURCE_KVFS;
        if (!privatePartition) {
            m_filterKind = 4;
            m_typeRadios[0]->setChecked(true);
        }
        ShowTypeFilter(privatePartition);
        noFiles = FillList() == 0;
        EnableToolbarForSource();
    }
    g_logMessage = QStringLiteral("[%1, %2] [%3]")
                       .arg(QStringLiteral("CZkViewerDlg::OnClickOpen"))
                       .arg(1122)
                       .arg(static_cast<int>(m_fileManager.sourceKind()));
    WriteDebugLog();
    if (m_fileManager.sourceKind() == SOURCE_REMOVABLE) {
        Enable({1019, 1115}, true);
    }
    if (noFiles) {
        CQELDialogs::Message(this, windowTitle(), LanguageString("MAIN_MSG_NO_FILES"),
                             CQELDialogs::Error);
    } else if (const DriveEntry* drive = m_fileManager.GetCurrentDrive()) {
        const SourceKind kind = m_fileManager.sourceKind();
        if (kind == SOURCE_REMOVABLE || kind == SOURCE_KVFS) {
            // The card's folders for saving and capturing, read as the settings dialog does.
            CSettingDlg settings;
            settings.SetSettingPaths(drive->root);
            settings.LoadRecorderSettingData();
            settings.LoadLocalSettingData();
            m_savePath = QString::fromStdU16String(settings.local().videoFolder);
            m_capturePath = QString::fromStdU16String(settings.local().captureFolder);
            if (m_savePath.isEmpty()) {
                m_savePath = CSettingDlg::DefaultFolder();
            }
            if (m_capturePath.isEmpty()) {
                m_capturePath = CSettingDlg::DefaultFolder();
            }
        }
    }
    update();
}

void CZkViewerDlg::OnTypeFilter() {
    static constexpr int kKinds[] = {4, 0, 1, 2};
    for (int i = 0; i < 4; ++i) {
        if (m_typeRadios[static_cast<size_t>(i)]->isChecked()) {
            m_filterKind = kKinds[i];
        }
    }
    FillList();
    SelectRow(m_nCurPlayIndex);
}

void CZkViewerDlg::SelectRow(int row) {
    if (QTreeWidgetItem* item = m_list->topLevelItem(row)) {
        m_list->setCurrentItem(item);
        item->setSelected(true);
        m_list->setFocus();
    }
}

void CZkViewerDlg::OnListDoubleClicked(int row) {
    if (row < 0) {
        return;  // below the last row: what plays goes on
    }
    m_nCurPlayIndex = row;
    if (m_player.graph() && m_player.graph()->state() == Running) {
        m_player.graph()->Stop();
        m_player.SeekMs(0);
        m_playbackTimer->stop();
    }
    PlayCurrent();
    SelectRow(m_nCurPlayIndex);
}

void CZkViewerDlg::OnDriveNotify(long eventCode, const QString& path) {
    if (m_busy == 1 || (eventCode != kDriveEventDriveRemoved && eventCode != kDriveEventMediaRemoved)) {
        return;
    }
    const DriveEntry* drive = m_fileManager.GetCurrentDrive();
    if (!drive || drive->sourceKind == SOURCE_FOLDER) {
        return;
    }
    // The label is the mount point, with " (KVFS)" after it for a private partition.
    const QString root = drive->root.endsWith('/') ? drive->root.chopped(1) : drive->root;
    const QString removed = path.endsWith('/') && path.size() > 1 ? path.chopped(1) : path;
    if (removed != root && path != QString::fromLocal8Bit(drive->diskPath)) {
        return;
    }
    CQELDialogs::Message(this, windowTitle(),
                         QStringLiteral("선택된 drive가 제거되었습니다. drive를 다시 선택하여 주세요."),
                         CQELDialogs::Information);
    ResetPlayer();
}

bool CZkViewerDlg::event(QEvent* event) {
    if (event->type() == WM_BUSY) {
        m_busy = static_cast<int>(static_cast<CWindowMessage*>(event)->wParam());
        return true;
    }
    if (event->type() == WM_CHILD_TOGGLE) {
        // A child window asks to be toggled: 1 the G-sensor window, 2 the zoom window.
        const auto which = static_cast<CWindowMessage*>(event)->wParam();
        if (which == 1) {
            OnClickGSensor();
        } else if (which == 2) {
            OnClickZoom();
        }
        return true;
    }
    if (event->type() == WM_PROGRESS_POS) {
        m_progress->setValue(static_cast<CProgressPosEvent*>(event)->wParam());
        return true;
    }
    if (event->type() == WM_SLIDER_CHANGED) {
        OnSliderChanged(static_cast<CSliderEvent*>(event)->wParam());
        return true;
    }
    return QDialog::event(event);
}
