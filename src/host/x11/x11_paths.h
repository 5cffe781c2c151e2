// Where the Linux program lies, and how POSIX names files.
#pragma once

#include <string>
#include <string_view>

#include "host/shared/text.h"

namespace x11 {

// The executable's full path from /proc; fails where the system does not say.
host::Text ModulePath();
// The path the kernel gives for the executable, without the mark it adds to
// one deleted or replaced while running (deleted: its file has no name left);
// a name that merely ends so is kept.
std::string_view WithoutDeletedMark(std::string_view link, bool deleted);

// The folder that holds a file ("/" for the root) and the file's whole name:
// POSIX executables carry no extension to leave off. Both fail for a path
// without a "/".
host::Text FolderOf(const host::Text& path);
host::Text FileNameOf(const host::Text& path);

// An absolute path in a folder below the root: an unknown folder becomes
// "/", and the settings file must not land at the root of the file system.
bool IsFullPath(const host::Text& path);

}  // namespace x11
