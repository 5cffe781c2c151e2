#include "app_modul.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "fake_host.h"
#include "fake_winapi.h"
#include "program_on_doubles.h"
#include "text_printing.h"

namespace {

using language::Text;
using testing_support::FakeHost;
using testing_support::FakeWinApi;
using testing_support::FakeWindow;
using testing_support::HostRules;
using testing_support::NewFileLines;
using testing_support::ProgramEnded;
using testing_support::ProgramOnDoubles;
using testing_support::ReadFileBytes;
using testing_support::TempFolder;
using testing_support::WriteFileBytes;

// One start of the program, with a host and Windows functions of its own.
struct Start : ProgramOnDoubles {
  using ProgramOnDoubles::ProgramOnDoubles;
  // What placed and showed the window, in order.
  std::vector<std::string> Placement() const {
    std::vector<std::string> steps;
    for (const std::string& entry : host.log) {
      if (entry.rfind("SetTop", 0) == 0 || entry.rfind("SetLeft", 0) == 0 || entry == "Show")
        steps.push_back(entry);
    }
    return steps;
  }
};

// Starts of a program whose executable lies in a folder of its own, under
// the rules of each host.
struct StartTest : ::testing::TestWithParam<HostRules> {
  const HostRules rules = GetParam();
  TempFolder folder{u"face", rules};
  Text iniFile = folder.path() + u"Face.ini";
  std::unique_ptr<Start> first = InFolder();
  FakeHost& host = first->host;
  FakeWinApi& api = first->api;
  app::Program& program = first->program;

  StartTest() { WriteFileBytes(folder.path() + u"Face.exe", "MZ"); }
  bool Windows() const { return rules == HostRules::kWindows; }
  std::unique_ptr<Start> InFolder() const {
    auto start = std::make_unique<Start>(rules);
    Text path = folder.path();
    path.pop_back();  // the host reports the folder without its separator
    start->host.appPath = path;
    start->host.exeName = u"Face";
    return start;
  }
  void Save(const std::string& content) { WriteFileBytes(iniFile, content); }
};

INSTANTIATE_TEST_SUITE_P(Hosts, StartTest, ::testing::ValuesIn(testing_support::BuiltHostRules()),
                         testing_support::HostRulesName());

TEST_P(StartTest, PlacementFollowsTheSavedTexts) {
  struct Case {
    const char* name;
    std::string content;  // empty: no settings file
    std::vector<std::string> placement;
  };
  const Case cases[] = {
      {"none", "", {"SetTop 0", "SetLeft 13103", "Show"}},
      {"only top", "[Vorlane Skellup]\r\nTop=120\r\n", {"SetTop 120", "SetLeft 0", "Show"}},
      {"letters",
       "[Vorlane Skellup]\r\nTop=abc\r\nLeft=300\r\n",
       {"SetTop 0", "SetLeft 300", "Show"}},
      {"units after",
       "[Vorlane Skellup]\r\nTop=-30\r\nLeft=450px\r\n",
       {"SetTop -30", "SetLeft 450", "Show"}},
      {"empty values",
       "[Vorlane Skellup]\r\nTop=\r\nLeft=\r\n",
       {"SetTop 0", "SetLeft 13103", "Show"}},
      {"partly beyond the screen",
       "[Vorlane Skellup]\r\nTop=15000\r\nLeft=-2000\r\n",
       {"SetTop 15000", "SetLeft -2000", "Show"}},
      {"wholly beyond the screen",
       "[Vorlane Skellup]\r\nTop=90000\r\nLeft=-60000\r\n",
       {"SetTop 90000", "SetLeft -60000", "SetTop 0", "SetLeft 13103", "Show"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Start> start = InFolder();
    if (!c.content.empty()) Save(c.content);
    start->program.Main();
    EXPECT_EQ(start->Placement(), c.placement);
  }
}

// A face saved where none of it lies on any monitor now (one since
// unplugged) starts as at a first start; one partly on a monitor stays where
// it was saved. The file keeps the saved place until a double-click.
TEST_P(StartTest, AFaceSavedOffEveryMonitorStartsAtTheTopCentre) {
  const winapi::RECT primary{0, 0, 1920, 1080};
  const winapi::RECT right{1920, 0, 3200, 720};  // lower than the primary one
  const winapi::RECT left{-1280, 200, 0, 1224};  // left of the primary one
  struct Case {
    const char* name;
    std::vector<winapi::RECT> monitors;
    std::string top, left;  // twips, 15 a pixel; the face is 173 x 250 pixels
    bool stays;
  };
  const Case cases[] = {
      {"far off", {primary}, "300000", "300000", false},
      {"one pixel on the right edge", {primary}, "0", "28785", true},
      {"just right of the right edge", {primary}, "0", "28800", false},
      {"one pixel on the top edge", {primary}, "-3735", "0", true},
      {"just above the top edge", {primary}, "-3750", "0", false},
      {"on the monitor on the right", {primary, right}, "0", "30000", true},
      {"that monitor unplugged", {primary}, "0", "30000", false},
      {"below the lower monitor, beside the primary one",
       {primary, right},
       "12000",
       "30000",
       false},
      {"on the monitor on the left", {primary, right, left}, "3000", "-15000", true},
      {"partly above the monitor on the left", {primary, right, left}, "0", "-15000", true},
      {"wholly above it", {primary, right, left}, "-900", "-15000", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Start> start = InFolder();
    start->api.monitors = c.monitors;
    const std::string saved = "[Vorlane Skellup]\r\nTop=" + c.top + "\r\nLeft=" + c.left + "\r\n";
    Save(saved);
    start->program.Main();
    const float top = std::stof(c.top);
    const float leftTwips = std::stof(c.left);
    EXPECT_EQ(start->window().Top(), c.stays ? top : 0);
    EXPECT_EQ(start->window().Left(), c.stays ? leftTwips : 13110);
    EXPECT_TRUE(start->window().visible);
    EXPECT_EQ(ReadFileBytes(iniFile), saved);
    if (!c.stays) {
      EXPECT_THROW(start->program.fMouseWatch().DblClick(), ProgramEnded);
      EXPECT_EQ(ReadFileBytes(iniFile), "[Vorlane Skellup]\r\nTop=0\r\nLeft=13110\r\n");
    }
  }
}

TEST_P(StartTest, TheWindowIsCreatedAndLoadedBeforeItIsPlaced) {
  program.Main();
  const auto at = [&](const std::string& entry) {
    return std::find(host.log.begin(), host.log.end(), entry) - host.log.begin();
  };
  EXPECT_LT(at("CreateForm"), at("Loaded"));
  EXPECT_LT(at("Loaded"), at("SetTop 0"));
  EXPECT_LT(at("SetTop 0"), at("Width"));  // the width is read from the window as created
  EXPECT_LT(at("Width"), at("SetLeft 13103"));
  EXPECT_TRUE(host.window->visible);
}

TEST_P(StartTest, TheDefaultPositionRoundsBothWidthsHalfToEvenAndHalvesThem) {
  struct Case {
    double twipsPerPixel;
    float screen;
    const char* left;
  };
  // The face window is 173 pixels wide at 15 twips a pixel (2595 twips, half
  // of it 1297), 179 at 14.5 (2595.5 twips: 2596, 1298) and 167 at 15.5
  // (2588.5: 2588, 1294). A screen of 28801 twips gives 14400, of 28801.5
  // twips 14401.
  for (const Case& c : {Case{15, 28801, "SetLeft 13103"}, Case{14.5, 28800, "SetLeft 13102"},
                        Case{15.5, 28800, "SetLeft 13106"}, Case{15, 28801.5f, "SetLeft 13104"},
                        Case{15, 19200, "SetLeft 8303"}}) {
    Start start(rules);
    start.host.twipsPerPixel = c.twipsPerPixel;
    start.host.screenWidth = c.screen;
    start.program.Main();
    EXPECT_EQ(start.Placement(), (std::vector<std::string>{"SetTop 0", c.left, "Show"}))
        << c.twipsPerPixel << " " << c.screen;
  }
}

TEST_P(StartTest, ASecondCopyEndsAtOnceTouchingNothing) {
  host.prevInstance = true;
  Save("[Vorlane Skellup]\r\nTop=1\r\n");
  EXPECT_THROW(program.Main(), ProgramEnded);
  EXPECT_EQ(host.log, (std::vector<std::string>{"PrevInstance", "End"}));
  EXPECT_TRUE(api.calls.empty());
  EXPECT_FALSE(program.fMouseWatch.created());
}

TEST_P(StartTest, TheSettingsFileLiesBesideTheExecutableUnderItsLongName) {
  program.Main();
  EXPECT_EQ(program.commands.AppName, u"Vorlane Skellup");
  EXPECT_EQ(program.commands.AppPath, folder.path());
  EXPECT_EQ(program.commands.ExeName, u"Face");
  EXPECT_EQ(program.commands.IniFile, iniFile);

  // Windows gives the long form of a short name, and where it has none the
  // path is re-cased word by word. Where names tell case apart and there are
  // no short names, the name the executable is asked for by stands as it is.
  struct Case {
    Text appPath, exeName;
    Text longForm;  // of the executable's short name, on Windows
    Text windows, posix;
  };
  const Case cases[] = {
      {u"C:\\PROGRA~1\\BIGFAC~1", u"FACEWA~1", u"D:\\Games\\FACE.EXE", u"D:\\Games\\FACE.ini",
       u"C:\\PROGRA~1\\BIGFAC~1/FACEWA~1.ini"},
      {u"C:\\PROGRA~1\\BIGFAC~1", u"FACEWA~1", u"C:\\Program Files\\Big Face\\Face Watch.exe",
       u"C:\\Program Files\\Big Face\\Face Watch.ini", u"C:\\PROGRA~1\\BIGFAC~1/FACEWA~1.ini"},
      {u"/opt/My Face", u"VorlaneSkellup", u"", u"/opt/my Face\\Vorlaneskellup.ini",
       u"/opt/My Face/VorlaneSkellup.ini"},
  };
  for (const Case& c : cases) {
    Start start(rules);
    start.host.appPath = c.appPath;
    start.host.exeName = c.exeName;
    if (!c.longForm.empty()) {
      const Text shortName = c.appPath + u"\\" + c.exeName + u".exe";
      start.api.longPaths[std::u16string(shortName.data(), shortName.size())] =
          std::u16string(c.longForm.data(), c.longForm.size());
    }
    start.program.Main();
    EXPECT_EQ(start.program.commands.IniFile, Windows() ? c.windows : c.posix);
  }
}

TEST_P(StartTest, WithFolderAndNameUnknownNothingIsReadOrWritten) {
  Start start(rules);
  start.host.failing = {"AppPath", "AppExeName"};  // the long path becomes "\.exe" or "/.exe"
  start.program.Main();
  EXPECT_EQ(start.program.commands.IniFile, Windows() ? u"\\.ini" : u"/.ini");
  EXPECT_TRUE(start.window().visible);
  EXPECT_EQ(start.window().Left(), 13110);
  EXPECT_THROW(start.program.fMouseWatch().DblClick(), ProgramEnded);
  for (const std::string& call : start.api.calls)
    EXPECT_EQ(call.find("ProfileString"), std::string::npos) << call;
}

// The folders named here do not exist: what is read gives nothing, and a
// save that is tried fails.
TEST_P(StartTest, SettingsAreReadAndSavedOnlyAtAFullPath) {
  struct Case {
    Text appPath;  // empty: the test's folder
    bool windows, posix;
  };
  const Case cases[] = {
      {u"", true, true},
      {u"/", false, false},  // the root of POSIX's file system
      {u"\\\\face-test-absent\\share", true, false},
      {u"C:\\face-test-absent", true, false},
      {u"/face-test-absent", false, true},
      {u"face-test-absent", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.appPath));
    const std::unique_ptr<Start> start = InFolder();
    if (!c.appPath.empty()) start->host.appPath = c.appPath;
    start->program.Main();
    const std::size_t calls = (Windows() ? c.windows : c.posix) ? 2 : 0;
    EXPECT_EQ(start->CallsStarting("GetPrivateProfileStringW").size(), calls);
    EXPECT_TRUE(start->window().visible);
    EXPECT_EQ(start->window().Left(), 13110);
    EXPECT_THROW(start->program.fMouseWatch().DblClick(), ProgramEnded);
    EXPECT_EQ(start->CallsStarting("WritePrivateProfileStringW").size(), calls);
  }
}

// The window stands on whole pixels: a save after a start gives the place
// it came to, not the texts it was given.
TEST_P(StartTest, ASaveAfterAStartGivesWhereTheWindowStands) {
  struct Case {
    double twipsPerPixel;
    std::string top, left;
    std::string savedTop, savedLeft;
  };
  for (const Case& c :
       {Case{15, "301", "452", "300", "450"}, Case{15, "-30", "450px", "-30", "450"},
        Case{15, "7", "-8", "0", "-15"}, Case{12, "301", "452", "300", "456"}}) {
    SCOPED_TRACE(c.top + " " + c.left);
    const std::unique_ptr<Start> start = InFolder();
    start->host.twipsPerPixel = c.twipsPerPixel;
    Save(NewFileLines({"[Vorlane Skellup]", "Top=" + c.top, "Left=" + c.left}));
    start->program.Main();
    EXPECT_THROW(start->program.fMouseWatch().DblClick(), ProgramEnded);
    EXPECT_EQ(ReadFileBytes(iniFile),
              NewFileLines({"[Vorlane Skellup]", "Top=" + c.savedTop, "Left=" + c.savedLeft}));
  }
}

TEST_P(StartTest, ACoordinateThatCannotBeSetStaysWhereTheWindowWasCreated) {
  struct Case {
    std::string top, left;
    float wantTop, wantLeft;
  };
  // Created at 2235 twips from the top and 1380 from the left; 12 twips put
  // the window on the pixel of 15.
  for (const Case& c : {Case{"1e40", "600", 2235, 600}, Case{"45", "-1e40", 45, 1380},
                        Case{"99999999999", "12", 2235, 15}, Case{"1e999", "nan", 2235, 0}}) {
    const std::unique_ptr<Start> start = InFolder();
    Save("[Vorlane Skellup]\r\nTop=" + c.top + "\r\nLeft=" + c.left + "\r\n");
    start->program.Main();
    EXPECT_EQ(start->window().Top(), c.wantTop) << c.top;
    EXPECT_EQ(start->window().Left(), c.wantLeft) << c.left;
    EXPECT_TRUE(start->window().visible);
  }
}

TEST_P(StartTest, EveryStatementOfTheStartStandsByItself) {
  struct Case {
    std::set<std::string> hostFailing;
    std::set<std::string> windowFailing;
    int creationFailures;
    float top, left;
    bool visible;
  };
  // 13103 twips, the centre, put the window on the pixel of 13110.
  const Case cases[] = {
      {{"PrevInstance"}, {}, 0, 0, 13110, true},
      {{"ScreenWidth"}, {}, 0, 0, 1380, true},
      {{}, {"SetTop"}, 0, 2235, 13110, true},
      {{}, {"Width"}, 0, 0, 1380, true},
      {{}, {"Show"}, 0, 0, 13110, false},
      // Made on the next use: the left's setting makes and places it, the top
      // stays where the window was made.
      {{}, {}, 1, 2235, 13110, true},
      {{}, {}, 2, 2235, 1380, true},  // made by the showing
  };
  for (const Case& c : cases) {
    Start start(rules);
    start.host.failing = c.hostFailing;
    start.host.creationFailures = c.creationFailures;
    start.host.paintPicture = [&](testing_support::FakeWindow& w) { w.failing = c.windowFailing; };
    start.program.Main();
    ASSERT_TRUE(start.host.window);
    EXPECT_EQ(start.window().Top(), c.top);
    EXPECT_EQ(start.window().Left(), c.left);
    EXPECT_EQ(start.window().visible, c.visible);
  }
}

TEST_P(StartTest, AWindowThatCanNeverBeMadeEndsTheStartQuietlyAfterThreeTries) {
  Start start(rules);
  start.host.creationFailures = -1;
  start.program.Main();  // returns: the host then tells the start showed nothing
  EXPECT_FALSE(start.host.window);
  EXPECT_FALSE(start.program.fMouseWatch.created());
  EXPECT_EQ(std::count(start.host.log.begin(), start.host.log.end(), "CreateForm"), 3);
}

}  // namespace
