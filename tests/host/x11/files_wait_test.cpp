// A save that finds its folder locked by another process: it waits for the
// lock a bounded time only, and the signals that end the program end it
// during the wait.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "files_support.h"

namespace {

using namespace files_support;

// Waits up to twenty seconds for the child to end: its wait status, or the
// child killed and nullopt where it was still running.
std::optional<int> Ended(pid_t child) {
  for (int tries = 0; tries < 2000; ++tries) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return std::nullopt;
}

// The system call the process is in, as /proc tells, or -1.
long SystemCall(pid_t process) {
  std::ifstream in("/proc/" + std::to_string(process) + "/syscall");
  long number = -1;
  in >> number;
  return number;
}

// Another process's lock on the folder, held while the object lives.
struct FolderHeld {
  explicit FolderHeld(const string& folder) : fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY)) {
    EXPECT_EQ(flock(fd, LOCK_EX), 0);
  }
  ~FolderHeld() { close(fd); }
  int fd;
};

// A save goes on or gives up; either way it ends while the lock is still
// held, and the file is the old one or the new one whole.
TEST_F(FilesFolder, ASaveIntoALockedFolderEnds) {
  const string old = "[Vorlane Skellup]\nTop=1\nLeft=1\n";
  struct Case {
    const char* name;
    std::function<int()> save;
  };
  const u16string path = Wide(file);
  const Case cases[] = {
      {"one write", [&] { return Write(file, u"Top", u"2"); }},
      {"a double-click's writes, the program ending after them",
       [&] {
         x11::ProfileWrites writes;
         writes.Open();
         writes.Write(kSection, u"Top", u"2", path.c_str());
         writes.Write(kSection, u"Left", u"2", path.c_str());
         writes.Flush();
         return 0;
       }},
      {"a new file", [&] { return Write(root + "new.ini", u"Top", u"2"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(file, old);
    const FolderHeld held(root);
    const pid_t child = fork();
    if (child == 0) _exit(c.save());
    const std::optional<int> status = Ended(child);
    ASSERT_TRUE(status.has_value()) << "the save waited on for the lock";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(Contents(file), old) << "saved without the lock";
    EXPECT_EQ(Others(root), std::set<string>{});
  }
}

// SIGTERM, SIGINT, SIGHUP and SIGQUIT wait while a save writes; while it
// waits for a lock they end the program, which the double-click would
// otherwise end only after it, and nothing is saved.
TEST_F(FilesFolder, TheEndingSignalsEndASaveThatWaitsForALock) {
  const string old = "[Vorlane Skellup]\nTop=1\nLeft=1\n";
  const u16string path = Wide(file);
  for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(number));
    Put(file, old);
    const FolderHeld held(root);
    const pid_t child = fork();
    if (child == 0) {
      signal(number, SIG_DFL);
      prctl(PR_SET_DUMPABLE, 0);  // SIGQUIT dumps no core
      x11::ProfileWrites writes;
      writes.Open();
      writes.Write(kSection, u"Top", u"2", path.c_str());
      writes.Write(kSection, u"Left", u"2", path.c_str());
      writes.Flush();
      _exit(0);
    }
    // Waiting in the kernel for the lock, or between tries for it.
    long call = -1;
    for (int tries = 0; tries < 1000 && call != SYS_flock && call != SYS_ppoll; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      call = SystemCall(child);
    }
    EXPECT_TRUE(call == SYS_flock || call == SYS_ppoll) << "the save never waited: " << call;
    kill(child, number);
    const std::optional<int> status = Ended(child);
    ASSERT_TRUE(status.has_value()) << "the signal did not end the save";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == number)
        << "the program ended by itself (" << *status << ")";
    EXPECT_EQ(Contents(file), old);
    EXPECT_EQ(Others(root), std::set<string>{});
  }
}

}  // namespace
