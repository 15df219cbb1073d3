/*
 * Builds and runs the viewer's frameless main window. The constructor's OnInitDialog makes the
 * four video panes, the drive monitor, the file manager, the player, the session and the map view,
 * then calls BuildSkin. BuildSkin registers every control with m_layouts under a normal and a
 * full-screen rectangle and connects each button to its handler. paintEvent draws a cached skin
 * pixmap that ComposeBackground rebuilds only when kRebuildBackground is set or the size changes.
 * The destructor stops the evidence and save-all workers before it releases the session and the
 * player.
 */
#include "mainwnd/ZkViewerDlg.h"

#include "core/config/ViewerConfig.h"
#include "core/log/DebugLog.h"
#include "drivingdata/GSensorGraph.h"
#include "ui/map/QELMapView.h"
#include "core/folders/AppFolders.h"
#include "platform/DriveMonitor.h"
#include "playback/view/QELVideoView.h"
#include "ui/shell/BodyDrag.h"
#include "ui/shell/QELDialogs.h"
#include "ui/skin/QELButton.h"
#include "ui/skin/QELMemDC.h"
#include "ui/skin/QELSlider.h"
#include "ui/skin/QELText.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

using namespace zk;

namespace {

// The fixed client size in normal mode; BuildSkin applies it and centres the window by it.
constexpr int kClientWidth = 1026;
constexpr int kClientHeight = 770;

// Returns an empty string when the configuration leaves text untouched, which is why
// PrepareFileManager keeps its own defaults on an empty result.
QString LanguageString(const char* id) {
    QString text;
    CViewerConfig::GetInstance()->GetString(id, text);
    return text;
}

// One button of the control table.
struct ButtonSpec {
    // Which button this row makes; MakeButton files it under this key in m_buttons.
    CZkViewerDlg::Control id;
    // Skin bitmap IDs, passed to LoadStateBitmaps in this order, followed by normal twice more.
    int normal, pressed, hover, disabled;
    const char* tip;  // language string ID, or the fixed text of the recovery button
    // Key of the control in the layout registry.
    int layoutId;
    // Geometry in the 1026 x 770 normal window.
    QRect rect;
    uint32_t flags;
    QPoint full;  // anchored position in full screen
    bool enabled;
};

constexpr uint32_t kRight = kAnchorRight | 0x8;     // "flags 10"
constexpr uint32_t kCentre = kAnchorCentreX | 0x10;  // "flags 20": x = W/2 + x, y = H - y

using C = CZkViewerDlg::Control;
// Top-row buttons step 40 px leftwards from x = 986 (986, 946, ... 546), and the transport row
// steps 40 px rightwards from x = 20 at y = 490. The right-anchored full-screen x values step by
// 40 as well (Close 40, Minimize 80, Swap 120, FullScreen 160). Rows with flags 0 and no full
// point get the full rectangle QRect((0, 0), size). Settings, Format and Save start disabled.
const ButtonSpec kButtons[] = {
    {C::Close, 316, 317, 315, 0, "MAIN_BTIP_CLOSE", 2003, {986, 10, 30, 30}, kRight, {40, 10}, true},
    {C::Minimize, 319, 324, 318, 0, "MAIN_BTIP_MINIMIZE", 2002, {946, 10, 30, 30}, kRight, {80, 10}, true},
    {C::Recovery, 473, 476, 474, 475, nullptr, 2022, {906, 10, 30, 30}, 0, {}, true},
    {C::Settings, 326, 327, 325, 329, "MAIN_BTIP_SETTING", 2015, {866, 10, 30, 30}, 0, {}, false},
    {C::Format, 433, 434, 432, 431, "MAIN_BTIP_FORMAT", 2021, {826, 10, 30, 30}, 0, {}, false},
    {C::MapView, 336, 337, 335, 334, "MAIN_BTIP_MAPVIEW", 2024, {786, 10, 30, 30}, 0, {}, true},
    {C::Swap, 436, 435, 437, 438, "MAIN_BTIP_CHANGEVIEW", 2023, {746, 10, 30, 30}, kRight, {120, 10}, true},
    {C::FullScreen, 446, 447, 445, 444, "MAIN_BTIP_FULLSCR", 2000, {706, 10, 30, 30}, kRight, {160, 10}, true},
    {C::Zoom, 419, 424, 418, 417, "MAIN_BTIP_ZOOM", 2020, {666, 10, 30, 30}, 0, {}, true},
    {C::Capture, 344, 345, 339, 338, "MAIN_BTIP_CAPTURE", 2016, {626, 10, 30, 30}, 0, {}, true},
    {C::Save, 348, 349, 354, 346, "MAIN_BTIP_SAVE", 2019, {586, 10, 30, 30}, 0, {}, false},
    {C::Open, 309, 314, 308, 355, "MAIN_BTIP_OPEN", 2010, {546, 10, 30, 30}, 0, {}, true},
    {C::Previous, 359, 358, 364, 365, "MAIN_BTIP_PREV", 2004, {20, 490, 30, 30}, kCentre, {-188, 60}, true},
    {C::Back, 395, 394, 396, 397, "MAIN_BTIP_BACKSEC", 2008, {60, 490, 30, 30}, kCentre, {-88, 60}, true},
    {C::Play, 367, 366, 368, 369, "MAIN_BTIP_PLAY", 2005, {100, 490, 30, 30}, kCentre, {12, 60}, true},
    {C::Forward, 387, 386, 388, 389, "MAIN_BTIP_FWSEC", 2009, {140, 490, 30, 30}, kCentre, {112, 60}, true},
    {C::Next, 379, 378, 384, 385, "MAIN_BTIP_NEXT", 2007, {180, 490, 30, 30}, kCentre, {212, 60}, true},
    {C::Sound, 409, 691, 414, 0, "MAIN_BTIP_VOLUME", 2017, {356, 730, 20, 20}, kCentre, {137, 95}, true},
};

// The catalogue's folder browser and save dialog, through the one seam tests answer.
class ShellDialogs : public IQELShell {
public:
    // The owner becomes the parent of each dialog; the browse title and the save caption are
    // passed through as given.
    explicit ShellDialogs(QWidget* owner) : m_owner(owner) {}
    std::optional<QString> BrowseForFolder(const QString& title) override {
        return CQELDialogs::BrowseForFolder(m_owner, title, QString());
    }
    std::optional<QString> SaveFileName(const QString& suggested, const QString& filter) override {
        return CQELDialogs::SaveFileName(m_owner, QString(), suggested, filter);
    }

private:
    QWidget* m_owner;
};

}  // namespace

// The window has no frame, so moving it and closing it are left to the skin.
CZkViewerDlg::CZkViewerDlg(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("102"));
    // A press on the skin itself moves the caption-less window, except in full screen.
    new CBodyDrag(this, [this] { return (m_viewFlags & kDraggable) != 0; });
    OnInitDialog();
}

// Both workers are joined before the session and the player go, because they may still call back
// into the window.
CZkViewerDlg::~CZkViewerDlg() {
    // An evidence package still being made stops and removes what it wrote.
    if (m_evidenceCancel) {
        *m_evidenceCancel = true;
    }
    if (m_evidenceWorker.joinable()) {
        m_evidenceWorker.join();
    }
    // So does saving all, between two files.
    if (m_exportWorker.joinable()) {
        // Stopping is set under m_exportMutex so the worker's wait in OnWindowThread cannot check
        // its predicate between the store and the notify and sleep on. A worker blocked there
        // therefore wakes, and join can return.
        m_fileManager.RequestCancel();
        {
            std::lock_guard lock(m_exportMutex);
            m_exportStopping = true;
        }
        m_exportCaughtUp.notify_all();
        m_exportWorker.join();
    }
    // The session is reset before the player is closed, because the session drives the player.
    m_session.reset();
    m_player.Close();
}

// Restores a minimized window first; raising and activating alone would leave it minimized.
void CZkViewerDlg::BringToFront() {
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
}

void CZkViewerDlg::OnInitDialog() {
    // A start-up line for the debug log, written at once by WriteDebugLog.
    g_logMessage = QStringLiteral("[%1, %2] [%3]")
                       .arg(QStringLiteral("CZkViewerDlg::OnInitDialog"))
                       .arg(211)
                       .arg(QStringLiteral("ZKViewer Started..."));
    WriteDebugLog();
    setWindowTitle(QStringLiteral("ZKVIEWER"));
    // The panes exist before the player is attached to them.
    for (int i = 0; i < 4; ++i) {
        // The panes must exist before m_player.Attach and before BuildSkin registers them.
        m_panes[static_cast<size_t>(i)] = new CQELVideoView(this);
    }
    // Object names of panes 0 to 3 in that order.
    static const int kPaneIds[4] = {1155, 1157, 1158, 1156};
    for (int i = 0; i < 4; ++i) {
        m_panes[static_cast<size_t>(i)]->setObjectName(QString::number(kPaneIds[i]));
    }
    // Drive and medium changes.
    auto* monitor = new CDriveMonitor(this);
    // A monitor that did not start is only logged; the window still opens, without drive notices.
    if (!monitor->isActive()) {
        DeveloperPrint("Shell notification failed\n");
    }
    connect(monitor, &CDriveMonitor::driveNotify, this, &CZkViewerDlg::OnDriveNotify);
    PrepareFileManager();
    // Only panes 0 and 1 take video; panes 2 and 3 are always kept at an empty rectangle by
    // LayoutVideoPanes.
    m_player.Attach(m_panes[0], m_panes[1]);
    m_player.setParseOption(false);
    ConnectSession();
    CheckOutsideFilters();
    m_mapView = new CQELMapView(this);
    m_mapView->setObjectName(QStringLiteral("1106"));
    m_mapView->setGeometry(QRect());
    // m_session is dereferenced here, so it must exist by this point. The page reads the session's
    // text data when it shows positions.
    m_mapView->LoadMapPage(&m_session->textData(), DataFilePath(QStringLiteral("mapView2.htm")),
                           CViewerConfig::GetInstance()->mapService());
    // The map may take the second camera's place only once it has a page.
    connect(m_mapView, &CQELMapView::mapPageChecked, this, [this] {
        // With no recording open, ChannelCount would empty every pane anyway, so no layout pass is
        // made.
        if (m_session->open()) {
            LayoutVideoPanes(ChannelCount());
        }
    });
    // Comes after the map view exists, because BuildSkin registers it under layout ID 6000.
    BuildSkin(kClientWidth, kClientHeight);
    ResetPlayer();
}

void CZkViewerDlg::PrepareFileManager() {
    // The window owns the shell through m_shell; the file manager gets only the raw pointer, so
    // the window must outlive its use.
    m_shell = std::make_unique<ShellDialogs>(this);
    m_fileManager.SetOwner(this);
    // Saving all reports from its worker, and waits each time until the window has shown it
    // and taken what came before, so an Escape pressed during a copy stops the next one.
    m_fileManager.SetExportProgress(
        [this](int done) { OnWindowThread([this, done] { m_progress->setValue(done); }); });
    // An empty call whose only use is the wait: the worker goes on only after the window has
    // processed every event queued before it.
    m_fileManager.SetBetweenExports([this] { OnWindowThread([] {}); });
    m_fileManager.SetShell(m_shell.get());
    const CViewerConfig& config = *CViewerConfig::GetInstance();
    // Folders and extensions are added in the configuration's index order; a count of zero adds
    // none.
    for (int i = 0; i < config.folderCount(); ++i) {
        FolderEntry entry;
        config.GetFolderEntry(i, entry);
        m_fileManager.AddFolder(entry.name);
    }
    for (int i = 0; i < config.extensionCount(); ++i) {
        QString extension;
        config.GetExtension(i, extension);
        m_fileManager.AddExtension(extension);
    }
    const QString title = LanguageString("COMM_SEL_FOLDER");
    if (!title.isEmpty()) {
        m_fileManager.SetBrowseTitle(title);
    }
    const QString label = LanguageString("SELDRV_COMBO_DESKTOP");
    if (!label.isEmpty()) {
        m_fileManager.SetBrowseLabel(label);
    }
    // Each recursion setting is one bit of the configuration flags, read separately for drives and
    // for folders.
    m_fileManager.SetDescendOnDrives((config.flags() & CViewerConfig::FLAG_RECURSIVE_REMOVAL) != 0);
    m_fileManager.SetDescendInFolders((config.flags() & CViewerConfig::FLAG_RECURSIVE_DESKTOP) != 0);
}

// Must be called from a thread other than the window's, since the wait blocks until the window
// thread runs the posted call. Each call takes the next ticket, so the first is asked = 1 and
// returns once m_exportTaken >= 1. Because the call is queued, any key press already posted runs
// before it.
void CZkViewerDlg::OnWindowThread(const std::function<void()>& call) {
    std::unique_lock lock(m_exportMutex);
    const uint64_t asked = ++m_exportAsked;
    QMetaObject::invokeMethod(
        this,
        [this, asked, call] {
            call();
            {
                std::lock_guard taken(m_exportMutex);
                // max keeps m_exportTaken from moving back if an older ticket is processed after a
                // newer one.
                m_exportTaken = std::max(m_exportTaken, asked);
            }
            m_exportCaughtUp.notify_all();
        },
        Qt::QueuedConnection);
    // The wait releases m_exportMutex while it sleeps, so the posted call can take it;
    // m_exportStopping from the destructor also ends the wait.
    m_exportCaughtUp.wait(lock, [&] { return m_exportTaken >= asked || m_exportStopping; });
}

void CZkViewerDlg::CheckOutsideFilters() {
    m_executableDirectory = GetModuleFolder();
    const int result = m_player.CheckFilters();
    // Only results -1 and -2 raise a message; any other result is accepted silently.
    if (result == -1 || result == -2) {
        CQELDialogs::Message(this, windowTitle(),
                             LanguageString(result == -1 ? "MAIN_MSG_NO_SRCFILTER"
                                                         : "MAIN_MSG_NO_VIDFILTER"),
                             CQELDialogs::Error);
    }
}

// button(id) uses map::at, so it works only for IDs that went through here; a second call with the
// same ID replaces the stored pointer.
CQELButton* CZkViewerDlg::MakeButton(Control id) {
    auto* button = new CQELButton(this);
    button->setObjectName(QString::number(static_cast<int>(id)));
    m_buttons[id] = button;
    return button;
}

void CZkViewerDlg::BuildSkin(int width, int height) {
    // Once only: a second call finds the registry filled and changes nothing.
    if (!m_layouts.empty()) {
        return;
    }
    m_viewMode = 0;
    setFixedSize(width, height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // For example, an available area of (0, 0, 1920, 1080) has centre (959, 539), so the
        // window's top-left becomes (959 − 513, 539 − 385) = (446, 154).
        move(screen->availableGeometry().center() - QPoint(width / 2, height / 2));
    }
    constexpr uint32_t kPaneFlags = 0x40000009;
    for (int i = 0; i < 4; ++i) {
        // Pane 0 goes to the main rectangle and pane 1 to the small one; panes 2 and 3 have no
        // normal place.
        const QRect normal = i == 0 ? m_mainRect : (i == 1 ? m_smallRect : QRect());
        m_layouts.RegisterLayout(1000 + i, m_panes[static_cast<size_t>(i)], kPaneFlags, normal,
                                 m_fullVideo);
    }
    for (const ButtonSpec& b : kButtons) {
        CQELButton* button = MakeButton(b.id);
        button->LoadStateBitmaps(b.normal, b.pressed, b.hover, b.disabled, b.normal, b.normal);
        // A row with no tip ID carries a fixed text instead of a language string.
        button->SetTipText(b.tip ? LanguageString(b.tip) : tr("영상복구"));
        button->setEnabled(b.enabled);
        // The full-screen rectangle is the row's anchor point with the same size as the normal
        // rectangle.
        m_layouts.RegisterLayout(b.layoutId, button, b.flags, b.rect,
                                 QRect(b.full, b.rect.size()));
    }
    // The G-sensor window's button, on the strip's frame beside the plot (the strip is not
    // drawn in full screen, and neither is its button).
    CQELButton* gsensor = MakeButton(Control::GSensor);
    gsensor->LoadStateBitmaps(700, 701, 702, 703, 700, 700);
    gsensor->SetTipText(tr("G-Sensor 그래프"));
    gsensor->setEnabled(false);
    // Starts disabled, and has an empty full-screen rectangle.
    m_layouts.RegisterLayout(7000, gsensor, kHiddenInFull, {663, 539, 30, 30}, QRect());
    using C = Control;
    // Each listed button is connected to one handler. FullScreen is left out because its one
    // button either enters or leaves, depending on m_viewMode.
    const std::pair<Control, void (CZkViewerDlg::*)()> kCommands[] = {
        {C::Minimize, &CZkViewerDlg::OnClickMinimize}, {C::Close, &CZkViewerDlg::OnClickClose},
        {C::Open, &CZkViewerDlg::OnClickOpen},         {C::Play, &CZkViewerDlg::OnClickPlay},
        {C::Previous, &CZkViewerDlg::OnClickPrevious}, {C::Next, &CZkViewerDlg::OnClickNext},
        {C::Back, &CZkViewerDlg::OnClickBack},         {C::Forward, &CZkViewerDlg::OnClickForward},
        {C::Sound, &CZkViewerDlg::OnClickSound},       {C::Swap, &CZkViewerDlg::OnClickSwap},
        {C::MapView, &CZkViewerDlg::OnClickMapView},   {C::Settings, &CZkViewerDlg::OnClickSettings},
        {C::Format, &CZkViewerDlg::OnClickFormat},     {C::GSensor, &CZkViewerDlg::OnClickGSensor},
        {C::Zoom, &CZkViewerDlg::OnClickZoom},         {C::Recovery, &CZkViewerDlg::OnClickRecovery},
        {C::Save, &CZkViewerDlg::OnClickSave},         {C::Capture, &CZkViewerDlg::OnClickCapture},
    };
    for (const auto& [id, handler] : kCommands) {
        connect(button(id), &CQELButton::clicked, this, handler);
    }
    connect(button(Control::FullScreen), &CQELButton::clicked, this, [this] {
        m_viewMode != 0 ? LeaveFullScreen() : EnterFullScreen();
    });

    m_seek = new CQELSlider(this, 1002);
    m_seek->setObjectName(QStringLiteral("1002"));
    m_seek->LoadTrackBitmaps(356, 357);
    m_seek->m_drawFocusFrame = false;
    // Handled once the slider's own event is done, as a posted notice would be.
    connect(m_seek, &CQELSlider::changed, this, [this] { OnSliderChanged(m_seek); },
            Qt::QueuedConnection);
    // The seek bar's full-screen rectangle is wider than its normal one (1145 px against 532 px).
    m_layouts.RegisterLayout(0, m_seek, kCentre, {32, 460, 532, 20}, {-624, 133, 1145, 20});

    m_time = new CQELText(this);
    m_time->setObjectName(QStringLiteral("1021"));
    m_time->setText(QStringLiteral("00:00 / 00:00"));
    m_time->m_textColor = QColor(169, 169, 169);
    m_time->m_fontFace = QStringLiteral("Arial");
    m_time->m_fontSize = 10;
    m_layouts.RegisterLayout(3000, m_time, kCentre, {582, 462, 100, 20}, {526, 130, 100, 20});

    auto icon = [this](int id, int picture, int layoutId, QRect rect, QPoint full) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::number(id));
        label->setPixmap(LoadSkinBitmap(picture));
        m_layouts.RegisterLayout(layoutId, label, kCentre, rect, QRect(full, rect.size()));
    };
    // Each slider is given its own range and reports through OnSliderChanged with itself as the
    // argument, queued like the seek bar.
    auto slider = [this](int id, int layoutId, QRect rect, QPoint full, int minimum, int maximum) {
        auto* s = new CQELSlider(this, id);
        s->setObjectName(QString::number(id));
        s->LoadTrackBitmaps(405, 399);
        s->LoadKnobBitmaps(694, 695);
        s->m_drawFocusFrame = false;
        s->m_minimum = minimum;
        s->m_maximum = maximum;
        connect(s, &CQELSlider::changed, this, [this, s] { OnSliderChanged(s); },
                Qt::QueuedConnection);
        m_layouts.RegisterLayout(layoutId, s, kCentre, rect, QRect(full, rect.size()));
        return s;
    };
    icon(1116, 407, 4001, {20, 730, 20, 20}, {-273, 95});
    // Speed runs 1 to 10, brightness −50 to 50 and volume 0 to 100.
    m_speed = slider(1003, 1, {50, 730, 108, 20}, {-248, 95}, 1, 10);
    icon(1113, 408, 4000, {188, 730, 20, 20}, {-68, 95});
    m_brightness = slider(1112, 3, {218, 730, 108, 20}, {-43, 95}, -50, 50);
    m_volume = slider(1004, 2, {386, 730, 108, 20}, {162, 95}, 0, 100);

    // The map view: moved by the layout, never shown or hidden by it.
    m_layouts.RegisterLayout(6000, m_mapView, kMoveOnly, QRect(), QRect());

    static const char* const kTypes[] = {QT_TR_NOOP("전  체"), QT_TR_NOOP("상  시"),
                                         QT_TR_NOOP("이벤트"), QT_TR_NOOP("주  차")};
    // Four radios in one row 80 px apart, at x = 710, 790, 870 and 950. They start hidden and are
    // all connected to the same OnTypeFilter.
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(tr(kTypes[i]), this);
        radio->setObjectName(QString::number(1244 + i));
        radio->setGeometry(710 + 80 * i, 310, 80, 20);
        radio->setStyleSheet(QStringLiteral("color: rgb(254, 254, 254); background: transparent;"));
        radio->hide();
        m_typeRadios[static_cast<size_t>(i)] = radio;
    }
    // The first type is checked from the start, so one radio is always selected.
    m_typeRadios[0]->setChecked(true);
    for (QRadioButton* radio : m_typeRadios) {
        connect(radio, &QRadioButton::clicked, this, &CZkViewerDlg::OnTypeFilter);
    }

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("1013"));
    m_list->setRootIsDecorated(false);
    // The three column widths, 180 + 85 + 55 = 320, fill the list's 320 px width exactly.
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({tr("파일이름"), tr("날짜"), tr("크기")});
    m_list->setColumnWidth(0, 180);
    m_list->setColumnWidth(1, 85);
    m_list->setColumnWidth(2, 55);
    m_list->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    m_list->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    m_list->header()->setSectionsClickable(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setTextElideMode(Qt::ElideMiddle);  // a name too long for the list keeps its time
    m_list->setAllColumnsShowFocus(true);
    // Black, with the selected row black on amber also when the list has no focus.
    m_list->setStyleSheet(QStringLiteral(
        "QTreeWidget { background: black; color: rgb(255, 255, 255); border: none; }"
        "QTreeWidget::item:selected, QTreeWidget::item:selected:!active "
        "{ background: rgb(230, 171, 40); color: black; }"
        "QHeaderView::section { background: rgb(29, 34, 40); color: rgb(169, 169, 169); "
        "border: none; padding: 2px; }"));
    // Its full-screen rectangle is empty.
    m_layouts.RegisterLayout(5000, m_list, 0, {703, 340, 320, 410}, QRect());
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        OnListDoubleClicked(m_list->indexOfTopLevelItem(item));
    });
    // Menu "영상변환" on the list, so saving all recordings can be reached.
    auto* menu = new QMenu(tr("영상변환"), this);
    menu->setObjectName(QStringLiteral("304"));
    menu->addAction(tr("개별 변환"), this, &CZkViewerDlg::OnClickSave)
        ->setObjectName(QStringLiteral("32773"));
    menu->addAction(tr("전체 변환"), this, &CZkViewerDlg::OnClickSaveAll)
        ->setObjectName(QStringLiteral("32774"));
    menu->addAction(tr("Export evidence..."), this, &CZkViewerDlg::OnClickExportEvidence)
        ->setObjectName(QStringLiteral("exportEvidence"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& at) {
        // The menu opens only for a removable or KVFS source; for any other source a right-click
        // does nothing.
        const SourceKind kind = m_fileManager.sourceKind();
        if (kind == SOURCE_REMOVABLE || kind == SOURCE_KVFS) {
            menu->popup(m_list->viewport()->mapToGlobal(at));
        }
    });

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("1243"));
    // Placed under the list at the same x and width: the list ends at 340 + 410 = 750, and the bar
    // starts at 752. It is not in the layout registry and starts hidden.
    m_progress->setGeometry(703, 752, 320, 7);
    m_progress->setTextVisible(false);
    m_progress->hide();

    auto label = [this](int id, const QString& text, int points, int layoutId, QRect rect,
                        uint32_t flags) {
        auto* l = new CQELText(this);
        l->setObjectName(QString::number(id));
        l->setText(text);
        l->m_textColor = QColor(254, 254, 254);
        l->m_fontFace = QStringLiteral("Arial");
        l->m_fontSize = points;
        // Labels keep the same rectangle in both modes.
        m_layouts.RegisterLayout(layoutId, l, flags, rect, rect);
        return l;
    };
    m_latitude = label(1022, tr("위도: %1").arg(QStringLiteral("0.000000")), 10, 3006, {400, 500, 140, 30}, kRight);
    m_longitude = label(1024, tr("경도: %1").arg(QStringLiteral("0.000000")), 10, 3007, {540, 500, 140, 30}, kRight);
    m_speedText = label(1025, QStringLiteral("0.0 Km/h"), 20, 3004, {550, 720, 140, 40}, 0x22);

    // Places every registered control for normal mode before the labels are hidden below.
    m_layouts.ApplyLayout(false, m_fullClient.size());
    // The position labels appear only with a loaded map page, which comes with the map view.
    for (CQELText* l : {m_latitude, m_longitude, m_speedText}) {
        l->hide();
    }
    // Makes the first paint compose the skin.
    m_viewFlags |= kRebuildBackground;
    update();
    // Every key of the window and its controls goes through the window's own handler.
    qApp->installEventFilter(this);
}

void CZkViewerDlg::ComposeBackground() {
    // A pixmap of the current window size, so a full-screen window gets a full-screen background.
    QPixmap composed(size());
    {
        QPainter painter(&composed);
        if (m_viewMode == 0) {
            painter.drawPixmap(0, 0, LoadSkinBitmap(306));
        } else {
            // The video rectangle (0, 62, w, h − 198) ends at h − 136, where the middle bar
            // starts; the bottom strip covers h − 82 to h. With h = 1080 the bar spans 944 to 998
            // and the bottom strip 998 to 1080.
            const int w = width();
            const int h = height();
            painter.fillRect(rect(), Qt::black);
            painter.drawPixmap(QRect(0, 0, w, 50), LoadSkinBitmap(448), QRect(0, 0, 386, 50));
            painter.drawPixmap(QRect(0, h - 136, w, 54), LoadSkinBitmap(450), QRect(0, 0, 101, 54));
            painter.drawPixmap(QRect(0, h - 82, w, 82), LoadSkinBitmap(449), QRect(0, 0, 101, 82));
        }
    }
    m_background = composed;
    // Read back through backgroundCompositions().
    ++m_compositions;
    const QImage image = m_background.toImage();
    for (CQELText* l : {m_time, m_speedText, m_latitude, m_longitude}) {
        // The labels copy their backgrounds from the new image, so this must follow every rebuild.
        l->CaptureBackground(image);  // each label takes its own part
    }
    // Cleared last; paintEvent rebuilds while the bit is set or the size is stale.
    m_viewFlags &= ~kRebuildBackground;
}

void CZkViewerDlg::paintEvent(QPaintEvent* event) {
    if ((m_viewFlags & kRebuildBackground) || m_background.size() != size()) {
        ComposeBackground();
    }
    {
        QPainter painter(this);
        // Only what needs painting: a tick repaints the marker's columns, not the whole window.
        const QRect area = event->rect().intersected(rect());
        // The buffer covers only the clipped area.
        CQELMemDC memory(&painter, area, false);
        memory.drawPixmap(area.topLeft(), m_background, area);
        // The G-sensor strip and its marker are drawn only in normal mode.
        if (m_viewMode == 0) {
            const GraphRect strip = GSensorStripArea();
            DrawGSensorTraces(memory, strip, &m_session->textData());
            DrawPositionMarker(memory, strip, m_gsensorPosition);
        }
    }
    // The start-up benchmark measures up to the first painted window.
    static const bool exitAfterFirstPaint = qEnvironmentVariableIsSet("ZK_BENCH_FIRST_PAINT");
    if (exitAfterFirstPaint) {
        QTimer::singleShot(0, this, [this] { done(QDialog::Accepted); });
    }
}

void CZkViewerDlg::OnClickMinimize() {
    showMinimized();
}

void CZkViewerDlg::OnClickClose() {
    // The open recording is closed before the dialog ends.
    CloseCurrent();
    done(QDialog::Accepted);
}
