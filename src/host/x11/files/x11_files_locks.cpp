// What keeps a save whole among signals and other copies: the ending
// signals held while it writes, and the locks (on the folder, or on a file
// rewritten in place) it waits for a second at most.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>

#include <cerrno>
#include <string>

#include "x11_files_shared.h"

namespace x11::files {

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// How long a save waits for a lock: another copy's save holds it for a
// rename or a rewrite; whoever holds it longer is no save of ours, and
// the save gives up rather than keep the face waiting.
constexpr int kLockWaitMs = 1000;

}  // namespace

SignalsHeld::SignalsHeld() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndSignals) sigaddset(&set, signal);
  held_ = pthread_sigmask(SIG_BLOCK, &set, &before_) == 0;
}

SignalsHeld::~SignalsHeld() {
  if (held_) pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}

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

FolderLock::FolderLock(const std::string& target)
    : fd_(open(FolderPrefix(target).empty() ? "." : FolderPrefix(target).c_str(),
               O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
      held_(fd_.get() < 0 || Lock(fd_.get())) {}

void FolderLock::Release() {
  if (fd_.get() >= 0) flock(fd_.get(), LOCK_UN);
}

}  // namespace x11::files
