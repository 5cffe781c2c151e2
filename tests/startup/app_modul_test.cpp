#include "app_modul.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "fake_host.h"
#include "fake_winapi.h"
#include "program.h"
#include "text_printing.h"

namespace {

using host::Text;
using testing_support::FakeHost;
using testing_support::FakeWinApi;
using testing_support::ProgramEnded;
using testing_support::ReadFileBytes;
using testing_support::TempFolder;
using testing_support::WriteFileBytes;

// One start of the program, with a host and Windows functions of its own.
struct Start {
  FakeHost host;
  FakeWinApi api;
  app::Program program{host, api};

  testing_support::FakeWindow& window() const { return *host.window; }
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

// Starts of a program whose executable lies in a folder of its own.
struct StartTest : ::testing::Test {
  TempFolder folder;
  Text iniFile = folder.path() + u"Face.ini";
  std::unique_ptr<Start> first = InFolder();
  FakeHost& host = first->host;
  FakeWinApi& api = first->api;
  app::Program& program = first->program;

  StartTest() { WriteFileBytes(folder.path() + u"Face.exe", "MZ"); }
  std::unique_ptr<Start> InFolder() const {
    auto start = std::make_unique<Start>();
    Text path = folder.path();
    path.pop_back();  // the host reports the folder without its separator
    start->host.appPath = path;
    start->host.exeName = u"Face";
    return start;
  }
  void Save(const std::string& content) { WriteFileBytes(iniFile, content); }
};

TEST_F(StartTest, PlacementFollowsTheSavedTexts) {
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
      {"beyond the screen",
       "[Vorlane Skellup]\r\nTop=90000\r\nLeft=-60000\r\n",
       {"SetTop 90000", "SetLeft -60000", "Show"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Start> start = InFolder();
    if (!c.content.empty()) Save(c.content);
    start->program.Main();
    EXPECT_EQ(start->Placement(), c.placement);
  }
}

TEST_F(StartTest, TheWindowIsCreatedAndLoadedBeforeItIsPlaced) {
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

TEST_F(StartTest, TheDefaultPositionRoundsBothWidthsHalfToEvenAndHalvesThem) {
  struct Case {
    float screen, window;
    float left;
  };
  // (28801 -> 28801 \ 2 = 14400), (2594.5 -> 2594 \ 2 = 1297), (2595.5 -> 2596 \ 2 = 1298)
  for (const Case& c : {Case{28801, 2595, 13103}, Case{28800, 2594.5f, 13103},
                        Case{28800, 2595.5f, 13102}, Case{19200, 2595, 8303}}) {
    Start start;
    start.host.screenWidth = c.screen;
    start.host.paintPicture = [&](testing_support::FakeWindow& w) { w.width = c.window; };
    start.program.Main();
    EXPECT_EQ(start.window().left, c.left) << c.screen << " " << c.window;
  }
}

TEST_F(StartTest, ASecondCopyEndsAtOnceTouchingNothing) {
  host.prevInstance = true;
  Save("[Vorlane Skellup]\r\nTop=1\r\n");
  EXPECT_THROW(program.Main(), ProgramEnded);
  EXPECT_EQ(host.log, (std::vector<std::string>{"PrevInstance", "End"}));
  EXPECT_TRUE(api.calls.empty());
  EXPECT_FALSE(program.fMouseWatch.created());
}

TEST_F(StartTest, TheSettingsFileLiesBesideTheExecutableUnderItsLongName) {
  program.Main();
  EXPECT_EQ(program.commands.AppName, u"Vorlane Skellup");
  EXPECT_EQ(program.commands.AppPath, folder.path().substr(0, folder.path().size() - 1) + u"\\");
  EXPECT_EQ(program.commands.ExeName, u"Face");

  struct Case {
    Text longPath, iniFile;
  };
  for (const Case& c : {Case{u"D:\\Games\\FACE.EXE", u"D:\\Games\\FACE.ini"},
                        Case{u"C:\\Program Files\\Big Face\\Face Watch.exe",
                             u"C:\\Program Files\\Big Face\\Face Watch.ini"}}) {
    Start start;
    start.host.appPath = u"C:\\PROGRA~1\\BIGFAC~1";
    start.host.exeName = u"FACEWA~1";
    start.api.longPaths[u"C:\\PROGRA~1\\BIGFAC~1\\FACEWA~1.exe"] = c.longPath;
    start.program.Main();
    EXPECT_EQ(start.program.commands.IniFile, c.iniFile);
  }
  // Where names tell case apart and there are no short names, the name the
  // executable is asked for by stands as it is.
  Start posix;
  posix.host.pathSeparator = u'/';
  posix.host.appPath = u"/opt/My Face";
  posix.host.exeName = u"VorlaneSkellup";
  posix.program.Main();
  EXPECT_EQ(posix.program.commands.IniFile, u"/opt/My Face/VorlaneSkellup.ini");
}

TEST_F(StartTest, WithoutAFullSettingsPathNothingIsReadOrWritten) {
  Start start;
  start.host.failing = {"AppPath", "AppExeName"};  // the long path becomes "\.exe"
  start.program.Main();
  EXPECT_EQ(start.program.commands.IniFile, u"\\.ini");
  EXPECT_TRUE(start.window().visible);
  EXPECT_EQ(start.window().left, 13103);
  EXPECT_THROW(start.program.fMouseWatch().DblClick(), ProgramEnded);
  for (const std::string& call : start.api.calls)
    EXPECT_EQ(call.find("ProfileString"), std::string::npos) << call;
}

TEST_F(StartTest, ACoordinateThatCannotBeSetStaysWhereTheWindowWasCreated) {
  struct Case {
    std::string top, left;
    float wantTop, wantLeft;
  };
  // Created at 2235 twips from the top and 1380 from the left.
  for (const Case& c : {Case{"1e40", "600", 2235, 600}, Case{"45", "-1e40", 45, 1380},
                        Case{"99999999999", "12", 2235, 12}, Case{"1e999", "nan", 2235, 0}}) {
    const std::unique_ptr<Start> start = InFolder();
    Save("[Vorlane Skellup]\r\nTop=" + c.top + "\r\nLeft=" + c.left + "\r\n");
    start->program.Main();
    EXPECT_EQ(start->window().top, c.wantTop) << c.top;
    EXPECT_EQ(start->window().left, c.wantLeft) << c.left;
    EXPECT_TRUE(start->window().visible);
  }
}

TEST_F(StartTest, EveryStatementOfTheStartStandsByItself) {
  struct Case {
    std::set<std::string> hostFailing;
    std::set<std::string> windowFailing;
    int creationFailures;
    float top, left;
    bool visible;
  };
  const Case cases[] = {
      {{"PrevInstance"}, {}, 0, 0, 13103, true},
      {{"ScreenWidth"}, {}, 0, 0, 1380, true},
      {{}, {"SetTop"}, 0, 2235, 13103, true},
      {{}, {"Width"}, 0, 0, 1380, true},
      {{}, {"Show"}, 0, 0, 13103, false},
      // Made on the next use: the left's setting makes and places it, the top
      // stays where the window was made.
      {{}, {}, 1, 2235, 13103, true},
      {{}, {}, 2, 2235, 1380, true},  // made by the showing
  };
  for (const Case& c : cases) {
    Start start;
    start.host.failing = c.hostFailing;
    start.host.creationFailures = c.creationFailures;
    start.host.paintPicture = [&](testing_support::FakeWindow& w) { w.failing = c.windowFailing; };
    start.program.Main();
    ASSERT_TRUE(start.host.window);
    EXPECT_EQ(start.window().top, c.top);
    EXPECT_EQ(start.window().left, c.left);
    EXPECT_EQ(start.window().visible, c.visible);
  }
}

TEST_F(StartTest, AWindowThatCanNeverBeMadeEndsTheStartQuietlyAfterThreeTries) {
  Start start;
  start.host.creationFailures = -1;
  start.program.Main();  // returns: the host then tells the start showed nothing
  EXPECT_FALSE(start.host.window);
  EXPECT_FALSE(start.program.fMouseWatch.created());
  EXPECT_EQ(std::count(start.host.log.begin(), start.host.log.end(), "CreateForm"), 3);
}

}  // namespace
