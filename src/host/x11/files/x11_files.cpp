// The profile functions behind the seam: the settings file read whole, the
// one key changed in the bytes it holds, and the writes of one event
// handler gathered into one save of each file (x11_files_replace.cpp).
#include "x11_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"
#include "utf8.h"
#include "x11_files_shared.h"
#include "x11_profile.h"

namespace x11 {

namespace {

using files::Descriptor;
using files::FolderPrefix;
using files::MayWrite;
using files::Save;
using files::SignalsHeld;
using files::WriteTarget;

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
  // Whether the file holds what it is to hold: a file no write changed
  // needs nothing.
  bool Store() const {
    if (!edited || Unchanged()) return true;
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
    bool stored = false;
    try {
      errno = 0;
      stored = settings.Store();
    } catch (...) {
      errno = ENOMEM;  // this file stays as it was
    }
    // The writes were told they succeeded: the trace, when asked for, says
    // that their save did not.
    if (!stored) {
      language::Trace(language::Statement(), language::Failure{"saving the settings file",
                                                               static_cast<std::uint32_t>(errno)});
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
    if (section != nullptr && key != nullptr && file != nullptr) {
      errno = 0;
      const Found found = ReadSettings(host::ToUtf8(file), bytes, info);
      if (found == Found::kRead)
        return ProfileReadFile(bytes, section, key, fallback, buffer, size);
      // The default is the answer, as for a missing file; the trace, when
      // asked for, tells a file that is there but can't be read.
      if (found == Found::kUnreadable) {
        language::Trace(language::Statement(),
                        errno != 0 ? language::Failure{"reading the settings file",
                                                       static_cast<std::uint32_t>(errno)}
                                   : language::Failure{"reading the settings file: not a file"});
      }
    }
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
