// zkrepair: rebuilds a dash-camera recording that a power cut left behind, into a new file.
//
//   zkrepair FILE [-o OUT]   repair FILE (to OUT, or to FILE's name + "_repaired.avi" beside it)
//                            and print one JSON line; exit 0 when a playable file was written,
//                            1 when nothing could be saved, 2 on a usage error
//   zkrepair [--gui [FILE]]  the window: pick a recording, see what is damaged, repair it
#include "AviRepair.h"
#include "RepairWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

int Usage(const char* why) {
    std::fprintf(stderr, "zkrepair: %s\nusage: zkrepair FILE [-o OUT]\n       zkrepair [--gui [FILE]]\n", why);
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    const bool gui = argc == 1 || (argc >= 2 && std::strcmp(argv[1], "--gui") == 0);
    if (gui) {
        if (argc > 3) {
            return Usage("--gui takes at most one recording");
        }
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("zkrepair"));
        zk::CRepairWindow window;
        if (argc == 3) {
            window.SetRecording(QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath());
        }
        window.show();
        return app.exec();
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
