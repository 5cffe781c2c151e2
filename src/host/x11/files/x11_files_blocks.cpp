// A file's bytes written a block at a time: a new file's with its blocks of
// zeros left as holes, and the old file rewritten in place where a new one
// cannot take its place, only where it still is what was read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "x11_files_shared.h"

namespace x11::files {

namespace {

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

}  // namespace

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

}  // namespace x11::files
