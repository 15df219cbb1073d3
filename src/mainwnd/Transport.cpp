// Transport commands, sliders and keys of the main window.
#include "dialogs/about/SystemInfo.h"
#include "mainwnd/ZkViewerDlg.h"
#include "ui/shell/QELDialogs.h"
#include "ui/skin/QELButton.h"
#include "ui/skin/QELSlider.h"

#include <QKeyEvent>
#include <QTreeWidget>


using namespace zk;

float CZkViewerDlg::SpeedRate(int value) {
    return PlaybackSession::SpeedRate(value);
}

void CZkViewerDlg::OnClickPrevious() {
    m_session->Previous();
}

void CZkViewerDlg::OnClickNext() {
    m_session->Next();
}

void CZkViewerDlg::JumpToEvent(bool forward) {
    m_session->JumpToEvent(forward);
}

void CZkViewerDlg::OnClickBack() {
    m_session->SkipBack();
}

void CZkViewerDlg::OnClickForward() {
    m_session->SkipForward();
}

void CZkViewerDlg::OnClickSound() {
    CQELButton* sound = button(Control::Sound);
    if (sound->GetCheck()) {
        // Off to on: the volume the user last set comes back.
        m_volume->SetSliderPos(m_savedVolume);
        m_session->SetVolume(m_savedVolume);
        sound->LoadStateBitmaps(409, 415, 414, 0, 409, 409);
        sound->SetCheck(0);
        m_volume->setEnabled(true);
    } else {
        sound->LoadStateBitmaps(415, 692, 416, 0, 415, 415);
        sound->SetCheck(1);
        m_volume->setEnabled(false);
        m_volume->SetSliderPos(0);
        m_session->Mute();
    }
}

void CZkViewerDlg::OnSliderChanged(CQELSlider* slider) {
    if (slider == m_seek) {
        m_session->SeekTo(m_seek->GetSliderPos());
    } else if (slider == m_speed) {
        m_session->SetSpeed(m_speed->GetSliderPos());
    } else if (slider == m_volume) {
        m_savedVolume = m_volume->GetSliderPos();
        m_session->SetVolume(m_savedVolume);
    } else if (slider == m_brightness) {
        m_session->SetBrightness(m_brightness->GetSliderPos());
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
