#include "ui/map/QELMapView.h"

#include "core/log/DebugLog.h"
#include "ui/map/QELTileSource.h"
#include "core/folders/AppFolders.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cmath>

#include <unistd.h>

namespace zk {


QString MapUserAgent() {
    return QStringLiteral("zkviewer/" ZK_VERSION " (dash camera recording viewer)");
}

void PrepareMapEngine() {
    // The map draws through Qt Quick's software renderer: with an OpenGL scene graph the whole
    // window would be composed through OpenGL once the map is shown, which costs every video
    // picture a texture upload (and a software rasteriser where there is no GPU). A 320 x 240
    // map is cheap to draw in software.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    // The engine shares its GL context with the widgets; this must come before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine's sandbox cannot start for root (a viewer run with rights to open raw disks):
    // without this the map would stay blank. The map only ever runs our own page and tiles.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // The page's tiles come through the viewer's own scheme, online and offline alike.
    static const bool registered = [] {
        CQELTileSource::RegisterScheme();
        return true;
    }();
    (void)registered;
}

CQELMapView::CQELMapView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(27, 29, 33));
    setPalette(palette);
}

CQELMapView::~CQELMapView() {
    // The view and its page have to go before the profile they use.
    delete m_browser;
    m_browser = nullptr;
}

double CQELMapView::ToDecimalDegrees(double degreesMinutes) {
    return DecimalDegrees(degreesMinutes);
}

QString CQELMapView::MarkerScript(double longitude, double latitude) {
    return QString::asprintf("javascript:moveMarker('%lf', '%lf')", longitude, latitude);
}

bool CQELMapView::SplitScript(const QString& text, QString& name, QStringList& arguments) {
    name.clear();
    arguments.clear();
    if (text.isEmpty()) {
        return false;
    }
    QString rest = text;
    static const QString kPrefix = QStringLiteral("javascript:");
    const qsizetype prefix = rest.indexOf(kPrefix);
    if (prefix >= 0) {
        rest = rest.mid(prefix + kPrefix.size());
    }
    const qsizetype open = rest.indexOf(QLatin1Char('('));
    if (open < 0) {
        return false;
    }
    name = rest.left(open).trimmed();
    static const QRegularExpression kSeparators(QStringLiteral("[ ,'\"\\t();]"));
    arguments = rest.mid(open + 1).split(kSeparators, Qt::SkipEmptyParts);
    // Only a plain function name reaches the page; the arguments always arrive as strings.
    static const QRegularExpression kIdentifier(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
    return kIdentifier.match(name).hasMatch();
}

void CQELMapView::LoadMapPage(const CQELTextData* drivingData, const QString& pagePath,
                              const MapService& service) {
    m_drivingData = drivingData;
    m_pageLoaded = 0;
    m_pagePath = pagePath;
    m_service = service;
    // The browser engine starts only once the window has been painted: a viewer starts as fast
    // with a map as without one.
    window()->installEventFilter(this);
    if (!service.tileFile.isEmpty()) {
        QTimer::singleShot(0, this, [this] { StartPage(false); });  // no network needed
        return;
    }
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
    }
    QNetworkRequest request{QUrl(service.baseUrl)};
    request.setHeader(QNetworkRequest::UserAgentHeader, MapUserAgent());
    request.setTransferTimeout(kCheckTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = m_network->head(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { OnCheckFinished(reply); });
}

void CQELMapView::OnCheckFinished(QNetworkReply* reply) {
    reply->deleteLater();
    // Any answer of the server is a working connection, whatever its status says.
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    StartPage(answered);
}

void CQELMapView::StartPage(bool online) {
    m_online = online;
    // A map of its own that is not shown has no first paint to wait for.
    const bool unshown = window() == this && !isVisible();
    if (m_windowPainted || unshown) {
        Navigate(online);
        emit mapPageChecked(online);
    } else {
        m_startPending = true;
    }
}

bool CQELMapView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched == window() && !m_windowPainted) {
        m_windowPainted = true;
        window()->removeEventFilter(this);
        if (m_startPending) {
            m_startPending = false;
            QTimer::singleShot(0, this, [this] {
                Navigate(m_online);
                emit mapPageChecked(m_online);
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CQELMapView::Navigate(bool online) {
    if (m_browser) {
        return;
    }
    m_tiles = new CQELTileSource(this);
    QString attribution = m_service.attribution;
    if (!m_service.tileFile.isEmpty()) {
        QString error;
        if (m_tiles->UseFile(m_service.tileFile, &error)) {
            attribution = m_tiles->fileAttribution();
        } else {
            LogEvent("CQELMapView::Navigate", __LINE__,
                     QStringLiteral("offline map file: %1").arg(error));
            attribution.clear();
            m_note = tr("offline: no map tiles (the map file cannot be read)");
        }
    } else {
        m_tiles->UseService(m_service.tileUrl, online);
        if (!online) {
            m_note = tr("offline: cached map tiles");
        }
    }
    m_profile = new QWebEngineProfile(QStringLiteral("zkviewer-map"), this);
    m_profile->installUrlSchemeHandler(CQELTileSource::kScheme, m_tiles);
    const QString cache = UserCacheFolder() + QStringLiteral("/map");
    m_profile->setCachePath(cache + QStringLiteral("/cache"));
    m_profile->setPersistentStoragePath(cache + QStringLiteral("/storage"));
    m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    m_profile->setHttpCacheMaximumSize(256 * 1024 * 1024);
    m_profile->setHttpUserAgent(MapUserAgent());
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);

    m_browser = new QWebEngineView(this);
    // The page belongs to the view, so it goes before the profile does.
    auto* page = new QWebEnginePage(m_profile, m_browser);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    m_browser->setPage(page);
    m_browser->setGeometry(rect());
    m_browser->setContextMenuPolicy(Qt::NoContextMenu);
    connect(m_browser, &QWebEngineView::loadFinished, this, [this](bool ok) {
        m_pageReady = ok;
        if (ok && m_trackPending) {
            ShowTrack();
        }
        emit mapPageReady(ok);
    });
    QUrl url = QUrl::fromLocalFile(m_pagePath);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("tiles"),
                       QString::fromLatin1(QUrl::toPercentEncoding(CQELTileSource::PageTemplate())));
    query.addQueryItem(QStringLiteral("attribution"),
                       QString::fromLatin1(QUrl::toPercentEncoding(attribution)));
    query.addQueryItem(QStringLiteral("note"), QString::fromLatin1(QUrl::toPercentEncoding(m_note)));
    url.setQuery(query);
    m_browser->load(url);
    m_browser->show();
    m_pageLoaded = 1;
}

void CQELMapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_browser) {
        m_browser->setGeometry(rect());
    }
    MoveMarkerIfPending();
}

void CQELMapView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    MoveMarkerIfPending();
}

void CQELMapView::MoveMarkerIfPending() {
    if (m_markerPending && InSight()) {
        m_markerPending = false;
        CallScript(MarkerScript(m_longitude, m_latitude));
    }
}

void CQELMapView::UpdateMarker(uint32_t positionMs) {
    if (!m_drivingData || m_drivingData->m_gps.empty()) {
        return;
    }
    const CQELGPSData* fix = m_drivingData->FindFix(positionMs);
    if (!fix || !fix->valid) {
        return;
    }
    m_latitude = ToDecimalDegrees(fix->latitude);
    m_longitude = ToDecimalDegrees(fix->longitude);
    m_speed = fix->speed;
    // A map out of sight is told only where the marker ended up, once it is shown again: a
    // script call on every playback tick would keep the page's renderer busy for nothing.
    m_markerPending = !InSight();
    if (!m_markerPending) {
        CallScript(MarkerScript(m_longitude, m_latitude));
    }
}

void CQELMapView::CallScript(const QString& text, std::function<void(const QString&)> done) {
    QString name;
    QStringList arguments;
    if (!SplitScript(text, name, arguments) || !m_browser) {
        if (done) {
            done(QString());
        }
        return;
    }
    // The arguments go in as JSON strings: whatever they hold, they stay data.
    QJsonArray list;
    for (const QString& argument : arguments) {
        list.append(argument);
    }
    const QString json = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    const QString script =
        QStringLiteral("(function(){var f=window['%1'];if(typeof f!=='function')return null;"
                       "var r=f.apply(null,%2);return typeof r==='string'?r:null;})()")
            .arg(name, json);
    m_browser->page()->runJavaScript(script, [done](const QVariant& result) {
        if (done) {
            done(result.typeId() == QMetaType::QString ? result.toString() : QString());
        }
    });
}

void CQELMapView::ShowTrack() {
    if (!m_browser || !m_pageReady) {
        m_trackPending = true;
        return;
    }
    m_trackPending = false;
    QStringList points;
    if (m_drivingData) {
        for (const CQELGPSData& fix : m_drivingData->m_gps) {
            if (fix.valid) {
                points << QString::asprintf("%.6f %.6f", ToDecimalDegrees(fix.longitude),
                                            ToDecimalDegrees(fix.latitude));
            }
        }
    }
    // The argument splitting keeps "lon lat;..." apart at blanks and semicolons, so the route
    // goes in as one call with the points joined by "_" and "~", which the page reads back.
    CallScript(QStringLiteral("javascript:showTrack('") + points.join(QLatin1Char('~')).replace(QLatin1Char(' '), QLatin1Char('_')) +
               QStringLiteral("')"));
    QStringList marks;
    for (const GSensorEvent& event : m_events) {
        if (const CQELGPSData* fix = m_drivingData ? NearestValidFix(*m_drivingData, event.stampMs) : nullptr) {
            marks << QString::asprintf("%.6f_%.6f", ToDecimalDegrees(fix->longitude),
                                       ToDecimalDegrees(fix->latitude));
        }
    }
    CallScript(QStringLiteral("javascript:showEvents('") + marks.join(QLatin1Char('~')) +
               QStringLiteral("')"));
}

}  // namespace zk
