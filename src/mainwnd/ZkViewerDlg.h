#pragma once

#include "drivingdata/GSensorEvents.h"
#include "drivingdata/GSensorGraph.h"
#include "library/Evidence.h"
#include "drivingdata/QELTextData.h"
#include "library/QELFileManager.h"
#include "mainwnd/LayoutRegistry.h"
#include "mainwnd/PlaybackSession.h"
#include "playback/QELPlayer.h"

#include <QDialog>
#include <QPixmap>
#include <QPoint>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <thread>
#include <vector>

class QProgressBar;
class QKeyEvent;
class QTimer;
class QRadioButton;
class QTreeWidget;

namespace zk {
class CGSensorDlg;
class CQELButton;
class CQELMapView;
class CZoomDlg;
class CQELSlider;
class CQELText;
class CQELVideoView;
}  // namespace zk

// The viewer's main window: frameless, skinned, 1026 x 770, run modally by the application
// object. Every control carries its ID as object name ("1006" is play / pause) and is placed
// through the layout registry, so a view mode moves them all by one rule. Playback itself is
// the session's: the window turns clicks into its calls and shows what it reports.
class CZkViewerDlg : public QDialog {
    Q_OBJECT
public:
    // The skin's buttons, by their control IDs.
    enum class Control : int {
        Minimize = 1000,
        Close = 1001,
        Previous = 1005,
        Play = 1006,
        Next = 1008,
        Back = 1009,
        Forward = 1010,
        Open = 1012,
        Capture = 1017,
        FullScreen = 1018,
        Format = 1019,
        Sound = 1023,
        Swap = 1097,
        GSensor = 1098,
        MapView = 1099,
        Save = 1114,
        Settings = 1115,
        Zoom = 1121,
        Recovery = 1124,
    };

    explicit CZkViewerDlg(QWidget* parent = nullptr);
    ~CZkViewerDlg() override;

    // Shows the window in front of the others; a second start of the viewer asks for this.
    void BringToFront();

    // Bits of m_viewFlags.
    static constexpr uint32_t kRebuildBackground = 0x1;
    static constexpr uint32_t kDraggable = 0x2;
    static constexpr uint32_t kSwapped = 0x20;
    static constexpr uint32_t kMapShown = 0x40;

    // "mm:ss" of a time in milliseconds; whole hours are not shown.
    static QString FormatMinutesSeconds(uint64_t ms);
    // The playback rate of a speed slider value.
    static float SpeedRate(int value);

    // A drive or medium change from the drive monitor (a DriveEventCode and the drive's path).
    void OnDriveNotify(long eventCode, const QString& path);

    const zk::CLayoutRegistry& layouts() const { return m_layouts; }
    int currentPlayIndex() const { return m_session->currentRow(); }
    zk::CQELPlayer& player() { return m_player; }
    zk::PlaybackSession& session() { return *m_session; }
    const zk::CQELTextData& textData() const { return m_session->textData(); }
    // The G-sensor events of the open recording, as the seek bar and the map mark them.
    const std::vector<zk::GSensorEvent>& events() const { return m_session->events(); }
    QString savePath() const { return m_savePath; }
    QString capturePath() const { return m_capturePath; }
    int viewMode() const { return m_viewMode; }
    uint32_t viewFlags() const { return m_viewFlags; }
    zk::CQELFileManager& fileManager() { return m_fileManager; }
    int backgroundCompositions() const { return m_compositions; }
    // The plotting area of the G-sensor strip on the skin.
    static constexpr QRect kGSensorStrip{79, 539, 655 - 79, 668 - 539};
    zk::CGSensorDlg* gsensorWindow() const { return m_gsensorWindow; }
    zk::CZoomDlg* zoomWindow() const { return m_zoomWindow; }
    zk::CQELMapView* mapView() const { return m_mapView; }
    // The driving lines of the recording playing now (written to the log at its end).
    const QString& drivingLog() const { return m_drivingLog; }

signals:
    // An evidence package ended (after its message was answered): made, and where.
    void evidenceMade(bool ok, const QString& folder);

public slots:
    // Escape and Alt+F4 do not close the viewer: only its close button does.
    void reject() override {}

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    void BuildSkin(int width, int height);
    void PrepareFileManager();
    void CheckOutsideFilters();
    // Recording list and type filter.
    void OnClickOpen();
    void ShowTypeFilter(bool show);
    void OnTypeFilter();
    int FillList();
    void FitListColumns();
    void OnListDoubleClicked(int row);
    void SelectRow(int row);
    void EnableToolbarForSource();
    // Playback: the session's calls and what its signals show.
    class ListedRecordings;
    void ConnectSession();
    void PlayCurrent();
    void OnRecordingOpened(int channels, qint64 durationMs);
    void StopPlayback();
    void OnPlaybackStopped();
    void ResetPlayer();
    void CloseCurrent();
    void ShowPlayingLook();
    void ShowPausedLook();
    void OnClickPlay();
    void OnPlaybackTick(qint64 positionMs, qint64 durationMs);
    void UpdateTimeDisplay();
    void ShowTime(qint64 positionMs, qint64 durationMs);
    void LayoutVideoPanes(int channels);
    void ResetSliders(bool enabled);
    void ResetPositionLabels();
    zk::CQELButton* button(Control id) const { return m_buttons.at(id); }
    void Enable(std::initializer_list<Control> ids, bool enabled);
    // Transport, sliders and keys.
    void OnClickPrevious();
    void OnClickNext();
    void OnClickBack();
    void JumpToEvent(bool forward);
    // The open recording's events on the seek bar and the map.
    void ShowEvents();
    void OnClickForward();
    void OnClickSound();
    void OnSliderChanged(zk::CQELSlider* slider);
    bool OnKeyDown(QKeyEvent* event);
    // The position labels, the map marker, the G-sensor strip and the G-sensor window.
    void ShowPosition(uint32_t positionMs);
    void ShowPositionLabels(bool show);
    void WriteDrivingLog();
    // The whole strip again (a new recording, a stop), with the marker at positionMs.
    void DrawGSensorStrip(uint32_t positionMs);
    // The marker alone, as playback moves.
    void MoveGSensorMarker(uint32_t positionMs);
    static zk::GraphRect GSensorStripArea();
    // Shows a hidden pop-up or hides a shown one, with its button's check following.
    void ToggleChildWindow(QWidget* window, Control buttonId);
    void OnClickGSensor();
    void OnClickZoom();
    void OnClickRecovery();
    // Toolbar commands.
    void OnClickSettings();
    void OnClickSave();
    void OnClickSaveAll();
    // Saving all ended (or must end now, the card being gone): the worker is joined and the
    // window unlocked; once only.
    void EndSaveAll();
    // From the export worker: runs call on the window thread and waits until it has run (or
    // the window stops waiting for the worker).
    void OnWindowThread(const std::function<void()>& call);
    void OnClickCapture();
    void ReportCopy(int result, bool withPath);
    void OnClickExportEvidence();
    void OnEvidenceMade(const zk::EvidenceResult& result);
    void OnClickFormat();
    // View modes.
    void EnterFullScreen();
    void LeaveFullScreen();
    void OnClickSwap();
    void OnClickMapView();
    int ChannelCount() const;
    void ComposeBackground();
    void OnClickMinimize();
    void OnClickClose();
    zk::CQELButton* MakeButton(Control id);

    uint32_t m_viewFlags = kRebuildBackground | kDraggable;
    zk::CQELPlayer m_player;
    std::unique_ptr<zk::IPlaylist> m_playlist;  // the list, as the session reads it
    std::unique_ptr<zk::PlaybackSession> m_session;  // goes before the player it drives
    std::map<Control, zk::CQELButton*> m_buttons;
    std::array<zk::CQELVideoView*, 4> m_panes{};
    zk::CQELMapView* m_mapView = nullptr;
    QTreeWidget* m_list = nullptr;
    QProgressBar* m_progress = nullptr;
    std::array<QRadioButton*, 4> m_typeRadios{};
    zk::CQELSlider* m_seek = nullptr;
    zk::CQELSlider* m_speed = nullptr;
    zk::CQELSlider* m_volume = nullptr;
    zk::CQELSlider* m_brightness = nullptr;
    zk::CQELText* m_time = nullptr;
    zk::CQELText* m_latitude = nullptr;
    zk::CQELText* m_longitude = nullptr;
    zk::CQELText* m_speedText = nullptr;
    QRect m_mainRect{15, 60, 678, 392};
    QRect m_smallRect{700, 60, 320, 240};
    QRect m_fullClient{0, 0, 1280, 1024};
    QRect m_fullVideo{0, 62, 1280, 826};
    QRect m_normalGeometry;  // where the window was before full screen
    zk::CLayoutRegistry m_layouts;
    bool m_evidenceRunning = false;
    std::thread m_evidenceWorker;
    std::shared_ptr<std::atomic<bool>> m_evidenceCancel;
    std::unique_ptr<zk::IQELShell> m_shell;  // the catalogue's dialogs
    zk::CQELFileManager m_fileManager;
    int m_viewMode = 0;
    QPixmap m_background;  // the composed skin, rebuilt only when kRebuildBackground is set
    int m_compositions = 0;
    QString m_executableDirectory;
    int m_filterKind = 4;
    int m_savedVolume = 50;
    QString m_savePath;
    QString m_capturePath;
    int m_busy = 0;
    bool m_exporting = false;
    std::thread m_exportWorker;  // saving all recordings
    std::atomic<int> m_exportResult{0};
    std::vector<std::pair<QWidget*, bool>> m_exportLocked;  // controls and their state before
    bool m_exportResume = false;  // playback was paused for it
    // The worker waits after each file until the window has taken the events before it (an
    // Escape pressed during a copy stops the next one), or until the window goes.
    std::mutex m_exportMutex;
    std::condition_variable m_exportCaughtUp;
    uint64_t m_exportAsked = 0;   // guarded by m_exportMutex
    uint64_t m_exportTaken = 0;   // guarded by m_exportMutex
    bool m_exportStopping = false;  // guarded by m_exportMutex
    uint32_t m_gsensorPosition = 0;
    double m_positionLatitude = 0;
    double m_positionLongitude = 0;
    double m_positionSpeed = 0;
    QString m_drivingLog;
    zk::CGSensorDlg* m_gsensorWindow = nullptr;  // made on first use
    zk::CZoomDlg* m_zoomWindow = nullptr;        // made on first use
};
