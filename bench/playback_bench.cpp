// CPU cost of playing a recording at normal speed through the playback graph into two real
// video panes (offscreen), and the pictures that reached the panes.
//
//   playback_bench FILE   output: "<cpu seconds> <frames pane 1> <frames pane 2> <seconds played>"
//   ZK_BENCH_HIDDEN=1: the panes are never shown, so nothing is painted (the pipeline's cost
//   alone: pictures are still scaled to the panes' size and delivered to them).
#include "playback/QELPlayer.h"
#include "playback/view/QELVideoView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QResizeEvent>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
           usage.ru_stime.tv_usec / 1e6;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: playback_bench FILE\n");
        return 2;
    }
    QWidget window;
    window.resize(1026, 770);
    zk::CQELVideoView front(&window);
    zk::CQELVideoView rear(&window);
    front.setGeometry(10, 10, 500, 282);   // the main window's two panes
    rear.setGeometry(516, 10, 500, 282);
    if (qEnvironmentVariableIsEmpty("ZK_BENCH_HIDDEN")) {
        window.show();
    } else {
        // A widget never shown gets its resize only when shown; the panes' size is what the
        // pictures are scaled to, so hand it to them now.
        for (QWidget* pane : {static_cast<QWidget*>(&front), static_cast<QWidget*>(&rear)}) {
            QResizeEvent resize(pane->size(), QSize());
            QCoreApplication::sendEvent(pane, &resize);
        }
    }

    zk::CQELPlayer player;
    player.Attach(&front, &rear);
    const double cpuStart = CpuSeconds();
    if (!player.Open(QString::fromLocal8Bit(argv[1]), nullptr, -1) || !player.Play()) {
        std::fprintf(stderr, "playback_bench: cannot play %s\n", argv[1]);
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    // The main window polls every 100 ms for the end, so does the benchmark.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const uint64_t duration = player.GetDurationMs();
        if (duration > 0 && player.GetPositionMs() >= duration) {
            app.quit();
        }
    });
    poll.start(100);
    app.exec();
    const double cpu = CpuSeconds() - cpuStart;
    std::printf("%.3f %d %d %.3f\n", cpu, front.framesPresented(), rear.framesPresented(),
                clock.elapsed() / 1000.0);
    player.Close();
    return 0;
}
