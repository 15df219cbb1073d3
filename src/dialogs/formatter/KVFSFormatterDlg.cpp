/*
 * Builds and runs the card formatter dialog: a fixed layout in dialog units that shows the
 * removable cards, the partition plan computed for the selected card, and a progress line.
 * OnStart, Reload and drive notifications all go through the same chain: ListCards,
 * ApplySelection, CapacityRule. This chain rebuilds m_drives, derives m_plan from the card's size
 * and copies the plan into controls found by numeric object names. FORMAT confirms, unmounts and
 * opens the card, then hands the descriptor to m_run, whose queued stepDone and ended signals
 * update the status and progress. The dialog closes only through CLOSE, and m_runFinished keeps
 * FORMAT disabled until the list is reloaded.
 */
#include "dialogs/formatter/KVFSFormatterDlg.h"

#include "card/CardFormat.h"
#include "card/DiskAccess.h"
#include "kvfs.h"
#include "kvfs_system.h"
#include "platform/DriveMonitor.h"
#include "platform/RemovableDrives.h"
#include "ui/shell/BodyDrag.h"
#include "ui/shell/QELDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace zk {

namespace {

// The layout's unit: a quarter of the dialog font's average character width across and an
// eighth of its height down, for an 8-point font at 96 dpi.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

// The order matters because ErrorText picks these texts by index. Each entry is a translation
// source, looked up with tr() when it is shown.
const char* const kErrors[] = {
    QT_TRANSLATE_NOOP("zk::CKVFSFormatterDlg", "[ERROR] Format canceled while finding disk information."),
    QT_TRANSLATE_NOOP("zk::CKVFSFormatterDlg", "[ERROR] Format canceled while deleting partition."),
    QT_TRANSLATE_NOOP("zk::CKVFSFormatterDlg", "[ERROR] Format canceled while creating FAT partition."),
    QT_TRANSLATE_NOOP("zk::CKVFSFormatterDlg", "[ERROR] Format canceled while creating KVFS partition."),
    QT_TRANSLATE_NOOP("zk::CKVFSFormatterDlg", "[ERROR] Format canceled while formatting KVFS partition."),
    QT_TRANSLATE_NOOP("zk::CKVFSFormatterDlg", "[ERROR] Format canceled while making FAT file system."),
};

// The status line of each failure.
const char* ErrorText(FormatFailure failure) {
    // Several failures share one text: None and a plan that does not fit read as finding disk
    // information, and reading the table reads as making the FAT file system. The return after the
    // switch covers any value outside the listed cases.
    switch (failure) {
    case FormatFailure::None:
    case FormatFailure::FindingDisk:
    case FormatFailure::PlanDoesNotFit:
        return kErrors[0];
    case FormatFailure::DeletingPartition:
        return kErrors[1];
    case FormatFailure::CreatingFat:
        return kErrors[2];
    case FormatFailure::CreatingPrivate:
        return kErrors[3];
    case FormatFailure::FormattingPrivate:
        return kErrors[4];
    case FormatFailure::ReadingTable:
    case FormatFailure::MakingFat:
        return kErrors[5];
    }
    return kErrors[0];
}

struct StepText {
    const char* status;
    int progress;
};
// Indexed by the value of FormatStep in OnFormatStep, so the order must follow that enumeration.
// Each entry gives the status text and the progress bar's value out of 100.
constexpr StepText kSteps[] = {
    {QT_TRANSLATE_NOOP("zk::CKVFSFormatterDlg", "Format Started."), 5},           {QT_TRANSLATE_NOOP("zk::CKVFSFormatterDlg", "Delete Partition OK."), 25},
    {QT_TRANSLATE_NOOP("zk::CKVFSFormatterDlg", "Create FAT Partition OK."), 45}, {QT_TRANSLATE_NOOP("zk::CKVFSFormatterDlg", "Create KVFS Partition OK."), 65},
    {QT_TRANSLATE_NOOP("zk::CKVFSFormatterDlg", "Format KVFS Partition OK."), 85}, {QT_TRANSLATE_NOOP("zk::CKVFSFormatterDlg", "Format KVFS Partition OK."), 85},
};

// Object names are the control ids as decimal text. The findChild lookups in ApplySelection and
// CapacityRule build the same names, so an id changed in BuildControls must change there too.
QString Name(int id) {
    return QString::number(id);
}

}  // namespace

// Converts dialog units to pixels with integer division: x and width are multiplied by 6/4, y and
// height by 13/8. The fixed size 320 by 369 thus becomes 480 by 599 pixels, since 4797/8 truncates
// to 599.
QRect CKVFSFormatterDlg::DluRect(int x, int y, int width, int height) {
    return QRect(x * kBaseUnitX / 4, y * kBaseUnitY / 8, width * kBaseUnitX / 4,
                 height * kBaseUnitY / 8);
}

CKVFSFormatterDlg::CKVFSFormatterDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Format"));
    new CBodyDrag(this);  // dragged by its body
    QFont font(QStringLiteral("Noto Sans"));
    font.setPointSizeF(7.5);  // as wide as the layout's font, so every text fits its place
    setFont(font);
    setFixedSize(DluRect(0, 0, 320, 369).size());
    BuildControls();
    // Cards coming and going refresh the list.
    auto* monitor = new CDriveMonitor(this);
    if (!monitor->isActive()) {
        std::fputs("Shell notification failed\n", stdout);
        std::fflush(stdout);
    }
    connect(monitor, &CDriveMonitor::driveNotify, this, &CKVFSFormatterDlg::OnDriveNotify);
    connect(&m_run, &CardFormatRun::stepDone, this, &CKVFSFormatterDlg::OnFormatStep);
    connect(&m_run, &CardFormatRun::ended, this, &CKVFSFormatterDlg::OnFormatEnded);
    // Listing runs from the event loop 10 ms after the constructor returns, so the dialog is
    // complete before the first card is opened.
    QTimer::singleShot(10, this, &CKVFSFormatterDlg::OnStart);
}

CKVFSFormatterDlg::~CKVFSFormatterDlg() = default;

void CKVFSFormatterDlg::BuildControls() {
    auto group = [this](const char* title, QRect rect) {
        auto* box = new QGroupBox(tr(title), this);
        box->setGeometry(rect);
        // Mouse events on a group box go to the widget beneath it, so the box's frame takes no
        // clicks.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
    };
    auto label = [this](int id, const QString& text, QRect rect) {
        auto* l = new QLabel(text, this);
        // Id 0 leaves the label unnamed; such labels are never looked up later.
        if (id) {
            l->setObjectName(Name(id));
        }
        l->setGeometry(rect);
        return l;
    };
    auto button = [this](int id, const char* text, QRect rect) {
        auto* b = new QPushButton(tr(text), this);
        b->setObjectName(Name(id));
        b->setGeometry(rect);
        b->setAutoDefault(false);
        return b;
    };
    auto edit = [this](int id, QRect rect) {
        auto* e = new QLineEdit(this);
        e->setObjectName(Name(id));
        e->setReadOnly(true);
        e->setGeometry(rect);
        // Every edit, spin box and check box is collected in m_planControls and disabled at the
        // end of BuildControls, so the plan is shown but cannot be changed.
        m_planControls.push_back(e);
        return e;
    };
    auto spin = [this](int id, QRect rect, int maximum) {
        // An up-down control beside its edit box: the arrows only.
        auto* s = new QSpinBox(this);
        s->setObjectName(Name(id));
        s->setRange(0, maximum);
        s->setGeometry(rect);
        // Hiding the spin box's inner line edit leaves only its arrows, drawn beside the separate
        // read-only edit.
        if (QLineEdit* text = s->findChild<QLineEdit*>()) {
            text->hide();
        }
        m_planControls.push_back(s);
        return s;
    };
    auto check = [this](int id, const char* text, QRect rect) {
        auto* c = new QCheckBox(tr(text), this);
        c->setObjectName(Name(id));
        c->setGeometry(rect);
        m_planControls.push_back(c);
        return c;
    };

    group(QT_TR_NOOP("Storage Info"), DluRect(7, 7, 306, 59));
    m_list = new QComboBox(this);
    m_list->setObjectName(Name(1000));
    m_list->setGeometry(DluRect(22, 21, 208, 12));
    // activated fires only on a user's choice, not on setCurrentIndex in ListCards. Picking a card
    // recomputes the plan here.
    connect(m_list, &QComboBox::activated, this, [this](int index) {
        m_selected = index;
        ApplySelection();
        CapacityRule();
    });
    m_reload = button(1001, QT_TR_NOOP("Reload"), DluRect(240, 19, 65, 14));
    connect(m_reload, &QPushButton::clicked, this, &CKVFSFormatterDlg::OnClickReload);
    QLabel* caption = label(0, tr("Storage Capacity :"), DluRect(22, 44, 68, 8));
    // The selection's text starts where the caption ends.
    const int after = caption->x() + caption->fontMetrics().horizontalAdvance(caption->text()) + 6;
    m_capacity = label(1024, tr("NO Selected Storage"), DluRect(91, 44, 214, 8));
    // Two lines, wrapped before the size: a mount point is longer than a drive letter, and the
    // size must stay readable.
    m_capacity->setWordWrap(true);
    m_capacity->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The width runs from that point to dialog unit 305 (457 pixels), and the height fits two
    // lines plus 2 pixels.
    m_capacity->setGeometry(after, m_capacity->y(), DluRect(305, 0, 0, 0).x() - after,
                            2 * m_capacity->fontMetrics().lineSpacing() + 2);

    group(QT_TR_NOOP("Partitions"), DluRect(7, 71, 306, 63));
    check(1002, QT_TR_NOOP("Using FAT File system"), DluRect(35, 90, 97, 10));
    m_fatShare = label(1008, QStringLiteral("200 MB"), DluRect(133, 92, 34, 8));
    edit(1004, DluRect(168, 88, 52, 12));
    // QSpinBox clamps any larger value that CapacityRule sets to this maximum of 100000.
    spin(1006, DluRect(220, 86, 11, 14), 100000);
    check(1003, QT_TR_NOOP("Using KVFS File system"), DluRect(35, 110, 97, 10));
    m_privateShare = label(1009, QStringLiteral("100 MB"), DluRect(133, 112, 34, 8));
    edit(1005, DluRect(168, 108, 52, 12));
    spin(1007, DluRect(220, 106, 11, 14), 100000);

    group(QT_TR_NOOP("KVFS Directories"), DluRect(7, 142, 306, 182));
    label(0, tr("DIRECTORY NAME"), DluRect(31, 158, 90, 8));
    label(0, tr("CAPACITY(%)"), DluRect(232, 158, 60, 8));
    // Every one of the kRows rows is built, but only the first three are visible. Row 0 uses id
    // 1032 for its size label and 1025 for its spin box; each later row i uses 1037+i and 1032+i,
    // the same scheme CapacityRule looks up.
    for (int i = 0; i < PartitionPlan::kRows; ++i) {
        const int y = 172 + 22 * i;
        const bool shown = i < 3;
        QWidget* row[] = {
            edit(1018 + i, DluRect(27, y, 96, 14)),
            label(i == 0 ? 1032 : 1037 + i, QStringLiteral("0 MB"), DluRect(129, y + 3, 96, 10)),
            edit(1026 + i, DluRect(229, y, 43, 14)),
            spin(i == 0 ? 1025 : 1032 + i, DluRect(275, y, 11, 14), 100),
        };
        for (QWidget* w : row) {
            w->setVisible(shown);
        }
    }
    m_rule = label(1043, tr("OK, You can format this drive."), DluRect(36, 307, 254, 8));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(Name(1012));
    m_progress->setGeometry(DluRect(12, 345, 189, 14));
    m_progress->setTextVisible(false);
    m_status = label(1044, tr("Ready..."), DluRect(15, 333, 189, 8));
    m_format = button(1010, QT_TR_NOOP("FORMAT"), DluRect(203, 343, 59, 18));
    connect(m_format, &QPushButton::clicked, this, &CKVFSFormatterDlg::OnClickFormat);
    m_close = button(1, QT_TR_NOOP("CLOSE"), DluRect(263, 343, 50, 18));
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &CKVFSFormatterDlg::OnClickClose);

    for (QWidget* w : m_planControls) {
        w->setEnabled(false);  // the plan is fixed and only shown
    }
    // The filter goes on every child that exists at this point, so IsSwallowedKey sees keys before
    // any of these controls does.
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

// Emits busyChanged true from OnStart and false from CLOSE; any non-zero value counts as busy.
void CKVFSFormatterDlg::SendBusy(int busy) {
    emit busyChanged(busy != 0);
}

void CKVFSFormatterDlg::OnStart() {
    SendBusy(1);
    ListCards();
    ApplySelection();
    CapacityRule();
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    EnableAfterListing();
}

// Replaces m_drives with a fresh listing and resets m_selected to the entry of the open disk, or
// to 0. With no cards, a placeholder item sits at index 0 while m_selected is also 0, and
// ApplySelection's bounds check then treats this as no card.
void CKVFSFormatterDlg::ListCards() {
    const FormatCardList cards = ListFormattableCards();
    m_drives = cards.drives;
    const QStringList& refused = cards.refused;
    m_selected = PreferredCard(m_drives, m_openDisk);
    m_list->clear();
    if (m_drives.empty()) {
        m_list->addItem(tr("Insert SD-CARD then reload..."));
        m_capacity->setText(tr("No Selected storage"));
        // Cards are there but may not be written: say why instead of an empty list.
        if (!refused.isEmpty()) {
            CQELDialogs::Message(
                this, windowTitle(),
                tr("The card cannot be opened for writing.\nFormatting a card needs administrator "
                   "rights or the system's disk service (UDisks2), which asks for them.\n%1")
                    .arg(refused.join(QStringLiteral("\n"))),
                CQELDialogs::Error);
        }
    } else {
        for (const FormatDriveEntry& entry : m_drives) {
            m_list->addItem(entry.displayText);
        }
    }
    m_list->setCurrentIndex(m_drives.empty() ? 0 : m_selected);
}

void CKVFSFormatterDlg::ApplySelection() {
    const bool card = m_selected >= 0 && m_selected < static_cast<int>(m_drives.size());
    // sizeKiB times 2 gives 512-byte sectors, so 1,000,000 KiB becomes 2,000,000 sectors. With no
    // card, the plan is built for 0 sectors.
    const uint64_t sectors = card ? m_drives[static_cast<size_t>(m_selected)].sizeKiB * 2 : 0;
    m_plan = PartitionPlan::For(card, sectors);
    // The FAT box is ticked only for a real card; the private one is always ticked.
    findChild<QCheckBox*>(Name(1002))->setChecked(card);
    findChild<QCheckBox*>(Name(1003))->setChecked(true);
    if (card) {
        // totalMB is shown again in GB with two decimals, so 3840 MB reads 3.75 GB. Without a
        // card, the capacity text stays as ListCards set it.
        const QString text = tr("%1 (%2 MB, %3 GB) storage selected")
                                 .arg(m_drives[static_cast<size_t>(m_selected)].root)
                                 .arg(m_plan.totalMB)
                                 .arg(static_cast<double>(m_plan.totalMB) / 1024.0, 0, 'f', 2);
        m_capacity->setToolTip(text);
        m_capacity->setText(text);
    }
}

void CKVFSFormatterDlg::CapacityRule() {
    // A plan with neither a total nor a FAT size counts as no card, and its row labels then read 0
    // MB instead of a size and file count.
    const bool card = m_plan.totalMB > 0 || m_plan.fatMB > 0;
    m_fatShare->setText(QString::asprintf("%.2lf %%", static_cast<double>(m_plan.fatShare)));
    findChild<QLineEdit*>(Name(1004))->setText(QStringLiteral("%1 MB").arg(m_plan.fatMB));
    // Sizes are clamped to the int range before they reach the spin boxes.
    findChild<QSpinBox*>(Name(1006))->setValue(static_cast<int>(std::min<int64_t>(m_plan.fatMB, INT_MAX)));
    m_privateShare->setText(QString::asprintf("%.2lf %%", static_cast<double>(m_plan.privateShare)));
    findChild<QLineEdit*>(Name(1005))->setText(QStringLiteral("%1 MB").arg(m_plan.privateMB));
    findChild<QSpinBox*>(Name(1007))->setValue(static_cast<int>(std::clamp<int64_t>(m_plan.privateMB, 0, INT_MAX)));
    for (int i = 0; i < PartitionPlan::kRows; ++i) {
        const DirectoryQuota& row = m_plan.rows[static_cast<size_t>(i)];
        findChild<QLineEdit*>(Name(1018 + i))->setText(QString::fromStdString(row.name));
        findChild<QLineEdit*>(Name(1026 + i))->setText(QString::asprintf("%d %%", row.percent));
        findChild<QSpinBox*>(Name(i == 0 ? 1025 : 1032 + i))->setValue(row.percent);
        // A row label shows the row's size and, in parentheses, its file count, such as 512 MB
        // (40).
        findChild<QLabel*>(Name(i == 0 ? 1032 : 1037 + i))
            ->setText(card ? QStringLiteral("%1 MB (%2)").arg(row.sizeMB).arg(row.fileCount)
                           : QStringLiteral("  0 MB"));
    }
    m_rule->setText(RuleText(m_plan));
    // FORMAT needs a plan that allows it, no run under way, and no finished run since the last
    // Reload.
    m_format->setEnabled(m_plan.canFormat && !m_run.running() && !m_runFinished);
}

QString CKVFSFormatterDlg::RuleText(const PartitionPlan& plan) {
    // Exceeded and Lacked both show the plan's percentSum next to the demand for 100%.
    switch (plan.rule) {
    case PartitionPlan::Rule::Exceeded:
        return tr("Capacity Exceeded(%1 %),  MUST BE 100% !!").arg(plan.percentSum);
    case PartitionPlan::Rule::Lacked:
        return tr("Capacity Lacked(%1 %),  MUST BE 100% !!").arg(plan.percentSum);
    case PartitionPlan::Rule::TooLarge:
        return tr("Capacity Exceeded: the card is larger than 2 TB, the most the recorder can use.");
    case PartitionPlan::Rule::Ok:
        break;
    }
    return tr("OK, You can format this drive.");
}

// Re-enables the list, Reload and CLOSE after a listing; FORMAT follows the same rule as in
// CapacityRule.
void CKVFSFormatterDlg::EnableAfterListing() {
    m_list->setEnabled(true);
    m_reload->setEnabled(true);
    m_close->setEnabled(true);
    m_format->setEnabled(m_plan.canFormat && !m_run.running() && !m_runFinished);
}

void CKVFSFormatterDlg::OnClickReload() {
    // Clearing m_runFinished here is what lets FORMAT be enabled again after a run.
    m_runFinished = false;
    ListCards();
    ApplySelection();
    CapacityRule();
    EnableAfterListing();
}

void CKVFSFormatterDlg::OnClickClose() {
    SendBusy(0);
    done(QDialog::Accepted);
}

void CKVFSFormatterDlg::OnClickFormat() {
    // Returns without a word when no real card is selected or the plan forbids formatting.
    if (m_selected < 0 || m_selected >= static_cast<int>(m_drives.size()) || !m_plan.canFormat) {
        return;
    }
    // The question names the card, so a wrong selection is seen before anything is erased.
    const FormatDriveEntry& chosen = m_drives[static_cast<size_t>(m_selected)];
    // The size in GB is the KiB divided twice by 1024, so 15,558,144 KiB reads 14.84 GB.
    const QString card = QStringLiteral("%1  %2 GB  (%3)")
                             .arg(chosen.displayText)
                             .arg(static_cast<double>(chosen.sizeKiB) / 1024.0 / 1024.0, 0, 'f', 2)
                             .arg(QFile::decodeName(chosen.diskPath));
    const QMessageBox::StandardButton answer = CQELDialogs::Message(
        this, windowTitle(),
        tr("All data will be erased. Do you want to continue?\n%1").arg(card),
        CQELDialogs::Question, QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) {
        return;
    }
    // A card in use keeps its partitions mounted: they are unmounted first, and a card that
    // stays busy is not touched.
    const FormatDriveEntry& entry = m_drives[static_cast<size_t>(m_selected)];
    const std::string disk = entry.diskPath.toStdString();
    std::string busy;
    // When unmounting fails, busy holds what keeps the card in use, and the card is not opened.
    if (!UnmountCard(disk, &busy)) {
        CQELDialogs::Message(this, windowTitle(),
                             tr("The card is in use (%1) and cannot be formatted. Close what uses it and try again.")
                                 .arg(QString::fromStdString(busy)),
                             CQELDialogs::Error);
        return;
    }
    // Opened here, where the disk service may ask the user; the worker writes through it.
    const CardDevice device = OpenCardDevice(disk, true);
    if (device.fd < 0) {
        CQELDialogs::Message(this, windowTitle(),
                             tr("The card cannot be opened for writing.\n%1").arg(QString::fromStdString(device.error)),
                             CQELDialogs::Error);
        return;
    }
    // The list and all three buttons stay disabled until OnFormatEnded. m_run takes over device.fd
    // and closes it when the run ends.
    for (QWidget* w : {static_cast<QWidget*>(m_list), static_cast<QWidget*>(m_reload),
                       static_cast<QWidget*>(m_format), static_cast<QWidget*>(m_close)}) {
        w->setEnabled(false);
    }
    // The size and identity recorded at listing time go with the run, so the worker can compare
    // them with the disk it writes.
    m_run.Start(device.fd, entry.diskPath, m_plan.fatMB,
                ChosenCard{entry.sizeKiB, static_cast<uint64_t>(entry.device),
                           static_cast<uint64_t>(entry.inode)});
}

void CKVFSFormatterDlg::OnFormatStep(FormatStep step) {
    // The step's value indexes kSteps directly, so the second step sets the bar to 25. The value
    // must stay below the table's six entries.
    const int index = static_cast<int>(step);
    m_status->setText(tr(kSteps[index].status));
    m_progress->setValue(kSteps[index].progress);
    emit stepDone(step);
}

void CKVFSFormatterDlg::OnFormatEnded(const FormatOutcome& outcome) {
    // m_runFinished keeps FORMAT disabled. After a success it also makes OnDriveChange ignore
    // notifications until Reload.
    m_runFinished = true;
    m_formatSucceeded = outcome.ok();
    if (outcome.ok()) {
        m_status->setText(tr("Format Completed. Please reload drive list."));
        m_progress->setValue(100);
        m_list->setEnabled(true);
        m_reload->setEnabled(true);
        m_close->setEnabled(true);
        m_format->setEnabled(false);
        CQELDialogs::Message(this, windowTitle(), tr("Format Completed."),
                             CQELDialogs::Information);
        emit runEnded(outcome.failure);
        return;
    }
    // After a failure only CLOSE stays enabled. The failure's text becomes the status, and the
    // outcome's detail its tool tip.
    m_status->setText(tr(ErrorText(outcome.failure)));
    m_status->setToolTip(QString::fromStdString(outcome.detail));
    m_list->setEnabled(false);
    m_reload->setEnabled(false);
    m_format->setEnabled(false);
    m_close->setEnabled(true);
    emit runEnded(outcome.failure);
}

void CKVFSFormatterDlg::OnDriveNotify(long eventCode, const QString& path) {
    // Handled once the monitor's own work for the event is done.
    QMetaObject::invokeMethod(
        this, [this, eventCode, path] { OnDriveChange(eventCode, path); }, Qt::QueuedConnection);
}

// Inserted or added media reload at once when the list is empty, and otherwise only if the user
// agrees. A removal matters only when it is the selected card.
void CKVFSFormatterDlg::OnDriveChange(long long eventCode, const QString& path) {
    // During a run, and after a good one until "Reload", the list stays as it is.
    if (m_run.running() || (m_runFinished && m_formatSucceeded)) {
        return;
    }
    if (eventCode == kDriveEventMediaInserted || eventCode == kDriveEventDriveAdded) {
        if (!m_drives.empty() &&
            CQELDialogs::Message(this, windowTitle(),
                                 tr("NEW MEDIA or DRIVE detected.\nReload ?"),
                                 CQELDialogs::Question, QMessageBox::Yes | QMessageBox::No) !=
                QMessageBox::Yes) {
            return;
        }
        ListCards();
        ApplySelection();
        CapacityRule();
    } else if (eventCode == kDriveEventMediaRemoved || eventCode == kDriveEventDriveRemoved) {
        if (m_drives.empty() || m_selected < 0 || m_selected >= static_cast<int>(m_drives.size())) {
            return;
        }
        const FormatDriveEntry& selected = m_drives[static_cast<size_t>(m_selected)];
        const QString root = selected.root;
        // The removed path matches the selected card by its root, by its root without the trailing
        // '/' (/media/card against /media/card/), or by its disk node. Any other removal is
        // ignored.
        if (path != root && path + '/' != root && path != QString::fromLocal8Bit(selected.diskPath)) {
            return;
        }
        CQELDialogs::Message(
            this, windowTitle(),
            tr("Selected drive has been removed. Reload drive list in Format window."),
            CQELDialogs::Information);
        ListCards();
        ApplySelection();
        CapacityRule();
    }
}

bool CKVFSFormatterDlg::event(QEvent* event) {
    if (IsSwallowedKey(event)) {
        return true;
    }
    return QDialog::event(event);
}

// Alt+F4, Escape, Return, Enter, Space and Cancel never reach a control: the dialog closes only
// through "CLOSE" and no button is pressed with the keyboard.
bool CKVFSFormatterDlg::IsSwallowedKey(const QEvent* event) const {
    // ShortcutOverride is caught as well, so these keys are not taken as shortcuts before the key
    // press arrives.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Cancel:
        return true;
    case Qt::Key_F4:
        // F4 is swallowed only while Alt is held; F4 alone passes through.
        return (key->modifiers() & Qt::AltModifier) != 0;
    default:
        return false;
    }
}

bool CKVFSFormatterDlg::eventFilter(QObject* watched, QEvent* event) {
    // The same test is applied to every child that the filter was installed on.
    if (IsSwallowedKey(event)) {
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CKVFSFormatterDlg::keyPressEvent(QKeyEvent* event) {
    // Swallowed keys never reach QDialog's own handling, which would otherwise press the default
    // button or reject the dialog.
    if (!IsSwallowedKey(event)) {
        QDialog::keyPressEvent(event);
    }
}

void CKVFSFormatterDlg::closeEvent(QCloseEvent* event) {
    event->ignore();  // only "CLOSE" closes
}

// Left empty so that anything that would reject the dialog does nothing; closing goes through
// done() in OnClickClose.
void CKVFSFormatterDlg::reject() {}

}  // namespace zk
