// Saves where the new file cannot be unnamed until it is whole: a file
// system without unnamed files, and a system without /proc, through which
// a user who is not root names one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <stddef.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "files_support.h"

namespace {

using namespace files_support;

// From here on, this process's file system has no unnamed files: opening
// one fails as on a file system without them.
bool WithoutUnnamedFiles() {
  constexpr unsigned kUnnamed = __O_TMPFILE;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 4),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_STMT(BPF_ALU | BPF_AND | BPF_K, kUnnamed),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kUnnamed, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// From here on, this process sees an empty /proc, as in a sandbox without it.
bool WithoutProc() {
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
}

TEST_F(FilesFolder, ASaveWithoutUnnamedFilesUsesTheStagingName) {
  struct Case {
    const char* name;
    std::function<bool()> setUp;
  };
  const Case cases[] = {
      {"a file system without unnamed files", WithoutUnnamedFiles},
      {"no /proc, not root", [] { return WithoutProc() && BecomeNobody(); }},
  };
  constexpr int kCannot = 100;  // the child could not take them away
  ASSERT_EQ(chmod(root.c_str(), 0777), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(file.c_str());
    const int result = InChild([&] {
      if (!c.setUp()) return kCannot;
      const u16string path = Wide(file);
      int saved = Write(file, u"Top", u"1");  // a new file
      saved += Write(file, u"Top", u"2");     // the file replaced
      x11::ProfileWrites writes;              // a double-click's writes
      writes.Open();
      saved += writes.Write(kSection, u"Top", u"3", path.c_str());
      saved += writes.Write(kSection, u"Left", u"4", path.c_str());
      writes.Close();
      return saved;
    });
    if (result == kCannot) GTEST_SKIP() << "cannot take them away here";
    EXPECT_EQ(result, 4);
    EXPECT_EQ(Contents(file), "[Vorlane Skellup]\nTop=3\nLeft=4\n");
    EXPECT_EQ(Others(root), std::set<string>{}) << "the staging name was left";
  }
}

}  // namespace
