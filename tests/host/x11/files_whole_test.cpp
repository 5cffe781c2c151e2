// A save stays whole: a file ended by signals at any moment of a save is
// always one text or the other, and two programs saving at once both succeed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files_support.h"

namespace {

using namespace files_support;

struct WholeSaveTest : FilesFolder {};

// Waits up to ten seconds for something to be created or written in the
// folder inotify watches; false if nothing was.
bool AwaitWriting(int inotify) {
  pollfd ready{inotify, POLLIN, 0};
  if (poll(&ready, 1, 10000) != 1) return false;
  alignas(inotify_event) char events[4096];
  return read(inotify, events, sizeof events) > 0;
}

// Drops what inotify has seen so far.
void Forget(int inotify) {
  alignas(inotify_event) char events[4096];
  while (read(inotify, events, sizeof events) > 0) {
  }
}

// A child saves two large contents in turn until a signal ends it, at any
// moment or while a save is writing; the file is always one of them, whole.
TEST_F(WholeSaveTest, AWriteEndedBySignalsAtAnyMomentLeavesAWholeFile) {
  string others;
  for (int key = 0; others.size() < (1u << 20); ++key)
    others += "Key" + std::to_string(key) + "=" + string(100, 'x') + "\r\n";
  const string one = "[Other]\r\n" + others + "[Vorlane Skellup]\r\nTop=1\r\n";
  const string two = "[Other]\r\n" + others + "[Vorlane Skellup]\r\nTop=2\r\n";
  auto start = std::chrono::steady_clock::now();
  Put(file, one);
  const int synced = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  fsync(synced);
  close(synced);
  const auto writing = std::chrono::steady_clock::now() - start;
  start = std::chrono::steady_clock::now();
  ASSERT_EQ(Write(file, u"Top", u"2"), 1);
  ASSERT_EQ(Write(file, u"Top", u"1"), 1);
  const auto save = (std::chrono::steady_clock::now() - start) / 2;
  const int inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(inotify_add_watch(inotify, root.c_str(), IN_CREATE | IN_MODIFY), 0);

  struct Case {
    int signal;
    int rounds;
  };
  std::mt19937 random(12345);
  for (const Case& c :
       {Case{SIGKILL, 30}, Case{SIGTERM, 8}, Case{SIGINT, 8}, Case{SIGHUP, 8}, Case{SIGQUIT, 8}}) {
    SCOPED_TRACE(strsignal(c.signal));
    std::set<string> seen;
    for (int round = 0; round < c.rounds; ++round) {
      Forget(inotify);
      const pid_t child = fork();
      if (child == 0) {
        signal(c.signal, SIG_DFL);
        prctl(PR_SET_DUMPABLE, 0);  // SIGQUIT dumps no core
        for (int i = 0;; ++i) Write(file, u"Top", i % 2 == 0 ? u"2" : u"1");
      }
      // Even rounds: anywhere in the first three saves. Odd ones: once the
      // first save has started writing, within about twice what writing the
      // file takes.
      using Duration = std::chrono::steady_clock::duration;
      if (round % 2 == 0) {
        std::uniform_int_distribution<long long> moment(0, 3 * save.count());
        std::this_thread::sleep_for(Duration(moment(random)));
      } else {
        EXPECT_TRUE(AwaitWriting(inotify)) << "round " << round << ": the child wrote nothing";
        std::uniform_int_distribution<long long> moment(0, 2 * writing.count());
        std::this_thread::sleep_for(Duration(moment(random)));
      }
      kill(child, c.signal);
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "round " << round;
      const std::optional<string> now = Contents(file);
      ASSERT_TRUE(now == one || now == two)
          << "round " << round << ": a file of " << (now ? now->size() : 0) << " bytes";
      seen.insert(*now);
      for (const string& name : Others(root)) {
        // Killed between naming its new file and the rename, a save leaves
        // that one name, which the next save removes; nothing else is left,
        // and the other signals wait for the rename.
        ASSERT_EQ(c.signal, SIGKILL) << name << " left after round " << round;
        ASSERT_EQ(name, ".VorlaneSkellup.ini.new") << "left after round " << round;
      }
    }
    if (c.signal == SIGKILL) {
      EXPECT_EQ(seen.size(), 2u) << "the kills all came at one moment";
    }
    ASSERT_EQ(Write(file, u"Top", *Contents(file) == one ? u"2" : u"1"), 1);
    EXPECT_EQ(Others(root), std::set<string>{}) << "after a save that was not killed";
  }
  close(inotify);
}

// Two programs saving into one folder at once: every save succeeds, and the
// file is always one of the texts whole.
TEST_F(WholeSaveTest, SavesFromTwoProgramsAtOnceAllSucceed) {
  const string others = "[Other]\n" + string(256 << 10, ';') + "\n";
  Put(file, others + "[Vorlane Skellup]\nTop=0\nLeft=0\n");
  std::vector<pid_t> children;
  for (const char16_t* value : {u"1", u"2"}) {
    const pid_t child = fork();
    if (child == 0) {
      int failed = 0;
      for (int i = 0; i < 50; ++i) {
        failed += Write(file, u"Top", i % 2 == 0 ? value : u"0") == 1 ? 0 : 1;
        failed += Write(file, u"Left", i % 2 == 0 ? value : u"0") == 1 ? 0 : 1;
      }
      _exit(failed > 0 ? 1 : 0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
  }
  const std::optional<string> now = Contents(file);
  ASSERT_TRUE(now.has_value());
  EXPECT_EQ(now->rfind(others, 0), 0u);
  EXPECT_EQ(Others(root), std::set<string>{});
}

}  // namespace
