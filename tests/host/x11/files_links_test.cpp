// Symbolic links at the settings file's place are followed only where the
// kernel would follow them for the program: in a sticky folder that anyone
// may write, another user's link could send root's save anywhere.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files_support.h"

namespace {

using namespace files_support;

TEST_F(FilesFolder, ALinkInASharedFolderIsFollowedOnlyAsTheKernelWould) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make links of other users";
  const uid_t other = 65534;
  struct Case {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
  };
  const Case cases[] = {
      {"another user's link in a sticky folder anyone may write", 01777, 0, other, false},
      {"the program's own link there", 01777, 0, 0, true},
      {"the folder owner's link there", 01777, other, other, true},
      {"another user's link in a folder anyone may write, not sticky", 0777, 0, other, true},
      {"another user's link in a sticky folder only its group may write", 01775, 0, other, true},
  };
  ASSERT_EQ(mkdir((root + "real").c_str(), 0755), 0);
  const string target = root + "real/secret.ini";
  const string old = "[Vorlane Skellup]\nTop=1\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put(target, old);
    const string folder = root + c.name + "/";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const string link = folder + "VorlaneSkellup.ini";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    ASSERT_EQ(chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    EXPECT_EQ(Write(link, u"Top", u"2"), c.followed ? 1 : 0);
    EXPECT_EQ(Contents(target), c.followed ? "[Vorlane Skellup]\nTop=2\n" : old);
    EXPECT_TRUE(S_ISLNK(Status(link).st_mode));
    EXPECT_EQ(Names(folder), std::set<string>{"VorlaneSkellup.ini"});
  }
  // A chain is followed link by link: a link of the program's own to one
  // it may not follow goes no further.
  const string shared = root + cases[0].name + "/VorlaneSkellup.ini";
  ASSERT_EQ(symlink(shared.c_str(), file.c_str()), 0);
  Put(target, old);
  EXPECT_EQ(Write(file, u"Top", u"2"), 0);
  EXPECT_EQ(Contents(target), old);
}

}  // namespace
