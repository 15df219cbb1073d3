/*
 * Launches the named program from folder, detached and with folder as working directory, only when
 * it is an executable file.
 */
#include "app/StartupScript.h"

#include <QFileInfo>
#include <QProcess>

bool StartStartupScript(const QString& folder) {
    const QString program = folder + QStringLiteral("/registwhitelist");
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        return false;
    }
    return QProcess::startDetached(program, {}, folder);
}
