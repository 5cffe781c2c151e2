#include "x11_files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utf8.h"
#include "x11_profile.h"

namespace x11 {

namespace {

// A file descriptor, closed with the object.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return close(fd) == 0;
  }

 private:
  int fd_;
};

enum class Found { kRead, kMissing, kUnreadable };

// The whole of a regular file. Opening does not wait for a FIFO's writer,
// and whatever is not a regular file is not read.
Found ReadSettings(const std::string& path, std::string& bytes, struct stat& info) {
  const Descriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return errno == ENOENT ? Found::kMissing : Found::kUnreadable;
  if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return Found::kUnreadable;
  bytes.clear();
  // One read more than the size said, to see the end (or the file grown):
  // a file that grows meanwhile takes a little more room at a time, not
  // twice its size.
  const auto size = static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0);
  const std::size_t step = std::max<std::size_t>(size / 16, 64 << 10);
  bytes.resize(size + 4096);
  std::size_t length = 0;
  for (;;) {
    if (length == bytes.size()) bytes.resize(bytes.size() + step);
    const ssize_t got = read(fd.get(), bytes.data() + length, bytes.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Found::kUnreadable;
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  bytes.resize(length);
  return Found::kRead;
}

// What stands before a file's name in its path: its folder with the "/", or
// nothing for a bare name; a sibling's path is this and the sibling's name.
std::string FolderPrefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string LeafOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

// The file a write goes to: symbolic links at path are followed, so that
// they stay links; a link to nothing yet gives the file it names. A link
// the kernel would not follow (MayFollow) fails the write.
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

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// SIGINT, SIGTERM, SIGHUP and SIGQUIT wait while the object lives, so that
// they cannot end the program in the middle of a save.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kEndSignals) sigaddset(&set, signal);
    held_ = pthread_sigmask(SIG_BLOCK, &set, &before_) == 0;
  }
  ~SignalsHeld() {
    if (held_) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_{};
  bool held_ = false;
};

bool WriteAll(int fd, std::string_view bytes, off_t at) {
  while (!bytes.empty()) {
    const ssize_t put = pwrite(fd, bytes.data(), bytes.size(), at);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
    at += put;
  }
  return true;
}

// Files are written a block at a time where it matters: blocks of zeros
// are left as holes, blocks that did not change are not written again.
constexpr std::size_t kBlock = 4096;

bool IsZeros(std::string_view bytes) {
  return bytes.empty() || (bytes.front() == '\0' &&
                           std::memcmp(bytes.data(), bytes.data() + 1, bytes.size() - 1) == 0);
}

// Calls write(begin, end) for each run of blocks of content (from offset
// 0) that skip(begin, end) does not pass over; false where a write fails.
template <class Skip, class Write>
bool ForEachRun(std::size_t size, Skip skip, Write write) {
  auto blockEnd = [size](std::size_t at) { return std::min(size, at + kBlock); };
  for (std::size_t at = 0; at < size;) {
    while (at < size && skip(at, blockEnd(at))) at = blockEnd(at);
    std::size_t end = at;
    while (end < size && !skip(end, blockEnd(end))) end = blockEnd(end);
    if (at < end && !write(at, end)) return false;
    at = end;
  }
  return true;
}

// Writes content into an empty file from its start, its blocks of zeros
// left as holes, so that a sparse file stays sparse.
bool WriteNew(int fd, std::string_view content) {
  auto zeros = [&](std::size_t begin, std::size_t end) {
    return IsZeros(content.substr(begin, end - begin));
  };
  auto write = [&](std::size_t begin, std::size_t end) {
    return WriteAll(fd, content.substr(begin, end - begin), static_cast<off_t>(begin));
  };
  return ForEachRun(content.size(), zeros, write) &&
         ftruncate(fd, static_cast<off_t>(content.size())) == 0;
}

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

// How long a save waits for a lock: another copy's save holds it for a
// rename or a rewrite; whoever holds it longer is no save of ours, and
// the save gives up rather than keep the face waiting.
constexpr int kLockWaitMs = 1000;

// Takes the lock on fd, waiting at most kLockWaitMs. The ending signals,
// held while a save writes, end the program during the wait (where the
// save has named nothing yet): one that is caught gives the save up.
// false: not taken. Locks that the file system does not keep count as
// taken.
bool Lock(int fd) {
  sigset_t waiting;
  pthread_sigmask(SIG_SETMASK, nullptr, &waiting);
  for (int signal : kEndSignals) sigdelset(&waiting, signal);
  for (int waited = 0;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return true;
    if (waited >= kLockWaitMs) return false;
    const int pause = waited < 10 ? 1 : 10;
    const timespec span{0, pause * 1000000L};
    if (ppoll(nullptr, 0, &span, &waiting) < 0 && errno == EINTR) return false;
    waited += pause;
  }
}

// Holds a lock on the folder while the object lives, so that two programs
// saving into it at once take the staging name in turn. Without a folder to
// lock (one that cannot be read) the save goes on alone.
class FolderLock {
 public:
  explicit FolderLock(const std::string& target)
      : fd_(open(FolderPrefix(target).empty() ? "." : FolderPrefix(target).c_str(),
                 O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        held_(fd_.get() < 0 || Lock(fd_.get())) {}
  // Whether the save may go on.
  bool held() const { return held_; }
  int folder() const { return fd_.get(); }
  void Release() {
    if (fd_.get() >= 0) flock(fd_.get(), LOCK_UN);
  }

 private:
  Descriptor fd_;
  bool held_;
};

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

// Where a new file cannot take the old one's place with all it carries, the
// old file takes the new content, as careful editors write: space for it
// first, then the blocks that differ from what the file held when it was
// read (before; old: its status then), the rest cut, synced. Nothing
// changes where the file is no longer what was read. A write that fails
// puts the old bytes back. One that is killed (SIGKILL; the other ending
// signals wait) or cut by a power loss can leave the new text up to some
// block and the old after it; a save whose values keep their length
// rewrites only the block or two that hold them, in one write.
bool WriteInPlace(const std::string& target, std::string_view content, std::string_view before,
                  const struct stat& old) {
  const Descriptor fd(open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  // Another copy's rewrite of the same file goes first.
  if (fd.get() < 0 || !Lock(fd.get())) return false;
  struct stat now {};
  if (fstat(fd.get(), &now) != 0 || now.st_dev != old.st_dev || now.st_ino != old.st_ino ||
      !S_ISREG(now.st_mode) || now.st_size != old.st_size ||
      now.st_mtim.tv_sec != old.st_mtim.tv_sec || now.st_mtim.tv_nsec != old.st_mtim.tv_nsec ||
      now.st_ctim.tv_sec != old.st_ctim.tv_sec || now.st_ctim.tv_nsec != old.st_ctim.tv_nsec)
    return false;
  const auto size = static_cast<off_t>(content.size());
  if (size > now.st_size &&
      fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, now.st_size, size - now.st_size) != 0 &&
      errno != EOPNOTSUPP && errno != ENOSYS)
    return false;  // no room: the file stays as it was
  auto same = [&](std::size_t begin, std::size_t end) {
    return end <= before.size() &&
           content.substr(begin, end - begin) == before.substr(begin, end - begin);
  };
  std::size_t first = content.size();  // what was written: [first, last)
  std::size_t last = 0;
  auto write = [&](std::size_t begin, std::size_t end) {
    first = std::min(first, begin);
    last = end;
    return WriteAll(fd.get(), content.substr(begin, end - begin), static_cast<off_t>(begin));
  };
  if (ForEachRun(content.size(), same, write) && ftruncate(fd.get(), size) == 0 &&
      fsync(fd.get()) == 0)
    return true;
  if (first < last && first < before.size())
    WriteAll(fd.get(), before.substr(first, std::min(last, before.size()) - first),
             static_cast<off_t>(first));
  if (ftruncate(fd.get(), static_cast<off_t>(before.size())) == 0) fsync(fd.get());
  return false;
}

// A file that nobody may write stays as it is, even for root, as Windows
// keeps a read-only file even for its administrators.
bool MayWrite(const std::string& target, const struct stat& info) {
  return (info.st_mode & 0222) != 0 && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

// Writes content to target, as a new file renamed over it or, where a new
// file cannot carry what the old one does (another owner, hard links, ACLs
// or attributes it may not set, a folder it may not write), into the old
// file itself. old: the file there now and before its bytes, or nullptr
// for a new one.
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

// Room for what a handler's writes add to a file's text, taken at its first
// change so that later ones change it where it is. Unused room costs no
// memory.
constexpr std::size_t kEditRoom = 4 << 20;

// A settings file as a write finds it, and the bytes it is to get, in its
// own encoding: the file is never decoded whole, so that a big one takes
// no more than twice its size.
struct SettingsFile {
  std::string target;  // symbolic links followed
  Found found = Found::kMissing;
  struct stat info {};
  std::string bytes;    // as read
  std::string changed;  // what it is to hold, where a write changed it
  bool edited = false;

  // Reads the file at path; false where it cannot be written.
  bool Load(const std::string& path) {
    if (!WriteTarget(path, target)) return false;
    found = ReadSettings(target, bytes, info);
    return found != Found::kUnreadable;
  }
  std::string_view current() const { return edited ? changed : bytes; }
  // Sets key in section to value in what the file is to hold, where the
  // file may take it; false where not, nothing changed.
  bool Set(const char16_t* section, const char16_t* key, const char16_t* value) {
    ProfileEdit edit = ProfileWriteFile(current(), section, key, value);
    if (!(found == Found::kRead && Restores(edit)) && !MayStore()) return false;
    if (edit.none()) return true;
    if (!edited) {
      changed.reserve(bytes.size() + kEditRoom);
      changed = bytes;
      edited = true;
    }
    changed.replace(edit.at, edit.length, edit.replacement);
    return true;
  }
  // Whether the edit of what the file is to hold gives the bytes it holds.
  bool Restores(const ProfileEdit& edit) const {
    const std::string_view now = current();
    const std::string_view old = bytes;
    const std::size_t after = edit.at + edit.length;
    return now.size() - edit.length + edit.replacement.size() == old.size() &&
           edit.at <= old.size() && now.substr(0, edit.at) == old.substr(0, edit.at) &&
           std::string_view(edit.replacement) == old.substr(edit.at, edit.replacement.size()) &&
           now.substr(after) == old.substr(edit.at + edit.replacement.size());
  }
  bool Unchanged() const { return found == Found::kRead && current() == bytes; }
  // Whether a change may be stored.
  bool MayStore() const {
    if (found == Found::kRead) return MayWrite(target, info);
    const std::string folder = FolderPrefix(target);
    return faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  }
  bool Store() const {
    if (Unchanged()) return true;
    return MayStore() && Save(target, current(), bytes, found == Found::kRead ? &info : nullptr);
  }
};

}  // namespace

struct ProfileWrites::Gathered {
  SignalsHeld held;  // from the first write until all are stored
  std::vector<SettingsFile> files;
};

ProfileWrites::ProfileWrites() = default;
ProfileWrites::~ProfileWrites() = default;

void ProfileWrites::Open() { ++depth_; }

void ProfileWrites::Close() noexcept {
  if (depth_ > 0 && --depth_ == 0) Flush();
}

void ProfileWrites::Flush() noexcept {
  if (gathered_ == nullptr) return;
  for (const SettingsFile& settings : gathered_->files) {
    try {
      settings.Store();
    } catch (...) {
      // Out of memory: this file stays as it was.
    }
  }
  gathered_->files.clear();
  // Within a handler (the program ending from it) signals wait until the end.
  if (depth_ == 0) gathered_.reset();
}

std::int32_t ProfileWrites::Write(const char16_t* section, const char16_t* key,
                                  const char16_t* value, const char16_t* file) noexcept {
  if (depth_ == 0) return WritePrivateProfileString(section, key, value, file);
  if (section == nullptr || key == nullptr || value == nullptr || file == nullptr) return 0;
  try {
    if (gathered_ == nullptr) gathered_ = std::make_unique<Gathered>();
    std::vector<SettingsFile>& files = gathered_->files;
    std::string target;
    if (!WriteTarget(host::ToUtf8(file), target)) return 0;
    auto settings = std::find_if(files.begin(), files.end(),
                                 [&](const SettingsFile& s) { return s.target == target; });
    if (settings == files.end()) {
      SettingsFile loaded;
      if (!loaded.Load(target)) return 0;
      files.push_back(std::move(loaded));
      settings = files.end() - 1;
    }
    return settings->Set(section, key, value) ? 1 : 0;
  } catch (...) {
    return 0;  // out of memory
  }
}

std::uint32_t ProfileWrites::Read(const char16_t* section, const char16_t* key,
                                  const char16_t* defaultValue, char16_t* buffer,
                                  std::uint32_t size, const char16_t* file) noexcept {
  if (gathered_ != nullptr && section != nullptr && key != nullptr && file != nullptr &&
      buffer != nullptr) {
    try {
      std::string target;
      if (WriteTarget(host::ToUtf8(file), target)) {
        for (const SettingsFile& settings : gathered_->files) {
          if (settings.target == target)
            return ProfileReadFile(settings.current(), section, key,
                                   defaultValue != nullptr ? defaultValue : u"", buffer, size);
        }
      }
    } catch (...) {
      // Out of memory: as read from the file.
    }
  }
  return GetPrivateProfileString(section, key, defaultValue, buffer, size, file);
}

std::uint32_t GetPrivateProfileString(const char16_t* section, const char16_t* key,
                                      const char16_t* defaultValue, char16_t* buffer,
                                      std::uint32_t size, const char16_t* file) noexcept {
  const std::u16string_view fallback = defaultValue != nullptr ? defaultValue : u"";
  if (buffer == nullptr) return 0;
  try {
    std::string bytes;
    struct stat info {};
    if (section != nullptr && key != nullptr && file != nullptr &&
        ReadSettings(host::ToUtf8(file), bytes, info) == Found::kRead)
      return ProfileReadFile(bytes, section, key, fallback, buffer, size);
  } catch (...) {
    // Out of memory: the default, as for a file that cannot be read.
  }
  return ProfileRead({}, {}, {}, fallback, buffer, size);
}

std::int32_t WritePrivateProfileString(const char16_t* section, const char16_t* key,
                                       const char16_t* value, const char16_t* file) noexcept {
  if (section == nullptr || key == nullptr || value == nullptr || file == nullptr) return 0;
  try {
    SettingsFile settings;
    if (!settings.Load(host::ToUtf8(file))) return 0;
    return settings.Set(section, key, value) && settings.Store() ? 1 : 0;
  } catch (...) {
    return 0;  // out of memory
  }
}

std::uint32_t GetLongPathName(const char16_t* path, char16_t* buffer, std::uint32_t size) noexcept {
  if (path == nullptr) return 0;
  const std::u16string_view text(path);
  if (text.empty() || text.size() >= UINT32_MAX) return 0;
  const auto length = static_cast<std::uint32_t>(text.size());
  if (buffer == nullptr || length >= size) return length + 1;
  std::char_traits<char16_t>::move(buffer, path, length);  // the buffer may be the path
  buffer[length] = u'\0';
  return length;
}

}  // namespace x11
