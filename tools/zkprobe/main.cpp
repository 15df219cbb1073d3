// zkprobe: inspects what the viewer reads, without a window.
#include "ProbeCatalogue.h"
#include "ProbeConfig.h"
#include "ProbePlayback.h"
#include "ProbeSettings.h"
#include "core/log/DebugLog.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

// Written to standard error so it never lands in the JSON on standard output.
void PrintUsage() {
    std::fprintf(stderr,
                 "usage: zkprobe config [--config FILE]\n"
                 "       zkprobe string ID [--config FILE]\n"
                 "       zkprobe drives\n"
                 "       zkprobe catalogue (--folder DIR [--descend] | --kvfs DISK [--kind K])\n"
                 "       zkprobe export (--kvfs DISK | --folder DIR [--descend]) --to DIR [--kind K] (--row N | --all)\n"
                 "       zkprobe evidence (--kvfs DISK | --folder DIR [--descend]) --to DIR (--row N ... | --all)\n"
                 "       zkprobe recording (FILE | --kvfs DISK --folder NAME --file N)\n"
                 "       zkprobe events (FILE | --kvfs DISK --folder NAME --file N)\n"
                 "       zkprobe play FILE [--seconds S] [--rate R] [--seek MS] [--capture DIR]\n"
                 "       zkprobe settings CARD_ROOT [--reset] [--save]\n");
}

}  // namespace

int main(int argc, char* argv[]) {
    // The application object must exist before QCoreApplication::arguments() is read.
    QCoreApplication application(argc, argv);
    // Standard output carries only the JSON a script reads.
    zk::SetDeveloperOutput(stderr);
    // Drops the program name, so args[0] is the command word.
    QStringList args = QCoreApplication::arguments().mid(1);

    QString configPath;
    // --config is removed before dispatch wherever it appears, so "zkprobe --config a.cfg string
    // 7" and "zkprobe string 7 --config a.cfg" both leave ["string", "7"]. Only the first
    // occurrence is removed; a second one stays in args, where the exact-count commands reject it.
    const qsizetype option = args.indexOf(QStringLiteral("--config"));
    if (option >= 0) {
        // --config as the last word has no file after it, which is a usage error.
        if (option + 1 >= args.size()) {
            PrintUsage();
            return 2;
        }
        configPath = args.at(option + 1);
        args.remove(option, 2);
    }

    // config, string and drives must match their exact word counts; any extra word falls through
    // to the usage message.
    if (args.size() == 1 && args[0] == QLatin1String("config")) {
        return RunConfigCommand(configPath);
    }
    if (args.size() == 2 && args[0] == QLatin1String("string")) {
        return RunStringCommand(args[1], configPath);
    }
    if (args.size() == 1 && args[0] == QLatin1String("drives")) {
        return RunDrivesCommand(configPath);
    }
    // The remaining commands hand everything after the command word to their own functions, which
    // check it themselves.
    if (!args.isEmpty() && args[0] == QLatin1String("catalogue")) {
        return RunCatalogueCommand(args.mid(1), configPath);
    }
    if (!args.isEmpty() && args[0] == QLatin1String("export")) {
        return RunExportCommand(args.mid(1), configPath);
    }
    if (!args.isEmpty() && args[0] == QLatin1String("evidence")) {
        return RunEvidenceCommand(args.mid(1), configPath);
    }
    if (!args.isEmpty() && args[0] == QLatin1String("events")) {
        return RunEventsCommand(args.mid(1), configPath);
    }
    // recording, settings and play take no config path, so a --config given with them is accepted
    // and ignored.
    if (!args.isEmpty() && args[0] == QLatin1String("recording")) {
        return RunRecordingCommand(args.mid(1));
    }
    if (!args.isEmpty() && args[0] == QLatin1String("settings")) {
        return RunSettingsCommand(args.mid(1));
    }
    if (!args.isEmpty() && args[0] == QLatin1String("play")) {
        return RunPlayCommand(args.mid(1));
    }
    // An empty command line or an unknown command ends here with exit code 2.
    PrintUsage();
    return 2;
}
