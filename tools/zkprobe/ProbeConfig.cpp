/*
 * Runs the config and string commands: each loads the viewer configuration singleton as the viewer
 * would, or from a given file, prints from it and destroys the singleton before returning.
 */
#include "ProbeConfig.h"

#include "core/config/ViewerConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using zk::CViewerConfig;

namespace {

// Loads like the viewer does (or the given file); the loader's diagnostics go to standard
// error.
bool LoadConfig(CViewerConfig& config, const QString& configPath) {
    // An empty path loads the viewer's own file name with Load; otherwise LoadFile reads the named
    // file. The result is the loader's success flag.
    return configPath.isEmpty() ? config.Load(QStringLiteral("viewerconfig.cfg"))
                                : config.LoadFile(configPath);
}

}  // namespace

int RunConfigCommand(const QString& configPath) {
    CViewerConfig& config = *CViewerConfig::GetInstance();
    // A failed load still prints whatever the configuration holds, with loaded false and exit code
    // 1.
    const bool loaded = LoadConfig(config, configPath);

    QJsonArray folders;
    for (int i = 0; i < config.folderCount(); ++i) {
        zk::FolderEntry entry;
        config.GetFolderEntry(i, entry);
        folders.append(QJsonObject{{QStringLiteral("kind"), entry.kind},
                                   {QStringLiteral("name"), entry.name},
                                   {QStringLiteral("kvfsp"), entry.kvfsp}});
    }
    QJsonArray extensions;
    for (int i = 0; i < config.extensionCount(); ++i) {
        QString extension;
        config.GetExtension(i, extension);
        extensions.append(extension);
    }
    // flags is widened to qint64 so the JSON holds it as an integer; strings gives only how many
    // strings there are.
    const QJsonObject result{
        {QStringLiteral("loaded"), loaded},
        {QStringLiteral("language"), config.language()},
        {QStringLiteral("folders"), folders},
        {QStringLiteral("extensions"), extensions},
        {QStringLiteral("flags"), static_cast<qint64>(config.flags())},
        {QStringLiteral("strings"), config.stringCount()},
    };
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    CViewerConfig::DestroyInstance();
    return loaded ? 0 : 1;
}

int RunStringCommand(const QString& identifier, const QString& configPath) {
    CViewerConfig& config = *CViewerConfig::GetInstance();
    LoadConfig(config, configPath);
    QString text;
    // The load result is ignored: only whether the identifier is found decides the output and exit
    // code, and a missing one prints nothing and exits 1.
    const bool found = config.GetString(identifier.toUtf8().constData(), text);
    if (found) {
        std::printf("%s\n", text.toUtf8().constData());
    }
    CViewerConfig::DestroyInstance();
    return found ? 0 : 1;
}
