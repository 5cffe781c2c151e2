// The utility module: the environment record, path helpers and the settings
// file's reader and writer.
#pragma once

#include "host.h"
#include "runtime.h"
#include "winapi.h"

namespace app {

using language::Text;

class Commands {
 public:
  Commands(host::Host& host, winapi::WinApi& api) : host_(host), api_(api) {}

  // The environment record: empty at start, set once by start-up.
  Text AppPath;  // the host's folder for the executable, ending in its separator
  Text AppName;  // the section name of the settings file
  Text ExeName;  // the executable's file name without extension
  Text IniFile;  // the full path of the settings file

  // Sets AppPath and ExeName from what the host reports.
  void InitPaths();

  // Appends the host's path separator ("\" on Windows) unless the text
  // already ends in one; returns the text too.
  Text& AddBackslash(Text& path);

  // The long form of a path or, where the system cannot give one, the path
  // re-cased word by word (left as it is where names are told apart by case).
  Text GetLongFileName(Text path);

  // The stored value, or the default where it is missing or empty.
  Text ReadIniString(const Text& section, const Text& key, const Text& file,
                     const Text& defaultValue);
  void WriteIniString(const Text& section, const Text& key, const Text& value, const Text& file);

 private:
  Text UpperCased(Text text);

  host::Host& host_;
  winapi::WinApi& api_;
};

}  // namespace app
