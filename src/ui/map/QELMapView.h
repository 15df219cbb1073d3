#pragma once

#include "core/config/ViewerConfig.h"
#include "drivingdata/GSensorEvents.h"
#include "drivingdata/QELTextData.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;
class QWebEngineProfile;
class QWebEngineView;

namespace zk {

class CQELTileSource;

// The web map of the main window: a local page ("mapView2.htm", Leaflet) in a browser engine,
// with the vehicle marker moved to the GPS fix of the playback position.
//
// The page and Leaflet are local files: the page loads whether or not there is a network, once
// the connection check at start-up has decided where the tiles come from (the service when it
// answered, else the tiles cached before, or an offline tile file the configuration names; see
// CQELTileSource). Where there is no tile the page shows its neutral background with the route
// and the marker, and a small note says the map is offline.
class CQELMapView : public QWidget {
    Q_OBJECT
public:
    explicit CQELMapView(QWidget* parent = nullptr);
    ~CQELMapView() override;

    // Takes the driving data the marker follows, then asks the map service's base address
    // (HEAD, at most kCheckTimeoutMs, never blocking) and navigates to the page at pagePath with
    // the tiles of the service, or of the cache when it did not answer. With an offline tile
    // file configured nothing is asked: the page loads with that file's tiles.
    void LoadMapPage(const CQELTextData* drivingData, const QString& pagePath,
                     const MapService& service);

    // Moves the marker to the first fix stamped after positionMs. A fix that is not valid, or
    // no such fix, leaves the marker and the stored values as they are.
    void UpdateMarker(uint32_t positionMs);

    // Runs one page function, "javascript:name(arguments)". The page answers later: done, when
    // given, receives the function's text result, or an empty text for anything else.
    void CallScript(const QString& text, std::function<void(const QString&)> done = {});

    // Draws the whole GPS route of the driving data on the map (valid fixes only), with a mark
    // at the fix nearest to each G-sensor event given before.
    void ShowTrack();
    void SetEvents(const std::vector<GSensorEvent>& events) { m_events = events; }

    // 1 once the navigation to the page was started.
    int pageLoaded() const { return m_pageLoaded; }
    // The note the map shows about its tiles (empty when they come from the service or a file).
    QString note() const { return m_note; }
    CQELTileSource* tileSource() const { return m_tiles; }
    // True once the page finished loading in the browser engine.
    bool pageReady() const { return m_pageReady; }
    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }
    double speed() const { return m_speed; }
    QWebEngineView* browser() const { return m_browser; }

    // ddmm.mmmm (degrees and minutes, signed) to decimal degrees.
    static double ToDecimalDegrees(double degreesMinutes);
    // "javascript:moveMarker('lon', 'lat')" with six decimals each.
    static QString MarkerScript(double longitude, double latitude);
    // Splits a script text into the function name and its arguments; false when no function
    // name can be taken from it (empty text, no "(", or a name that is not an identifier).
    static bool SplitScript(const QString& text, QString& name, QStringList& arguments);

    static constexpr int kCheckTimeoutMs = 3000;

signals:
    // The connection check ended (at once with a tile file) and the page is being loaded; online
    // tells whether the tiles come from the service.
    void mapPageChecked(bool online);
    // The page finished loading (ok = false when the engine could not load it).
    void mapPageReady(bool ok);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool InSight() const { return isVisible() && !size().isEmpty(); }
    void MoveMarkerIfPending();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnCheckFinished(QNetworkReply* reply);
    void StartPage(bool online);
    void Navigate(bool online);

    const CQELTextData* m_drivingData = nullptr;
    int m_pageLoaded = 0;
    bool m_pageReady = false;
    bool m_trackPending = false;
    std::vector<GSensorEvent> m_events;
    double m_latitude = 0;
    double m_longitude = 0;
    double m_speed = 0;
    bool m_markerPending = false;  // moved while out of sight: the page has not been told
    QString m_pagePath;
    MapService m_service;
    QNetworkAccessManager* m_network = nullptr;
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_browser = nullptr;
    CQELTileSource* m_tiles = nullptr;
    QString m_note;
    bool m_online = false;
    bool m_windowPainted = false;
    bool m_startPending = false;
};

// The User-Agent the viewer sends to the map service.
QString MapUserAgent();

// Prepares the process for the map's browser engine; call it before the QApplication exists.
void PrepareMapEngine();

}  // namespace zk
