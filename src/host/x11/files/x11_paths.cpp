#include "x11_paths.h"

#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "failure.h"
#include "utf8.h"

namespace x11 {

// Its settings still belong beside the new executable, not in a file named
// after the mark.
std::string_view WithoutDeletedMark(std::string_view link, bool deleted) {
  constexpr std::string_view kDeleted = " (deleted)";
  if (deleted && link.size() > kDeleted.size() && link.ends_with(kDeleted)) {
    link.remove_suffix(kDeleted.size());
  }
  return link;
}

std::string ExecutablePath(std::string_view execfn, std::string_view startFolder) {
  if (execfn.starts_with('/')) return std::string(execfn);
  if (execfn.empty() || !startFolder.starts_with('/')) return {};
  std::string path(startFolder);
  if (!path.ends_with('/')) path += '/';
  while (execfn.starts_with("./")) execfn.remove_prefix(2);
  return path.append(execfn);
}

namespace {

// The executable's path as /proc gives it, or "" where /proc can't be read.
std::string FromProc() {
  // readlink says nothing of the length it would need: a link that fills
  // the buffer may have been cut, and is read again into a larger one.
  std::string link(256, '\0');
  ssize_t length = 0;
  while ((length = readlink("/proc/self/exe", link.data(), link.size())) >= 0 &&
         static_cast<std::size_t>(length) == link.size() && link.size() < 65536) {
    link.resize(link.size() * 2);
  }
  if (length <= 0 || static_cast<std::size_t>(length) == link.size()) return {};
  link.resize(static_cast<std::size_t>(length));
  // The running file itself, which has no name left once deleted.
  struct stat running {};
  const bool deleted = stat("/proc/self/exe", &running) == 0 && running.st_nlink == 0;
  return std::string(WithoutDeletedMark(link, deleted));
}

// Without /proc (a sandbox, a chroot): the name the program was started by,
// which the kernel keeps (AT_EXECFN), from the folder it was started in,
// with links and dots resolved as /proc would have them. A program deleted
// since keeps the name it was started by; no mark is added to it.
std::string FromStart() {
  const auto execfn = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
  if (execfn == nullptr) return {};
  std::string start(4096, '\0');
  if (*execfn != '/' && getcwd(start.data(), start.size()) == nullptr) return {};
  const std::string path = ExecutablePath(execfn, start.c_str());
  if (path.empty()) return {};
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string full(resolved);
  std::free(resolved);
  return full;
}

}  // namespace

language::Text ModulePath() {
  std::string path = FromProc();
  if (path.empty()) path = FromStart();
  if (path.empty()) language::Fail("own path");
  const std::u16string wide = host::FromUtf8(path);
  return language::Text(wide.data(), wide.size());
}

language::Text FolderOf(const language::Text& path) {
  const std::size_t slash = path.rfind(u'/');
  if (slash == language::Text::npos) language::Fail("no slash in the path");
  return slash == 0 ? language::Text(u"/") : path.substr(0, slash);
}

language::Text FileNameOf(const language::Text& path) {
  const std::size_t slash = path.rfind(u'/');
  if (slash == language::Text::npos) language::Fail("no slash in the path");
  return path.substr(slash + 1);
}

bool IsFullPath(const language::Text& path) {
  return path.size() > 1 && path[0] == u'/' && path.rfind(u'/') > 0;
}

std::string ChooseSettingsFolder(std::string_view programFolder, const SettingsPlace& place) {
  if (place.fileBeside || place.folderWritable) return std::string(programFolder);
  // A relative $XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
  if (place.configHome.starts_with('/')) return std::string(place.configHome);
  if (place.home.starts_with('/')) {
    std::string config(place.home);
    if (!config.ends_with('/')) config += '/';
    return config + ".config";
  }
  return std::string(programFolder);  // nowhere better: a save fails as before
}

namespace {

const char* Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// Each missing folder of the path, owner only, as the base directory rules ask.
void MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    if (slash == std::string::npos) return;
  }
}

}  // namespace

language::Text SettingsFolder(const language::Text& programPath) {
  const std::string folder = host::ToUtf8(FolderOf(programPath));
  const std::string beside = host::ToUtf8(programPath) + ".ini";
  SettingsPlace place;
  place.fileBeside = access(beside.c_str(), F_OK) == 0;
  place.folderWritable = access(folder.c_str(), W_OK) == 0;
  place.configHome = Variable("XDG_CONFIG_HOME");
  place.home = Variable("HOME");
  const std::string chosen = ChooseSettingsFolder(folder, place);
  if (chosen != folder) MakeFolders(chosen);
  const std::u16string wide = host::FromUtf8(chosen);
  return language::Text(wide.data(), wide.size());
}

}  // namespace x11
