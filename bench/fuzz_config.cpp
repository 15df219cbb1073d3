// libFuzzer target for the configuration loader: any bytes as viewerconfig.cfg must load or be
// refused cleanly, without a crash, a stack overflow or a sanitizer report.
#include "core/config/ViewerConfig.h"
#include "core/log/DebugLog.h"

#include <QFile>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString path = [] {
        char pattern[] = "/tmp/fuzz-config-XXXXXX";
        const int fd = mkstemp(pattern);
        close(fd);
        zk::SetDeveloperOutput(std::fopen("/dev/null", "w"));
        return QString::fromLocal8Bit(pattern);
    }();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return 0;
    }
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    zk::CViewerConfig::DestroyInstance();
    zk::CViewerConfig* config = zk::CViewerConfig::GetInstance();
    config->LoadFile(path);
    QString text;
    config->GetString("MAIN_BTIP_PLAY", text);
    zk::CViewerConfig::DestroyInstance();
    return 0;
}
