// The map view against a map service on 127.0.0.1: the connection check, the page in the
// browser engine, the marker and the route read back from the page, and the tile cache.
#include "MapServer.h"
#include "ui/map/QELMapView.h"
#include "ui/map/QELTileSource.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <sqlite3.h>

#include <tuple>
#include <vector>

using namespace zk;

namespace {

const QString kPage = QStringLiteral(ZK_BIN_DIR "/mapView2.htm");

CQELGPSData Fix(uint32_t stamp, double latitude, double longitude, double speed, int valid = 1) {
    CQELGPSData fix;
    fix.stamp = stamp;
    fix.latitude = latitude;
    fix.longitude = longitude;
    fix.speed = speed;
    fix.valid = valid;
    return fix;
}

MapService Service(const MapServer& server) {
    MapService service;
    service.baseUrl = server.baseUrl();
    service.tileUrl = server.tileUrl();
    service.attribution = QStringLiteral("Test tiles");
    return service;
}

// Runs a page function and waits for its answer.
QString Ask(CQELMapView& view, const QString& script) {
    QString answer;
    bool answered = false;
    view.CallScript(script, [&](const QString& result) {
        answer = result;
        answered = true;
    });
    if (!QTest::qWaitFor([&] { return answered; }, 10000)) {
        return QStringLiteral("<no answer>");
    }
    return answer;
}

// Shows a map of the pane's size, loads its page and waits until the page is ready.
bool ShowPage(CQELMapView& view, const CQELTextData* data, const MapService& service) {
    view.resize(320, 240);
    view.show();
    QSignalSpy ready(&view, &CQELMapView::mapPageReady);
    view.LoadMapPage(data, kPage, service);
    return (ready.count() > 0 || ready.wait(30000)) && ready.at(0).at(0).toBool();
}

}  // namespace

class MapViewTest : public QObject {
    Q_OBJECT
private slots:
    void conversionTable_data();
    void conversionTable();
    void scriptSplitting();
    void markerAndRouteOnServedPage();
    void unreachableServiceShowsTheRouteOnTheNeutralBackground();
    void hangingServiceDoesNotBlock();
    void tilesSeenOnlineShowOfflineAfterARestart();
    void anOfflineTileFileNeedsNoNetwork();
    void aDamagedTileFileIsSaidAndHarmless();
};

void MapViewTest::conversionTable_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("degrees");
    QTest::newRow("latitude") << 3733.1234 << QStringLiteral("37.552057");
    QTest::newRow("longitude") << 12659.8765 << QStringLiteral("126.997942");
    QTest::newRow("southern") << -3733.1234 << QStringLiteral("-37.552057");
    QTest::newRow("western") << -12659.8765 << QStringLiteral("-126.997942");
    QTest::newRow("whole degrees") << 4500.0 << QStringLiteral("45.000000");
    QTest::newRow("under one degree") << 30.0 << QStringLiteral("0.500000");
}

void MapViewTest::conversionTable() {
    QFETCH(double, value);
    QFETCH(QString, degrees);
    QCOMPARE(QString::asprintf("%lf", CQELMapView::ToDecimalDegrees(value)), degrees);
}

void MapViewTest::scriptSplitting() {
    QCOMPARE(CQELMapView::MarkerScript(CQELMapView::ToDecimalDegrees(12659.8765),
                                       CQELMapView::ToDecimalDegrees(3733.1234)),
             QStringLiteral("javascript:moveMarker('126.997942', '37.552057')"));
    QString name;
    QStringList arguments;
    QVERIFY(CQELMapView::SplitScript(QStringLiteral("javascript: moveMarker ('1.5', \"2\";\t3)"), name,
                                     arguments));
    QCOMPARE(name, QStringLiteral("moveMarker"));
    QCOMPARE(arguments, (QStringList{"1.5", "2", "3"}));
    QVERIFY(CQELMapView::SplitScript(QStringLiteral("f()"), name, arguments));
    QVERIFY(arguments.isEmpty());
    // Nothing but a plain function name is ever run.
    QVERIFY(!CQELMapView::SplitScript(QString(), name, arguments));
    QVERIFY(!CQELMapView::SplitScript(QStringLiteral("javascript:moveMarker"), name, arguments));
    // What follows the name is split into texts: a second statement stays data.
    QVERIFY(CQELMapView::SplitScript(QStringLiteral("markerPosition(1);f('x')"), name, arguments));
    QCOMPARE(arguments, (QStringList{"1", "f", "x"}));
    QVERIFY(!CQELMapView::SplitScript(QStringLiteral("document.body.remove()"), name, arguments));
}

void MapViewTest::markerAndRouteOnServedPage() {
    MapServer server;
    CQELTextData data;
    data.m_gps.push_back(Fix(0, 3700.0, 12700.0, 10));                 // stamp 0: skipped at 0
    data.m_gps.push_back(Fix(1000, 3733.1234, 12659.8765, 7.6));
    data.m_gps.push_back(Fix(2000, 3800.0, 12800.0, 99, 0));            // not valid
    data.m_gps.push_back(Fix(3000, -3733.1234, -12659.8765, 50));

    CQELMapView view;
    view.resize(320, 240);
    view.show();
    QSignalSpy checked(&view, &CQELMapView::mapPageChecked);
    QSignalSpy ready(&view, &CQELMapView::mapPageReady);
    view.LoadMapPage(&data, kPage, Service(server));
    QCOMPARE(view.pageLoaded(), 0);  // the check answers later
    QVERIFY(checked.wait(5000));
    QCOMPARE(checked.at(0).at(0).toBool(), true);
    QCOMPARE(view.pageLoaded(), 1);
    QVERIFY(ready.count() > 0 || ready.wait(30000));
    QCOMPARE(ready.at(0).at(0).toBool(), true);
    QCOMPARE(server.count("HEAD"), 1);
    QVERIFY(server.requests().at(0).userAgent.startsWith("zkviewer/"));

    view.UpdateMarker(0);
    QCOMPARE(QString::asprintf("%lf", view.latitude()), QStringLiteral("37.552057"));
    QCOMPARE(QString::asprintf("%lf", view.longitude()), QStringLiteral("126.997942"));
    QCOMPARE(view.speed(), 7.6);
    QCOMPARE(Ask(view, QStringLiteral("javascript:markerPosition()")), QStringLiteral("126.997942,37.552057"));

    // The fix after 1500 is not valid: neither the marker nor the values move.
    view.UpdateMarker(1500);
    QCOMPARE(view.speed(), 7.6);
    QCOMPARE(Ask(view, QStringLiteral("javascript:markerPosition()")), QStringLiteral("126.997942,37.552057"));
    // After the last fix there is none: nothing changes either.
    view.UpdateMarker(3000);
    QCOMPARE(view.speed(), 7.6);
    view.UpdateMarker(2500);
    QCOMPARE(Ask(view, QStringLiteral("javascript:markerPosition()")), QStringLiteral("-126.997942,-37.552057"));
    // Out of sight the page is not told of the moves, only of where the marker ended up once
    // the map is shown again; the values follow every move.
    view.hide();
    view.UpdateMarker(0);
    QCOMPARE(view.speed(), 7.6);
    QCOMPARE(Ask(view, QStringLiteral("javascript:markerPosition()")), QStringLiteral("-126.997942,-37.552057"));
    view.show();
    QCOMPARE(Ask(view, QStringLiteral("javascript:markerPosition()")), QStringLiteral("126.997942,37.552057"));
    view.UpdateMarker(2500);

    // The route: the three valid fixes as one line, with no event marked.
    view.ShowTrack();
    QCOMPARE(Ask(view, QStringLiteral("javascript:trackLength()")), QStringLiteral("3"));
    QCOMPARE(Ask(view, QStringLiteral("javascript:eventCount()")), QStringLiteral("0"));
    // Two G-sensor events: each marked at its nearest valid fix (the one at 2100 ms has an
    // invalid fix nearest, so the valid one at 3000 ms); the marks replace any earlier ones.
    view.SetEvents({{900, 0.5}, {2100, 0.3}});
    view.ShowTrack();
    QCOMPARE(Ask(view, QStringLiteral("javascript:eventCount()")), QStringLiteral("2"));
    view.SetEvents({});
    view.ShowTrack();
    QCOMPARE(Ask(view, QStringLiteral("javascript:eventCount()")), QStringLiteral("0"));
    // A page function that does not exist, or one that answers no text, gives an empty result.
    QCOMPARE(Ask(view, QStringLiteral("javascript:noSuchFunction('1')")), QString());
    QCOMPARE(Ask(view, QStringLiteral("javascript:parseFloat('1')")), QString());

    // The tiles came from the service, with the viewer's User-Agent, and went to the disk cache
    // in the (test's) cache folder.
    QVERIFY(QTest::qWaitFor([&] { return server.count("GET", "/tiles/") > 0; }, 10000));
    for (const MapServer::Request& r : server.requests()) {
        QVERIFY2(r.userAgent.startsWith("zkviewer/"), r.userAgent.constData());
    }
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/zkviewer/map");
    QVERIFY(QTest::qWaitFor(
        [&] {
            QDirIterator files(cache, QDir::Files, QDirIterator::Subdirectories);
            return files.hasNext();
        },
        10000));
}

// Without a network and with nothing cached the page still loads from the viewer's files: the
// route and the marker on the neutral background, and a note that the map is offline.
void MapViewTest::unreachableServiceShowsTheRouteOnTheNeutralBackground() {
    CQELTextData data;
    data.m_gps.push_back(Fix(1000, 3733.1234, 12659.8765, 7.6));
    data.m_gps.push_back(Fix(2000, 3733.2234, 12659.9765, 8.6));
    CQELMapView view;
    view.resize(320, 240);
    view.show();
    QSignalSpy checked(&view, &CQELMapView::mapPageChecked);
    QSignalSpy ready(&view, &CQELMapView::mapPageReady);
    MapService service;
    service.baseUrl = MapServer::ClosedUrl();
    service.tileUrl = MapServer::ClosedUrl() + QStringLiteral("tiles/{z}/{x}/{y}.png");
    view.LoadMapPage(&data, kPage, service);
    QVERIFY(checked.wait(5000));
    QCOMPARE(checked.at(0).at(0).toBool(), false);
    QCOMPARE(view.pageLoaded(), 1);
    QVERIFY(ready.count() > 0 || ready.wait(30000));
    QCOMPARE(ready.at(0).at(0).toBool(), true);
    view.ShowTrack();
    QCOMPARE(Ask(view, QStringLiteral("javascript:trackLength()")), QStringLiteral("2"));
    view.UpdateMarker(0);
    QCOMPARE(QString::asprintf("%lf", view.latitude()), QStringLiteral("37.552057"));
    QCOMPARE(Ask(view, QStringLiteral("javascript:markerPosition()")), QStringLiteral("126.997942,37.552057"));
    QCOMPARE(view.note(), QStringLiteral("offline: cached map tiles"));
    QCOMPARE(Ask(view, QStringLiteral("javascript:shownNote()")), view.note());
    QCOMPARE(Ask(view, QStringLiteral("javascript:loadedTiles()")), QStringLiteral("0"));
    QCOMPARE(view.tileSource()->mode(), CQELTileSource::Mode::Cache);
}

void MapViewTest::hangingServiceDoesNotBlock() {
    MapServer server(/*silent=*/true);
    CQELTextData data;
    CQELMapView view;
    QSignalSpy checked(&view, &CQELMapView::mapPageChecked);
    QElapsedTimer clock;
    clock.start();
    view.LoadMapPage(&data, kPage, Service(server));
    // The window thread keeps running while the service does not answer.
    bool ticked = false;
    QTimer::singleShot(50, [&] { ticked = true; });
    QVERIFY(QTest::qWaitFor([&] { return ticked; }, 2000));
    QCOMPARE(checked.count(), 0);
    QVERIFY(checked.wait(CQELMapView::kCheckTimeoutMs + 2000));
    QCOMPARE(checked.at(0).at(0).toBool(), false);
    QVERIFY(clock.elapsed() < CQELMapView::kCheckTimeoutMs + 1500);
    QCOMPARE(view.pageLoaded(), 1);  // with the cached tiles
}

// Tiles fetched while the service answered are shown by a new map (a restart) without it.
void MapViewTest::tilesSeenOnlineShowOfflineAfterARestart() {
    CQELTextData data;
    data.m_gps.push_back(Fix(1000, 3733.1234, 12659.8765, 7.6));
    MapService service;
    int online = 0;
    {
        MapServer server;
        service = Service(server);
        CQELMapView view;
        QVERIFY(ShowPage(view, &data, service));
        QCOMPARE(view.note(), QString());
        view.UpdateMarker(0);
        QVERIFY(QTest::qWaitFor([&] { return Ask(view, QStringLiteral("javascript:loadedTiles()")).toInt() > 0; }, 20000));
        online = server.count("GET", "/tiles/");
        QVERIFY(online > 0);
    }
    // The same service, now gone.
    CQELMapView later;
    QVERIFY(ShowPage(later, &data, service));
    QCOMPARE(later.tileSource()->mode(), CQELTileSource::Mode::Cache);
    later.UpdateMarker(0);
    QVERIFY(QTest::qWaitFor([&] { return Ask(later, QStringLiteral("javascript:loadedTiles()")).toInt() > 0; }, 20000));
    QVERIFY(later.tileSource()->servedFromCache() > 0);
    QCOMPARE(Ask(later, QStringLiteral("javascript:shownNote()")), QStringLiteral("offline: cached map tiles"));
}

namespace {

// A one-colour 256 x 256 PNG tile.
QByteArray TilePicture(QRgb colour) {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// An MBTiles 1.3 file: metadata and tiles rows (zoom, column, TMS row, picture).
bool WriteMbtiles(const QString& path, const std::vector<std::tuple<int, int, int, QByteArray>>& tiles,
                  const char* attribution) {
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        return false;
    }
    bool ok = sqlite3_exec(db,
                           "CREATE TABLE metadata (name text, value text);"
                           "CREATE TABLE tiles (zoom_level integer, tile_column integer, "
                           "tile_row integer, tile_data blob);"
                           "INSERT INTO metadata VALUES ('format', 'png');",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* meta = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO metadata VALUES ('attribution', ?1)", -1, &meta, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_bind_text(meta, 1, attribution, -1, SQLITE_TRANSIENT) == SQLITE_OK &&
         sqlite3_step(meta) == SQLITE_DONE;
    sqlite3_finalize(meta);
    for (const auto& [z, x, row, picture] : tiles) {
        sqlite3_stmt* insert = nullptr;
        ok = ok && sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?1, ?2, ?3, ?4)", -1, &insert, nullptr) == SQLITE_OK;
        ok = ok && sqlite3_bind_int(insert, 1, z) == SQLITE_OK && sqlite3_bind_int(insert, 2, x) == SQLITE_OK &&
             sqlite3_bind_int(insert, 3, row) == SQLITE_OK &&
             sqlite3_bind_blob(insert, 4, picture.constData(), static_cast<int>(picture.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
             sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_finalize(insert);
    }
    sqlite3_close(db);
    return ok;
}

// Whether the page shows the tile of that address, loaded and whole.
bool TileShown(QWebEngineView* browser, const QString& address) {
    bool answered = false;
    bool shown = false;
    browser->page()->runJavaScript(
        QStringLiteral("(function(){var i=document.querySelector('img[src=\"%1\"]');"
                       "return !!(i && i.classList.contains('leaflet-tile-loaded') && i.naturalWidth===256);})()")
            .arg(address),
        [&](const QVariant& result) {
            shown = result.toBool();
            answered = true;
        });
    return QTest::qWaitFor([&] { return answered; }, 10000) && shown;
}

}  // namespace

// An MBTiles file serves the page with no network and no server: its rows count from the south.
void MapViewTest::anOfflineTileFileNeedsNoNetwork() {
    QTemporaryDir dir;
    const QString file = dir.filePath("area.mbtiles");
    // Zoom 1: only the northern row exists (TMS row 1 is the page's row 0).
    QVERIFY(WriteMbtiles(file, {{1, 0, 1, TilePicture(qRgb(200, 30, 30))}, {1, 1, 1, TilePicture(qRgb(30, 200, 30))}},
                         "Test area tiles"));
    CQELTextData data;
    MapService service;
    service.baseUrl = MapServer::ClosedUrl();
    service.tileFile = file;
    CQELMapView view;
    QSignalSpy checked(&view, &CQELMapView::mapPageChecked);
    QVERIFY(ShowPage(view, &data, service));
    QCOMPARE(checked.count(), 1);
    QCOMPARE(view.tileSource()->mode(), CQELTileSource::Mode::File);
    QCOMPARE(view.note(), QString());
    view.browser()->page()->runJavaScript(QStringLiteral("map.setView([0, 0], 1);"));
    // Both tiles of the row, each as soon as the engine has drawn it.
    QVERIFY(QTest::qWaitFor([&] {
        return TileShown(view.browser(), QStringLiteral("zktile:/1/0/0")) &&
               TileShown(view.browser(), QStringLiteral("zktile:/1/1/0"));
    }, 20000));
    QVERIFY(!TileShown(view.browser(), QStringLiteral("zktile:/1/0/1")));  // no such row in the file
    QCOMPARE(view.tileSource()->fileAttribution(), QStringLiteral("Test area tiles"));
    bool answered = false;
    QString attribution;
    view.browser()->page()->runJavaScript(
        QStringLiteral("document.querySelector('.leaflet-control-attribution').textContent"),
        [&](const QVariant& r) {
            attribution = r.toString();
            answered = true;
        });
    QVERIFY(QTest::qWaitFor([&] { return answered; }, 10000));
    QVERIFY2(attribution.contains(QStringLiteral("Test area tiles")), qPrintable(attribution));
}

// A file that is no MBTiles file (or none at all): the log says so, the map shows its
// background with a note, and nothing breaks.
void MapViewTest::aDamagedTileFileIsSaidAndHarmless() {
    QTemporaryDir dir;
    const QString damaged = dir.filePath("damaged.mbtiles");
    QFile out(damaged);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(8192, 'x'));
    out.close();
    for (const QString& file : {damaged, dir.filePath("missing.mbtiles")}) {
        CQELTextData data;
        data.m_gps.push_back(Fix(1000, 3733.1234, 12659.8765, 7.6));
        MapService service;
        service.tileFile = file;
        CQELMapView view;
        QVERIFY(ShowPage(view, &data, service));
        QCOMPARE(view.tileSource()->mode(), CQELTileSource::Mode::None);
        QVERIFY(view.note().startsWith(QStringLiteral("offline: no map tiles")));
        QCOMPARE(Ask(view, QStringLiteral("javascript:shownNote()")), view.note());
        view.UpdateMarker(0);
        QCOMPARE(Ask(view, QStringLiteral("javascript:markerPosition()")), QStringLiteral("126.997942,37.552057"));
    }
}

int main(int argc, char** argv) {
    // Chromium refuses to start as root with its sandbox; the tests run as root in CI.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    PrepareMapEngine();  // as the viewer prepares it
    QApplication app(argc, argv);
    MapViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MapViewTest.moc"
