// The driving data on the main window while a recording plays: the map marker, the latitude,
// longitude and speed labels, and the driving log of the recording.
#include "core/log/DebugLog.h"
#include "ui/map/QELMapView.h"
#include "mainwnd/ZkViewerDlg.h"
#include "ui/skin/QELText.h"

using namespace zk;

void CZkViewerDlg::ShowPosition(uint32_t positionMs) {
    m_mapView->UpdateMarker(positionMs);
    m_positionLatitude = m_mapView->latitude();
    m_positionLongitude = m_mapView->longitude();
    m_positionSpeed = m_mapView->speed();
    if (m_mapView->width() != 0 && m_mapView->pageLoaded()) {
        const QString latitude = QString::asprintf("%1.6f", m_positionLatitude);
        const QString longitude = QString::asprintf("%1.6f", m_positionLongitude);
        const QString speed = QString::asprintf("%3.0f Km/h", m_positionSpeed);
        m_latitude->setText(tr("위도: %1").arg(latitude));
        m_longitude->setText(tr("경도: %1").arg(longitude));
        m_speedText->setText(speed);
        // The debug log keeps its own words whatever the language.
        m_drivingLog += QStringLiteral("위도: ") + latitude + QStringLiteral(", 경도: ") + longitude +
                        QStringLiteral(", ") + speed + QStringLiteral("\r\n");
        ShowPositionLabels(true);
    } else {
        ShowPositionLabels(false);
    }
}

void CZkViewerDlg::ShowPositionLabels(bool show) {
    const bool visible = show && m_mapView->width() != 0 && m_mapView->pageLoaded();
    for (CQELText* label : {m_latitude, m_longitude, m_speedText}) {
        label->setVisible(visible);
    }
}

void CZkViewerDlg::WriteDrivingLog() {
    // One recording's lines per entry: the log would otherwise repeat every earlier recording
    // at each end and grow with the square of the playing time.
    g_logMessage = m_drivingLog;
    WriteDebugLog();
    m_drivingLog.clear();
}
