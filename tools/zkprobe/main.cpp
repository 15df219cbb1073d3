// zkprobe: inspects what the viewer reads, without a window.
#include "ProbeConfig.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

void PrintUsage() {
    std::fprintf(stderr,
                 "usage: zkprobe config [--config FILE]\n"
                 "       zkprobe string ID [--config FILE]\n");
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);

    QString configPath;
    const qsizetype option = args.indexOf(QStringLiteral("--config"));
    if (option >= 0) {
        if (option + 1 >= args.size()) {
            PrintUsage();
            return 2;
        }
        configPath = args.at(option + 1);
        args.remove(option, 2);
    }

    if (args.size() == 1 && args[0] == QLatin1String("config")) {
        return RunConfigCommand(configPath);
    }
    if (args.size() == 2 && args[0] == QLatin1String("string")) {
        return RunStringCommand(args[1], configPath);
    }
    PrintUsage();
    return 2;
}
