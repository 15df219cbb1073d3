// The zoom window's CPU cost: the process's CPU time (and the X server's, when its process ID is
// given in ZK_BENCH_X_PID) over a stretch of seconds with the zoom window shown, magnifying a
// moving picture, against the same stretch with it hidden.
//
//   zoom_bench SECONDS
#include "dialogs/zoom/ZoomDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double ProcessSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Returns 0 when ZK_BENCH_X_PID is unset or its /proc stat file cannot be opened, so the X server
// figures read zero and the run still completes.
double ServerSeconds() {
    const QByteArray pid = qgetenv("ZK_BENCH_X_PID");
    if (pid.isEmpty()) {
        return 0;
    }
    QFile stat("/proc/" + pid + "/stat");
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = stat.readAll().split(' ');
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    // Fields 13 and 14 (counted from 0) of /proc/PID/stat are the process's user and system time
    // in clock ticks; dividing by the tick rate gives seconds.
    return (fields.value(13).toDouble() + fields.value(14).toDouble()) / ticks;
}

// Something that changes 25 times a second under the zoom window's source.
class Moving : public QWidget {
public:
    int frame = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(20, 40, 90));
        p.setBrush(Qt::white);
        p.drawEllipse(QPoint(100 + (frame * 7) % 400, 200), 40, 40);
    }
};

struct Stretch {
    double cpu = 0;
    double server = 0;
    double wall = 0;
};

// Takes CPU readings, spins the event loop for the given seconds so timers and painting keep
// running, then reads again; returns the differences and the measured wall time.
Stretch Measure(int seconds) {
    QElapsedTimer clock;
    const double cpu = ProcessSeconds();
    const double server = ServerSeconds();
    clock.start();
    QTest::qWait(seconds * 1000);
    return {ProcessSeconds() - cpu, ServerSeconds() - server, clock.elapsed() / 1000.0};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    Moving moving;
    moving.setGeometry(0, 0, 700, 500);
    moving.show();
    QTimer animate;
    // Each tick moves the ellipse 7 pixels right, wrapping after 400, and schedules a repaint, so
    // the zoom source changes on every tick.
    QObject::connect(&animate, &QTimer::timeout, [&] {
        ++moving.frame;
        moving.update();
    });
    // A 40 ms interval gives 25 changes a second.
    animate.start(40);
    zk::CZoomDlg zoom(nullptr);
    zoom.SetPointerSource([] { return QPoint(300, 220); });
    int pictures = 0;
    QImage last;
    QTimer watch;
    // Counts each new picture the zoom window produced by comparing QImage cache keys with the one
    // seen last.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (zoom.picture().cacheKey() != last.cacheKey()) {
            last = zoom.picture();
            ++pictures;
        }
    });
    // Lets the windows appear and settle before the first reading.
    QTest::qWait(500);
    const Stretch hidden = Measure(seconds);
    zoom.show();
    QTest::qWait(500);
    watch.start(40);
    const Stretch shown = Measure(seconds);
    // The extra CPU that showing the zoom window costs, as a percentage of one core over the shown
    // stretch; for example, 3 s more CPU over 10 s gives 30.
    const double extra = (shown.cpu + shown.server - hidden.cpu - hidden.server) / shown.wall * 100;
    std::printf("zoom hidden: %.1f%% of a core (viewer %.2f s, X server %.2f s in %.1f s)\n",
                (hidden.cpu + hidden.server) / hidden.wall * 100, hidden.cpu, hidden.server, hidden.wall);
    std::printf("zoom shown: %.1f%% of a core (viewer %.2f s, X server %.2f s in %.1f s), reads the screen: %s\n",
                (shown.cpu + shown.server) / shown.wall * 100, shown.cpu, shown.server, shown.wall,
                zoom.readsScreen() ? "yes" : "no");
    std::printf("RESULT %.2f\n", extra);
    return 0;
}
