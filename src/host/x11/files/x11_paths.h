// Where the Linux program lies, and how POSIX names files.
#pragma once

#include <string>
#include <string_view>

#include "text.h"

namespace x11 {

// The executable's full path from /proc or, where /proc can't be read, from
// the name it was started by and the folder it was started in; fails where
// the system does not say.
language::Text ModulePath();
// The path of a program started by the name execfn (the kernel's
// AT_EXECFN) from the folder startFolder; "" where that is no full path.
std::string ExecutablePath(std::string_view execfn, std::string_view startFolder);
// The path the kernel gives for the executable, without the mark it adds to
// one deleted or replaced while running (deleted: its file has no name left);
// a name that merely ends so is kept.
std::string_view WithoutDeletedMark(std::string_view link, bool deleted);

// The folder that holds a file ("/" for the root) and the file's whole name:
// POSIX executables carry no extension to leave off. Both fail for a path
// without a "/".
language::Text FolderOf(const language::Text& path);
language::Text FileNameOf(const language::Text& path);

// "/" between a folder's name and what it holds.
constexpr char16_t PathSeparator() { return u'/'; }

// Names that differ in case name different files.
constexpr bool PathsIgnoreCase() { return false; }

// An absolute path in a folder below the root: an unknown folder becomes
// "/", and the settings file must not land at the root of the file system.
bool IsFullPath(const language::Text& path);

// Where the settings file of the program at programPath lies. Beside the
// program when a settings file is already there or its user may write
// there; otherwise, for a copy installed where its user can't write (such
// as /usr/bin), in the user's configuration folder: $XDG_CONFIG_HOME if it
// is absolute, else ~/.config, made if missing. The Windows program always
// keeps it beside itself.
language::Text SettingsFolder(const language::Text& programPath);

// The choice itself, from what the system says ("" where a variable is
// unset).
struct SettingsPlace {
  bool fileBeside = false;      // a settings file is beside the program
  bool folderWritable = false;  // the program's user may write its folder
  std::string_view configHome;  // $XDG_CONFIG_HOME
  std::string_view home;        // $HOME
};
std::string ChooseSettingsFolder(std::string_view programFolder, const SettingsPlace& place);

}  // namespace x11
