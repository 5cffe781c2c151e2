#include "face/mouse_watch.h"

#include <gtest/gtest.h>

#include "fake_host.h"
#include "fake_winapi.h"
#include "host/shared/failure.h"
#include "startup/program.h"
#include "text_printing.h"

namespace {

using host::Text;
using testing_support::FakeHost;
using testing_support::FakeWinApi;
using testing_support::FakeWindow;
using testing_support::NewFileLines;
using testing_support::ProgramEnded;
using testing_support::ReadFileBytes;
using testing_support::TempFolder;

struct FaceWindowTest : ::testing::Test {
  TempFolder folder;
  FakeHost host;
  FakeWinApi api;
  app::Program program{host, api};
  Text iniFile = folder.path() + u"Face.ini";

  FaceWindowTest() {
    program.commands.AppName = u"Vorlane Skellup";
    program.commands.IniFile = iniFile;
  }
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

TEST_F(FaceWindowTest, ADoubleClickSavesTopThenLeftAndEnds) {
  FakeWindow& window = Window();
  window.MoveTo(-10, 149);  // dragged there
  EXPECT_THROW(program.fMouseWatch().DblClick(), ProgramEnded);
  EXPECT_EQ(ApiCallsStarting("WritePrivateProfileStringW"),
            (std::vector<std::string>{"WritePrivateProfileStringW Vorlane Skellup Top 2235",
                                      "WritePrivateProfileStringW Vorlane Skellup Left -150"}));
  EXPECT_EQ(ReadFileBytes(iniFile), NewFileLines({"[Vorlane Skellup]", "Top=2235", "Left=-150"}));
  EXPECT_EQ(host.log.back(), "End");
}

TEST_F(FaceWindowTest, APositionThatCannotBeReadIsNotWrittenAndTheProgramStillEnds) {
  FakeWindow& window = Window();
  window.MoveTo(40, 149);
  window.failing = {"Top"};
  EXPECT_THROW(program.fMouseWatch().DblClick(), ProgramEnded);
  EXPECT_EQ(ApiCallsStarting("WritePrivateProfileStringW"),
            (std::vector<std::string>{"WritePrivateProfileStringW Vorlane Skellup Left 600"}));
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
  EXPECT_THROW(program.fMouseWatch().MouseDown(1, 0, 0, 0), host::Failure);
}

}  // namespace
