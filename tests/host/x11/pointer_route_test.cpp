// The pointer route's decisions: when to look for it, its names, what the
// bus may say and what comes of it, and which source answers a tick.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "x11_pointer_route.h"

namespace {

using x11::BusNumber;

// D-Bus's rules for a well-known name: elements of [A-Za-z0-9_-], none
// empty or starting with a digit, at least two, at most 255 characters.
bool IsValidBusName(const std::string& name) {
  // A point at either end would mean an empty first or last element. The loop can't see the one at
  // the end, as no character follows it.
  if (name.empty() || name.size() > 255 || name.front() == '.' || name.back() == '.') return false;
  // True while the current element has no characters yet. In "a..b" it is still true at the second
  // point, which refuses the name.
  bool elementStart = true;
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
    // A digit is refused only as an element's first character: "org.x1" passes, "org.1x" does not.
    if (!letter && !(digit && !elementStart)) return false;
    elementStart = false;
  }
  return elements >= 2;
}

// Either sign is enough: a display name that isn't empty, whatever the session type says, or the
// session type "wayland" in exactly that case. An empty value counts like one not set.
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
    EXPECT_EQ(x11::InWaylandSession(c.waylandDisplay, c.sessionType), c.wayland)
        << (c.waylandDisplay ? c.waylandDisplay : "(unset)") << " / "
        << (c.sessionType ? c.sessionType : "(unset)");
  }
}

// The value is a list parted by colons. Its entries are compared whole and by case, so "GNOMEX"
// and "kde" match nothing, and empty entries, as in ":KDE:", do no harm. A list with both,
// "KDE:GNOME", gives KWin's route.
TEST(PointerRoute, EachDesktopsRouteOnlyOnThatDesktop) {
  using x11::RouteDesktop;
  struct Case {
    const char* current;
    RouteDesktop desktop;
  };
  const Case cases[] = {
      {nullptr, RouteDesktop::kNone},         {"", RouteDesktop::kNone},
      {"KDE", RouteDesktop::kKWin},           {"GNOME", RouteDesktop::kGnome},
      {"ubuntu:GNOME", RouteDesktop::kGnome}, {"GNOME-Classic:GNOME", RouteDesktop::kGnome},
      {"X-Cinnamon", RouteDesktop::kNone},    {"XFCE", RouteDesktop::kNone},
      {"MATE", RouteDesktop::kNone},          {"sway", RouteDesktop::kNone},
      {"kde", RouteDesktop::kNone},           {"GNOMEX", RouteDesktop::kNone},
      {"Budgie:GNOME", RouteDesktop::kGnome}, {":KDE:", RouteDesktop::kKWin},
      {"KDE:GNOME", RouteDesktop::kKWin},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(x11::DesktopOf(c.current), c.desktop) << (c.current ? c.current : "(unset)");
  }
}

// A folder of real files, removed at the end.
class Folder {
 public:
  Folder() {
    // Not const, because mkdtemp writes the name it chose over the X's in this very string.
    std::string pattern = (std::filesystem::temp_directory_path() / "route-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~Folder() {
    // Passed so that remove_all reports errors here instead of throwing out of a destructor. It
    // removes symbolic links themselves and doesn't follow them.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Reads the whole file. One that can't be opened gives an empty string, which then differs from
// the text a case expects.
std::string Text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The owner given to files and folders that must belong to somebody other than the user running
// the test.
constexpr uid_t kNobody = 65534;

// The folder must be a real one of the caller's own, with all rights for its owner and none for
// group or others. The sticky bit makes no difference: 01700 opens, while 0500 lacks the owner's
// write right and 0750 gives the group too much.
TEST(PointerRoute, TheScriptsFolderIsOnlyAPrivateRuntimeFolder) {
  const Folder top;
  struct Case {
    const char* name;
    mode_t mode;  // 0: no folder
    bool theirs;  // given to another user
    bool opens;
  };
  const Case cases[] = {
      {"private", 0700, false, true},
      {"sticky and private", 01700, false, true},
      {"group readable", 0750, false, false},
      {"world-writable", 0777, false, false},
      {"a shared sticky folder", 01777, false, false},
      {"read-only", 0500, false, false},
      {"another user's", 0700, true, false},
      {"missing", 0, false, false},
  };
  for (const Case& c : cases) {
    // Only this case needs root, so it is left out with a note and the others still run.
    if (c.theirs && geteuid() != 0) {
      std::printf("%s: skipped, as only root gives a folder away\n", c.name);
      continue;
    }
    const std::string path = top / c.name;
    if (c.mode != 0) {
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
      // mkdir's mode is narrowed by the umask, so the exact one is set afterwards; otherwise 0777
      // would usually become 0755 and the case would test something else.
      ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
      if (c.theirs) {
        ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
      }
    }
    const int fd = x11::OpenRuntimeDir(path.c_str());
    EXPECT_EQ(fd >= 0, c.opens) << c.name;
    if (fd >= 0) close(fd);
  }
  // A file, a relative path, none at all.
  const std::string file = top / "file";
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // next line uses it.
  std::ofstream(file) << "x";
  EXPECT_LT(x11::OpenRuntimeDir(file.c_str()), 0);
  EXPECT_LT(x11::OpenRuntimeDir("relative"), 0);
  EXPECT_LT(x11::OpenRuntimeDir(nullptr), 0);
  EXPECT_LT(x11::OpenRuntimeDir(""), 0);
}

// Whatever is at the script's path is never opened nor written through: in
// a folder of the program's own it is replaced by a new file; in a shared
// sticky one, where another user's entry can't be removed, nothing is written.
TEST(PointerRoute, TheScriptIsAlwaysANewFileOfItsOwn) {
  enum class Plant { kNothing, kOld, kFifo, kHardLink, kSymlink, kTheirs, kFolder };
  struct Case {
    const char* name;
    mode_t folderMode;
    Plant plant;
    bool written;
  };
  const Case cases[] = {
      {"nothing there", 0700, Plant::kNothing, true},
      {"a script left by a crash", 0700, Plant::kOld, true},
      {"a FIFO", 0700, Plant::kFifo, true},
      {"a hard link", 0700, Plant::kHardLink, true},
      {"a symbolic link", 0700, Plant::kSymlink, true},
      {"another user's file", 0700, Plant::kTheirs, true},
      {"a folder", 0700, Plant::kFolder, false},
      {"a FIFO in a shared sticky folder", 01777, Plant::kFifo, false},
      {"another user's file in a shared sticky folder", 01777, Plant::kTheirs, false},
      {"a hard link in a shared sticky folder", 01777, Plant::kHardLink, false},
  };
  // The text of the file that the two kinds of link lead to. It is compared after each case, so a
  // write through a link shows.
  const std::string kOutside = "export PS1='$ '\n";
  const std::string kScript = "callDBus();\n";
  for (const Case& c : cases) {
    if (c.plant == Plant::kTheirs && geteuid() != 0) {
      std::printf("%s: skipped, as only root gives a file away\n", c.name);
      continue;
    }
    // New for each case, so nothing planted by the one before is left.
    const Folder top;
    const std::string outside = top / "bashrc";
    std::ofstream(outside) << kOutside;
    // Set exactly, whatever the umask, because the mode is checked at the end as well: changing
    // the script's mode through a link would show there.
    ASSERT_EQ(chmod(outside.c_str(), 0644), 0);
    const std::string folder = top / "run";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    const std::string path = folder + "/script.js";
    switch (c.plant) {
      case Plant::kNothing:
        break;
      case Plant::kOld:
        // Longer on purpose: writing over it without emptying it first would leave its end behind
        // the new script, and the comparison with kScript would fail.
        std::ofstream(path) << "an old script, longer than the new one\n";
        break;
      case Plant::kFifo:
        // Opening a FIFO only for writing blocks until somebody reads, so code that opened the
        // plant that way would hang here.
        ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
        break;
      case Plant::kHardLink:
        // Both names now lead to the same file, so writing to the script's path in place would
        // change the outside file.
        ASSERT_EQ(link(outside.c_str(), path.c_str()), 0);
        // Another user's, as a link in a shared folder would be.
        if (c.folderMode & S_ISVTX) {
          ASSERT_EQ(chown(outside.c_str(), kNobody, kNobody), 0);
        }
        break;
      case Plant::kSymlink:
        ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0);
        break;
      case Plant::kTheirs:
        std::ofstream(path) << "theirs\n";
        // Everybody may write to it, so its mode alone would not stop a write in place; the text
        // checked at the end shows whether one happened.
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
        break;
      // The only plant that stops the write even in the program's own folder.
      case Plant::kFolder:
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        break;
    }
    // WriteNewFile gets the folder as a descriptor and the file as a bare name. Opened here by the
    // test's own user, it also serves the child below, which as another user couldn't pass through
    // the private folder above it.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    // A sticky folder keeps another user's entries only from a user who is
    // not root: the program runs as its user, so the test does too.
    const bool asNobody = (c.folderMode & S_ISVTX) != 0 && geteuid() == 0;
    bool written = false;
    if (asNobody) {
      // A child as another user: the file's owner is then not the caller.
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // Neither root nor kNobody, so every plant in the sticky folder belongs to somebody else.
        const uid_t user = 65533;
        // The group goes first: once the user is no longer root, the group can't be changed
        // freely. Setting the real, effective and saved ids leaves no way back to root.
        if (setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0) _exit(2);
        // The exit status carries the result, 0 for written and 1 for not, with 2 kept for a
        // failed change of user. _exit also keeps the child from running the rest of the test and
        // removing the folder.
        _exit(x11::WriteNewFile(dir, "script.js", kScript) ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      // A child that couldn't become the other user has tested nothing, so this fails instead of
      // passing for "not written".
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << c.name << ": no other user";
      written = WEXITSTATUS(status) == 0;
    } else if (c.folderMode & S_ISVTX) {
      std::printf("%s: skipped, as only root takes another user's place\n", c.name);
      // The continue passes by the close below.
      close(dir);
      continue;
    } else {
      written = x11::WriteNewFile(dir, "script.js", kScript);
    }
    close(dir);
    EXPECT_EQ(written, c.written) << c.name;
    // Checked for every plant, also where the write was refused, since a failed attempt could
    // still have changed the file.
    EXPECT_EQ(Text(outside), kOutside) << c.name << ": the other file";
    struct stat info {};
    ASSERT_EQ(stat(outside.c_str(), &info), 0);
    // The mask takes off the file type and leaves the rights with the setuid, setgid and sticky
    // bits.
    EXPECT_EQ(info.st_mode & 07777, 0644u) << c.name << ": the other file's mode";
    // lstat looks at the entry itself. stat would follow a symbolic link left in place, and the
    // check for a regular file would pass wrongly.
    ASSERT_EQ(lstat(path.c_str(), &info), 0) << c.name;
    if (c.written) {
      EXPECT_TRUE(S_ISREG(info.st_mode)) << c.name;
      // A file still tied to the outside one would have 2 links; one link means a file of its own.
      EXPECT_EQ(info.st_nlink, 1u) << c.name;
      // Exactly 0600, so nobody but its owner may read or write the script.
      EXPECT_EQ(info.st_mode & 07777, 0600u) << c.name;
      EXPECT_EQ(Text(path), kScript) << c.name;
    } else if (c.plant == Plant::kFifo) {
      EXPECT_TRUE(S_ISFIFO(info.st_mode)) << c.name;
    } else if (c.plant == Plant::kTheirs) {
      EXPECT_EQ(Text(path), "theirs\n") << c.name;
    }
  }
}

// The number is the run of digits after the colon: a host or path before it and a screen after it
// fall away, so ":12.1" gives 12. Reading stops at the first other character and after nine
// digits, so ":123456789012" gives 123456789. With no digits the name ends in "Display", which is
// still valid.
TEST(PointerRoute, BusNameCarriesTheDisplayNumberAndIsAlwaysValid) {
  struct Case {
    const char* display;
    const char* name;
  };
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
    // Checked against the bus's rules as well, so a mistake in the table's own names would be
    // noticed.
    EXPECT_TRUE(IsValidBusName(name)) << name;
  }
}

TEST(PointerRoute, KWinScriptCallsTheProgramsUniqueNameAndObject) {
  const std::string script = x11::KWinScript(":1.42");
  // rfind from position 0 can match only at the start, so this says that the script begins with
  // the caller's name, before any code that uses it.
  EXPECT_EQ(script.rfind("var service = \":1.42\";\n", 0), 0u);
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

// Only a key that is exactly "Scale" in the group that is exactly "Xwayland" counts, and of
// several the last. Whatever can't be used gives 1: a bad last entry doesn't fall back to a good
// one before it, so "Scale=2" followed by "Scale=" is 1 and not 2. Values below 1 and absurdly
// large ones are dropped, not brought into range.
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
  // Comparing doubles exactly is sound here, as all the expected scales, such as 1.25 and 1.75,
  // have an exact binary form.
  for (const Case& c : cases) EXPECT_EQ(x11::XwaylandScale(c.kwinrc), c.scale) << c.name;
}

// The signature must be just two characters, each one of i, u, x, t and d, in any mixture. Other
// numeric types of the bus, such as y and n, are refused, and so is a pair inside a struct.
TEST(PointerRoute, OnlyTwoNumbersAreAPosition) {
  struct Case {
    const char* signature;
    bool position;
  };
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

// The type letter says which of the two values counts. The other stays 0, so code reading the
// wrong one would get 0 and miss the expected position.
BusNumber Int(std::int64_t value) { return {'i', value, 0}; }
BusNumber Real(double value) { return {'d', 0, value}; }

// The root is 1280 by 800, so x runs from 0 to 1279 and y from 0 to 799. The value is scaled, then
// rounded, then checked: 101 at 1.5 is 151.5 and becomes 152; 1279.4 becomes 1279 and stays, while
// 1279.5 becomes 1280 and is refused; -0.4 becomes 0. The range has to be checked before the value
// is narrowed: 2^40 cut to 32 bits would be 0 and pass for a pixel at the edge.
TEST(PointerRoute, PositionsAreRootPixelsInsideTheRoot) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    BusNumber x, y;
    double scale;
    std::optional<winapi::POINT> position;
  };
  const Case cases[] = {
      {"whole pixels", Int(100), Int(700), 1, winapi::POINT{100, 700}},
      {"the top-left pixel", Int(0), Int(0), 1, winapi::POINT{0, 0}},
      {"the bottom-right pixel", Int(1279), Int(799), 1, winapi::POINT{1279, 799}},
      {"right of the root", Int(1280), Int(10), 1, std::nullopt},
      {"below the root", Int(10), Int(800), 1, std::nullopt},
      {"left of the root", Int(-1), Int(10), 1, std::nullopt},
      {"above the root", Int(10), Int(-1), 1, std::nullopt},
      {"doubles rounded", Real(10.4), Real(10.5), 1, winapi::POINT{10, 11}},
      {"a double just inside", Real(1279.4), Real(0), 1, winapi::POINT{1279, 0}},
      {"a double rounding outside", Real(1279.5), Real(0), 1, std::nullopt},
      {"a small negative double", Real(-0.4), Real(0), 1, winapi::POINT{0, 0}},
      {"mixed", Int(5), Real(6.2), 1, winapi::POINT{5, 6}},
      {"NaN", Real(kNaN), Int(5), 1, std::nullopt},
      {"infinity", Int(5), Real(kInf), 1, std::nullopt},
      {"huge", Real(1e300), Int(5), 1, std::nullopt},
      {"a 64-bit integer", BusNumber{'x', 1LL << 40, 0}, Int(5), 1, std::nullopt},
      {"an unsigned one", BusNumber{'u', 640, 0}, BusNumber{'t', 400, 0}, 1,
       winapi::POINT{640, 400}},
      {"not a number type", BusNumber{'s', 5, 0}, Int(5), 1, std::nullopt},
      // Plasma's "X11 programs scale themselves": X's pixels are KWin's
      // times the scale.
      {"scaled by two", Int(320), Int(200), 2, winapi::POINT{640, 400}},
      {"scaled by 1.5", Int(101), Int(0), 1.5, winapi::POINT{152, 0}},
      {"scaled out of the root", Int(640), Int(0), 2, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<winapi::POINT> got = x11::RoutePosition(c.x, c.y, c.scale, 1280, 800);
    // From here on both hold a position or neither does, so testing one is enough to read the
    // other.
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
  // The route's position for a report, X's for a tick, and unused when the route is lost.
  winapi::POINT point;
  winapi::POINT answer;  // for ticks
};

// Once the route has reported, its last position answers every tick, wherever X says the pointer
// is. Losing the route forgets that position, so X answers again until the next report.
TEST(PointerChoice, TheRouteAnswersFromItsFirstReportUntilItIsGone) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // All different, so an answer shows which source it came from: x1 and x2 are X's, r1 and r2 the
  // route's.
  const winapi::POINT x1{10, 10}, x2{20, 20}, r1{500, 300}, r2{900, 700};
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
    // One for each case and kept through its steps, since what earlier steps left in it is what
    // the ticks test.
    x11::PointerChoice choice;
    int index = 0;
    for (const Step& step : c.steps) {
      // Counts every step and not only ticks, so the number in a message is the step's place in
      // the list, from 1.
      ++index;
      if (step.what == Step::kReport) choice.Reported(step.point);
      if (step.what == Step::kLost) choice.Lost();
      // Reports and losses have no answer to check; their effect shows at the next tick.
      if (step.what != Step::kTick) continue;
      const winapi::POINT got = choice.Choose(step.point);
      EXPECT_EQ(got.x, step.answer.x) << c.name << ", step " << index;
      EXPECT_EQ(got.y, step.answer.y) << c.name << ", step " << index;
    }
  }
}

}  // namespace
