#include "host/x11/x11_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <string_view>

#include "host/shared/utf8.h"
#include "host/x11/x11_profile.h"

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
  // One read more than the size said, to see the end (or the file grown).
  bytes.resize(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 4096);
  std::size_t length = 0;
  for (;;) {
    if (length == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = read(fd.get(), bytes.data() + length, bytes.size() - length);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Found::kUnreadable;
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  bytes.resize(length);
  return Found::kRead;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string LeafOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a write goes to: symbolic links at path are followed, so that
// they stay links; a link to nothing yet gives the file it names.
bool WriteTarget(std::string path, std::string& target) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
      if (errno != ENOENT) return false;
      target = path;
      return true;
    }
    if (!S_ISLNK(info.st_mode)) {
      target = path;
      return true;
    }
    std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0) + 256, '\0');
    const ssize_t length = readlink(path.c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) return false;
    link.resize(static_cast<std::size_t>(length));
    path = link.front() == '/' ? link : FolderOf(path) + link;
  }
  return false;  // a loop of links
}

// SIGINT, SIGTERM, SIGHUP and SIGQUIT wait while the object lives, so that
// they cannot end the program between creating the temporary file and
// renaming or removing it.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, signal);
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

// A new hidden file beside target, made by this call alone (O_EXCL).
int CreateTemporary(const std::string& target, mode_t mode, std::string& name) {
  static std::atomic<unsigned long long> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^
                            (static_cast<unsigned long long>(getpid()) << 32) ^ ++counter;
  const std::string stem = FolderOf(target) + "." + LeafOf(target) + ".";
  constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = stem;
    for (int i = 0; i < 6; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      name += kLetters[(seed >> 33) % kLetters.size()];
    }
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// The temporary file takes the old file's owner where it may, and its
// permission bits (after the owner: a change of owner clears set-ID bits).
bool KeepOwnerAndMode(int fd, const struct stat& old) {
  if ((old.st_uid != geteuid() || old.st_gid != getegid()) &&
      fchown(fd, old.st_uid, old.st_gid) != 0) {
    // Not ours to give away: the group at least, where it may be.
    const int kept = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    static_cast<void>(kept);
  }
  return fchmod(fd, old.st_mode & 07777) == 0;
}

// Writes content to a temporary file and renames it over target. old: the
// file there now, or nullptr for a new one.
bool Replace(const std::string& target, std::string_view content, const struct stat* old) {
  if (LeafOf(target).empty()) return false;
  const SignalsHeld held;
  std::string temporary;
  // A new file gets what the umask (and the folder's default ACL) make of
  // 0666; a copy of an old one stays private until it has the old bits.
  Descriptor fd(CreateTemporary(target, old != nullptr ? 0600 : 0666, temporary));
  if (fd.get() < 0) return false;
  bool done = WriteAll(fd.get(), content) && (old == nullptr || KeepOwnerAndMode(fd.get(), *old)) &&
              fsync(fd.get()) == 0;
  done = fd.Close() && done;
  done = done && rename(temporary.c_str(), target.c_str()) == 0;
  if (!done) {
    unlink(temporary.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder. The new file is in
  // place whatever this gives: a folder that cannot be synced is no failure.
  const std::string folder = FolderOf(target);
  const Descriptor dir(
      open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) fsync(dir.get());
  return true;
}

}  // namespace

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
      return ProfileRead(host::FromUtf8(bytes), section, key, fallback, buffer, size);
  } catch (...) {
    // Out of memory: the default, as for a file that cannot be read.
  }
  return ProfileRead({}, {}, {}, fallback, buffer, size);
}

std::int32_t WritePrivateProfileString(const char16_t* section, const char16_t* key,
                                       const char16_t* value, const char16_t* file) noexcept {
  if (section == nullptr || key == nullptr || value == nullptr || file == nullptr) return 0;
  try {
    std::string target;
    if (!WriteTarget(host::ToUtf8(file), target)) return 0;
    std::string old;
    struct stat info {};
    const Found found = ReadSettings(target, old, info);
    if (found == Found::kUnreadable) return 0;
    const std::string updated =
        host::ToUtf8(ProfileWrite(host::FromUtf8(old), section, key, value));
    if (found == Found::kRead) {
      if (updated == old) return 1;
      if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return 0;
    }
    return Replace(target, updated, found == Found::kRead ? &info : nullptr) ? 1 : 0;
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
