// What the files behind x11_files.h share: a descriptor that closes itself,
// the pieces of a path and the file a write goes to (x11_files_links.cpp),
// the ending signals held and the locks a save waits for
// (x11_files_locks.cpp), the block writes (x11_files_blocks.cpp) and the
// save itself (x11_files_replace.cpp).
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace x11::files {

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

// What stands before a file's name in its path: its folder with the "/", or
// nothing for a bare name; a sibling's path is this and the sibling's name.
std::string FolderPrefix(const std::string& path);
std::string LeafOf(const std::string& path);

// The file a write goes to: symbolic links at path are followed, so that
// they stay links; a link to nothing yet gives the file it names. A link
// the kernel would not follow (MayFollow) fails the write.
bool WriteTarget(std::string path, std::string& target);

// SIGINT, SIGTERM, SIGHUP and SIGQUIT wait while the object lives, so that
// they cannot end the program in the middle of a save.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t before_{};
  bool held_ = false;
};

// Takes the lock on fd, waiting at most kLockWaitMs. The ending signals,
// held while a save writes, end the program during the wait (where the
// save has named nothing yet): one that is caught gives the save up.
// false: not taken. Locks that the file system does not keep count as
// taken.
bool Lock(int fd);

// Holds a lock on the folder while the object lives, so that two programs
// saving into it at once take the staging name in turn. Without a folder to
// lock (one that cannot be read) the save goes on alone.
class FolderLock {
 public:
  explicit FolderLock(const std::string& target);
  // Whether the save may go on.
  bool held() const { return held_; }
  int folder() const { return fd_.get(); }
  void Release();

 private:
  Descriptor fd_;
  bool held_;
};

// Writes content into an empty file from its start, its blocks of zeros
// left as holes, so that a sparse file stays sparse.
bool WriteNew(int fd, std::string_view content);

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
                  const struct stat& old);

// A file that nobody may write stays as it is, even for root, as Windows
// keeps a read-only file even for its administrators.
bool MayWrite(const std::string& target, const struct stat& info);

// Writes content to target, as a new file renamed over it or, where a new
// file cannot carry what the old one does (another owner, hard links, ACLs
// or attributes it may not set, a folder it may not write), into the old
// file itself. old: the file there now and before its bytes, or nullptr
// for a new one.
bool Save(const std::string& target, std::string_view content, std::string_view before,
          const struct stat* old);

}  // namespace x11::files
