// The Windows profile functions and GetLongPathNameW for POSIX files, behind
// the X11 host's seam: the same arguments and results, on a settings file
// laid out by the rules of host/x11/files/x11_profile.h. Paths and contents are
// UTF-8 on disk, converted without loss (host/shared/utf8.h), so that a byte
// that is not UTF-8 in a folder's name or in the file is kept. None of them
// throws: running out of memory or any I/O error is a failed call.
#pragma once

#include <cstdint>
#include <memory>

namespace x11 {

// GetPrivateProfileStringW: copies the value of key in section into buffer
// (at most size - 1 units and a NUL) and returns the count copied. A missing
// section or key, and a file that is missing, is not a regular file or cannot
// be read, give the default (NULL: empty). Never blocks on a FIFO or device.
// The file is read in its own encoding (host/x11/files/x11_profile.h).
std::uint32_t GetPrivateProfileString(const char16_t* section, const char16_t* key,
                                      const char16_t* defaultValue, char16_t* buffer,
                                      std::uint32_t size, const char16_t* file) noexcept;

// WritePrivateProfileStringW: sets key in section to value and returns 1, or
// 0 with the file as it was. The new text goes to an unnamed file in the
// settings file's folder (or, where it has none, to the staging name),
// which is synced, named and renamed over it: killed at any moment, the
// program leaves either the old file or the new one whole, and at most the
// one hidden name that the next save removes. Blocks of zeros stay holes.
// Where a new file could not keep what the old one carries (owner, group,
// mode, ACLs and other extended attributes, hard links) or the folder may
// not be written, the blocks of the old file that change are rewritten and
// synced, while it is still what was read; a rewrite that fails puts the
// old bytes back, one killed by SIGKILL can leave new blocks before old
// ones. A lock another process holds on the folder (or on a file rewritten
// in place) is waited for a second at most. A symbolic link at file is
// followed where the kernel would follow it for this process, and stays a
// link. The file takes at most twice its size in memory.
// A file that holds the value already is not written at all. A file is
// read and written in its own encoding: UTF-16 (either byte order) where it
// starts with that byte-order mark, else UTF-8. Not a regular file, not
// writable, writable by nobody (root included, as Windows keeps a read-only
// file), or a NULL argument (which Windows takes as "delete"): 0.
std::int32_t WritePrivateProfileString(const char16_t* section, const char16_t* key,
                                       const char16_t* value, const char16_t* file) noexcept;

// The writes of one event handler, gathered so that each file gets them in
// one save: between Open and the last Close, Write checks and records each
// write (its result as the write's would be) and Read sees them; the last
// Close, or Flush, saves each file once. Signals wait from the first write
// until then, so that nothing kills the program between two of them (but
// while a save waits for a lock they end it); a SIGKILL leaves the old file
// or the new one whole.
class ProfileWrites {
 public:
  ProfileWrites();
  ~ProfileWrites();
  ProfileWrites(const ProfileWrites&) = delete;
  ProfileWrites& operator=(const ProfileWrites&) = delete;

  void Open();
  void Close() noexcept;
  // Saves what has been gathered, whatever the Opens; signals wait on until
  // the last Close.
  void Flush() noexcept;

  // WritePrivateProfileString and GetPrivateProfileString, gathered.
  std::int32_t Write(const char16_t* section, const char16_t* key, const char16_t* value,
                     const char16_t* file) noexcept;
  std::uint32_t Read(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                     char16_t* buffer, std::uint32_t size, const char16_t* file) noexcept;

 private:
  struct Gathered;
  int depth_ = 0;
  std::unique_ptr<Gathered> gathered_;  // from the first write until saved
};

// GetLongPathNameW: POSIX has no short names, so a path is its own long
// form, whether the file exists or not. Copies it with its NUL and returns
// its length when it fits; otherwise returns the size it needs, NUL
// included. An empty path (or NULL) gives 0.
std::uint32_t GetLongPathName(const char16_t* path, char16_t* buffer, std::uint32_t size) noexcept;

}  // namespace x11
