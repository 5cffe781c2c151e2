#include "startup/app_modul.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fake_host.h"
#include "fake_winapi.h"
#include "startup/program.h"
#include "text_printing.h"

namespace {

using host::Text;
using testing_support::FakeHost;
using testing_support::FakeWinApi;
using testing_support::ProgramEnded;
using testing_support::ReadFileBytes;
using testing_support::TempFolder;
using testing_support::WriteFileBytes;

// A program whose executable lies in a folder of its own.
struct StartTest : ::testing::Test {
  TempFolder folder;
  FakeHost host;
  FakeWinApi api;
  app::Program program{host, api};
  Text iniFile;

  StartTest() {
    Text path = folder.path();
    path.pop_back();  // the host reports the folder without its separator
    host.appPath = path;
    host.exeName = u"Face";
    WriteFileBytes(folder.path() + u"Face.exe", "MZ");
    iniFile = folder.path() + u"Face.ini";
  }
  void Save(const std::string& content) { WriteFileBytes(iniFile, content); }
  std::vector<std::string> Placement() const {
    std::vector<std::string> steps;
    for (const std::string& entry : host.log)
      if (entry.rfind("SetTop", 0) == 0 || entry.rfind("SetLeft", 0) == 0 || entry == "Show")
        steps.push_back(entry);
    return steps;
  }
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
    FakeHost caseHost;
    caseHost.appPath = host.appPath;
    caseHost.exeName = host.exeName;
    FakeWinApi caseApi;
    app::Program caseProgram(caseHost, caseApi);
    if (!c.content.empty()) Save(c.content);
    caseProgram.Main();
    std::vector<std::string> steps;
    for (const std::string& entry : caseHost.log)
      if (entry.rfind("SetTop", 0) == 0 || entry.rfind("SetLeft", 0) == 0 || entry == "Show")
        steps.push_back(entry);
    EXPECT_EQ(steps, c.placement);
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
    FakeHost caseHost;
    FakeWinApi caseApi;
    caseHost.screenWidth = c.screen;
    app::Program caseProgram(caseHost, caseApi);
    caseHost.paintPicture = [&](testing_support::FakeWindow& w) { w.width = c.window; };
    caseProgram.Main();
    EXPECT_EQ(caseHost.window->left, c.left) << c.screen << " " << c.window;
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
    FakeHost caseHost;
    FakeWinApi caseApi;
    caseHost.appPath = u"C:\\PROGRA~1\\BIGFAC~1";
    caseHost.exeName = u"FACEWA~1";
    caseApi.longPaths[u"C:\\PROGRA~1\\BIGFAC~1\\FACEWA~1.exe"] = c.longPath;
    app::Program caseProgram(caseHost, caseApi);
    caseProgram.Main();
    EXPECT_EQ(caseProgram.commands.IniFile, c.iniFile);
  }
}

TEST_F(StartTest, WithoutAFullSettingsPathNothingIsReadOrWritten) {
  FakeHost caseHost;
  FakeWinApi caseApi;
  caseHost.failing = {"AppPath", "AppExeName"};  // the long path becomes "\.exe"
  app::Program caseProgram(caseHost, caseApi);
  caseProgram.Main();
  EXPECT_EQ(caseProgram.commands.IniFile, u"\\.ini");
  EXPECT_TRUE(caseHost.window->visible);
  EXPECT_EQ(caseHost.window->left, 13103);
  EXPECT_THROW(caseProgram.fMouseWatch().DblClick(), ProgramEnded);
  for (const std::string& call : caseApi.calls)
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
    FakeHost caseHost;
    caseHost.appPath = host.appPath;
    caseHost.exeName = host.exeName;
    FakeWinApi caseApi;
    app::Program caseProgram(caseHost, caseApi);
    Save("[Vorlane Skellup]\r\nTop=" + c.top + "\r\nLeft=" + c.left + "\r\n");
    caseProgram.Main();
    EXPECT_EQ(caseHost.window->top, c.wantTop) << c.top;
    EXPECT_EQ(caseHost.window->left, c.wantLeft) << c.left;
    EXPECT_TRUE(caseHost.window->visible);
  }
}

TEST_F(StartTest, EveryStatementOfTheStartStandsByItself) {
  struct Case {
    std::set<std::string> hostFailing;
    std::set<std::string> windowFailing;
    float top, left;
    bool visible;
  };
  const Case cases[] = {
      {{"PrevInstance"}, {}, 0, 13103, true}, {{"ScreenWidth"}, {}, 0, 1380, true},
      {{}, {"SetTop"}, 2235, 13103, true},    {{}, {"Width"}, 0, 1380, true},
      {{}, {"Show"}, 0, 13103, false},
  };
  for (const Case& c : cases) {
    FakeHost caseHost;
    FakeWinApi caseApi;
    caseHost.failing = c.hostFailing;
    caseHost.paintPicture = [&](testing_support::FakeWindow& w) { w.failing = c.windowFailing; };
    app::Program caseProgram(caseHost, caseApi);
    caseProgram.Main();
    ASSERT_TRUE(caseHost.window);
    EXPECT_EQ(caseHost.window->top, c.top);
    EXPECT_EQ(caseHost.window->left, c.left);
    EXPECT_EQ(caseHost.window->visible, c.visible);
  }
}

}  // namespace
