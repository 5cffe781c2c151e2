// The save: a new file, unnamed until it is whole and given what the old
// one carries (owner, group, mode, extended attributes), renamed over the
// settings file; or, where that cannot be, the old file rewritten in place.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "x11_files_shared.h"

namespace x11::files {

namespace {

// The extended attributes of a file (ACLs among them), name by name.
bool AttributeNames(const std::string& path, int fd, std::string& names) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t size = fd >= 0 ? flistxattr(fd, nullptr, 0) : listxattr(path.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP;  // a file system without them: none
    names.assign(static_cast<std::size_t>(size), '\0');
    if (size == 0) return true;
    const ssize_t got = fd >= 0 ? flistxattr(fd, names.data(), names.size())
                                : listxattr(path.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: they grew meanwhile
  }
  return false;
}

bool Listed(std::string_view names, std::string_view name) {
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t end = names.find('\0', at);
    if (names.substr(at, end - at) == name) return true;
    at = end == std::string_view::npos ? names.size() : end + 1;
  }
  return false;
}

// The new file gets exactly the old one's extended attributes: its ACLs
// and the rest, none that the folder's default ACL gave it besides.
bool CopyAttributes(const std::string& from, int to) {
  std::string names;
  std::string had;
  if (!AttributeNames(from, -1, names) || !AttributeNames({}, to, had)) return false;
  for (std::size_t at = 0; at < had.size(); at = had.find('\0', at) + 1) {
    const std::string name = had.c_str() + at;
    if (!Listed(names, name) && fremovexattr(to, name.c_str()) != 0) return false;
  }
  std::string value;
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const char* name = names.c_str() + at;
    const ssize_t size = getxattr(from.c_str(), name, nullptr, 0);
    if (size < 0) return false;
    value.assign(static_cast<std::size_t>(size), '\0');
    const ssize_t got = getxattr(from.c_str(), name, value.data(), value.size());
    if (got < 0 || fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) != 0)
      return false;
  }
  return true;
}

// The new file takes the old one's owner, group, permission bits (after
// the owner: a change of owner clears set-ID bits) and extended attributes;
// false where one of them cannot be kept.
bool KeepWhatTheFileCarries(int fd, const std::string& target, const struct stat& old) {
  if ((old.st_uid != geteuid() || old.st_gid != getegid()) &&
      fchown(fd, old.st_uid, old.st_gid) != 0)
    return false;
  return fchmod(fd, old.st_mode & 07777) == 0 && CopyAttributes(target, fd);
}

// The name a new file takes just before it is renamed over the settings
// file: always the same, so that one a killed save left is removed by the
// next save.
std::string StagingName(const std::string& target) {
  return FolderPrefix(target) + "." + LeafOf(target) + ".new";
}

// Gives the unnamed file at fd the staging name.
bool LinkUnnamed(int fd, const std::string& staging) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, staging.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        (errno == ENOENT && linkat(fd, "", AT_FDCWD, staging.c_str(), AT_EMPTY_PATH) == 0))
      return true;
    if (errno != EEXIST || unlink(staging.c_str()) != 0) return false;  // EEXIST: a killed save's
  }
  return false;
}

enum class Replaced { kDone, kFailed, kNotHere, kNoUnnamed };

// Writes content to a new file beside target, synced, and renames it over
// target. old: the file there now, or nullptr for a new one. unnamed: the
// new file stays unnamed until it is whole, else it has the staging name
// from the start. kNotHere: the folder may not be written, or the new file
// could not carry what the old one does; kNoUnnamed: the file system has no
// unnamed files, or they cannot be named here (without /proc, not being
// root). Nothing changed but for kDone.
Replaced Replace(const std::string& target, std::string_view content, const struct stat* old,
                 bool unnamed) {
  const std::string folder = FolderPrefix(target).empty() ? "." : FolderPrefix(target);
  const std::string staging = StagingName(target);
  // A new file gets what the umask (and the folder's default ACL) make of
  // 0666; a copy of an old one stays private until it has the old bits.
  const mode_t mode = old != nullptr ? 0600 : 0666;
  std::optional<FolderLock> lock;
  Descriptor fd(-1);
  if (unnamed) {
    // Unnamed until it is whole: a save killed meanwhile leaves nothing.
    fd.Reset(open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    if (fd.get() < 0 && errno != EACCES && errno != EPERM && errno != EROFS)
      return Replaced::kNoUnnamed;
  } else {
    lock.emplace(target);
    if (!lock->held()) return Replaced::kFailed;
    unlink(staging.c_str());
    fd.Reset(open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  }
  if (fd.get() < 0)
    return errno == EACCES || errno == EPERM ? Replaced::kNotHere : Replaced::kFailed;
  auto fail = [&](Replaced result) {
    if (!unnamed) unlink(staging.c_str());
    return result;
  };
  if (old != nullptr && !KeepWhatTheFileCarries(fd.get(), target, *old))
    return fail(Replaced::kNotHere);
  if (!WriteNew(fd.get(), content) || fsync(fd.get()) != 0) return fail(Replaced::kFailed);
  if (unnamed) {
    lock.emplace(target);
    if (!lock->held()) return Replaced::kFailed;
    if (!LinkUnnamed(fd.get(), staging))
      return errno == ENOENT ? Replaced::kNoUnnamed : Replaced::kFailed;
  }
  if (!fd.Close() || rename(staging.c_str(), target.c_str()) != 0) {
    unlink(staging.c_str());
    return Replaced::kFailed;
  }
  // The rename itself reaches the disk with the folder, after the lock:
  // another save need not wait for the disk. The new file is in place
  // whatever this gives: a folder that cannot be synced is no failure.
  lock->Release();
  if (lock->folder() >= 0) fsync(lock->folder());
  return Replaced::kDone;
}

}  // namespace

bool MayWrite(const std::string& target, const struct stat& info) {
  return (info.st_mode & 0222) != 0 && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

bool Save(const std::string& target, std::string_view content, std::string_view before,
          const struct stat* old) {
  if (LeafOf(target).empty()) return false;
  const SignalsHeld held;
  if (old != nullptr && old->st_nlink > 1) return WriteInPlace(target, content, before, *old);
  Replaced replaced = Replace(target, content, old, true);
  // A file system without unnamed files: the staging name from the start.
  if (replaced == Replaced::kNoUnnamed) replaced = Replace(target, content, old, false);
  switch (replaced) {
    case Replaced::kDone:
      return true;
    case Replaced::kNotHere:
      return old != nullptr && WriteInPlace(target, content, before, *old);
    case Replaced::kFailed:
    case Replaced::kNoUnnamed:
      break;
  }
  return false;
}

}  // namespace x11::files
