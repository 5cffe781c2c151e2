// The profile functions on real POSIX files: what they read and write, what
// they refuse, and what they leave on disk when a write fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "failure.h"
#include "files_support.h"

namespace {

using namespace files_support;

// Sets or clears the immutable attribute, as chattr does; false where that
// is not permitted.
bool SetImmutable(const string& path, bool on) {
  // Opening read-only is enough for the attribute calls and works for a folder too, which can't be
  // opened for writing. O_NONBLOCK keeps the open from waiting on a FIFO.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // The present flags are read first, so that the one bit changes and the file's other attributes
  // stay. If reading them fails, done is false and the second ioctl is never reached, so the
  // zeroed flags are not stored.
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}

// Tests add a path to the list as soon as SetImmutable has worked on it. TearDown then clears the
// attribute even where the test ended early on a failed ASSERT or a skip.
struct FilesTest : FilesFolder {
  std::vector<string> immutable;

  void TearDown() override {
    // This comes before the base's TearDown: while the attribute is set, not even root can delete
    // the file or remove entries from the folder.
    for (const string& path : immutable) SetImmutable(path, false);
    FilesFolder::TearDown();
  }
};

TEST_F(FilesTest, WritesCreateAndUpdateTheFileAndReadsFindWhatTheyWrote) {
  EXPECT_EQ(Read(file, u"Top"), u"(default)");
  EXPECT_EQ(Write(file, u"Top", u"300"), 1);
  EXPECT_EQ(Write(file, u"Left", u"-450"), 1);
  EXPECT_EQ(Contents(file), "[Vorlane Skellup]\nTop=300\nLeft=-450\n");
  // Key names match whatever their case.
  EXPECT_EQ(Read(file, u"TOP"), u"300");
  EXPECT_EQ(Read(file, u"Left"), u"-450");

  // A file with other sections and CRLF line ends. Top is replaced where it stands, and the new
  // key Left goes to the end of its own section, before [Other], with the line end the file
  // already uses.
  Put(file, "; mine\r\n[Vorlane Skellup]\r\nTop=1\r\n[Other]\r\nA=1\r\n");
  EXPECT_EQ(Write(file, u"Top", u"2"), 1);
  EXPECT_EQ(Write(file, u"Left", u"3"), 1);
  EXPECT_EQ(Contents(file), "; mine\r\n[Vorlane Skellup]\r\nTop=2\r\nLeft=3\r\n[Other]\r\nA=1\r\n");
  EXPECT_EQ(Others(root), std::set<string>{}) << "a temporary file was left behind";
}

TEST_F(FilesTest, ReadsCutTheValueToTheBufferAndGiveTheDefaultWithoutAFile) {
  Put(file, "[Vorlane Skellup]\nTop=123456\n");
  char16_t buffer[8] = u"#######";
  // The size counts the terminator: 4 units hold "123" and the null, and the result is the 3 units
  // copied.
  EXPECT_EQ(x11::GetPrivateProfileString(kSection, u"Top", u"", buffer, 4, Wide(file).c_str()), 3u);
  EXPECT_EQ(u16string(buffer), u"123");
  EXPECT_EQ(x11::GetPrivateProfileString(kSection, u"Top", u"", buffer, 0, Wide(file).c_str()), 0u);
  // A null default counts as an empty one, and the buffer is still written: the "123" from the
  // first read gives way to an empty string.
  EXPECT_EQ(x11::GetPrivateProfileString(kSection, u"Left", nullptr, buffer, 8, Wide(file).c_str()),
            0u);
  EXPECT_EQ(u16string(buffer), u"");
  // The folder "none" doesn't exist. Reading gives the default, while writing fails, since a save
  // doesn't create folders.
  const u16string missing = Wide(root + "none/VorlaneSkellup.ini");
  EXPECT_EQ(x11::GetPrivateProfileString(kSection, u"Top", u"dflt", buffer, 8, missing.c_str()),
            4u);
  EXPECT_EQ(u16string(buffer), u"dflt");
  EXPECT_EQ(x11::WritePrivateProfileString(kSection, u"Top", u"1", missing.c_str()), 0);
  EXPECT_EQ(x11::WritePrivateProfileString(kSection, u"Top", u"1", u""), 0);
  // Windows' own function deletes the key when the value is null; this one refuses, and the check
  // below shows that the key is still there.
  EXPECT_EQ(x11::WritePrivateProfileString(kSection, u"Top", nullptr, Wide(file).c_str()), 0);
  EXPECT_EQ(Contents(file), "[Vorlane Skellup]\nTop=123456\n");
}

TEST_F(FilesTest, AFileOfTensOfMiBIsReadAndSaved) {
  string big;
  const string value(100, 'v');
  // Each part is about 109 KB, so some 230 of them pass 24 MiB. The section looked for comes after
  // them all, so both the read and the save have to get through the whole text.
  for (int part = 0; big.size() < 24u << 20; ++part) {
    big += "[Part " + std::to_string(part) + "]\r\n";
    for (int key = 0; key < 1000; ++key) big += "Key" + std::to_string(key) + "=" + value + "\r\n";
  }
  Put(file, big + "[Vorlane Skellup]\r\nTop=451\r\n");
  EXPECT_EQ(Read(file, u"Top"), u"451");
  EXPECT_EQ(Write(file, u"Top", u"450"), 1);
  EXPECT_EQ(Contents(file), big + "[Vorlane Skellup]\r\nTop=450\r\n");
}

TEST_F(FilesTest, WhatIsNotARegularFileIsNeitherReadNorWritten) {
  struct Case {
    const char* name;
    // The makers return void because a failed ASSERT returns from the function it stands in. It
    // ends only the maker, and the loop goes on with the case.
    std::function<void(const string&)> make;
  };
  const Case cases[] = {
      {"folder", [](const string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0); }},
      {"FIFO", [](const string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
      {"socket",
       [](const string& path) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // The path has to fit the fixed array with its terminator, which the copy of size() + 1
         // bytes takes along.
         ASSERT_LT(path.size(), sizeof address.sun_path);
         std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
         // bind creates the socket's name in the folder, and the name stays after the descriptor
         // is closed.
         ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         close(fd);
       }},
      {"link to a device",
       [](const string& path) { ASSERT_EQ(symlink("/dev/null", path.c_str()), 0); }},
  };
  alarm(60);  // a read that waits for a FIFO's writer ends the test
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const string path = root + c.name;
    c.make(path);
    // Status tells of the link itself, not of the device it leads to, so the comparison after the
    // write also catches a link that was replaced by a regular file.
    const mode_t type = Status(path).st_mode & S_IFMT;
    EXPECT_EQ(Read(path, u"Top"), u"(default)");
    EXPECT_EQ(Write(path, u"Top", u"1"), 0);
    EXPECT_EQ(Status(path).st_mode & S_IFMT, type);
  }
  // The alarm is cancelled, or it would end whatever test is running when the minute is over.
  alarm(0);
  std::set<string> made;
  for (const Case& c : cases) made.insert(c.name);
  EXPECT_EQ(Names(root), made);
  // A save that followed the link and then replaced its target would make its new file in /dev,
  // under a name that begins with a dot and the target's name. rfind from position 0 tests only
  // the beginning of each name.
  for (const string& name : Names("/dev"))
    EXPECT_NE(name.rfind(".null.", 0), 0u) << "a temporary file beside the device: " << name;
  EXPECT_EQ(Names(root + "folder"), std::set<string>{});
}

TEST_F(FilesTest, ASymbolicLinkStaysALinkAndItsTargetIsSaved) {
  ASSERT_EQ(mkdir((root + "real").c_str(), 0755), 0);
  Put(root + "real/face.ini", "[Vorlane Skellup]\nTop=1\n");
  // A relative target is resolved from the folder the link is in, so this one leads to
  // root/real/face.ini.
  ASSERT_EQ(symlink("real/face.ini", file.c_str()), 0);
  // Two links in a row: chain.ini leads to the settings file's name, which is itself a link to
  // real/face.ini. Top written through one and Left through the other must therefore end up in the
  // same file.
  ASSERT_EQ(symlink("VorlaneSkellup.ini", (root + "chain.ini").c_str()), 0);
  ASSERT_EQ(symlink("real/later.ini", (root + "dangling.ini").c_str()), 0);

  EXPECT_EQ(Read(file, u"Top"), u"1");
  EXPECT_EQ(Write(file, u"Top", u"2"), 1);
  EXPECT_EQ(Write(root + "chain.ini", u"Left", u"3"), 1);
  // The target doesn't exist yet. The write creates it where the link points and leaves the link
  // alone.
  EXPECT_EQ(Write(root + "dangling.ini", u"Top", u"4"), 1);

  EXPECT_EQ(Contents(root + "real/face.ini"), "[Vorlane Skellup]\nTop=2\nLeft=3\n");
  EXPECT_EQ(Contents(root + "real/later.ini"), "[Vorlane Skellup]\nTop=4\n");
  // Renaming a new file onto the link's own name would have put a regular file in its place.
  for (const char* link : {"VorlaneSkellup.ini", "chain.ini", "dangling.ini"})
    EXPECT_TRUE(S_ISLNK(Status(root + link).st_mode)) << link;
  EXPECT_EQ(Names(root),
            (std::set<string>{"VorlaneSkellup.ini", "chain.ini", "dangling.ini", "real"}));
  EXPECT_EQ(Names(root + "real"), (std::set<string>{"face.ini", "later.ini"}));
}

TEST_F(FilesTest, ASavedFileKeepsItsPermissionBitsAndANewOneFollowsTheUmask) {
  // A save can put a new file in the old one's place, and that file has to be given the old one's
  // bits. 02664 checks that the set-group-ID bit is carried over too.
  for (const mode_t mode : std::initializer_list<mode_t>{0600, 0640, 0604, 02664}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    Put(file, "[Vorlane Skellup]\nTop=1\n");
    ASSERT_EQ(chmod(file.c_str(), mode), 0);
    EXPECT_EQ(Write(file, u"Top", u"2"), 1);
    EXPECT_EQ(Status(file).st_mode & 07777, mode);
    // The file goes after each round, so the umask rounds below start without one whose bits could
    // be kept.
    ASSERT_EQ(unlink(file.c_str()), 0);
  }
  for (const mode_t mask : std::initializer_list<mode_t>{022, 077, 0}) {
    SCOPED_TRACE(testing::Message() << "umask " << std::oct << mask);
    // The umask belongs to the whole process, so the old one is put back right after the write,
    // before any check.
    const mode_t before = umask(mask);
    EXPECT_EQ(Write(file, u"Top", u"1"), 1);
    umask(before);
    // For a new file 0666 is cut by the mask: 022 gives 0644, 077 gives 0600 and 0 leaves 0666.
    EXPECT_EQ(Status(file).st_mode & 07777, 0666 & ~mask);
    ASSERT_EQ(unlink(file.c_str()), 0);
  }
}

TEST_F(FilesTest, AFileThatHoldsTheValueAlreadyIsNotWritten) {
  // The blanks around the equals sign are not part of the value, so writing 300 changes nothing. A
  // rewrite would show as a changed line.
  Put(file, "[Vorlane Skellup]\r\nTop = 300\r\n");
  // A time far in the past, so that any write to the file moves it visibly, however coarse the
  // file system's clock is.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
  const struct stat before = Status(file);
  EXPECT_EQ(Write(file, u"Top", u"300"), 1);
  const struct stat after = Status(file);
  // The inode would change if a new file took the old one's place, and the modification time if
  // the old one were written in place.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(Contents(file), "[Vorlane Skellup]\r\nTop = 300\r\n");
  EXPECT_EQ(Others(root), std::set<string>{});
}

TEST_F(FilesTest, BytesThatAreNotUtf8InTheFolderAndTheFileSurviveASave) {
  // None of these is valid UTF-8: two bytes that never occur in it, a lone Latin-1 byte and an
  // encoded surrogate. The path must come back from UTF-16 as the same bytes, or the file isn't
  // found.
  const string folder = root + "Gesicht \xff\xfe caf\xe9 \xed\xa0\x80/";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const string path = folder + "VorlaneSkellup.ini";
  const string head =
      "; caf\xe9 \xc0\xaf \xed\xa0\x80 \xf0\x9f\x98\x80\r\n[Other]\r\nName=f\xfcr alle\r\n"
      "[Vorlane Skellup]\r\n";
  // The note ends in a sequence cut short: 0xE2 0x82 lacks its third byte.
  const string tail = "\r\nNote=\xff\xe2\x82\r\n";
  Put(path, head + "Top=1" + tail);
  EXPECT_EQ(Read(path, u"Top"), u"1");
  // A byte that can't be decoded becomes the lone surrogate 0xDC00 plus the byte: 0xFF reads as
  // 0xDCFF and 0x82 as 0xDC82. Valid text never decodes to a lone surrogate, so the way back is
  // unambiguous.
  EXPECT_EQ(Read(path, u"Note"), u"\xdcff\xdce2\xdc82");
  EXPECT_EQ(Write(path, u"Top", u"2"), 1);
  EXPECT_EQ(Contents(path), head + "Top=2" + tail);
  // The other direction: 0xDCFF is written as the single byte 0xFF, while the real character
  // U+00E9 is encoded as 0xC3 0xA9.
  EXPECT_EQ(Write(path, u"Note", u"\xdcff\u00e9"), 1);  // a byte given back as itself
  EXPECT_EQ(Contents(path), head + "Top=2\r\nNote=\xff\xc3\xa9\r\n");
  EXPECT_EQ(Names(root), std::set<string>{"Gesicht \xff\xfe caf\xe9 \xed\xa0\x80"});
  EXPECT_EQ(Names(folder), std::set<string>{"VorlaneSkellup.ini"});
}

// A folder that cannot be written still lets its file be written in place.
TEST_F(FilesTest, AnImmutableFileOrFolderIsNotWrittenAndNothingLandsElsewhere) {
  struct Case {
    const char* name;
    bool file;  // whether there is a settings file
    // True puts the attribute on the file, false on its folder.
    bool lockFile;
    bool saved;
  };
  // An immutable folder lets no name be made or renamed in it, so the save can only overwrite the
  // file that is there; without a file there is nothing to overwrite. An immutable file can be
  // neither opened for writing nor replaced.
  const Case cases[] = {{"file immutable", true, true, false},
                        {"folder immutable, with a file", true, false, true},
                        {"folder immutable, no file", false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const string folder = root + c.name + "/";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const string path = folder + "VorlaneSkellup.ini";
    if (c.file) Put(path, "[Vorlane Skellup]\nTop=1\n");
    const string locked = c.lockFile ? path : folder;
    // The skip leaves the test at once, but TearDown still runs for the paths already in the list.
    if (!SetImmutable(locked, true)) GTEST_SKIP() << "chattr +i is not permitted here";
    immutable.push_back(locked);
    const std::set<string> before = Names(folder);
    EXPECT_EQ(Write(path, u"Top", u"2"), c.saved ? 1 : 0);
    EXPECT_EQ(Contents(path), !c.file   ? std::nullopt
                              : c.saved ? std::optional<string>("[Vorlane Skellup]\nTop=2\n")
                                        : std::optional<string>("[Vorlane Skellup]\nTop=1\n"));
    EXPECT_EQ(Names(folder), before);
  }
  // The root holds the cases' folders and nothing else, so no refused save went there instead.
  EXPECT_EQ(Names(root).size(), std::size(cases));
}

// A file with no write bit for anyone stays as it is even for root, as
// Windows keeps a read-only file even for its administrators.
TEST_F(FilesTest, AFileThatMayNotBeWrittenIsLeftAlone) {
  ASSERT_EQ(chmod(root.c_str(), 0777), 0);  // the folder is anyone's to write
  for (const bool asRoot : {true, false}) {
    SCOPED_TRACE(asRoot ? "saved by root" : "saved by another user");
    Put(file, "[Vorlane Skellup]\nTop=1\n");
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    // A child process does the write, since giving up root can't be undone in the test's own
    // process. Its result 2 means the case could not be tried.
    const int result = InChild([&] {
      // Run by root, the first round writes as root and the second as nobody. Run by anyone else,
      // the first round is passed over and the second writes as that user.
      if (!asRoot && geteuid() == 0 && !BecomeNobody()) return 2;
      if (asRoot && geteuid() != 0) return 2;
      return Write(file, u"Top", u"2");
    });
    if (result == 2) continue;  // not root, or no other user to write as
    // The folder would let a new file be renamed over this one whatever its mode, and root passes
    // permission checks anyway. The refusal therefore has to come from the file's own write bits.
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Contents(file), "[Vorlane Skellup]\nTop=1\n");
    EXPECT_EQ(Others(root), std::set<string>{});
  }
}

TEST_F(FilesTest, AWriteThatFailsPartWayLeavesTheOldFileAndNoTemporaryOne) {
  const string old = "[Vorlane Skellup]\nTop=1\n" + string(256 << 10, ';') + "\n";
  struct Case {
    const char* name;
    std::optional<string> before;
  };
  const Case cases[] = {{"old file", old}, {"new file", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(file.c_str());
    if (c.before) Put(file, *c.before);
    const int result = InChild([&] {
      signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
      // Ten bytes are fewer than even the new file's 24, so both cases run into the limit. It is
      // set in the child because a lowered hard limit can't be raised again without privilege.
      const rlimit limit{10, 10};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
      return Write(file, u"Top", u"2");
    });
    EXPECT_EQ(result, 0);
    // For the new file both sides are nullopt: the failed save must not leave even an empty file.
    EXPECT_TRUE(Contents(file) == c.before) << "the settings file changed";
    EXPECT_EQ(Others(root), std::set<string>{});
  }
}

// The writes of one event handler: checked at once, saved together.
TEST_F(FilesTest, GatheredWritesReachTheFileInOneSave) {
  Put(file, "[Vorlane Skellup]\r\nTop=1\r\nLeft=1\r\n");
  const u16string path = Wide(file);
  const struct stat before = Status(file);
  x11::ProfileWrites writes;
  writes.Open();
  // Open and Close nest, and only the outermost Close saves.
  writes.Open();  // a handler run within another's
  EXPECT_EQ(writes.Write(kSection, u"Top", u"2", path.c_str()), 1);
  EXPECT_EQ(writes.Write(kSection, u"Top", nullptr, path.c_str()), 0);  // fails alone
  EXPECT_EQ(writes.Write(kSection, u"Left", u"3", path.c_str()), 1);
  // The missing folder is noticed at the write itself, not first at the save.
  EXPECT_EQ(writes.Write(kSection, u"Top", u"1", Wide(root + "none/x.ini").c_str()), 0);
  char16_t buffer[8];
  // Reads see the gathered value 3 although the file still says 1.
  EXPECT_EQ(writes.Read(kSection, u"Left", u"", buffer, 8, path.c_str()), 1u);
  EXPECT_EQ(u16string(buffer), u"3");
  writes.Close();
  EXPECT_EQ(Contents(file), "[Vorlane Skellup]\r\nTop=1\r\nLeft=1\r\n");
  // Signals wait meanwhile: a SIGTERM here would split the two.
  sigset_t held;
  // With a null set nothing is blocked; the call only reads the current mask.
  pthread_sigmask(SIG_BLOCK, nullptr, &held);
  EXPECT_TRUE(sigismember(&held, SIGTERM));
  writes.Close();
  EXPECT_EQ(Contents(file), "[Vorlane Skellup]\r\nTop=2\r\nLeft=3\r\n");
  // A new inode shows that the file was replaced as a whole, not written in place.
  EXPECT_NE(Status(file).st_ino, before.st_ino) << "not one replace";
  pthread_sigmask(SIG_BLOCK, nullptr, &held);
  EXPECT_FALSE(sigismember(&held, SIGTERM));
  // Outside a handler each write is saved at once.
  EXPECT_EQ(writes.Write(kSection, u"Top", u"4", path.c_str()), 1);
  EXPECT_EQ(Contents(file), "[Vorlane Skellup]\r\nTop=4\r\nLeft=3\r\n");
  // A file that may not be written is refused at once, the others still saved.
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  writes.Open();
  EXPECT_EQ(writes.Write(kSection, u"Top", u"5", path.c_str()), 0);
  // Nothing would have to be written for this value, so the missing write bit doesn't matter.
  EXPECT_EQ(writes.Write(kSection, u"Top", u"4", path.c_str()), 1);  // holds it already
  EXPECT_EQ(writes.Write(kSection, u"Top", u"6", Wide(root + "b.ini").c_str()), 1);
  // Flush saves while the handler is still open. The signals stay blocked until the Close below.
  writes.Flush();
  EXPECT_EQ(Contents(file), "[Vorlane Skellup]\r\nTop=4\r\nLeft=3\r\n");
  EXPECT_EQ(Contents(root + "b.ini"), "[Vorlane Skellup]\nTop=6\n");
  // The program ends next: signals wait on.
  pthread_sigmask(SIG_BLOCK, nullptr, &held);
  EXPECT_TRUE(sigismember(&held, SIGTERM));
  writes.Close();
  pthread_sigmask(SIG_BLOCK, nullptr, &held);
  EXPECT_FALSE(sigismember(&held, SIGTERM));
}

// A settings file that is there but can't be read gives the default, as a
// missing one does; only the first is told to the trace.
TEST_F(FilesTest, AnUnreadableFileIsTracedAndAMissingOneIsNot) {
  // Static, so that the lambda can use it without a capture.
  static std::vector<std::pair<string, std::uint32_t>> traced;
  language::traceSink = [](const language::Statement&, const language::Failure& failure) noexcept {
    traced.emplace_back(failure.where, failure.error);
  };
  struct Case {
    const char* name;
    bool folder;  // the settings file's name is a folder's
    std::vector<std::pair<string, std::uint32_t>> told;
  };
  for (const Case& c : {Case{"missing.ini", false, {}},
                        Case{"folder.ini", true, {{"reading the settings file: not a file", 0}}}}) {
    SCOPED_TRACE(c.name);
    traced.clear();
    if (c.folder) {
      ASSERT_EQ(mkdir((root + c.name).c_str(), 0755), 0);
    }
    char16_t buffer[8];
    EXPECT_EQ(x11::GetPrivateProfileString(kSection, u"Top", u"d", buffer, 8,
                                           Wide(root + c.name).c_str()),
              1u);
    EXPECT_EQ(u16string(buffer), u"d");
    // A folder in the file's place gives error 0 with its message, as no system call's error is
    // behind it.
    EXPECT_EQ(traced, c.told);
  }
  // Left in place, the sink would go on collecting the failures of later tests.
  language::traceSink = nullptr;
}

// A gathered save that fails when it is made, after its writes were told
// they succeeded, leaves the file and is told to the trace.
TEST_F(FilesTest, AGatheredSaveThatFailsIsTraced) {
  Put(file, "[Vorlane Skellup]\nTop=1\n");
  static std::vector<std::pair<string, std::uint32_t>> traced;
  traced.clear();
  language::traceSink = [](const language::Statement&, const language::Failure& failure) noexcept {
    traced.emplace_back(failure.where, failure.error);
  };
  x11::ProfileWrites writes;
  writes.Open();
  EXPECT_EQ(writes.Write(kSection, u"Top", u"2", Wide(file).c_str()), 1);
  // The attribute is set between the write and the save: the write found a file it could change,
  // so only the save at Close can fail.
  if (!SetImmutable(file, true)) {
    language::traceSink = nullptr;
    writes.Close();
    GTEST_SKIP() << "chattr +i is not permitted here";
  }
  immutable.push_back(file);
  writes.Close();
  language::traceSink = nullptr;
  EXPECT_EQ(Contents(file), "[Vorlane Skellup]\nTop=1\n");
  // One failure is told for the save as a whole, with the system's error number.
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(traced[0].first, "saving the settings file");
  EXPECT_NE(traced[0].second, 0u);
}

TEST(LongPathTest, APathIsItsOwnLongFormWhetherOrNotItExists) {
  const u16string path = u"/home/ann/\u9854/VorlaneSkellup.ini";  // 30 units
  struct Case {
    std::uint32_t size;
    std::uint32_t result;
    bool copied;
  };
  // With room for the path and its null the result is the length, 30; otherwise it is the size
  // needed, 31. A size of 31 just fits and 30 is one short. The character U+9854 counts as one
  // unit, though it takes three bytes in UTF-8.
  for (const Case& c : {Case{64, 30, true}, Case{31, 30, true}, Case{30, 31, false},
                        Case{1, 31, false}, Case{0, 31, false}}) {
    SCOPED_TRACE(c.size);
    char16_t buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(x11::GetLongPathName(path.c_str(), buffer, c.size), c.result);
    // Where nothing is copied the buffer is all '#' with no null in it, so only its first unit is
    // looked at.
    EXPECT_EQ(c.copied ? u16string(buffer) : u16string(1, buffer[0]), c.copied ? path : u"#");
  }
  char16_t buffer[64];
  EXPECT_EQ(x11::GetLongPathName(u"", buffer, 64), 0u);
  EXPECT_EQ(x11::GetLongPathName(path.c_str(), nullptr, 0), 31u);
  u16string same = path;
  // Source and buffer may be the same memory; 31 covers the string's own terminator.
  EXPECT_EQ(x11::GetLongPathName(same.c_str(), same.data(), 31), 30u);
  EXPECT_EQ(same, path);
}

}  // namespace
