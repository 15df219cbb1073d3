// The recording list and the type filter of the main window: Open, the list rows, double click
// to play, and the current drive going away.
#include "dialogs/selectdrive/SelectDriveDlg.h"
#include "dialogs/settings/SettingDlg.h"
#include "core/config/ViewerConfig.h"
#include "core/log/DebugLog.h"
#include "mainwnd/ZkViewerDlg.h"
#include "platform/DriveMonitor.h"
#include "ui/shell/QELDialogs.h"
#include "ui/skin/QELSlider.h"

#include <QProgressBar>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QFontInfo>
#include <QStyle>
#include <QHeaderView>

#include <array>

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
    const int count = m_filterKind == 4 ? m_fileManager.FillListAll(rows)
                                        : m_fileManager.FillList(m_filterKind, rows);
    FitListColumns();
    return count;
}

// The columns are sized to what they hold in this platform's fonts, so whole names show (the
// time at their end tells recordings of one day apart). When the list is too narrow for them,
// its text gets smaller, down to a size still easy to read; beyond that a name loses its
// middle, never its time.
void CZkViewerDlg::FitListColumns() {
    constexpr int kSmallestPixels = 11;
    const int available = m_list->width() - 2 * m_list->frameWidth() -
                          m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    const QFont base = m_list->parentWidget() ? m_list->parentWidget()->font() : QFont();
    const QFontMetrics header(m_list->header()->font());
    QFont font = base;
    int pixels = QFontInfo(base).pixelSize();
    std::array<int, 3> widths{};
    for (;; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetrics metrics(font);
        // The view's text margins on both sides, and a little air.
        const int margin = m_list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_list) + 1;
        const int padding = 2 * margin + 6;
        for (int column = 0; column < 3; ++column) {
            int widest = header.horizontalAdvance(m_list->headerItem()->text(column));
            for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
                widest = std::max(widest,
                                  metrics.horizontalAdvance(m_list->topLevelItem(row)->text(column)));
            }
            widths[static_cast<size_t>(column)] =
                widest + padding + (column == 0 && m_list->rootIsDecorated() ? m_list->indentation() : 0);
        }
        if (widths[0] + widths[1] + widths[2] <= available || pixels <= kSmallestPixels) {
            break;
        }
    }
    m_list->setFont(font);
    m_list->setColumnWidth(1, widths[1]);
    m_list->setColumnWidth(2, widths[2]);
    m_list->setColumnWidth(0, std::max(available - widths[1] - widths[2], widths[1]));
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
    Enable({Control::Format}, kind == SOURCE_KVFS);
    Enable({Control::Save}, (kind == SOURCE_REMOVABLE || kind == SOURCE_KVFS) && rows);
    Enable({Control::Recovery}, true);
    Enable({Control::Settings}, kind == SOURCE_REMOVABLE || kind == SOURCE_KVFS);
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
        Enable({Control::Format, Control::Settings}, true);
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
    SelectRow(m_session->currentRow());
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
    m_session->OpenRow(row);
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
    // Saving all from the card stops at once: its copies fail without the card.
    if (m_exportWorker.joinable()) {
        m_fileManager.RequestCancel();
        EndSaveAll();
    }
    CQELDialogs::Message(this, windowTitle(),
                         tr("선택된 drive가 제거되었습니다. drive를 다시 선택하여 주세요."),
                         CQELDialogs::Information);
    ResetPlayer();
}

bool CZkViewerDlg::event(QEvent* event) {
    return QDialog::event(event);
}
