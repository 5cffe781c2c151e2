// The pointer route's decisions: when to look for it, its names, what the
// bus may say and what comes of it, and which source answers a tick.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "x11_pointer_route.h"

namespace {

using x11::BusNumber;

// D-Bus's rules for a well-known name: elements of [A-Za-z0-9_-], none
// empty or starting with a digit, at least two, at most 255 characters.
bool IsValidBusName(const std::string& name) {
  // The empty name must be ruled out first, as front() and back() need a character. A dot at the
  // end has to be caught here, because the loop only notices an empty element when another dot
  // follows it.
  if (name.empty() || name.size() > 255 || name.front() == '.' || name.back() == '.') return false;
  // True while the next character would begin an element. A dot at that point means an empty
  // element, as in "a..b", and a digit there is refused.
  bool elementStart = true;
  // Counts one more than the dots passed, so a name without a dot ends at 1 and fails the last
  // check.
  int elements = 1;
  for (const char c : name) {
    if (c == '.') {
      if (elementStart) return false;
      elementStart = true;
      ++elements;
      continue;
    }
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
    const bool digit = c >= '0' && c <= '9';
    // A digit is fine anywhere but at the start of an element: "Display0" passes, "0Display" does
    // not.
    if (!letter && !(digit && !elementStart)) return false;
    elementStart = false;
  }
  return elements >= 2;
}

// Either sign is enough: a display name that is not empty, or a session type of exactly "wayland",
// in lower case. The display wins even where the type says "x11". Null stands for an unset
// variable and counts like an empty one.
TEST(PointerRoute, IsLookedForOnlyInAWaylandSession) {
  struct Case {
    const char* waylandDisplay;
    const char* sessionType;
    bool wayland;
  };
  const Case cases[] = {
      {nullptr, nullptr, false},    {"", "", false},
      {nullptr, "x11", false},      {nullptr, "tty", false},
      {"wayland-0", nullptr, true}, {"wayland-0", "x11", true},
      {nullptr, "wayland", true},   {"", "wayland", true},
      {nullptr, "Wayland", false},
  };
  for (const Case& c : cases) {
    // A null pointer must not be streamed as a C string, so an unset variable is given a text of
    // its own.
    EXPECT_EQ(x11::InWaylandSession(c.waylandDisplay, c.sessionType), c.wayland)
        << (c.waylandDisplay ? c.waylandDisplay : "(unset)") << " / "
        << (c.sessionType ? c.sessionType : "(unset)");
  }
}

TEST(PointerRoute, BusNameCarriesTheDisplayNumberAndIsAlwaysValid) {
  struct Case {
    const char* display;
    const char* name;
  };
  // Only the digits right after the colon are used, nine at most, so ":123456789012" ends in
  // 123456789. The screen number after the dot is dropped, which gives ":0" and ":0.0" the same
  // name. Without digits the name ends in "Display" and is still valid. The case with a quote
  // matters because the name is placed inside a quoted string of the KWin script.
  const Case cases[] = {
      {":0", "org.vorlaneskellup.VorlaneSkellup.Display0"},
      {":0.0", "org.vorlaneskellup.VorlaneSkellup.Display0"},
      {":12.1", "org.vorlaneskellup.VorlaneSkellup.Display12"},
      {"localhost:10.0", "org.vorlaneskellup.VorlaneSkellup.Display10"},
      {"/tmp/launch-x/org.xquartz:0", "org.vorlaneskellup.VorlaneSkellup.Display0"},
      {":123456789012", "org.vorlaneskellup.VorlaneSkellup.Display123456789"},
      {":x", "org.vorlaneskellup.VorlaneSkellup.Display"},
      {"", "org.vorlaneskellup.VorlaneSkellup.Display"},
      {nullptr, "org.vorlaneskellup.VorlaneSkellup.Display"},
      {":0'); evil('", "org.vorlaneskellup.VorlaneSkellup.Display0"},
  };
  for (const Case& c : cases) {
    const std::string name = x11::RouteBusName(c.display);
    EXPECT_EQ(name, c.name) << (c.display ? c.display : "(unset)");
    // Checked by the bus's rules as well as against the table, so a wrong name written into the
    // table would fail here.
    EXPECT_TRUE(IsValidBusName(name)) << name;
  }
}

TEST(PointerRoute, KWinScriptCallsTheProgramsNameAndObject) {
  const std::string script = x11::KWinScript("org.vorlaneskellup.VorlaneSkellup.Display3");
  // Searching backwards from position 0 can only match at the very start, so this asks for the
  // service line to come first in the script.
  EXPECT_EQ(script.rfind("var service = \"org.vorlaneskellup.VorlaneSkellup.Display3\";\n", 0), 0u);
  EXPECT_NE(script.find("var path = \"/org/vorlaneskellup/VorlaneSkellup\";"), std::string::npos);
  EXPECT_NE(script.find("var iface = \"org.vorlaneskellup.VorlaneSkellup\";"), std::string::npos);
  EXPECT_NE(script.find("var method = \"Pointer\";"), std::string::npos);
  EXPECT_NE(script.find("var interval = 60;"), std::string::npos);
  // The body built in from assets/kwin/pointer.js.
  EXPECT_NE(script.find("workspace.cursorPosChanged.connect"), std::string::npos);
  // The same script number gives two different object paths, so the two functions can't stand in
  // for each other.
  EXPECT_EQ(x11::KWinScriptPath5(7), "/7");
  EXPECT_EQ(x11::KWinScriptPath6(7), "/Scripting/Script7");
}

// Only the last Scale entry in the [Xwayland] group is judged, and a bad one gives 1 instead of
// falling back to an earlier good one: "Scale=2" followed by "Scale=" yields 1. The whole value
// has to be a number, so "1.5.1" is refused and not read as 1.5. Values below one or absurdly
// large also give 1.
TEST(PointerRoute, XwaylandScaleComesFromKwinrcsXwaylandGroup) {
  struct Case {
    const char* name;
    const char* kwinrc;
    double scale;
  };
  const Case cases[] = {
      {"no file", "", 1},
      {"no group", "[Compositing]\nScale=2\n", 1},
      {"scaled", "[Compositing]\nBackend=OpenGL\n\n[Xwayland]\nScale=2\n", 2},
      {"fractional", "[Xwayland]\nScale=1.5\n", 1.5},
      {"spaces and CRLF", "[Xwayland]\r\n  Scale = 1.25 \r\n", 1.25},
      {"no final newline", "[Xwayland]\nScale=3", 3},
      {"the last entry counts", "[Xwayland]\nScale=2\nScale=1.75\n", 1.75},
      {"another group after it", "[Xwayland]\nScale=2\n[Wayland]\nScale=3\n", 2},
      {"another key", "[Xwayland]\nScaleFactor=2\nXwaylandScale=2\n", 1},
      {"a group that only starts alike", "[XwaylandX]\nScale=2\n", 1},
      {"not a number", "[Xwayland]\nScale=two\n", 1},
      {"below one", "[Xwayland]\nScale=0.5\n", 1},
      {"zero", "[Xwayland]\nScale=0\n", 1},
      {"negative", "[Xwayland]\nScale=-2\n", 1},
      {"absurd", "[Xwayland]\nScale=100\n", 1},
      {"a bad last entry", "[Xwayland]\nScale=2\nScale=\n", 1},
      {"two points", "[Xwayland]\nScale=1.5.1\n", 1},
  };
  // Comparing doubles exactly works here, since 1.25, 1.5 and 1.75 have exact binary forms.
  for (const Case& c : cases) EXPECT_EQ(x11::XwaylandScale(c.kwinrc), c.scale) << c.name;
}

TEST(PointerRoute, OnlyTwoNumbersAreAPosition) {
  struct Case {
    const char* signature;
    bool position;
  };
  // Exactly two plain values are wanted, each a 32-bit or 64-bit integer, signed or not, or a
  // double, and the two may differ in type. A structure such as "(ii)" is refused although it
  // holds two numbers, and so are 16-bit integers, bytes and booleans.
  const Case cases[] = {
      {"ii", true},  {"dd", true},  {"id", true},    {"di", true},  {"xx", true},
      {"uu", true},  {"tt", true},  {"", false},     {"i", false},  {"iii", false},
      {"ss", false}, {"is", false}, {"(ii)", false}, {"ai", false}, {"vv", false},
      {"bb", false}, {"yy", false}, {"nn", false},   {"hh", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(x11::IsPositionSignature(c.signature), c.position) << '"' << c.signature << '"';
  }
}

// The type letter tells which of the two value fields counts; the other is left at zero.
BusNumber Int(std::int64_t value) { return {'i', value, 0}; }
BusNumber Real(double value) { return {'d', 0, value}; }

TEST(PointerRoute, PositionsAreRootPixelsInsideTheRoot) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    BusNumber x, y;
    double scale;
    std::optional<win::POINT> position;
  };
  // A coordinate is multiplied by the scale, rounded, and only then checked against the root: 101
  // x 1.5 = 151.5 gives 152, 1279.5 becomes 1280 and is out, and -0.4 becomes 0 and is in. Large
  // values must be refused before they are narrowed: the low 32 bits of 1 << 40 are zero, which
  // would pass for the left edge.
  const Case cases[] = {
      {"whole pixels", Int(100), Int(700), 1, win::POINT{100, 700}},
      {"the top-left pixel", Int(0), Int(0), 1, win::POINT{0, 0}},
      {"the bottom-right pixel", Int(1279), Int(799), 1, win::POINT{1279, 799}},
      {"right of the root", Int(1280), Int(10), 1, std::nullopt},
      {"below the root", Int(10), Int(800), 1, std::nullopt},
      {"left of the root", Int(-1), Int(10), 1, std::nullopt},
      {"above the root", Int(10), Int(-1), 1, std::nullopt},
      {"doubles rounded", Real(10.4), Real(10.5), 1, win::POINT{10, 11}},
      {"a double just inside", Real(1279.4), Real(0), 1, win::POINT{1279, 0}},
      {"a double rounding outside", Real(1279.5), Real(0), 1, std::nullopt},
      {"a small negative double", Real(-0.4), Real(0), 1, win::POINT{0, 0}},
      {"mixed", Int(5), Real(6.2), 1, win::POINT{5, 6}},
      {"NaN", Real(kNaN), Int(5), 1, std::nullopt},
      {"infinity", Int(5), Real(kInf), 1, std::nullopt},
      {"huge", Real(1e300), Int(5), 1, std::nullopt},
      {"a 64-bit integer", BusNumber{'x', 1LL << 40, 0}, Int(5), 1, std::nullopt},
      {"an unsigned one", BusNumber{'u', 640, 0}, BusNumber{'t', 400, 0}, 1, win::POINT{640, 400}},
      {"not a number type", BusNumber{'s', 5, 0}, Int(5), 1, std::nullopt},
      // Plasma's "X11 programs scale themselves": X's pixels are KWin's
      // times the scale.
      {"scaled by two", Int(320), Int(200), 2, win::POINT{640, 400}},
      {"scaled by 1.5", Int(101), Int(0), 1.5, win::POINT{152, 0}},
      {"scaled out of the root", Int(640), Int(0), 2, std::nullopt},
  };
  for (const Case& c : cases) {
    // Every case uses a root of 1280 by 800, so the last pixel inside is (1279, 799).
    const std::optional<win::POINT> got = x11::RoutePosition(c.x, c.y, c.scale, 1280, 800);
    // Has to stop the test on a mismatch: the lines below read the expected position whenever
    // there is a result.
    ASSERT_EQ(got.has_value(), c.position.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(got->x, c.position->x) << c.name;
      EXPECT_EQ(got->y, c.position->y) << c.name;
    }
  }
}

// Steps of a run: a report from the route, a tick with X's position, or the
// route gone; each tick's answer is checked.
struct Step {
  enum { kReport, kTick, kLost } what;
  // For a report this is the route's position, for a tick it is what X says at that moment; a loss
  // does not use it.
  win::POINT point;
  win::POINT answer;  // for ticks
};

// Once the route has reported, its last position answers each tick, however X's pointer moves.
// Losing the route discards that position, so X answers again until a new report arrives; the old
// report does not come back.
TEST(PointerChoice, TheRouteAnswersFromItsFirstReportUntilItIsGone) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // The four points differ in both coordinates, so a wrong answer shows which source it came from.
  const win::POINT x1{10, 10}, x2{20, 20}, r1{500, 300}, r2{900, 700};
  const Case cases[] = {
      {"no route has said anything: X", {{Step::kTick, x1, x1}, {Step::kTick, x2, x2}}},
      {"the route's last position",
       {{Step::kTick, x1, x1},
        {Step::kReport, r1, {}},
        {Step::kTick, x1, r1},
        {Step::kReport, r2, {}},
        {Step::kTick, x1, r2},
        {Step::kTick, x1, r2}}},
      // Leaving an X window, XWayland moves its pointer somewhere of its own
      // after the route told where the real one went.
      {"X moving after the route's report", {{Step::kReport, r1, {}}, {Step::kTick, x2, r1}}},
      {"a route that is gone answers nothing",
       {{Step::kReport, r1, {}},
        {Step::kTick, x1, r1},
        {Step::kLost, {}, {}},
        {Step::kTick, x1, x1},
        {Step::kTick, x2, x2}}},
      {"and counts again once it reports",
       {{Step::kReport, r1, {}},
        {Step::kLost, {}, {}},
        {Step::kTick, x1, x1},
        {Step::kReport, r2, {}},
        {Step::kTick, x1, r2}}},
  };
  for (const Case& c : cases) {
    // Each case begins with a new object, since a report left over from the case before would
    // outrank X.
    x11::PointerChoice choice;
    int index = 0;
    for (const Step& step : c.steps) {
      // Counts reports and losses too, so the number in a failure message is the step's place in
      // the table.
      ++index;
      if (step.what == Step::kReport) choice.Reported(step.point);
      if (step.what == Step::kLost) choice.Lost();
      // Reports and losses only change the state; a tick alone asks for an answer.
      if (step.what != Step::kTick) continue;
      const win::POINT got = choice.Choose(step.point);
      EXPECT_EQ(got.x, step.answer.x) << c.name << ", step " << index;
      EXPECT_EQ(got.y, step.answer.y) << c.name << ", step " << index;
    }
  }
}

}  // namespace
