#pragma once

#include <QString>

// Every platform path goes through hxPath(): on the terminal HX_ROOT is empty
// and the path is used as it stands; on a development machine it points at a
// temporary copy of the installed tree, so nothing the application does can
// touch the machine's own /HVX, /tmp or /dev.
//
// The root is read from the environment once, at the first use (every
// program's main() makes that use first thing). Tests set it explicitly with
// setRoot(); the environment is never read again, so a test that moves to a
// new root does not race a thread that is building a path.
namespace HxRoot {

// Reads HX_ROOT now unless the root is already known. Cheap to call again.
void init();

// The root prefix, without a trailing slash; empty on the terminal.
QString root();

// Replaces the root of this process (tests). The programs started through the
// command runner receive it as their HX_ROOT.
void setRoot(const QString& root);

// The application folder, working directory of HalvernX and Vellum on the
// terminal: "/HVX/app/App", below the root when one is set.
QString appDir();

// "/HVX/var/cloud.param" -> "$HX_ROOT/HVX/var/cloud.param". A relative path
// ("../DB/setting.db", "./start.xml") is relative to the application folder:
// on the terminal it is returned unchanged (the programs run there); under a
// root it is joined to appDir(), so the working directory never matters.
QString path(const QString& path);

}  // namespace HxRoot

// Shorthand used at every call site.
inline QString hxPath(const QString& path) { return HxRoot::path(path); }
