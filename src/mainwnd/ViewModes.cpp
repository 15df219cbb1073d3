// View modes of the main window: full screen, the swap of the panes, the map switch, and the
// placing of the panes and the map view.
#include "ui/map/QELMapView.h"
#include "mainwnd/ZkViewerDlg.h"
#include "playback/view/QELVideoView.h"
#include "ui/skin/QELButton.h"
#include "ui/skin/QELSlider.h"
#include "ui/skin/QELText.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScreen>

using namespace zk;

// LayoutVideoPanes treats a count of 0 as no recording open.
int CZkViewerDlg::ChannelCount() const {
    return m_player.channelCount();
}

// Clears kDraggable so CBodyDrag stops moving the window, and sets m_viewMode to 2, which
// LayoutVideoPanes, resizeEvent and ComposeBackground all test.
void CZkViewerDlg::EnterFullScreen() {
    m_viewFlags &= ~kDraggable;
    m_viewMode = 2;
    // The screen's available area, without help from a window manager.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Only the top-left is reused, by LeaveFullScreen.
    m_normalGeometry = geometry();
    // BuildSkin's setFixedSize pinned both limits to 1026 x 770, so setGeometry could not enlarge
    // the window unless they are cleared first.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setGeometry(screen->availableGeometry());
    m_fullClient = QRect(QPoint(0, 0), size());
    // Leaves 62 px for the top bar and 136 px for the controls below: on a 1920 x 1040 area the
    // video is (0, 62, 1920, 842).
    m_fullVideo = QRect(0, 62, width(), height() - 198);
    button(Control::FullScreen)->LoadStateBitmaps(446, 447, 445, 444, 446, 446);
    m_layouts.ApplyLayout(true, m_fullClient.size());
    LayoutVideoPanes(ChannelCount());
    m_viewFlags |= kRebuildBackground;
    update();
    // Hidden in full screen; LeaveFullScreen brings them back through ShowPositionLabels and
    // ShowTypeFilter.
    for (CQELText* l : {m_latitude, m_longitude, m_speedText}) {
        l->hide();
    }
    for (QRadioButton* radio : m_typeRadios) {
        radio->hide();
    }
    m_seek->LoadTrackBitmaps(465, 466);
}

void CZkViewerDlg::LeaveFullScreen() {
    m_viewFlags |= kDraggable;
    m_viewMode = 0;
    // Restores the fixed limits that EnterFullScreen cleared.
    setFixedSize(1026, 770);
    // The rectangle stays invalid until full screen was entered once, and then no move is made.
    if (m_normalGeometry.isValid()) {
        move(m_normalGeometry.topLeft());
    }
    button(Control::FullScreen)->LoadStateBitmaps(446, 447, 445, 444, 446, 446);
    m_layouts.ApplyLayout(false, m_fullClient.size());
    LayoutVideoPanes(ChannelCount());
    m_viewFlags |= kRebuildBackground;
    update();
    ShowPositionLabels(true);
    ShowTypeFilter(true);
    m_seek->LoadTrackBitmaps(356, 357);
    // Set to the seek bar's registered normal rectangle.
    m_seek->setGeometry(32, 460, 532, 20);
}

void CZkViewerDlg::OnClickSwap() {
    // The button's check mirrors the bit after each toggle.
    m_viewFlags ^= kSwapped;
    button(Control::Swap)->SetCheck((m_viewFlags & kSwapped) ? 1 : 0);
    LayoutVideoPanes(ChannelCount());
}

void CZkViewerDlg::OnClickMapView() {
    m_viewFlags ^= kMapShown;
    button(Control::MapView)->SetCheck((m_viewFlags & kMapShown) ? 1 : 0);
    LayoutVideoPanes(ChannelCount());
}

// Each pane and the map view get a rectangle for the channel count, the view mode and the swap and
// map settings. A rectangle is used only where a flag is set and the map page is loaded, or GPS
// data exists.
void CZkViewerDlg::LayoutVideoPanes(int channels) {
    const bool full = m_viewMode == 2;
    const bool swap = (m_viewFlags & kSwapped) != 0;
    const bool mapBit = (m_viewFlags & kMapShown) != 0;
    // The map takes the small rectangle only with a page to show: a second camera given away
    // to a map that never loaded would stand frozen.
    const bool gps = !m_session->textData().m_gps.empty() && m_mapView->pageLoaded();
    const bool mapChecked = button(Control::MapView)->GetCheck() != 0;
    auto place = [](QWidget* w, const QRect& r, bool show) {
        // place never hides a widget; only a true show shows it.
        w->setGeometry(r);  // an empty rectangle keeps it out of sight without hiding it
        if (show) {
            w->show();
        }
    };
    if (channels == 0) {
        // No recording open (stopped, or none yet): nothing to show in any view mode.
        for (QWidget* w : {static_cast<QWidget*>(m_panes[0]), static_cast<QWidget*>(m_panes[1]),
                           static_cast<QWidget*>(m_panes[2]), static_cast<QWidget*>(m_panes[3]),
                           static_cast<QWidget*>(m_mapView)}) {
            // No recording: every pane and the map view get an empty rectangle.
            place(w, QRect(), false);
        }
    } else if (channels == 1) {
        // With one camera there is nothing to swap.
        Enable({Control::Swap}, false);
        place(m_panes[1], QRect(), false);
        if (full) {
            place(m_panes[0], m_fullVideo, true);
        } else {
            place(m_panes[0], m_mainRect, true);
            // The map is given a rectangle only in normal mode; in full screen it is not placed
            // here.
            place(m_mapView, mapChecked && gps ? m_smallRect : QRect(), false);
        }
    } else if (channels == 2) {
        Enable({Control::Swap}, true);
        QWidget* main = swap ? m_panes[1] : m_panes[0];
        QWidget* second = swap ? m_panes[0] : m_panes[1];
        if (full) {
            place(main, m_fullVideo, true);
            place(second, QRect(), false);
        } else {
            place(main, m_mainRect, true);
            // When swapped, the MapView button's check decides; otherwise kMapShown does.
            const bool wanted = swap ? mapChecked : mapBit;
            if (wanted && gps) {
                place(second, QRect(), false);
                // The map view is moved but never shown here: it is registered as move-only, and
                // its visibility is handled elsewhere.
                place(m_mapView, m_smallRect, false);
            } else {
                place(second, m_smallRect, true);
                place(m_mapView, QRect(), false);
            }
        }
    } else {
        // Three or more channels: only the first two panes are used; panes 2 and 3 get empty
        // rectangles.
        QWidget* main = swap ? m_panes[1] : m_panes[0];
        QWidget* second = swap ? m_panes[0] : m_panes[1];
        place(m_panes[2], QRect(), false);
        place(m_panes[3], QRect(), false);
        if (full) {
            place(m_mapView, QRect(), false);
            place(main, m_fullVideo, true);
            place(second, QRect(), false);
        } else {
            place(main, m_mainRect, true);
            // Here only a loaded page is needed, without the GPS data check used for one or two
            // channels.
            if (mapBit && m_mapView->pageLoaded()) {
                place(m_mapView, m_smallRect, false);
                place(second, QRect(), false);
            } else {
                place(m_mapView, QRect(), false);
                place(second, m_smallRect, true);
            }
        }
    }
    // Runs after every placement, so the video follows the panes' new geometry.
    m_player.RepositionVideo();
}

void CZkViewerDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    // Any double-click leaves full screen, but entering needs one inside the main video rectangle.
    if (m_viewMode != 0) {
        LeaveFullScreen();
    } else if (m_mainRect.contains(event->position().toPoint())) {
        EnterFullScreen();
    }
    QDialog::mouseDoubleClickEvent(event);
}

void CZkViewerDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Full-screen rectangles follow later size changes; in normal mode they keep their last
    // values.
    if (m_viewMode == 2) {
        m_fullClient = QRect(QPoint(0, 0), size());
        m_fullVideo = QRect(0, 62, width(), height() - 198);
    }
}
