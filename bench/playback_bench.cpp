// CPU cost of playing a recording at normal speed, and the pictures that reached the panes.
//
//   playback_bench FILE            the playback graph into two bare 500x282 video panes
//   playback_bench --window FILE   the whole main window: FILE's folder opened through the
//                                  window's own dialogs, its row double-clicked, played to the end
//                                  with everything the window shows while playing (skin, seek bar,
//                                  times, G-sensor strip, driving data)
//   output: "<cpu seconds> <frames pane 1> <frames pane 2> <seconds played>"
//   The CPU seconds are the whole process tree's (the browser engine's processes of the window's
//   map included) from the start of playing to its end.
//   ZK_BENCH_HIDDEN=1 (bare panes only): the panes are never shown, so nothing is painted (the
//   pipeline's cost alone: pictures are still scaled to the panes' size and delivered to them).
#include "core/config/ViewerConfig.h"
#include "mainwnd/PlaybackSession.h"
#include "mainwnd/ZkViewerDlg.h"
#include "playback/QELPlayer.h"
#include "playback/view/QELVideoView.h"
#include "ui/map/QELMapView.h"
#include "ui/shell/QELDialogs.h"
#include "ui/skin/QELButton.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QResizeEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <unistd.h>

#include <cstdio>
#include <map>

namespace {

// utime + stime of this process and all its descendants, from /proc.
double TreeCpuSeconds() {
    std::map<int, std::pair<int, double>> processes;  // pid -> (parent, seconds)
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = name.toInt(&number);
        if (!number) {
            continue;
        }
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = stat.readAll();
        // The fields after the command's name, which is in parentheses and may hold spaces.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12) {
            processes[pid] = {fields[1].toInt(), (fields[11].toDouble() + fields[12].toDouble()) / tick};
        }
    }
    double total = 0;
    for (const auto& [pid, entry] : processes) {
        for (int p = pid; p > 1;) {
            if (p == getpid()) {
                total += entry.second;
                break;
            }
            const auto parent = processes.find(p);
            p = parent == processes.end() ? 0 : parent->second.first;
        }
    }
    return total;
}

struct Result {
    double cpu = 0;
    int frames1 = 0;
    int frames2 = 0;
    double played = 0;
};

// The graph into two bare panes.
int PlayIntoPanes(QApplication& app, const QString& file, Result& result) {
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
    const double cpuStart = TreeCpuSeconds();
    if (!player.Open(file, nullptr, -1) || !player.Play()) {
        std::fprintf(stderr, "playback_bench: cannot play %s\n", qPrintable(file));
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
    result = {TreeCpuSeconds() - cpuStart, front.framesPresented(), rear.framesPresented(),
              clock.elapsed() / 1000.0};
    player.Close();
    return 0;
}

// The whole main window, driven as a user would: Open, the folder, a double click on the row.
int PlayInTheWindow(const QString& file, Result& result) {
    zk::CQELDialogs::SetAnswering(true);
    zk::CViewerConfig::GetInstance()->Load(QStringLiteral("viewerconfig.cfg"));
    CZkViewerDlg window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "playback_bench: the window is not shown\n");
        return 1;
    }
    // A user picks a recording once the viewer has started: the map's page (out of sight, with
    // or without a service) is loaded first, and the browser engine has gone quiet.
    if (!window.mapView()->pageReady()) {
        QSignalSpy ready(window.mapView(), &zk::CQELMapView::mapPageReady);
        (void)ready.wait(30000);
    }
    for (double before = TreeCpuSeconds(), settle = 0; settle < 10; settle += 0.5) {
        QTest::qWait(500);
        const double now = TreeCpuSeconds();
        if (now - before < 0.02) {
            break;
        }
        before = now;
    }
    zk::CQELDialogs::QueueAnswer({QMessageBox::Ok, std::nullopt, [](QDialog& dialog) {
                                      auto* box = dialog.findChild<QComboBox*>(QStringLiteral("1024"));
                                      box->setCurrentIndex(box->count() - 1);  // a folder
                                      QTest::mouseClick(dialog.findChild<zk::CQELButton*>(QStringLiteral("1")),
                                                        Qt::LeftButton, Qt::NoModifier, QPoint(79, 18));
                                      return dialog.result();
                                  }});
    zk::CQELDialogs::QueueAnswer({QMessageBox::Ok, QFileInfo(file).absolutePath(), {}});
    QTest::mouseClick(window.findChild<zk::CQELButton*>(QStringLiteral("1012")), Qt::LeftButton,
                      Qt::NoModifier, QPoint(15, 15));  // Open
    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("1013"));
    if (!list || list->topLevelItemCount() != 1) {
        std::fprintf(stderr, "playback_bench: the folder of %s should list it alone\n", qPrintable(file));
        return 1;
    }
    // Waited for in an event loop of its own: a polling wait would add its own wake-ups.
    QEventLoop playing;
    QObject::connect(&window.session(), &zk::PlaybackSession::recordingFinished, &playing, &QEventLoop::quit);
    QObject::connect(&window.session(), &zk::PlaybackSession::openFailed, &playing, &QEventLoop::quit);
    // A playback that stalls must end the run, not hang it: the recording's length and then
    // half a minute more, or half a minute for an open that never answers.
    bool finished = false;
    QObject::connect(&window.session(), &zk::PlaybackSession::recordingFinished, [&] { finished = true; });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &playing, &QEventLoop::quit);
    QObject::connect(&window.session(), &zk::PlaybackSession::opened,
                     [&](int, qint64 durationMs) { guard.start(static_cast<int>(durationMs) + 30000); });
    guard.start(30000);
    const QRect row = list->visualItemRect(list->topLevelItem(0));
    const double cpuStart = TreeCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    playing.exec();
    result.cpu = TreeCpuSeconds() - cpuStart;
    result.played = clock.elapsed() / 1000.0;
    if (!finished) {
        std::fprintf(stderr, "playback_bench: the recording did not play to its end\n");
        return 1;
    }
    std::vector<int> frames;
    for (const auto* pane : window.findChildren<zk::CQELVideoView*>()) {
        if (pane->framesPresented() > 0) {
            frames.push_back(pane->framesPresented());
        }
    }
    result.frames1 = frames.size() > 0 ? frames[0] : 0;
    result.frames2 = frames.size() > 1 ? frames[1] : 0;
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    zk::PrepareMapEngine();  // as the viewer prepares it
    QApplication app(argc, argv);
    const bool inWindow = argc == 3 && QByteArray(argv[1]) == "--window";
    if (argc != 2 && !inWindow) {
        std::fprintf(stderr, "usage: playback_bench [--window] FILE\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[argc - 1]);
    Result result;
    const int status = inWindow ? PlayInTheWindow(file, result) : PlayIntoPanes(app, file, result);
    if (status == 0) {
        std::printf("%.3f %d %d %.3f\n", result.cpu, result.frames1, result.frames2, result.played);
    }
    return status;
}
