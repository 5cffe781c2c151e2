// What a save carries over from the file it replaces: its encoding and line
// ends, its owner, group, mode, ACLs, other extended attributes and links.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "files_support.h"

namespace {

using namespace files_support;

struct CarriedTest : FilesFolder {};

// Text in the byte order asked for, a byte-order mark first.
string Utf16(const u16string& text, bool littleEndian) {
  string bytes;
  for (const char16_t unit : u"\uFEFF" + text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += littleEndian ? string{low, high} : string{high, low};
  }
  return bytes;
}

// As Windows' Notepad saves "Unicode" and the Windows program reads and
// writes it: each file is read and written in its own encoding and line ends.
TEST_F(CarriedTest, AFileIsReadAndSavedInTheEncodingItsMarkNames) {
  struct Case {
    const char* name;
    std::function<string(const u16string&)> encode;
  };
  const Case cases[] = {
      {"UTF-16 LE", [](const u16string& text) { return Utf16(text, true); }},
      {"UTF-16 BE", [](const u16string& text) { return Utf16(text, false); }},
      {"UTF-8 with its mark",
       [](const u16string& text) { return "\xEF\xBB\xBF" + host::ToUtf8(text); }},
      {"UTF-16 LE, an odd last byte",
       [](const u16string& text) { return Utf16(text, true) + "\x7F"; }},
  };
  const u16string head = u"; Gr\u00fc\u00dfe \u9854 \U0001F600\r\n[Other]\r\nName=\u00e9\r\n";
  for (const Case& c : cases) {
    for (const u16string end : {u"\r\n", u"\r", u"\n"}) {
      SCOPED_TRACE(testing::Message() << c.name << ", line end of " << end.size() << " units");
      auto text = [&](const u16string& lines) {
        u16string ended = head + lines;
        for (std::size_t at = 0; (at = ended.find(u"\r\n", at)) != u16string::npos;)
          ended.replace(at, 2, end), at += end.size();
        return c.encode(ended);
      };
      Put(file, text(u"[Vorlane Skellup]\r\nTop=300\r\n"));
      EXPECT_EQ(Read(file, u"Top"), u"300");
      EXPECT_EQ(Read(file, u"Name"), u"(default)");  // in another section
      EXPECT_EQ(Write(file, u"Top", u"315"), 1);
      EXPECT_EQ(Write(file, u"Left", u"-4"), 1);
      EXPECT_EQ(Contents(file), text(u"[Vorlane Skellup]\r\nTop=315\r\nLeft=-4\r\n"));
      EXPECT_EQ(Read(file, u"Left"), u"-4");
      Put(file, text(u""));
      EXPECT_EQ(Write(file, u"Top", u"\u9854"), 1);
      EXPECT_EQ(Contents(file), text(u"[Vorlane Skellup]\r\nTop=\u9854\r\n"));
    }
  }
  Put(file, Utf16(u"", true));
  EXPECT_EQ(Write(file, u"Top", u"1"), 1);
  EXPECT_EQ(Contents(file), Utf16(u"[Vorlane Skellup]\nTop=1\n", true));
}

// The extended attributes of a file, each name with its value.
std::map<string, string> Attributes(const string& path) {
  std::map<string, string> attributes;
  char names[4096];
  const ssize_t size = listxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    char value[4096];
    const ssize_t got = getxattr(path.c_str(), names + at, value, sizeof value);
    attributes[names + at] = string(value, got > 0 ? static_cast<size_t>(got) : 0);
  }
  return attributes;
}

// An access ACL in the form the kernel keeps: the owner, group and others
// as the bits say, and user 65534 given read and write (mask rw).
string AccessAcl(mode_t mode) {
  string acl("\x02\0\0\0", 4);
  auto entry = [&](unsigned tag, unsigned permissions, unsigned id) {
    const unsigned char bytes[8] = {
        static_cast<unsigned char>(tag),         0,
        static_cast<unsigned char>(permissions), 0,
        static_cast<unsigned char>(id & 0xFF),   static_cast<unsigned char>(id >> 8 & 0xFF),
        static_cast<unsigned char>(id >> 16),    static_cast<unsigned char>(id >> 24)};
    acl.append(reinterpret_cast<const char*>(bytes), 8);
  };
  entry(0x01, (mode >> 6) & 7, 0xFFFFFFFF);  // the owner
  entry(0x02, 6, 65534);                     // user 65534
  entry(0x04, 4, 0xFFFFFFFF);                // the group
  entry(0x10, (mode >> 3) & 7, 0xFFFFFFFF);  // the mask
  entry(0x20, mode & 7, 0xFFFFFFFF);         // others
  return acl;
}

// A save keeps owner, group, mode, ACLs, other extended attributes and hard
// links, whoever saves: by a new file where that can carry them all, else
// by writing the file itself.
TEST_F(CarriedTest, ASaveKeepsWhatTheFileCarriesBesidesItsBytes) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the file away";
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  struct Case {
    const char* name;
    mode_t folder;  // the folder's mode
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool acl;       // user 65534 may write through an ACL
    bool link;      // a second name of the file
    bool asNobody;  // saved by user 65534, else by root
  };
  const Case cases[] = {
      {"ACL and attributes, root saves", 0755, 1000, 1000, 0640, true, false, false},
      {"a hard link, root saves", 0755, 0, 0, 0644, false, true, false},
      {"writable only through an ACL", 0777, 0, 0, 0660, true, false, true},
      {"a folder nobody may write", 0755, 65534, 65534, 0600, false, false, true},
      {"a hard link, its owner saves", 0777, 65534, 65534, 0644, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const string folder = root + c.name + "/";
    const string path = folder + "VorlaneSkellup.ini";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    Put(path, "[Vorlane Skellup]\nTop=1\n");
    if (c.link) {
      ASSERT_EQ(link(path.c_str(), (folder + "linked.ini").c_str()), 0);
    }
    ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    if (c.acl) {
      const string acl = AccessAcl(c.mode);
      if (setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
          setxattr(path.c_str(), "user.face", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no ACLs or user attributes here: " << std::strerror(errno);
    }
    ASSERT_EQ(chmod(folder.c_str(), c.folder), 0);
    const struct stat before = Status(path);
    const std::map<string, string> attributes = Attributes(path);
    const int result = InChild([&] {
      if (c.asNobody && !BecomeNobody()) return 2;
      return Write(path, u"Top", u"2");
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Contents(path), "[Vorlane Skellup]\nTop=2\n");
    const struct stat after = Status(path);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    EXPECT_EQ(Attributes(path), attributes);
    if (c.link) {
      EXPECT_EQ(Status(folder + "linked.ini").st_ino, after.st_ino);
    }
    EXPECT_EQ(Others(folder), c.link ? std::set<string>{"linked.ini"} : std::set<string>{});
  }
}

}  // namespace
