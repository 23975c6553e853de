#pragma once

#include <QString>

// Every absolute path of the platform goes through hxPath(): on the terminal
// HX_ROOT is empty and the path is used as it stands; on a development machine
// it points at a temporary copy of the installed tree, so nothing the
// application does can touch the machine's own /HVX, /tmp or /dev.
namespace HxRoot {

// The root prefix, read from the environment at every call (tests change it).
QString root();

// "/HVX/var/cloud.param" -> "$HX_ROOT/HVX/var/cloud.param". Relative paths
// ("../DB/setting.db") are returned unchanged: they live below the working
// directory, which itself lies inside the root.
QString path(const QString& absolutePath);

}  // namespace HxRoot

// Shorthand used at every call site.
inline QString hxPath(const QString& absolutePath) { return HxRoot::path(absolutePath); }
