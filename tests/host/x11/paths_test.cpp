// How the Linux program finds its folder and name, and which settings paths
// it trusts.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "failure.h"
#include "text_printing.h"
#include "x11_paths.h"

namespace {

using language::Text;

// The folder comes without a slash at its end, except for the root itself. A path that is empty or
// has no slash can't be split and must throw instead of giving an empty part.
TEST(X11Paths, FolderAndNameOfTheExecutable) {
  struct Case {
    Text path, folder, name;
  };
  const Case cases[] = {
      {u"/opt/Vorlane Skellup/VorlaneSkellup", u"/opt/Vorlane Skellup", u"VorlaneSkellup"},
      {u"/VorlaneSkellup", u"/", u"VorlaneSkellup"},
      // No extension is cut: the whole name, dots and case as they are.
      {u"/home/ann/Bin.v2/face.exe", u"/home/ann/Bin.v2", u"face.exe"},
      {u"/srv/\u9854/.Face", u"/srv/\u9854", u".Face"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(x11::FolderOf(c.path), c.folder);
    EXPECT_EQ(x11::FileNameOf(c.path), c.name);
  }
  EXPECT_THROW(x11::FolderOf(u""), language::Failure);
  EXPECT_THROW(x11::FileNameOf(u"face"), language::Failure);
}

// The kernel's mark goes only where the file really was deleted: a program
// may be named so.
TEST(X11Paths, TheMarkOfADeletedExecutableIsLeftOff) {
  struct Case {
    std::string_view link;
    bool deleted;
    std::string_view path;
  };
  const Case cases[] = {
      {"/opt/face/VorlaneSkellup (deleted)", true, "/opt/face/VorlaneSkellup"},
      {"/opt/face/VorlaneSkellup", false, "/opt/face/VorlaneSkellup"},
      {"/opt/face/Face (deleted)", false, "/opt/face/Face (deleted)"},
      {"/opt/face/Face (deleted) (deleted)", true, "/opt/face/Face (deleted)"},
      {" (deleted)", true, " (deleted)"},
  };
  // At most one mark is cut, so a file whose own name ends in the mark keeps that one. A link that
  // is nothing but the mark stays whole, as cutting it would leave an empty path.
  for (const Case& c : cases) EXPECT_EQ(x11::WithoutDeletedMark(c.link, c.deleted), c.path);
}

// Beginning with a slash is not enough: there must be a folder between the root and the file, so a
// file directly in / is refused too.
TEST(X11Paths, OnlyAPathBelowTheRootIsFull) {
  struct Case {
    Text path;
    bool full;
  };
  const Case cases[] = {
      {u"/opt/face/VorlaneSkellup.ini", true},
      {u"/home/ann/My Face/VorlaneSkellup.ini", true},
      {u"/.ini", false},  // what an unknown folder and name give
      {u"/VorlaneSkellup.ini", false},
      {u"VorlaneSkellup.ini", false},
      {u"face/VorlaneSkellup.ini", false},
      {u"", false},
      {u"C:\\Tools\\Face.ini", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(x11::IsFullPath(c.path), c.full) << testing::PrintToString(c.path);
}

}  // namespace

// In each place's braces the first flag is a settings file beside the program, the second that the
// user may write the folder; then come $XDG_CONFIG_HOME and the home folder. Either flag alone
// keeps the program's own folder. Otherwise the first absolute path of the two is used, the home
// one with /.config added and no doubled slash, and with neither it is the program's folder again.
TEST(X11Paths, SettingsFolderOfAnInstalledCopy) {
  struct Case {
    const char* what;
    x11::SettingsPlace place;
    const char* folder;
  };
  const Case cases[] = {
      {"a folder its user may write", {false, true, "/home/ann/.cfg", "/home/ann"}, "/usr/bin"},
      {"a settings file beside it", {true, false, "/home/ann/.cfg", "/home/ann"}, "/usr/bin"},
      {"read-only: $XDG_CONFIG_HOME",
       {false, false, "/home/ann/.cfg", "/home/ann"},
       "/home/ann/.cfg"},
      {"read-only, no $XDG_CONFIG_HOME", {false, false, "", "/home/ann"}, "/home/ann/.config"},
      {"a relative $XDG_CONFIG_HOME counts for none",
       {false, false, "cfg", "/home/ann/"},
       "/home/ann/.config"},
      {"no home either: beside, as before", {false, false, "", ""}, "/usr/bin"},
      {"a relative home too", {false, false, "", "ann"}, "/usr/bin"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(x11::ChooseSettingsFolder("/usr/bin", c.place), c.folder) << c.what;
  }
}

// Without /proc the program's path comes from the name it was started by
// and the folder it was started in.
TEST(X11Paths, ThePathOfAProgramStartedByAName) {
  struct Case {
    std::string_view execfn, start, path;
  };
  const Case cases[] = {
      {"/opt/face/VorlaneSkellup", "/home/ann", "/opt/face/VorlaneSkellup"},
      {"./VorlaneSkellup", "/opt/face", "/opt/face/VorlaneSkellup"},
      {"bin/VorlaneSkellup", "/opt/face/", "/opt/face/bin/VorlaneSkellup"},
      {"../face/VorlaneSkellup", "/opt/bin", "/opt/bin/../face/VorlaneSkellup"},
      {"VorlaneSkellup", "", ""},  // no folder to start from
      {"", "/opt/face", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(x11::ExecutablePath(c.execfn, c.start), c.path) << c.execfn << " from " << c.start;
}

// A child covers /proc with an empty tmpfs and looks for the path again, then tells the result by
// its exit status: 0 the same path, 1 none found, 2 /proc could not be hidden, 3 another path.
TEST(X11Paths, WithoutProcTheProgramStillFindsItself) {
  // Taken before the fork, while /proc is still there, so the child has it to compare with.
  const language::Text withProc = x11::ModulePath();
  const pid_t child = fork();
  if (child == 0) {
    // The order matters. The child first gets a mount namespace of its own, then makes every mount
    // in it private, and only then covers /proc; with mounts still shared, the tmpfs could spread
    // to the system outside the test.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
      _exit(2);
    language::Text without;
    // A Failure must not leave the child, or it would unwind into the test runner's copy there.
    // For the same reason the child ends with _exit, which also runs none of the parent's exit
    // handlers.
    try {
      without = x11::ModulePath();
    } catch (const language::Failure&) {
      _exit(1);
    }
    _exit(without == withProc ? 0 : 3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit status to read, so that fails here first.
  ASSERT_TRUE(WIFEXITED(status));
  // Making a mount namespace takes rights that an ordinary user or a container often lacks; that
  // says nothing of the code under test, so it is a skip and not a failure.
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot hide /proc here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no path; 3: another path than /proc's";
}
