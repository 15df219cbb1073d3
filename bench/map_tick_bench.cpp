// What the driving data costs the window thread on every playback tick: the map marker's script
// call and the position labels, and the redraw of the G-sensor strip.
//
// map_tick_bench FOLDER SECONDS: plays the first recording of FOLDER in the real main window with
// the map switched on, twice: once with a map service on 127.0.0.1 (page loaded, marker moved,
// labels shown) and once without one (same layout, no page). It prints the window thread's CPU
// time per tick of both runs, their difference (the map's own cost), and the window's paint time
// per tick (the strip and whatever else the window repaints).
#include "../tests/widget/MapServer.h"
#include "core/config/ViewerConfig.h"
#include "ui/map/QELMapView.h"
#include "mainwnd/PlaybackSession.h"
#include "mainwnd/ZkViewerDlg.h"
#include "ui/shell/QELDialogs.h"
#include "ui/skin/QELButton.h"
#include "ui/skin/QELText.h"

#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <ctime>

using namespace zk;

namespace {

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Times the events of one type that the watched objects handle (window thread CPU).
class PaintClock : public QObject {
public:
    explicit PaintClock(QEvent::Type type = QEvent::Paint) : m_type(type) {}
    double seconds = 0;
    int passes = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != m_type || m_inside) {
            return false;
        }
        m_inside = true;
        const double start = ThreadSeconds();
        static_cast<QObject*>(watched)->event(event);
        seconds += ThreadSeconds() - start;
        ++passes;
        m_inside = false;
        return true;
    }

private:
    QEvent::Type m_type;
    bool m_inside = false;
};

struct Run {
    double threadPerTick = 0;  // ms
    double paintPerTick = 0;   // ms: the window's repaint (skin and strip)
    double tickPerTick = 0;    // ms: the tick itself (time, marker script call, labels' texts)
    double drawnPerTick = 0;   // ms: the labels' and the map's own painting
    int ticks = 0;
    bool labels = false;
};

Run Play(const QString& folder, int seconds, bool served) {
    Run run;
    CZkViewerDlg window;
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    if (served) {
        // Whether the page and the labels came is reported with the figures.
        (void)QTest::qWaitFor([&] { return window.mapView()->pageLoaded() == 1; }, 5000);
    }
    CQELDialogs::QueueAnswer({QMessageBox::Ok, std::nullopt, [](QDialog& dialog) {
                                  auto* box = dialog.findChild<QComboBox*>(QStringLiteral("1024"));
                                  box->setCurrentIndex(box->count() - 1);
                                  QTest::mouseClick(dialog.findChild<CQELButton*>(QStringLiteral("1")),
                                                    Qt::LeftButton, Qt::NoModifier, QPoint(79, 18));
                                  return dialog.result();
                              }});
    CQELDialogs::QueueAnswer({QMessageBox::Ok, folder, {}});
    QTest::mouseClick(window.findChild<CQELButton*>("1012"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    auto* list = window.findChild<QTreeWidget*>("1013");
    if (list->topLevelItemCount() == 0) {
        std::fprintf(stderr, "map_tick_bench: no recording listed in %s\n", qPrintable(folder));
        return run;
    }
    const QRect row = list->visualItemRect(list->topLevelItem(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    if (!QTest::qWaitFor([&] { return window.player().graph() && window.player().GetPositionMs() > 200; }, 10000)) {
        std::fprintf(stderr, "map_tick_bench: the recording does not play\n");
        return run;
    }
    QTest::mouseClick(window.findChild<CQELButton*>("1099"), Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    auto* latitude = window.findChild<CQELText*>("1022");
    if (served) {
        (void)QTest::qWaitFor([&] { return latitude->isVisible(); }, 10000);
        QTest::qWait(1000);  // the first tiles arrive and are drawn
    }
    PaintClock paints;
    window.installEventFilter(&paints);
    PaintClock drawn;  // the labels and the map, whatever they repaint
    QList<QObject*> drawers;
    for (const char* id : {"1022", "1024", "1025", "1106"}) {
        if (QWidget* w = window.findChild<QWidget*>(id)) {
            drawers << w;
            for (QWidget* child : w->findChildren<QWidget*>()) {
                drawers << child;
            }
        }
    }
    for (QObject* o : drawers) {
        o->installEventFilter(&drawn);
    }
    PaintClock ticking(QEvent::Timer);
    auto* tick = window.session().findChild<QTimer*>(QStringLiteral("tick"));
    int ticks = 0;
    QMetaObject::Connection counting;
    if (tick) {
        tick->installEventFilter(&ticking);
        counting = QObject::connect(tick, &QTimer::timeout, [&] { ++ticks; });
    }
    const double start = ThreadSeconds();
    QTest::qWait(seconds * 1000);
    const double used = ThreadSeconds() - start;
    QObject::disconnect(counting);
    window.removeEventFilter(&paints);
    for (QObject* o : drawers) {
        o->removeEventFilter(&drawn);
    }
    if (tick) {
        tick->removeEventFilter(&ticking);
    }
    run.tickPerTick = ticks ? ticking.seconds * 1000 / ticks : 0;
    run.drawnPerTick = ticks ? drawn.seconds * 1000 / ticks : 0;
    run.ticks = ticks;
    run.threadPerTick = ticks ? used * 1000 / ticks : 0;
    run.paintPerTick = ticks ? paints.seconds * 1000 / ticks : 0;
    run.labels = latitude->isVisible();
    // ZK_BENCH_SCREENSHOT=FILE.png: what the display shows at the end of the run with the map.
    const QString shot = qEnvironmentVariable("ZK_BENCH_SCREENSHOT");
    if (served && !shot.isEmpty()) {
        window.screen()->grabWindow(0).save(shot);
    }
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareMapEngine();  // as the viewer prepares it
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: map_tick_bench FOLDER SECONDS\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int seconds = std::atoi(argv[2]);
    CQELDialogs::SetAnswering(true);
    QTemporaryDir work;
    CViewerConfig::GetInstance()->Load(QStringLiteral("viewerconfig.cfg"));

    MapServer server;
    MapServer::UseInConfiguration(server.baseUrl(), server.tileUrl(), work.path());
    const Run served = Play(folder, seconds, true);
    MapServer::UseInConfiguration(MapServer::ClosedUrl(), MapServer::ClosedUrl(), work.path());
    const Run unserved = Play(folder, seconds, false);

    for (const auto& [name, r] : {std::pair<const char*, const Run&>{"with the map", served},
                                   std::pair<const char*, const Run&>{"without a map page", unserved}}) {
        std::printf("%s: %d ticks; per tick: the tick %.3f ms, window repaint %.3f ms, labels and map "
                    "painting %.3f ms; the whole window thread %.3f ms\n",
                    name, r.ticks, r.tickPerTick, r.paintPerTick, r.drawnPerTick, r.threadPerTick);
    }
    std::printf("RESULT tick %.3f paint %.3f total %.3f\n", served.tickPerTick + served.drawnPerTick,
                served.paintPerTick, served.tickPerTick + served.drawnPerTick + served.paintPerTick);
    if (served.ticks == 0 || unserved.ticks == 0) {
        std::fprintf(stderr, "map_tick_bench: no playback tick was timed\n");
        return 1;
    }
    return served.labels ? 0 : 1;
}
