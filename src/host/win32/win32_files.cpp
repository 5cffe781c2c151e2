// Where the program lies: its folder and its name.
#include "win32_host.h"

// After the seam: <windows.h> defines macros named like its constants.
#include <windows.h>

#include "failure.h"

namespace win32 {

namespace {

std::size_t LastBackslash(const language::Text& path) {
  const std::size_t at = path.rfind(u'\\');
  if (at == language::Text::npos) language::Fail("no backslash in the path");
  return at;
}

}  // namespace

language::Text ModulePath() {
  for (DWORD size = MAX_PATH; size <= 65536; size *= 2) {
    language::Text path(size, u'\0');
    const DWORD length = GetModuleFileNameW(nullptr, reinterpret_cast<LPWSTR>(path.data()), size);
    if (length == 0) language::Fail("GetModuleFileNameW", GetLastError());
    if (length < size) {
      path.resize(length);
      return path;
    }
  }
  language::Fail("GetModuleFileNameW: path too long");
}

language::Text Win32Host::AppPath() {
  language::Text folder = modulePath_.substr(0, LastBackslash(modulePath_));
  if (!folder.empty() && folder.back() == u':') folder += u'\\';  // a drive's root
  return folder;
}

language::Text Win32Host::AppExeName() {
  language::Text name = modulePath_.substr(LastBackslash(modulePath_) + 1);
  const std::size_t dot = name.rfind(u'.');
  if (dot != language::Text::npos) name.resize(dot);
  return name;
}

}  // namespace win32
