// The main window's side of playback: what the session's signals show on the skin.
#include "core/config/ViewerConfig.h"
#include "core/log/DebugLog.h"
#include "dialogs/gsensor/GSensorDlg.h"
#include "ui/map/QELMapView.h"
#include "dialogs/zoom/ZoomDlg.h"
#include "mainwnd/ZkViewerDlg.h"
#include "playback/view/QELVideoView.h"
#include "ui/shell/QELDialogs.h"
#include "ui/skin/QELButton.h"
#include "ui/skin/QELSlider.h"
#include "ui/skin/QELText.h"

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

using namespace zk;

// Shows minutes and seconds within the hour and drops the hours: 3,725,000 ms is 3725 s, which is
// 125 after the modulo by 3600 and is shown as "02:05".
QString CZkViewerDlg::FormatMinutesSeconds(uint64_t ms) {
    const uint64_t seconds = (ms / 1000) % 3600;
    return QString::asprintf("%02d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
}

void CZkViewerDlg::Enable(std::initializer_list<Control> ids, bool enabled) {
    for (const Control id : ids) {
        button(id)->setEnabled(enabled);
    }
}

void CZkViewerDlg::ResetSliders(bool enabled) {
    // The seek minimum is set to 0 before the position; all four sliders then take fixed starting
    // positions and are enabled or disabled together.
    m_seek->m_minimum = 0;
    m_seek->SetSliderPos(0);
    m_brightness->SetSliderPos(0);
    m_volume->SetSliderPos(50);
    m_speed->SetSliderPos(6);
    for (QWidget* s : {static_cast<QWidget*>(m_seek), static_cast<QWidget*>(m_brightness),
                       static_cast<QWidget*>(m_volume), static_cast<QWidget*>(m_speed)}) {
        s->setEnabled(enabled);
    }
}

void CZkViewerDlg::ResetPositionLabels() {
    m_time->setText(QStringLiteral("00:00 / 00:00"));
    m_latitude->setText(tr("위도: %1").arg(QStringLiteral("0.000000")));
    m_longitude->setText(tr("경도: %1").arg(QStringLiteral("0.000000")));
    m_speedText->setText(QStringLiteral("0.0 Km/h"));
    // The labels get zero texts and are then hidden; ShowPositionLabels later decides whether they
    // appear.
    for (CQELText* l : {m_latitude, m_longitude, m_speedText}) {
        l->hide();
    }
}

// The recordings of the list, as the session plays them.
class CZkViewerDlg::ListedRecordings : public IPlaylist {
public:
    explicit ListedRecordings(CZkViewerDlg& window) : m_window(window) {}
    int rowCount() const override { return m_window.m_list->topLevelItemCount(); }
    std::optional<PlaybackSource> SourceAt(int row) const override {
        const RecordingEntry* record = m_window.m_fileManager.GetListedRecording(row);
        const DriveEntry* drive = m_window.m_fileManager.GetCurrentDrive();
        // A row with no listed recording gives no source.
        if (!record) {
            return std::nullopt;
        }
        // On a KVFS drive the source is the recording's name with the file manager's device and
        // the recording's KVFS descriptor; otherwise it is the path alone, with no device and -1.
        if (drive && drive->sourceKind == SOURCE_KVFS) {
            return PlaybackSource{record->name, m_window.m_fileManager.device(), record->m_fdKvFS};
        }
        return PlaybackSource{record->path, nullptr, -1};
    }
    QString NameAt(int row) const override {
        const RecordingEntry* record = m_window.m_fileManager.GetListedRecording(row);
        return record ? record->name : QString();
    }

private:
    CZkViewerDlg& m_window;
};

void CZkViewerDlg::ConnectSession() {
    m_playlist = std::make_unique<ListedRecordings>(*this);
    m_session = std::make_unique<PlaybackSession>(m_player, *m_playlist);
    // The display is held for as long as QApplication reports the left mouse button as down,
    // checked at each call.
    m_session->SetHoldDisplay([] { return (QApplication::mouseButtons() & Qt::LeftButton) != 0; });
    m_session->SetEventThreshold(CViewerConfig::GetInstance()->gsensorEventThreshold());
    connect(m_session.get(), &PlaybackSession::aboutToOpen, this, [this] {
        // Each camera's first picture is made at its pane's size: the panes get a size first,
        // and LayoutVideoPanes fits them to the recording's cameras once it is open.
        m_panes[0]->setGeometry(m_viewMode == 2 ? m_fullVideo : m_mainRect);
        m_panes[1]->setGeometry(m_viewMode == 2 ? m_fullVideo : m_smallRect);
    });
    connect(m_session.get(), &PlaybackSession::rowSelected, this, &CZkViewerDlg::SelectRow);
    connect(m_session.get(), &PlaybackSession::opened, this, &CZkViewerDlg::OnRecordingOpened);
    connect(m_session.get(), &PlaybackSession::openFailed, this, [this] {
        QString text;
        CViewerConfig::GetInstance()->GetString("MAIN_MSG_NO_PLAY", text);
        CQELDialogs::Message(this, windowTitle(), text, CQELDialogs::Error);
    });
    connect(m_session.get(), &PlaybackSession::playingChanged, this,
            [this](bool playing) { playing ? ShowPlayingLook() : ShowPausedLook(); });
    connect(m_session.get(), &PlaybackSession::ticked, this, &CZkViewerDlg::OnPlaybackTick);
    connect(m_session.get(), &PlaybackSession::moved, this, &CZkViewerDlg::UpdateTimeDisplay);
    connect(m_session.get(), &PlaybackSession::stopped, this, &CZkViewerDlg::OnPlaybackStopped);
    connect(m_session.get(), &PlaybackSession::recordingFinished, this, &CZkViewerDlg::WriteDrivingLog);
}

void CZkViewerDlg::PlayCurrent() {
    m_session->OpenCurrent();
}

void CZkViewerDlg::OnRecordingOpened(int channels, qint64 durationMs) {
    // A negative duration counts as 0, and the seek maximum is capped at INT32_MAX milliseconds,
    // about 24.8 days.
    const auto duration = static_cast<uint64_t>(std::max<qint64>(durationMs, 0));
    m_seek->m_minimum = 0;
    m_seek->m_maximum = static_cast<int>(std::min<uint64_t>(duration, INT32_MAX));
    m_time->setText(QStringLiteral("00:00 / ") + FormatMinutesSeconds(duration));
    ShowEvents();
    DrawGSensorStrip(0);  // the new recording's traces
    m_mapView->ShowTrack();
    LayoutVideoPanes(channels);
    ResetSliders(true);
    m_time->show();
    CQELButton* sound = button(Control::Sound);
    sound->setEnabled(true);
    sound->LoadStateBitmaps(409, 691, 414, 0, 409, 409);
    sound->SetCheck(0);
    Enable({Control::Capture}, true);
    for (Control id : {Control::GSensor, Control::Zoom}) {
        button(id)->SetCheck(0);
        button(id)->setEnabled(true);
    }
    const CQELTextData& data = m_session->textData();
    DeveloperPrint("GPS List size [%d]\n", static_cast<int>(data.m_gps.size()));
    // The map view button and the position labels depend on the recording having GPS entries.
    Enable({Control::MapView}, !data.m_gps.empty());
    ShowPositionLabels(!data.m_gps.empty());
    // Two cameras enable swapping and one or none disable it; more than two leaves the button as
    // it was.
    if (channels == 2) {
        Enable({Control::Swap}, true);
    } else if (channels <= 1) {
        Enable({Control::Swap}, false);
    }
    Enable({Control::Previous}, true);
    ShowPlayingLook();
    Enable({Control::Play, Control::Back, Control::Forward, Control::Next, Control::Open}, true);
}

void CZkViewerDlg::CloseCurrent() {
    m_session->Stop();
}

void CZkViewerDlg::ShowEvents() {
    std::vector<int> marks;
    for (const GSensorEvent& event : m_session->events()) {
        marks.push_back(static_cast<int>(event.stampMs));
    }
    m_seek->SetMarks(std::move(marks));
    m_mapView->SetEvents(m_session->events());
}

void CZkViewerDlg::StopPlayback() {
    m_session->Stop();
    // What follows a stop may close or format the card an abandoned open still reads.
    m_player.WaitForOpenings();
}

void CZkViewerDlg::OnPlaybackStopped() {
    if (m_gsensorWindow) {
        m_gsensorWindow->hide();
    }
    if (m_zoomWindow) {
        m_zoomWindow->hide();
    }
    // The recording is gone: so are its events and its pictures.
    ShowEvents();
    DrawGSensorStrip(0);
    for (CQELVideoView* pane : m_panes) {
        // Each pane loses its size and its picture, so the next open starts from the geometry set
        // in aboutToOpen.
        pane->setGeometry(QRect());
        pane->Clear();
    }
    m_mapView->setGeometry(QRect());
    ResetPositionLabels();
    ResetSliders(false);
    Enable({Control::Sound, Control::Capture, Control::Swap, Control::MapView}, false);
    for (Control id : {Control::GSensor, Control::Zoom}) {
        button(id)->SetCheck(0);
        button(id)->setEnabled(false);
    }
    // After a stop, Play and Previous stay enabled so a recording can be played again, while Back
    // and Forward are disabled until one is open.
    Enable({Control::FullScreen, Control::Previous, Control::Play}, true);
    ShowPausedLook();
    Enable({Control::Back, Control::Forward}, false);
    Enable({Control::Next, Control::Open}, true);
}

void CZkViewerDlg::ResetPlayer() {
    // The session is reset and pending opens are waited for before the file manager is cleared, so
    // no open is still reading from its device.
    m_session->Reset();
    // The card the last open read from may close now.
    m_player.WaitForOpenings();
    m_fileManager.Reset();
    m_list->clear();
    ShowEvents();
    DrawGSensorStrip(0);
    for (CQELVideoView* pane : m_panes) {
        pane->setGeometry(QRect());
        pane->Clear();
    }
    ResetPositionLabels();
    ResetSliders(false);
    Enable({Control::Previous, Control::Play, Control::Next, Control::Back, Control::Forward}, false);
    Enable({Control::Open}, true);
    Enable({Control::Settings, Control::Capture, Control::Sound, Control::GSensor, Control::Save,
            Control::Zoom, Control::Swap, Control::MapView, Control::Format},
           false);
    // The type filter is hidden along with the emptied list.
    ShowTypeFilter(false);
}

void CZkViewerDlg::ShowPlayingLook() {
    button(Control::Play)->LoadStateBitmaps(375, 374, 376, 377, 375, 375);
}

void CZkViewerDlg::ShowPausedLook() {
    button(Control::Play)->LoadStateBitmaps(367, 366, 368, 369, 367, 367);
}

void CZkViewerDlg::OnClickPlay() {
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // With nothing selected -1 is passed; otherwise the row of the first selected item.
    m_session->PlayOrPause(selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first()));
}

void CZkViewerDlg::OnPlaybackTick(qint64 positionMs, qint64 durationMs) {
    ShowTime(positionMs, durationMs);
    // Only view mode 0 moves the map position and the G-sensor marker; for those, the position is
    // clamped to 0 through UINT32_MAX milliseconds.
    if (m_viewMode == 0) {
        const auto at = static_cast<uint32_t>(std::clamp<qint64>(positionMs, 0, UINT32_MAX));
        ShowPosition(at);
        MoveGSensorMarker(at);
    }
}

void CZkViewerDlg::UpdateTimeDisplay() {
    if (m_session->open()) {
        // Position and duration are read from the player directly instead of from a tick, and only
        // while a recording is open.
        ShowTime(static_cast<qint64>(m_player.GetPositionMs()),
                 static_cast<qint64>(m_player.GetDurationMs()));
    }
}

void CZkViewerDlg::ShowTime(qint64 positionMs, qint64 durationMs) {
    const auto position = static_cast<uint64_t>(std::max<qint64>(positionMs, 0));
    const auto duration = static_cast<uint64_t>(std::max<qint64>(durationMs, 0));
    // Negative values count as 0, and the slider position is capped at INT32_MAX.
    m_seek->SetSliderPos(static_cast<int>(std::min<uint64_t>(position, INT32_MAX)));
    m_time->setText(FormatMinutesSeconds(position) + QStringLiteral(" / ") +
                    FormatMinutesSeconds(duration));
}
