// The path helpers and the settings file's reader and writer. The settings
// cases run against real files: through the Windows profile functions in the
// Windows build, through the X11 host's natively.
#include "commands.h"

#include <gtest/gtest.h>

#include "fake_host.h"
#include "fake_winapi.h"
#include "text_printing.h"

namespace {

using app::Commands;
using host::Text;
using testing_support::FakeHost;
using testing_support::FakeWinApi;
using testing_support::Narrow;
using testing_support::NewFileLines;
using testing_support::ReadFileBytes;
using testing_support::TempFolder;
using testing_support::WriteFileBytes;

struct CommandsTest : ::testing::Test {
  FakeHost host;
  FakeWinApi api;
  Commands commands{host, api};
};

TEST_F(CommandsTest, AddBackslashAppendsTheHostsSeparatorUnlessThereIsOne) {
  struct Case {
    char16_t separator;
    Text given, result;
  };
  for (const Case& c : {Case{u'\\', u"C:\\Tools", u"C:\\Tools\\"}, Case{u'\\', u"C:\\", u"C:\\"},
                        Case{u'\\', u"", u"\\"}, Case{u'/', u"/opt/face", u"/opt/face/"},
                        Case{u'/', u"/", u"/"}, Case{u'/', u"C:\\Tools", u"C:\\Tools/"}}) {
    host.pathSeparator = c.separator;
    Text path = c.given;
    const Text returned = commands.AddBackslash(path);
    EXPECT_EQ(path, c.result);
    EXPECT_EQ(returned, c.result);
  }
}

TEST_F(CommandsTest, GetLongFileNameRecasesWordByWordWhereThereIsNoLongForm) {
  struct Case {
    Text given, result;
  };
  const Case cases[] = {
      {u"c:\\program files\\my-tools(2)\\big_face.EXE",
       u"C:\\Program Files\\My-Tools(2)\\Big_Face.exe"},
      {u"a", u"A"},
      {u"", u""},
      {u"x:\\a.b)c:d~e/f\\G", u"X:\\A.b)c:d~e/f\\G"},
      {u"c:\\\u00e9t\u00c9 caf\u00c9", u"C:\\\u00c9t\u00e9 Caf\u00e9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commands.GetLongFileName(c.given), c.result) << Narrow(c.given);
  }
}

TEST_F(CommandsTest, GetLongFileNameLeavesThePathWhereNamesTellCaseApart) {
  host.pathSeparator = u'/';
  api.longPathMissing = true;
  EXPECT_EQ(commands.GetLongFileName(u"/home/ann/My Face/VorlaneSkellup.exe"),
            u"/home/ann/My Face/VorlaneSkellup.exe");
}

TEST_F(CommandsTest, GetLongFileNameRecasesWhenTheSystemLacksTheFunction) {
  api.longPathMissing = true;
  EXPECT_EQ(commands.GetLongFileName(u"d:\\GAMES\\face.EXE"), u"D:\\Games\\Face.exe");
}

TEST_F(CommandsTest, GetLongFileNameGivesTheLongFormOfAnExistingFile) {
  TempFolder folder(u"Long Folder Name");
  const Text file = folder.path() + u"Some Face.exe";
  WriteFileBytes(file, "MZ");
  EXPECT_EQ(commands.GetLongFileName(file), file);
  api.longPaths[u"D:\\GAMES~1\\FACE~1.EXE"] = u"D:\\Games Folder\\Face Watch.EXE";
  EXPECT_EQ(commands.GetLongFileName(u"D:\\GAMES~1\\FACE~1.EXE"),
            u"D:\\Games Folder\\Face Watch.EXE");
}

TEST_F(CommandsTest, GetLongFileNameKeepsAPathLongerThanTheBuffer) {
  const Text longPath = u"C:\\" + Text(400, u'x') + u"\\Face.exe";
  api.longPaths[u"C:\\XXXX~1\\FACE.EXE"] = longPath;
  EXPECT_EQ(commands.GetLongFileName(u"C:\\XXXX~1\\FACE.EXE"), longPath);
}

TEST_F(CommandsTest, InitPathsAddsTheBackslashAndSkipsWhatFails) {
  host.appPath = u"C:\\Tools";
  commands.InitPaths();
  EXPECT_EQ(commands.AppPath, u"C:\\Tools\\");
  EXPECT_EQ(commands.ExeName, u"Face");

  Commands other(host, api);
  host.failing = {"AppPath"};
  other.InitPaths();
  EXPECT_EQ(other.AppPath, u"\\");  // still gets its backslash
  EXPECT_EQ(other.ExeName, u"Face");
}

// Settings files, each from prepared content.
struct SettingsFileTest : CommandsTest {
  TempFolder folder;
  Text file = folder.path() + u"Face.ini";
  void Prepare(const std::string& content) { WriteFileBytes(file, content); }
  Text Read(const Text& key) { return commands.ReadIniString(u"Vorlane Skellup", key, file, u""); }
};

TEST_F(SettingsFileTest, ReadsFindStoredValuesAndGiveTheDefaultOtherwise) {
  struct Case {
    const char* name;
    std::string content;  // empty: no file
    Text top, left;
  };
  const Case cases[] = {
      {"no file", "", u"", u""},
      {"section missing", "[Other]\r\nTop=5\r\n", u"", u""},
      {"section without the keys", "[Vorlane Skellup]\r\nWidth=9\r\n", u"", u""},
      {"both keys", "[Vorlane Skellup]\r\nTop=600\r\nLeft=-90\r\n", u"600", u"-90"},
      {"only top", "[Vorlane Skellup]\r\nTop=600\r\n", u"600", u""},
      {"empty value", "[Vorlane Skellup]\r\nTop=\r\nLeft=4\r\n", u"", u"4"},
      {"not a number", "[Vorlane Skellup]\r\nTop=abc\r\n", u"abc", u""},
      {"names in other case", "[VORLANE SKELLUP]\r\ntop=1\r\nLEFT=2\r\n", u"1", u"2"},
      {"comments and others",
       "; saved\r\n[A]\r\nTop=7\r\n[Vorlane Skellup]\r\n;Top=3\r\nLeft=8\r\n", u"", u"8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.content.empty()) Prepare(c.content);
    EXPECT_EQ(Read(u"Top"), c.top);
    EXPECT_EQ(Read(u"Left"), c.left);
  }
}

TEST_F(SettingsFileTest, ReadsPassUpperCaseNamesAndTheEmptyDefault) {
  Prepare("[Vorlane Skellup]\r\nTop=12\r\n");
  EXPECT_EQ(commands.ReadIniString(u"Vorlane Skellup", u"Left", file, u"fallback"), u"fallback");
  EXPECT_EQ(api.calls.back(), "GetPrivateProfileStringW VORLANE SKELLUP LEFT");
}

TEST_F(SettingsFileTest, AValueLongerThanTheBufferIsCut) {
  Prepare("[Vorlane Skellup]\r\nTop=" + std::string(3000, '7') + "\r\n");
  EXPECT_EQ(Read(u"Top"), Text(2047, u'7'));
}

TEST_F(SettingsFileTest, WritesCreateTheFileAndKeepEverythingElse) {
  commands.WriteIniString(u"Vorlane Skellup", u"Top", u"2235", file);
  commands.WriteIniString(u"Vorlane Skellup", u"Left", u"-150", file);
  EXPECT_EQ(ReadFileBytes(file), NewFileLines({"[Vorlane Skellup]", "Top=2235", "Left=-150"}));

  Prepare(
      "; my notes\r\n[Other]\r\nKey=Value\r\n[vorlane skellup]\r\nTOP=1\r\nleft=2\r\nExtra=x\r\n");
  commands.WriteIniString(u"Vorlane Skellup", u"Top", u"30", file);
  commands.WriteIniString(u"Vorlane Skellup", u"Left", u"40", file);
  const std::string after = ReadFileBytes(file);
  EXPECT_NE(after.find("; my notes"), std::string::npos) << after;
  EXPECT_NE(after.find("[Other]\r\nKey=Value"), std::string::npos) << after;
  EXPECT_NE(after.find("Extra=x"), std::string::npos) << after;
  EXPECT_EQ(after.find("Top="), std::string::npos) << "updated in place, not added: " << after;
  EXPECT_EQ(Read(u"Top"), u"30");
  EXPECT_EQ(Read(u"Left"), u"40");
}

TEST_F(SettingsFileTest, AFolderNameOutsideTheAnsiCodePageLosesNothing) {
  TempFolder unusual(u"\u9854 \u0416\u0438\u0432");
  const Text path = unusual.path() + u"Face.ini";
  commands.WriteIniString(u"Vorlane Skellup", u"Top", u"15", path);
  EXPECT_EQ(commands.ReadIniString(u"Vorlane Skellup", u"Top", path, u""), u"15");
  EXPECT_EQ(ReadFileBytes(path), NewFileLines({"[Vorlane Skellup]", "Top=15"}));
}

}  // namespace
