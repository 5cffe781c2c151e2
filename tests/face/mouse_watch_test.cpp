/*
 * Checks the face's window from loading to closing: its size and shape, the move started by the
 * left button, and the position saved by a double click. Each test builds the program on doubles
 * with a temporary folder for its settings, then loads the window through Window(). Results are
 * read from the recorded API calls, the host's log and the settings file itself. Saving runs once
 * for each set of host rules, since the paths it accepts differ between them.
 */
#include "mouse_watch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "failure.h"
#include "fake_host.h"
#include "fake_winapi.h"
#include "program_on_doubles.h"
#include "text_printing.h"

namespace {

using language::Text;
using testing_support::FakeWindow;
using testing_support::HostRules;
using testing_support::NewFileLines;
using testing_support::ProgramEnded;
using testing_support::ProgramOnDoubles;
using testing_support::ReadFileBytes;
using testing_support::TempFolder;

// A program whose settings file lies in a folder of its own.
struct Face : ProgramOnDoubles {
  // The constructor's body runs after the members are initialised, so iniFile is ready here;
  // iniFile in turn needs folder declared before it.
  explicit Face(HostRules rules) : ProgramOnDoubles(rules), folder(u"face", rules) {
    program.commands.AppName = u"Vorlane Skellup";
    program.commands.IniFile = iniFile;
  }
  TempFolder folder;
  Text iniFile = folder.path() + u"Face.ini";

  // The fMouseWatch() call comes first because it loads the window that window() then returns.
  FakeWindow& Window() {
    program.fMouseWatch();
    return window();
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
  // The saved positions expected below rest on this scale: 149 pixels are 149 * 15 = 2235 twips.
  ASSERT_EQ(host.twipsPerPixel, 15);
  FakeWindow& window = Window();
  EXPECT_FALSE(window.visible);
  EXPECT_EQ(window.ClientWidth(), 173);
  EXPECT_EQ(window.ClientHeight(), 250);
}

// The window is shaped first; topmost comes last, whether the shaping
// worked or not.
TEST(FaceWindowLoad, ShapesTheWindowThenMakesItTopmostWithoutMovingIt) {
  struct Case {
    const char* name;
    std::set<std::string> failingInPicture;
    std::size_t shapings;
  };
  const Case cases[] = {{"shaped", {}, 1}, {"the shaping fails", {"Point"}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Face face(HostRules::kWindows);
    // Set before Window(), because the picture is read for the shaping while the window loads.
    face.host.paintPicture = [&](FakeWindow& w) { w.failing = c.failingInPicture; };
    face.Window();
    EXPECT_EQ(face.CallsStarting("SetWindowRgn").size(), c.shapings);
    ASSERT_FALSE(face.api.calls.empty());
    // -1 is HWND_TOPMOST, and 19 is SWP_NOSIZE (1) + SWP_NOMOVE (2) + SWP_NOACTIVATE (16), so the
    // four zeros neither move nor resize the window.
    EXPECT_EQ(face.api.calls.back(), "SetWindowPos 16962 -1 0 0 0 0 19");  // 0x0013
    EXPECT_TRUE(face.program.fMouseWatch().Trimmer.has_value());
  }
}

// The host double ends the program by throwing ProgramEnded, so DblClick does not return. Values
// are in twips: Top is 149 * 15 = 2235 and Left is -10 * 15 = -150, negative when the window hangs
// off the left edge.
TEST_P(FaceWindowSaveTest, ADoubleClickSavesTopThenLeftAndEnds) {
  FakeWindow& window = Window();
  window.MoveTo(-10, 149);  // dragged there
  EXPECT_THROW(program.fMouseWatch().DblClick(), ProgramEnded);
  EXPECT_EQ(CallsStarting("WritePrivateProfileStringW"),
            (std::vector<std::string>{"WritePrivateProfileStringW Vorlane Skellup Top 2235",
                                      "WritePrivateProfileStringW Vorlane Skellup Left -150"}));
  EXPECT_EQ(ReadFileBytes(iniFile), NewFileLines({"[Vorlane Skellup]", "Top=2235", "Left=-150"}));
  EXPECT_EQ(host.log.back(), "End");
}

TEST_P(FaceWindowSaveTest, APositionThatCannotBeReadIsNotWrittenAndTheProgramStillEnds) {
  FakeWindow& window = Window();
  window.MoveTo(40, 149);
  // Only the reading of Top fails; Left is still saved, as 40 * 15 = 600.
  window.failing = {"Top"};
  EXPECT_THROW(program.fMouseWatch().DblClick(), ProgramEnded);
  EXPECT_EQ(CallsStarting("WritePrivateProfileStringW"),
            (std::vector<std::string>{"WritePrivateProfileStringW Vorlane Skellup Left 600"}));
}

// The folders named here do not exist: a save that is tried fails.
TEST_P(FaceWindowSaveTest, OnlyAFullPathIsSavedTo) {
  struct Case {
    Text iniFile;  // empty: beside the executable, in the test's folder
    bool windows, posix;
  };
  // Windows rules take a drive letter of either case or a network share, but not a path that
  // merely starts at the root. POSIX rules want a folder between the root and the file, so
  // /Face.ini is refused too.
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
    // An empty entry keeps the path that Face's constructor set, Face.ini in the temporary folder.
    if (!c.iniFile.empty()) face.program.commands.IniFile = c.iniFile;
    face.Window();
    EXPECT_THROW(face.program.fMouseWatch().DblClick(), ProgramEnded);
    // Counts attempts, not successes: where the folder is absent the write of Top fails, and Left
    // is tried all the same.
    EXPECT_EQ(face.CallsStarting("WritePrivateProfileStringW").size(),
              (Windows() ? c.windows : c.posix) ? 2u : 0u);
    EXPECT_EQ(face.host.log.back(), "End");
  }
}

// A move is handed to the window manager (what it takes is the trimmer's)
// for the left button alone, whatever keys are held and wherever the press.
TEST_F(FaceWindowTest, OnlyTheLeftButtonStartsAMove) {
  struct Case {
    std::int16_t button, shift;
    float x, y;
    bool moves;
  };
  // The button must equal 1 exactly: 3 would pass a test of the lowest bit, and 257 would pass if
  // cut down to one byte.
  const Case cases[] = {
      {1, 0, 10, 10, true},  {1, 7, -5, 300, true}, {2, 0, 10, 10, false},   {4, 1, 10, 10, false},
      {3, 0, 10, 10, false}, {0, 0, 10, 10, false}, {257, 0, 10, 10, false}, {-1, 0, 10, 10, false},
  };
  Window();
  for (const Case& c : cases) {
    // Drops the calls made by loading the window and by the cases before, so the counts below
    // belong to this press.
    api.calls.clear();
    program.fMouseWatch().MouseDown(c.button, c.shift, c.x, c.y);
    EXPECT_EQ(CallsStarting("SendMessageA").size(), c.moves ? 1u : 0u) << c.button;
    if (!c.moves) {
      EXPECT_TRUE(api.calls.empty()) << c.button;
    }
  }
}

// Unlike a failed read while saving, which is skipped, this failure leaves MouseDown.
TEST_F(FaceWindowTest, AFailedMoveReachesTheHost) {
  FakeWindow& window = Window();
  window.failing = {"Handle"};
  EXPECT_THROW(program.fMouseWatch().MouseDown(1, 0, 0, 0), language::Failure);
}

}  // namespace
