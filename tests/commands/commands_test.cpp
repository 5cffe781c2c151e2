// The path helpers and the settings file's reader and writer, under the
// rules of each host. The settings cases run against real files: through the
// Windows profile functions in the Windows build, through the X11 host's
// natively.
#include "commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "failure.h"
#include "fake_host.h"
#include "fake_winapi.h"
#include "text_printing.h"

namespace {

using app::Commands;
using language::Text;
using testing_support::FakeHost;
using testing_support::FakeWinApi;
using testing_support::HostRules;
using testing_support::Narrow;
using testing_support::NewFileLines;
using testing_support::ReadFileBytes;
using testing_support::TempFolder;
using testing_support::WriteFileBytes;

// The path helpers under the rules of each host.
struct CommandsTest : ::testing::TestWithParam<HostRules> {
  // Members are initialised in this order, so the rules must come before the doubles built from
  // them, and the doubles before the commands that refer to them.
  const HostRules rules = GetParam();
  FakeHost host{rules};
  FakeWinApi api{rules};
  Commands commands{host, api};
  bool Windows() const { return rules == HostRules::kWindows; }
};

// Each TEST_P of this fixture runs once for every rule set that BuiltHostRules() lists.
INSTANTIATE_TEST_SUITE_P(Hosts, CommandsTest,
                         ::testing::ValuesIn(testing_support::BuiltHostRules()),
                         testing_support::HostRulesName());

TEST_P(CommandsTest, AddBackslashAppendsTheHostsSeparatorUnlessThereIsOne) {
  struct Case {
    Text given, windows, posix;
  };
  // Only the host's own separator counts as one already there: "C:\" still gets a slash under
  // POSIX rules, and "/" a backslash under Windows rules. An empty path becomes the separator
  // alone.
  const Case cases[] = {
      {u"C:\\Tools", u"C:\\Tools\\", u"C:\\Tools/"},
      {u"C:\\", u"C:\\", u"C:\\/"},
      {u"", u"\\", u"/"},
      {u"/opt/face", u"/opt/face\\", u"/opt/face/"},
      {u"/", u"/\\", u"/"},
  };
  for (const Case& c : cases) {
    const Text& result = Windows() ? c.windows : c.posix;
    Text path = c.given;
    // AddBackslash changes its argument and also returns the result, so both are compared.
    const Text returned = commands.AddBackslash(path);
    EXPECT_EQ(path, result);
    EXPECT_EQ(returned, result);
  }
}

// Windows names match without regard to case, so a path it gives no long
// form of is re-cased word by word; POSIX has no short names, and another
// case would name another file.
TEST_P(CommandsTest, GetLongFileNameRecasesWordByWordOnlyWhereCaseIsIgnored) {
  struct Case {
    Text given, windows;
  };
  const Case cases[] = {
      {u"c:\\program files\\my-tools(2)\\big_face.EXE",
       u"C:\\Program Files\\My-Tools(2)\\Big_Face.exe"},
      {u"d:\\games (old)\\face(copy).exe", u"D:\\Games (Old)\\Face(Copy).exe"},
      {u"a", u"A"},
      {u"", u""},
      {u"x:\\a.b)c:d~e/f\\G", u"X:\\A.b)c:d~e/f\\G"},
      {u"c:\\\u00e9t\u00c9 caf\u00c9", u"C:\\\u00c9t\u00e9 Caf\u00e9"},
      {u"/home/ann/My Face/VorlaneSkellup.exe", u"/home/ann/my Face/vorlaneskellup.exe"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(commands.GetLongFileName(c.given), Windows() ? c.windows : c.given)
        << Narrow(c.given);
  }
}

// Where the system lacks GetLongPathNameW the path is re-cased as well,
// where case is ignored.
TEST_P(CommandsTest, GetLongFileNameRecasesWhenTheSystemLacksTheFunction) {
  api.longPathMissing = true;
  // Re-casing lowers the extension as well, since the dot starts no word.
  EXPECT_EQ(commands.GetLongFileName(u"d:\\GAMES\\face.EXE"),
            Windows() ? u"D:\\Games\\Face.exe" : u"d:\\GAMES\\face.EXE");
  EXPECT_EQ(commands.GetLongFileName(u"/home/ann/My Face/VorlaneSkellup.exe"),
            Windows() ? u"/home/ann/my Face/vorlaneskellup.exe"
                      : u"/home/ann/My Face/VorlaneSkellup.exe");
}

TEST_P(CommandsTest, GetLongFileNameGivesTheLongFormOfAnExistingFile) {
  TempFolder folder(u"Long Folder Name", rules);
  const Text file = folder.path() + u"Some Face.exe";
  WriteFileBytes(file, "MZ");
  EXPECT_EQ(commands.GetLongFileName(file), file);
  // Short names are Windows' only.
  api.longPaths[u"D:\\GAMES~1\\FACE~1.EXE"] = u"D:\\Games Folder\\Face Watch.EXE";
  // The upper-case "EXE" in the result shows that the long form is passed on as found; re-casing
  // would have made it "exe".
  EXPECT_EQ(commands.GetLongFileName(u"D:\\GAMES~1\\FACE~1.EXE"),
            Windows() ? u"D:\\Games Folder\\Face Watch.EXE" : u"D:\\GAMES~1\\FACE~1.EXE");
}

TEST_P(CommandsTest, GetLongFileNameKeepsAPathLongerThanTheBuffer) {
  // The path has over 400 characters. A cut would shorten it, and a fall back to re-casing on
  // Windows would raise the first x of the folder name, so either would fail the comparison.
  const Text longPath =
      Windows() ? u"C:\\" + Text(400, u'x') + u"\\Face.exe" : u"/" + Text(400, u'x') + u"/Face.exe";
  // On Windows the long form of a short name; on POSIX the path itself.
  const Text given = Windows() ? Text(u"C:\\XXXX~1\\FACE.EXE") : longPath;
  api.longPaths[u"C:\\XXXX~1\\FACE.EXE"] = longPath;
  EXPECT_EQ(commands.GetLongFileName(given), longPath);
}

TEST_P(CommandsTest, InitPathsAddsTheSeparatorAndSkipsWhatFails) {
  host.appPath = Windows() ? u"C:\\Tools" : u"/opt/Tools";
  commands.InitPaths();
  EXPECT_EQ(commands.AppPath, Windows() ? u"C:\\Tools\\" : u"/opt/Tools/");
  EXPECT_EQ(commands.ExeName, u"Face");

  // A fresh object, because the first one already holds a path that would hide the failed read.
  Commands other(host, api);
  // With AppPath failing the path stays empty, so only the separator is left; ExeName must still
  // be read after that failure.
  host.failing = {"AppPath"};
  other.InitPaths();
  EXPECT_EQ(other.AppPath, Windows() ? u"\\" : u"/");  // still gets its separator
  EXPECT_EQ(other.ExeName, u"Face");
}

// Settings files, each from prepared content.
struct SettingsFileTest : CommandsTest {
  // The folder has to be declared before the file, whose path is built from it; the rules come
  // earlier still, from the base fixture.
  TempFolder folder{u"face", rules};
  Text file = folder.path() + u"Face.ini";
  void Prepare(const std::string& content) { WriteFileBytes(file, content); }
  // The empty default makes a missing entry read as an empty text, the same as an entry without a
  // value.
  Text Read(const Text& key) { return commands.ReadIniString(u"Vorlane Skellup", key, file, u""); }
};

INSTANTIATE_TEST_SUITE_P(Hosts, SettingsFileTest,
                         ::testing::ValuesIn(testing_support::BuiltHostRules()),
                         testing_support::HostRulesName());

TEST_P(SettingsFileTest, ReadsFindStoredValuesAndGiveTheDefaultOtherwise) {
  struct Case {
    const char* name;
    std::string content;  // empty: no file
    Text top, left;
  };
  // "No file" has to stay first: empty content writes nothing, so after another case the file
  // would still be there. In the last case Top stands only in another section and behind a
  // semicolon, and neither may be found.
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

TEST_P(SettingsFileTest, ReadsPassUpperCaseNamesAndTheEmptyDefault) {
  Prepare("[Vorlane Skellup]\r\nTop=12\r\n");
  // The file holds Top but not Left, so the caller's default must come back.
  EXPECT_EQ(commands.ReadIniString(u"Vorlane Skellup", u"Left", file, u"fallback"), u"fallback");
  // The log shows section and key in upper case although the caller gave mixed case; the lookup
  // itself ignores case.
  EXPECT_EQ(api.calls.back(), "GetPrivateProfileStringW VORLANE SKELLUP LEFT");
}

TEST_P(SettingsFileTest, AValueLongerThanTheBufferIsCut) {
  Prepare("[Vorlane Skellup]\r\nTop=" + std::string(3000, '7') + "\r\n");
  // Of 3000 digits 2047 are left, which is what fits a buffer of 2048 beside the closing null.
  EXPECT_EQ(Read(u"Top"), Text(2047, u'7'));
}

TEST_P(SettingsFileTest, WritesCreateTheFileAndKeepEverythingElse) {
  commands.WriteIniString(u"Vorlane Skellup", u"Top", u"2235", file);
  commands.WriteIniString(u"Vorlane Skellup", u"Left", u"-150", file);
  // The second write must go under the section the first one made, not open another.
  EXPECT_EQ(ReadFileBytes(file), NewFileLines({"[Vorlane Skellup]", "Top=2235", "Left=-150"}));

  // Section and keys are spelled in other cases than the writes use, so the writes have to match
  // them without regard to case.
  Prepare(
      "; my notes\r\n[Other]\r\nKey=Value\r\n[vorlane skellup]\r\nTOP=1\r\nleft=2\r\nExtra=x\r\n");
  commands.WriteIniString(u"Vorlane Skellup", u"Top", u"30", file);
  commands.WriteIniString(u"Vorlane Skellup", u"Left", u"40", file);
  const std::string after = ReadFileBytes(file);
  EXPECT_NE(after.find("; my notes"), std::string::npos) << after;
  EXPECT_NE(after.find("[Other]\r\nKey=Value"), std::string::npos) << after;
  EXPECT_NE(after.find("Extra=x"), std::string::npos) << after;
  // This search does respect case: an updated line still begins with "TOP=", so "Top=" could only
  // come from an added line.
  EXPECT_EQ(after.find("Top="), std::string::npos) << "updated in place, not added: " << after;
  EXPECT_EQ(Read(u"Top"), u"30");
  EXPECT_EQ(Read(u"Left"), u"40");
}

// A write the system refuses is a skipped statement, told with the call and
// the system's reason where the trace is on.
TEST_P(SettingsFileTest, AWriteThatFailsIsToldWithTheCallAndTheSystemsError) {
  static std::vector<language::Failure> told;
  told.clear();
  language::traceSink = [](const language::Statement&, const language::Failure& f) noexcept {
    told.push_back(f);
  };
  const Text missing = folder.path() + u"missing" + (Windows() ? u"\\" : u"/") + u"Face.ini";
  commands.WriteIniString(u"Vorlane Skellup", u"Top", u"15", missing);
  commands.WriteIniString(u"Vorlane Skellup", u"Top", u"15", file);  // this one lands
  language::traceSink = nullptr;
  ASSERT_EQ(told.size(), 1u);
  EXPECT_STREQ(told[0].where, "WritePrivateProfileStringW");
  EXPECT_NE(told[0].error, 0u);
  EXPECT_FALSE(testing_support::FileExists(missing));
  EXPECT_EQ(Read(u"Top"), u"15");
}

TEST_P(SettingsFileTest, AFolderNameOutsideTheAnsiCodePageLosesNothing) {
  // The name mixes a Chinese character with Cyrillic letters; turning it into a code page that
  // lacks either would lose part of the path.
  TempFolder unusual(u"\u9854 \u0416\u0438\u0432", rules);
  const Text path = unusual.path() + u"Face.ini";
  commands.WriteIniString(u"Vorlane Skellup", u"Top", u"15", path);
  EXPECT_EQ(commands.ReadIniString(u"Vorlane Skellup", u"Top", path, u""), u"15");
  // Reading the bytes by the full path proves that the file lies in this folder; the write and the
  // read above could agree on the same garbled name.
  EXPECT_EQ(ReadFileBytes(path), NewFileLines({"[Vorlane Skellup]", "Top=15"}));
}

}  // namespace
