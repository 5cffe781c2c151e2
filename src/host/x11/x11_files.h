// The Windows profile functions and GetLongPathNameW for POSIX files, behind
// the X11 host's seam: the same arguments and results, on a settings file
// laid out by the rules of host/x11/x11_profile.h. Paths and contents are
// UTF-8 on disk, converted without loss (host/shared/utf8.h), so that a byte
// that is not UTF-8 in a folder's name or in the file is kept. None of them
// throws: running out of memory or any I/O error is a failed call.
#pragma once

#include <cstdint>

namespace x11 {

// GetPrivateProfileStringW: copies the value of key in section into buffer
// (at most size - 1 units and a NUL) and returns the count copied. A missing
// section or key, and a file that is missing, is not a regular file or cannot
// be read, give the default (NULL: empty). Never blocks on a FIFO or device.
std::uint32_t GetPrivateProfileString(const char16_t* section, const char16_t* key,
                                      const char16_t* defaultValue, char16_t* buffer,
                                      std::uint32_t size, const char16_t* file) noexcept;

// WritePrivateProfileStringW: sets key in section to value and returns 1, or
// 0 with the file as it was. The new text goes to a hidden temporary file
// beside the settings file, which is synced and renamed over it: killed at
// any moment, the program leaves either the old file or the new one whole.
// A symbolic link at file is followed and stays a link. A file that holds
// the value already is not written at all. Not a regular file, not writable,
// or a NULL argument (which Windows takes as "delete"): 0.
std::int32_t WritePrivateProfileString(const char16_t* section, const char16_t* key,
                                       const char16_t* value, const char16_t* file) noexcept;

// GetLongPathNameW: POSIX has no short names, so a path is its own long
// form, whether the file exists or not. Copies it with its NUL and returns
// its length when it fits; otherwise returns the size it needs, NUL
// included. An empty path (or NULL) gives 0.
std::uint32_t GetLongPathName(const char16_t* path, char16_t* buffer, std::uint32_t size) noexcept;

}  // namespace x11
