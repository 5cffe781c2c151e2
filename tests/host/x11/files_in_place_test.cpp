// The settings file rewritten in place, as it is where a new file could not
// keep what the old one carries (here: a second name): its bytes, its
// holes, and the old text back where the rewrite fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "files_support.h"

namespace {

using namespace files_support;

struct InPlaceTest : FilesFolder {
  // The settings file with a second name, so that a save rewrites it.
  void PutLinked(const string& bytes) {
    unlink(file.c_str());
    unlink((root + "linked.ini").c_str());
    Put(file, bytes);
    ASSERT_EQ(link(file.c_str(), (root + "linked.ini").c_str()), 0);
  }
  void ExpectStillLinked() {
    EXPECT_EQ(Status(file).st_ino, Status(root + "linked.ini").st_ino);
    EXPECT_EQ(Status(file).st_nlink, 2u);
    EXPECT_EQ(Others(root), std::set<string>{"linked.ini"});
  }
};

const string kOther = [] {
  string other = "[Other]\n";
  for (int key = 0; other.size() < (200u << 10); ++key)
    other += "Key" + std::to_string(key) + "=" + string(60, 'o') + "\n";
  return other;
}();

TEST_F(InPlaceTest, ARewriteLeavesExactlyTheNewText) {
  struct Case {
    const char* name;
    string before, value, after;
  };
  const Case cases[] = {
      {"shorter", "[Vorlane Skellup]\nTop=1000\nLeft=5\n", "5",
       "[Vorlane Skellup]\nTop=5\nLeft=5\n"},
      {"longer", "[Vorlane Skellup]\nTop=5\n", "1000", "[Vorlane Skellup]\nTop=1000\n"},
      {"as long", "[Vorlane Skellup]\nTop=5\n", "6", "[Vorlane Skellup]\nTop=6\n"},
      {"shorter, before many blocks", "[Vorlane Skellup]\nTop=1000\n" + kOther, "5",
       "[Vorlane Skellup]\nTop=5\n" + kOther},
      {"longer, after many blocks", kOther + "[Vorlane Skellup]\nTop=5\n", "-12345",
       kOther + "[Vorlane Skellup]\nTop=-12345\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutLinked(c.before);
    EXPECT_EQ(Write(file, u"Top", Wide(c.value)), 1);
    EXPECT_EQ(Contents(file), c.after);
    ExpectStillLinked();
  }
}

// Out of room part way (here the size limit of the process; a full disk or
// an I/O error alike): what was written is put back.
TEST_F(InPlaceTest, ARewriteThatFailsPartWayLeavesTheOldText) {
  const string before = "[Vorlane Skellup]\nTop=22\n" + kOther;
  for (const char16_t* value : {u"1", u"333"}) {
    SCOPED_TRACE(host::ToUtf8(value));
    PutLinked(before);
    const int result = InChild([&] {
      signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
      const rlimit limit{100 << 10, 100 << 10};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
      return Write(file, u"Top", value);
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(Contents(file) == before) << "the file is neither old nor new";
    ExpectStillLinked();
  }
}

// A save whose values keep their length rewrites only the block that holds
// them: past that first block the process may not write here, and the save
// still succeeds.
TEST_F(InPlaceTest, ARewriteOfValuesOfTheSameLengthWritesOneBlock) {
  const string ours = "[Vorlane Skellup]\nTop=300\nLeft=450\n";
  PutLinked(ours + kOther);
  const int result = InChild([&] {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 100;
    return Write(file, u"Top", u"315") + Write(file, u"Left", u"465");
  });
  EXPECT_EQ(result, 2) << "a save failed";
  EXPECT_EQ(Contents(file), "[Vorlane Skellup]\nTop=315\nLeft=465\n" + kOther);
  ExpectStillLinked();
}

// A handler's writes are saved when it ends: a file that was replaced or
// written by someone else meanwhile is left as they left it.
TEST_F(InPlaceTest, AFileChangedSinceItWasReadIsNotRewritten) {
  struct Case {
    const char* name;
    std::function<void()> change;
    string left;
  };
  const string mine = "[Vorlane Skellup]\nTop=1\n";
  const string theirs = "[Vorlane Skellup]\nTop=7\n";
  const Case cases[] = {
      {"another file put in its place",
       [&] {
         Put(root + "theirs", theirs);
         ASSERT_EQ(rename((root + "theirs").c_str(), file.c_str()), 0);
       },
       theirs},
      {"written anew", [&] { Put(file, theirs + "Left=7\n"); }, theirs + "Left=7\n"},
  };
  const u16string path = Wide(file);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutLinked(mine);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a later change time
    x11::ProfileWrites writes;
    writes.Open();
    EXPECT_EQ(writes.Write(kSection, u"Top", u"2", path.c_str()), 1);
    c.change();
    writes.Close();
    EXPECT_EQ(Contents(file), c.left);
  }
}

// Holes are not written: a sparse file stays sparse, whether a save
// replaces it or rewrites it.
TEST_F(InPlaceTest, ASparseFileStaysSparse) {
  constexpr off_t kHole = 64 << 20;
  const string head = "[Vorlane Skellup]\nTop=1\n";
  const string tail = "\n[Other]\nA=1\n";
  for (const bool linked : {false, true}) {
    for (const char16_t* value : {u"2", u"22222"}) {
      SCOPED_TRACE(testing::Message()
                   << (linked ? "rewritten" : "replaced") << ", Top=" << host::ToUtf8(value));
      unlink(file.c_str());
      unlink((root + "linked.ini").c_str());
      const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(pwrite(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
      ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), kHole), static_cast<ssize_t>(tail.size()));
      close(fd);
      if (Status(file).st_blocks * 512 > (1 << 20)) GTEST_SKIP() << "no holes in files here";
      if (linked) {
        ASSERT_EQ(link(file.c_str(), (root + "linked.ini").c_str()), 0);
      }
      EXPECT_EQ(Write(file, u"Top", value), 1);
      const std::optional<string> now = Contents(file);
      ASSERT_TRUE(now.has_value());
      const string newHead = "[Vorlane Skellup]\nTop=" + host::ToUtf8(value) + "\n";
      EXPECT_EQ(now->size(), kHole + tail.size() + newHead.size() - head.size());
      EXPECT_EQ(now->substr(0, newHead.size()), newHead);
      EXPECT_EQ(now->substr(now->size() - tail.size()), tail);
      EXPECT_LT(Status(file).st_blocks * 512, 1 << 20) << "the holes were written";
    }
  }
}

}  // namespace
