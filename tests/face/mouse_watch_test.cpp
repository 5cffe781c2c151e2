#include "mouse_watch.h"

#include <gtest/gtest.h>

#include "failure.h"
#include "fake_host.h"
#include "fake_winapi.h"
#include "program.h"
#include "text_printing.h"

namespace {

using language::Text;
using testing_support::FakeHost;
using testing_support::FakeWinApi;
using testing_support::FakeWindow;
using testing_support::HostRules;
using testing_support::NewFileLines;
using testing_support::ProgramEnded;
using testing_support::ReadFileBytes;
using testing_support::TempFolder;

// A program whose settings file lies in a folder of its own.
struct Face {
  explicit Face(HostRules rules) : folder(u"face", rules), host(rules), api(rules) {
    program.commands.AppName = u"Vorlane Skellup";
    program.commands.IniFile = iniFile;
  }
  TempFolder folder;
  FakeHost host;
  FakeWinApi api;
  app::Program program{host, api};
  Text iniFile = folder.path() + u"Face.ini";

  FakeWindow& Window() {
    program.fMouseWatch();
    return *host.window;
  }
  std::vector<std::string> ApiCallsStarting(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : api.calls)
      if (call.rfind(prefix, 0) == 0) found.push_back(call);
    return found;
  }
};

struct FaceWindowTest : ::testing::Test, Face {
  FaceWindowTest() : Face(HostRules::kWindows) {}
};

// Saving, under the rules of each host.
struct FaceWindowSaveTest : ::testing::TestWithParam<HostRules>, Face {
  FaceWindowSaveTest() : Face(GetParam()) {}
  bool Windows() const { return GetParam() == HostRules::kWindows; }
};

INSTANTIATE_TEST_SUITE_P(Hosts, FaceWindowSaveTest,
                         ::testing::ValuesIn(testing_support::BuiltHostRules()),
                         testing_support::HostRulesName());

TEST_F(FaceWindowTest, IsCreatedHiddenAndTheSizeOfTheFacePicture) {
  ASSERT_EQ(host.twipsPerPixel, 15);
  FakeWindow& window = Window();
  EXPECT_FALSE(window.visible);
  EXPECT_EQ(window.ClientWidth(), 173);
  EXPECT_EQ(window.ClientHeight(), 250);
}

TEST_F(FaceWindowTest, LoadShapesTheWindowThenMakesItTopmostWithoutMovingIt) {
  Window();
  ASSERT_GE(api.calls.size(), 2u);
  const std::vector<std::string> shaping = ApiCallsStarting("SetWindowRgn");
  EXPECT_EQ(shaping.size(), 1u);
  EXPECT_EQ(api.calls.back(), "SetWindowPos 16962 -1 0 0 0 0 19");  // 0x0013
  EXPECT_TRUE(program.fMouseWatch().Trimmer.has_value());
}

TEST_F(FaceWindowTest, AFailedShapingStillLeavesTheWindowTopmost) {
  host.paintPicture = [](FakeWindow& w) { w.failing = {"Point"}; };
  Window();
  EXPECT_TRUE(ApiCallsStarting("SetWindowRgn").empty());
  EXPECT_EQ(api.calls.back(), "SetWindowPos 16962 -1 0 0 0 0 19");
}

TEST_P(FaceWindowSaveTest, ADoubleClickSavesTopThenLeftAndEnds) {
  FakeWindow& window = Window();
  window.MoveTo(-10, 149);  // dragged there
  EXPECT_THROW(program.fMouseWatch().DblClick(), ProgramEnded);
  EXPECT_EQ(ApiCallsStarting("WritePrivateProfileStringW"),
            (std::vector<std::string>{"WritePrivateProfileStringW Vorlane Skellup Top 2235",
                                      "WritePrivateProfileStringW Vorlane Skellup Left -150"}));
  EXPECT_EQ(ReadFileBytes(iniFile), NewFileLines({"[Vorlane Skellup]", "Top=2235", "Left=-150"}));
  EXPECT_EQ(host.log.back(), "End");
}

TEST_P(FaceWindowSaveTest, APositionThatCannotBeReadIsNotWrittenAndTheProgramStillEnds) {
  FakeWindow& window = Window();
  window.MoveTo(40, 149);
  window.failing = {"Top"};
  EXPECT_THROW(program.fMouseWatch().DblClick(), ProgramEnded);
  EXPECT_EQ(ApiCallsStarting("WritePrivateProfileStringW"),
            (std::vector<std::string>{"WritePrivateProfileStringW Vorlane Skellup Left 600"}));
}

// The folders named here do not exist: a save that is tried fails.
TEST_P(FaceWindowSaveTest, OnlyAFullPathIsSavedTo) {
  struct Case {
    Text iniFile;  // empty: beside the executable, in the test's folder
    bool windows, posix;
  };
  const Case cases[] = {
      {u"", true, true},
      {u"\\.ini", false, false},  // what an unknown folder gives on Windows
      {u"/.ini", false, false},   // and on POSIX
      {u"/Face.ini", false, false},
      {u"\\\\face-test-absent\\share\\Face.ini", true, false},
      {u"C:\\face-test-absent\\Face.ini", true, false},
      {u"c:\\face-test-absent\\Face.ini", true, false},
      {u"/face-test-absent/Face.ini", false, true},
      {u"Face.ini", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.iniFile));
    Face face(GetParam());
    if (!c.iniFile.empty()) face.program.commands.IniFile = c.iniFile;
    face.Window();
    EXPECT_THROW(face.program.fMouseWatch().DblClick(), ProgramEnded);
    EXPECT_EQ(face.ApiCallsStarting("WritePrivateProfileStringW").size(),
              (Windows() ? c.windows : c.posix) ? 2u : 0u);
    EXPECT_EQ(face.host.log.back(), "End");
  }
}

TEST_F(FaceWindowTest, OnlyTheLeftButtonStartsAMove) {
  Window();
  api.calls.clear();
  program.fMouseWatch().MouseDown(2, 0, 10, 10);
  program.fMouseWatch().MouseDown(4, 0, 10, 10);
  EXPECT_TRUE(api.calls.empty());
  program.fMouseWatch().MouseDown(1, 1, 10, 10);
  EXPECT_EQ(api.calls, (std::vector<std::string>{"ReleaseCapture", "SendMessageA 16962 161 2 0"}));
}

TEST_F(FaceWindowTest, AFailedMoveReachesTheHost) {
  FakeWindow& window = Window();
  window.failing = {"Handle"};
  EXPECT_THROW(program.fMouseWatch().MouseDown(1, 0, 0, 0), language::Failure);
}

}  // namespace
