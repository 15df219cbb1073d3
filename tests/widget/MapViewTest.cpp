// The map view against a map service on 127.0.0.1: the connection check, the page in the
// browser engine, the marker and the route read back from the page, and the tile cache.
#include "MapServer.h"
#include "drivingdata/QELMapView.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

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

}  // namespace

class MapViewTest : public QObject {
    Q_OBJECT
private slots:
    void conversionTable_data();
    void conversionTable();
    void scriptSplitting();
    void markerAndRouteOnServedPage();
    void unreachableServiceNeverNavigates();
    void hangingServiceDoesNotBlock();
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

    // The route: the three valid fixes as one line.
    view.ShowTrack();
    QCOMPARE(Ask(view, QStringLiteral("javascript:trackLength()")), QStringLiteral("3"));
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

void MapViewTest::unreachableServiceNeverNavigates() {
    CQELTextData data;
    data.m_gps.push_back(Fix(1000, 3733.1234, 12659.8765, 7.6));
    CQELMapView view;
    QSignalSpy checked(&view, &CQELMapView::mapPageChecked);
    MapService service;
    service.baseUrl = MapServer::ClosedUrl();
    view.LoadMapPage(&data, kPage, service);
    QVERIFY(checked.wait(5000));
    QCOMPARE(checked.at(0).at(0).toBool(), false);
    QCOMPARE(view.pageLoaded(), 0);
    QVERIFY(view.browser() == nullptr);
    // The marker still follows the data; there is just no page to show it.
    view.UpdateMarker(0);
    QCOMPARE(QString::asprintf("%lf", view.latitude()), QStringLiteral("37.552057"));
    QCOMPARE(Ask(view, QStringLiteral("javascript:markerPosition()")), QString());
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
    QCOMPARE(view.pageLoaded(), 0);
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
