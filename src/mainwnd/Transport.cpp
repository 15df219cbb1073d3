// Transport commands, sliders and keys of the main window.
#include "dialogs/about/SystemInfo.h"
#include "mainwnd/ZkViewerDlg.h"
#include "ui/shell/QELDialogs.h"
#include "ui/skin/QELButton.h"
#include "ui/skin/QELSlider.h"

#include <QKeyEvent>
#include <QTreeWidget>

#include <cmath>

using namespace zk;

float CZkViewerDlg::SpeedRate(int value) {
    static constexpr float kRates[] = {0.1f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f};
    return value >= 1 && value <= 10 ? kRates[value - 1] : 1.0f;
}

void CZkViewerDlg::OnClickPrevious() {
    if (m_nCurPlayIndex > 0 && m_nCurPlayIndex - 1 < m_list->topLevelItemCount()) {
        --m_nCurPlayIndex;
        PlayCurrent();
        SelectRow(m_nCurPlayIndex);
    }
}

void CZkViewerDlg::OnClickNext() {
    if (m_nCurPlayIndex + 1 < m_list->topLevelItemCount()) {
        ++m_nCurPlayIndex;
        PlayCurrent();
        SelectRow(m_nCurPlayIndex);
    } else {
        StopPlayback();
    }
}

// The next (or previous) G-sensor event of the open recording; past its last (or before its
// first) one, the next (or previous) recording, at its first (or last) event when it has one.
// Playing or paused stays as it was. Without events this is the previous and next recording.
void CZkViewerDlg::JumpToEvent(bool forward) {
    CQELPlaybackGraph* graph = m_player.graph();
    const bool open = graph && (graph->state() == Running || graph->state() == Paused);
    if (open) {
        // Back from just after an event goes to the one before it, not to the same one again.
        constexpr int64_t kSameEventMs = 1000;
        const int64_t at = static_cast<int64_t>(m_player.GetPositionMs());
        const GSensorEvent* target = nullptr;
        for (const GSensorEvent& event : m_events) {
            const int64_t stamp = event.stampMs;
            if (forward && stamp > at && !target) {
                target = &event;
            } else if (!forward && stamp < at - kSameEventMs) {
                target = &event;
            }
        }
        if (target) {
            m_player.SeekMs(static_cast<int32_t>(target->stampMs));
            UpdateTimeDisplay();
            return;
        }
    }
    const bool paused = open && graph->state() == Paused;
    const int before = m_nCurPlayIndex;
    if (forward) {
        OnClickNext();
    } else {
        OnClickPrevious();
    }
    graph = m_player.graph();
    if (m_nCurPlayIndex == before || m_nCurPlayIndex < 0 || !graph) {
        return;
    }
    if (!m_events.empty()) {
        m_player.SeekMs(static_cast<int32_t>(forward ? m_events.front().stampMs
                                                     : m_events.back().stampMs));
    }
    if (paused && graph->state() == Running) {
        OnClickPlay();  // paused before: paused now
    }
    UpdateTimeDisplay();
}

void CZkViewerDlg::OnClickBack() {
    CQELPlaybackGraph* graph = m_player.graph();
    if (graph && (graph->state() == Running || graph->state() == Paused)) {
        m_player.SkipBackward(2.0);
        UpdateTimeDisplay();
    }
}

void CZkViewerDlg::OnClickForward() {
    CQELPlaybackGraph* graph = m_player.graph();
    if (graph && (graph->state() == Running || graph->state() == Paused)) {
        m_player.SkipForward(1.0);
        UpdateTimeDisplay();
    }
}

void CZkViewerDlg::OnClickSound() {
    auto* sound = findChild<CQELButton*>(QStringLiteral("1023"));
    if (sound->GetCheck()) {
        // Off to on: the volume the user last set comes back.
        m_volume->SetSliderPos(m_savedVolume);
        const auto level = static_cast<uint32_t>(std::trunc(m_savedVolume * 655.35));
        waveOutSetVolume(level | (level << 16));
        sound->LoadStateBitmaps(409, 415, 414, 0, 409, 409);
        sound->SetCheck(0);
        m_volume->setEnabled(true);
    } else {
        sound->LoadStateBitmaps(415, 692, 416, 0, 415, 415);
        sound->SetCheck(1);
        m_volume->setEnabled(false);
        m_volume->SetSliderPos(0);
        waveOutSetVolume(0);
    }
}

void CZkViewerDlg::OnSliderChanged(int id) {
    CQELPlaybackGraph* graph = m_player.graph();
    switch (id) {
    case 1002:
        m_player.SeekMs(m_seek->GetSliderPos());
        UpdateTimeDisplay();
        break;
    case 1003:
        if (graph && graph->state() == Running) {
            m_player.SetRate(SpeedRate(m_speed->GetSliderPos()));
        }
        break;
    case 1004: {
        m_savedVolume = m_volume->GetSliderPos();
        const auto level = static_cast<uint32_t>(std::trunc(m_savedVolume * 655.35));
        waveOutSetVolume(level | (level << 16));
        break;
    }
    case 1112:
        for (int i = 0; graph && i < 4; ++i) {
            if (auto decoder = graph->Decoder(i)) {
                decoder->PutParam(205, 1);
                decoder->PutParam(202, m_brightness->GetSliderPos());
            }
        }
        break;
    default:
        break;
    }
}

// Every key-down is the window's: Escape stops, Space plays or opens, the page and arrow keys
// move through the recordings, F1 shows the about box; none reaches a control or closes the
// window.
bool CZkViewerDlg::OnKeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        return true;
    }
    if (m_exporting && event->key() != Qt::Key_Escape) {
        return true;  // while all recordings are saved, only Escape (cancel) counts
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        if (m_exporting) {
            m_fileManager.RequestCancel();  // saving all stops before the next file
        } else {
            StopPlayback();
        }
        break;
    case Qt::Key_Space:
        if (m_fileManager.GetCurrentDrive()) {
            OnClickPlay();
        } else {
            OnClickOpen();
        }
        break;
    case Qt::Key_PageUp:
        JumpToEvent(false);
        break;
    case Qt::Key_PageDown:
        JumpToEvent(true);
        break;
    case Qt::Key_Left:
        OnClickBack();
        break;
    case Qt::Key_Right:
        OnClickForward();
        break;
    case Qt::Key_F1: {
        CSystemInfo about(this);
        CQELDialogs::Exec(about);
        break;
    }
    default:
        break;
    }
    return true;
}

bool CZkViewerDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // Only while the main window itself is active: the dialogs it runs keep their keys.
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == this) {
            return OnKeyDown(static_cast<QKeyEvent*>(event));
        }
    }
    if (event->type() == QEvent::ShortcutOverride) {
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == this) {
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
