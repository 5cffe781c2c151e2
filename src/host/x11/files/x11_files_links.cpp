// The link rules: a write follows symbolic links at the settings file's
// path itself, so that they stay links, and keeps the kernel's rule on
// which links may be followed; and the pieces of a path that the save uses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "x11_files_shared.h"

namespace x11::files {

std::string FolderPrefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string LeafOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// Whether a link owned by owner, at path, may be followed, by the rule the
// kernel keeps for links (fs.protected_symlinks): in a sticky folder that
// anyone may write (/tmp), only a link of the follower's own or of the
// folder's owner; anywhere else, any link. Links are followed here, not by
// the kernel, so the rule is kept here too, whatever the system's setting.
bool MayFollow(const std::string& path, uid_t owner) {
  if (owner == geteuid()) return true;
  const std::string folder = FolderPrefix(path);
  struct stat info {};
  if (stat(folder.empty() ? "." : folder.c_str(), &info) != 0) return false;
  const bool shared = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
  return !shared || info.st_uid == owner;
}

}  // namespace

bool WriteTarget(std::string path, std::string& target) {
  for (int hops = 0; hops < 40; ++hops) {
    // The link that is read is the one whose owner was looked at.
    const Descriptor fd(open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || fstat(fd.get(), &info) != 0) {
      if (errno != ENOENT) return false;
      target = path;
      return true;
    }
    if (!S_ISLNK(info.st_mode)) {
      target = path;
      return true;
    }
    if (!MayFollow(path, info.st_uid)) return false;
    std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 256, '\0');
    const ssize_t length = readlinkat(fd.get(), "", link.data(), link.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) return false;
    link.resize(static_cast<std::size_t>(length));
    path = link.front() == '/' ? link : FolderPrefix(path) + link;
  }
  return false;  // a loop of links
}

}  // namespace x11::files
