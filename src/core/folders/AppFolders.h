#pragma once

#include <QString>

// Where the viewer's own files live.
//
// The viewer keeps its files "beside the executable" when that folder holds its configuration
// (a portable copy, or the build tree). An installed viewer reads its read-only files from the
// installed data folder and writes its own files into the user's XDG folders, because the
// program folder is not writable there. Every file the viewer reads or writes by a fixed name
// is resolved here and nowhere else.

namespace zk {

// Folder of the running executable, without a trailing slash.
QString GetModuleFolder();

// True when the executable's folder holds "viewerconfig.cfg".
bool IsPortableInstall();

// A read-only file shipped with the viewer ("viewerconfig.cfg", "mapView2.htm"): beside the
// executable when it is there, otherwise in $ZK_DATA_DIR when that is set, otherwise in the
// installed data folder.
QString DataFilePath(const QString& fileName);

enum class WritableKind {
    Config,  // settings the user keeps ("setting.cfg"): XDG config folder
    State    // traces and run state ("DebugMsg.log"): XDG state folder
};

// A file the viewer writes: beside the executable in a portable install, otherwise in the
// user's XDG folder for its kind (created on demand).
QString WritableFilePath(const QString& fileName, WritableKind kind);

// The viewer's folder in the user's XDG cache folder (not created here): what it keeps only to be
// faster, such as map tiles.
QString UserCacheFolder();

}  // namespace zk
