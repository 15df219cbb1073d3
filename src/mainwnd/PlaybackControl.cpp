// The playback state machine of the main window: opening the recording of the current row,
// play and pause, the 100 ms tick with the time display and the advance to the next row.
#include "playback/DrivingRecords.h"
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

QString CZkViewerDlg::FormatMinutesSeconds(uint64_t ms) {
    const uint64_t seconds = (ms / 1000) % 3600;
    return QString::asprintf("%02d:%02d", static_cast<int>(seconds / 60), static_cast<int>(seconds % 60));
}

void CZkViewerDlg::Enable(std::initializer_list<int> ids, bool enabled) {
    for (const int id : ids) {
        if (QWidget* w = findChild<QWidget*>(QString::number(id))) {
            w->setEnabled(enabled);
        }
    }
}

void CZkViewerDlg::ResetSliders(bool enabled) {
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
    for (CQELText* l : {m_latitude, m_longitude, m_speedText}) {
        l->hide();
    }
}

void CZkViewerDlg::PlayCurrent() {
    m_player.setParseOption(false);
    if (CQELPlaybackGraph* graph = m_player.graph()) {
        graph->setParseOption(false);
    }
    const RecordingEntry* record = m_fileManager.GetListedRecording(m_nCurPlayIndex);
    const DriveEntry* drive = m_fileManager.GetCurrentDrive();
    // The graph scales each camera to its pane as it is built: the panes get a size first, and
    // LayoutVideoPanes fits them to the recording's cameras afterwards.
    m_panes[0]->setGeometry(m_viewMode == 2 ? m_fullVideo : m_mainRect);
    m_panes[1]->setGeometry(m_viewMode == 2 ? m_fullVideo : m_smallRect);
    bool opened = false;
    if (record) {
        opened = drive && drive->sourceKind == SOURCE_KVFS
                     ? m_player.Open(record->name, m_fileManager.device(), record->m_fdKvFS)
                     : m_player.Open(record->path, nullptr, -1);
    }
    if (!opened) {
        StopPlayback();
        QString text;
        CViewerConfig::GetInstance()->GetString("MAIN_MSG_NO_PLAY", text);
        CQELDialogs::Message(this, windowTitle(), text, CQELDialogs::Error);
        return;
    }
    const uint64_t duration = m_player.GetDurationMs();
    m_seek->m_minimum = 0;
    m_seek->m_maximum = static_cast<int>(std::min<uint64_t>(duration, INT32_MAX));
    m_time->setText(QStringLiteral("00:00 / ") + FormatMinutesSeconds(duration));
    m_currentFileName = record->name;
    LoadDrivingData(m_player.graph(), m_textData);
    ShowEvents(FindGSensorEvents(m_textData.m_gsensor,
                                 CViewerConfig::GetInstance()->gsensorEventThreshold()));
    m_mapView->ShowTrack();
    OnRecordingOpened();
}

void CZkViewerDlg::OnRecordingOpened() {
    CQELPlaybackGraph* graph = m_player.graph();
    const int channels = graph ? graph->videoPinCount() : 0;
    LayoutVideoPanes(channels);
    if (graph) {
        graph->Play();
        for (int i = 0; i < 4; ++i) {
            if (auto decoder = graph->Decoder(i)) {
                decoder->PutParam(205, 1);
                decoder->PutParam(202, 0);
            }
        }
    }
    waveOutSetVolume(0x7FFF7FFFu);
    if (graph) {
        const bool running = graph->state() == Running;
        graph->Pause();
        graph->setRate(1.0f);
        if (running) {
            graph->Play();
        }
    }
    ResetSliders(true);
    m_time->show();
    auto* sound = findChild<CQELButton*>(QStringLiteral("1023"));
    sound->setEnabled(true);
    sound->LoadStateBitmaps(409, 691, 414, 0, 409, 409);
    sound->SetCheck(0);
    Enable({1017}, true);
    for (int id : {1098, 1121}) {
        if (auto* b = findChild<CQELButton*>(QString::number(id))) {
            b->SetCheck(0);
            b->setEnabled(true);
        }
    }
    DeveloperPrint("GPS List size [%d]\n", static_cast<int>(m_textData.m_gps.size()));
    Enable({1099}, !m_textData.m_gps.empty());
    ShowPositionLabels(!m_textData.m_gps.empty());
    if (channels == 2) {
        Enable({1097}, true);
    } else if (channels <= 1) {
        Enable({1097}, false);
    }
    Enable({1005}, true);
    ShowPlayingLook();
    Enable({1006, 1009, 1010, 1008, 1012}, true);
    m_playbackTimer->start(100);
}

void CZkViewerDlg::CloseCurrent() {
    if (CQELPlaybackGraph* graph = m_player.graph()) {
        graph->Stop();
        if (graph->pipeline()) {
            graph->SetPosition(std::chrono::milliseconds(0));
        }
        graph->Stop();
        m_player.Close();
    }
}

void CZkViewerDlg::ShowEvents(std::vector<GSensorEvent> events) {
    m_events = std::move(events);
    std::vector<int> marks;
    for (const GSensorEvent& event : m_events) {
        marks.push_back(static_cast<int>(event.stampMs));
    }
    m_seek->SetMarks(std::move(marks));
    m_mapView->SetEvents(m_events);
}

void CZkViewerDlg::StopPlayback() {
    m_playbackTimer->stop();
    CloseCurrent();
    m_nCurPlayIndex = -1;
    if (m_gsensorWindow) {
        m_gsensorWindow->hide();
    }
    if (m_zoomWindow) {
        m_zoomWindow->hide();
    }
    // The recording is gone: so are its graph, its events and its pictures.
    m_textData.Clear();
    ShowEvents({});
    DrawGSensorStrip(0);
    for (CQELVideoView* pane : m_panes) {
        pane->setGeometry(QRect());
        pane->Clear();
    }
    m_mapView->setGeometry(QRect());
    ResetPositionLabels();
    ResetSliders(false);
    Enable({1023, 1017, 1097, 1099}, false);
    for (int id : {1098, 1121}) {
        if (auto* b = findChild<CQELButton*>(QString::number(id))) {
            b->SetCheck(0);
            b->setEnabled(false);
        }
    }
    Enable({1018, 1005, 1006}, true);
    ShowPausedLook();
    Enable({1009, 1010}, false);
    Enable({1008, 1012}, true);
}

void CZkViewerDlg::ResetPlayer() {
    m_playbackTimer->stop();
    m_player.Close();
    m_fileManager.Reset();
    m_list->clear();
    m_textData.Clear();
    ShowEvents({});
    DrawGSensorStrip(0);
    for (CQELVideoView* pane : m_panes) {
        pane->setGeometry(QRect());
        pane->Clear();
    }
    ResetPositionLabels();
    ResetSliders(false);
    Enable({1005, 1006, 1008, 1009, 1010}, false);
    Enable({1012}, true);
    Enable({1115, 1017, 1023, 1098, 1114, 1121, 1097, 1099, 1019}, false);
    waveOutSetVolume(0x7FFF7FFFu);
    ShowTypeFilter(false);
}

void CZkViewerDlg::ShowPlayingLook() {
    findChild<CQELButton*>(QStringLiteral("1006"))->LoadStateBitmaps(375, 374, 376, 377, 375, 375);
}

void CZkViewerDlg::ShowPausedLook() {
    findChild<CQELButton*>(QStringLiteral("1006"))->LoadStateBitmaps(367, 366, 368, 369, 367, 367);
}

void CZkViewerDlg::OnClickPlay() {
    CQELPlaybackGraph* graph = m_player.graph();
    const int state = graph ? graph->state() : -1;
    if (state == Paused) {
        graph->Play();
        m_playbackTimer->start(100);
        ShowPlayingLook();
    } else if (state == Running) {
        graph->Pause();
        ShowPausedLook();
    } else if (m_list->topLevelItemCount() > 0) {
        const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
        m_nCurPlayIndex = selected.isEmpty() ? 0 : m_list->indexOfTopLevelItem(selected.first());
        SelectRow(m_nCurPlayIndex);
        m_openTimer->start(1);
    }
}

void CZkViewerDlg::OnOpenTimer() {
    m_openTimer->stop();
    CloseCurrent();
    PlayCurrent();
}

void CZkViewerDlg::OnPlaybackTick() {
    m_playbackTimer->stop();
    // While the user holds the seek bar or a slider, the display stays where it is.
    if (QApplication::mouseButtons() & Qt::LeftButton) {
        m_playbackTimer->start(100);
        return;
    }
    CQELPlaybackGraph* graph = m_player.graph();
    const int state = graph ? graph->state() : -1;
    if (state == NoFile || state < 0) {
        return;
    }
    const uint64_t position = m_player.GetPositionMs();
    const uint64_t duration = m_player.GetDurationMs();
    if (position >= duration) {
        FinishRecording();
        return;
    }
    UpdateTimeDisplay();
    m_playbackTimer->start(100);
    if (m_viewMode == 0) {
        ShowPosition(static_cast<uint32_t>(std::min<uint64_t>(position, UINT32_MAX)));
        DrawGSensorStrip(static_cast<uint32_t>(std::min<uint64_t>(position, UINT32_MAX)));
    }
}

// The recording is over: the next row plays about a second later, or after the last one the
// panes empty.
void CZkViewerDlg::FinishRecording() {
    m_playbackTimer->stop();
    UpdateTimeDisplay();
    if (m_nCurPlayIndex + 1 < m_list->topLevelItemCount()) {
        ++m_nCurPlayIndex;
        SelectRow(m_nCurPlayIndex);
        m_openTimer->start(1000);
    } else {
        StopPlayback();
    }
    WriteDrivingLog();
}

// A graph that stops on a streaming error never reaches its end: without this the picture
// would freeze and the list would never go on. Its elements may each report the same stop,
// so only the first report of a recording still playing counts.
void CZkViewerDlg::OnPlaybackError(const QString& message) {
    if (m_openTimer->isActive() || !m_player.graph() || m_player.graph()->state() == NoFile) {
        return;
    }
    g_logMessage = QStringLiteral("[%1, %2] [%3] [%4]")
                       .arg(QStringLiteral("CZkViewerDlg::OnPlaybackError"))
                       .arg(m_nCurPlayIndex)
                       .arg(m_currentFileName, message);
    WriteDebugLog();
    FinishRecording();
}

void CZkViewerDlg::UpdateTimeDisplay() {
    CQELPlaybackGraph* graph = m_player.graph();
    if (!graph || (graph->state() != Running && graph->state() != Paused)) {
        return;
    }
    const uint64_t position = m_player.GetPositionMs();
    const uint64_t duration = m_player.GetDurationMs();
    m_seek->SetSliderPos(static_cast<int>(std::min<uint64_t>(position, INT32_MAX)));
    m_time->setText(FormatMinutesSeconds(position) + QStringLiteral(" / ") +
                    FormatMinutesSeconds(duration));
}
