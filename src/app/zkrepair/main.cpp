// zkrepair: rebuilds a dash-camera recording that a power cut left behind, into a new file.
//
//   zkrepair FILE [-o OUT]   repair FILE (to OUT, or to FILE's name + "_repaired.avi" beside it)
//                            and print one JSON line; exit 0 when a playable file was written,
//                            1 when nothing could be saved, 2 on a usage error
//   zkrepair [--gui [--over X,Y,W,H] [FILE]]
//                            the window: pick a recording, see what is damaged, repair it;
//                            centred over the rectangle given (the viewer's window). Without a
//                            display, the usage and exit 2.
#include "repair/AviRepair.h"
#include "dialogs/repair/RepairWindow.h"
#include "core/config/ViewerConfig.h"
#include "ui/shell/Languages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRect>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

int Usage(const char* why) {
    std::fprintf(stderr,
                 "zkrepair: %s\nusage: zkrepair FILE [-o OUT]\n"
                 "       zkrepair [--gui [--over X,Y,W,H] [FILE]]\n",
                 why);
    return 2;
}

// A window needs a display: without one the platform plugin would abort the process.
bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return true;
        }
    }
    return false;
}

int RunWindow(int argc, char* argv[]) {
    QString file;
    QRect over;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--over") == 0) {
            const QStringList parts =
                i + 1 < argc ? QString::fromLatin1(argv[++i]).split(',') : QStringList();
            bool ok = parts.size() == 4;
            int v[4] = {};
            for (int k = 0; ok && k < 4; ++k) {
                v[k] = parts[k].toInt(&ok);
            }
            if (!ok || v[2] <= 0 || v[3] <= 0) {
                return Usage("--over takes X,Y,W,H");
            }
            over = QRect(v[0], v[1], v[2], v[3]);
        } else if (file.isEmpty() && argv[i][0] != '-') {
            file = QString::fromLocal8Bit(argv[i]);
        } else {
            return Usage("--gui takes at most one recording");
        }
    }
    if (!HasDisplay()) {
        return Usage("no display for the window; give a recording to repair it here");
    }
    QApplication app(argc, argv);
    // In the viewer's language (its configuration), else the system's.
    zk::CViewerConfig& config = *zk::CViewerConfig::GetInstance();
    config.Load(QStringLiteral("viewerconfig.cfg"));
    zk::InstallTranslations(zk::TranslationLocale(config.language(), config.languageNamed()));
    QApplication::setApplicationName(QStringLiteral("zkrepair"));
    zk::CRepairWindow window;
    if (!file.isEmpty()) {
        window.SetRecording(QFileInfo(file).absoluteFilePath());
    }
    window.adjustSize();
    if (over.isValid()) {
        QRect frame(QPoint(0, 0), window.size());
        frame.moveCenter(over.center());
        window.move(frame.topLeft());
    }
    window.show();
    return app.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    const bool gui = argc == 1 || (argc >= 2 && std::strcmp(argv[1], "--gui") == 0);
    if (gui) {
        return RunWindow(argc, argv);
    }
    QCoreApplication app(argc, argv);
    QString input;
    QString output;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0) {
            if (i + 1 >= argc || !output.isEmpty()) {
                return Usage("-o needs one output file");
            }
            output = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            Usage("repairs a recording into a new file");
            return 0;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return Usage("unknown option");
        } else if (input.isEmpty()) {
            input = QString::fromLocal8Bit(argv[i]);
        } else {
            return Usage("one recording at a time");
        }
    }
    if (input.isEmpty()) {
        return Usage("no recording given");
    }
    if (output.isEmpty()) {
        output = zk::CAviRepair::DefaultOutput(input);
    }
    zk::CAviRepair repair;
    zk::RepairReport report;
    const zk::RepairResult result = repair.Repair(input, output, report);
    std::printf("%s\n", report.ToJson().constData());
    switch (result) {
    case zk::RepairResult::Repaired:
        return 0;
    case zk::RepairResult::Failed:
        return report.error.contains(QStringLiteral("must not replace")) ? 2 : 1;
    default:
        return 1;
    }
}
