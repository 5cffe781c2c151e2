#include "host/x11/x11_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include "host/shared/failure.h"
#include "host/shared/utf8.h"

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

host::Text ModulePath() {
  // readlink says nothing of the length it would need: a link that fills
  // the buffer may have been cut, and is read again into a larger one.
  std::string link(256, '\0');
  ssize_t length = 0;
  while ((length = readlink("/proc/self/exe", link.data(), link.size())) >= 0 &&
         static_cast<std::size_t>(length) == link.size() && link.size() < 65536) {
    link.resize(link.size() * 2);
  }
  if (length < 0 || static_cast<std::size_t>(length) == link.size()) host::Fail();
  link.resize(static_cast<std::size_t>(length));
  // The running file itself, which has no name left once deleted.
  struct stat running {};
  const bool deleted = stat("/proc/self/exe", &running) == 0 && running.st_nlink == 0;
  const std::u16string wide = host::FromUtf8(WithoutDeletedMark(link, deleted));
  return host::Text(wide.data(), wide.size());
}

host::Text FolderOf(const host::Text& path) {
  const std::size_t slash = path.rfind(u'/');
  if (slash == host::Text::npos) host::Fail();
  return slash == 0 ? host::Text(u"/") : path.substr(0, slash);
}

host::Text FileNameOf(const host::Text& path) {
  const std::size_t slash = path.rfind(u'/');
  if (slash == host::Text::npos) host::Fail();
  return path.substr(slash + 1);
}

bool IsFullPath(const host::Text& path) {
  return path.size() > 1 && path[0] == u'/' && path.rfind(u'/') > 0;
}

}  // namespace x11
