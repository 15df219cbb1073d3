#include "core/folders/AppFolders.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#include <climits>

namespace zk {

namespace {

const char kConfigFileName[] = "viewerconfig.cfg";

QString XdgFolder(const char* variable, const char* fallbackUnderHome) {
    QString base = qEnvironmentVariable(variable);
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackUnderHome);
    }
    return base + QStringLiteral("/zkviewer");
}

}  // namespace

QString GetModuleFolder() {
    // /proc/self/exe works before any QCoreApplication exists, which the log and the
    // configuration need at start-up.
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) {
        return QDir::currentPath();
    }
    const QString path = QString::fromLocal8Bit(buffer, static_cast<qsizetype>(length));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // As with a root-level executable, a path whose only slash is the first character stays whole.
    if (slash <= 0) {
        return path;
    }
    return path.left(slash);
}

bool IsPortableInstall() {
    return QFileInfo::exists(GetModuleFolder() + QLatin1Char('/') + QLatin1String(kConfigFileName));
}

QString DataFilePath(const QString& fileName) {
    const QString beside = GetModuleFolder() + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(beside)) {
        return beside;
    }
    // A data folder moved elsewhere (a relocated install, or the build tree for tools and tests
    // that run from another folder).
    const QString moved = qEnvironmentVariable("ZK_DATA_DIR");
    if (!moved.isEmpty() && QDir::isAbsolutePath(moved)) {
        return moved + QLatin1Char('/') + fileName;
    }
    return QStringLiteral(ZK_INSTALL_DATADIR) + QLatin1Char('/') + fileName;
}

QString WritableFilePath(const QString& fileName, WritableKind kind) {
    if (IsPortableInstall()) {
        return GetModuleFolder() + QLatin1Char('/') + fileName;
    }
    const QString folder = kind == WritableKind::Config
                               ? XdgFolder("XDG_CONFIG_HOME", ".config")
                               : XdgFolder("XDG_STATE_HOME", ".local/state");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + fileName;
}

QString UserCacheFolder() {
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

}  // namespace zk
