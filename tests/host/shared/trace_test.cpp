// The trace's line, as both hosts write it, and when the environment turns
// the trace on.
#include "trace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TraceLine, NamesTheFileLineFunctionStepAndReason) {
  struct Case {
    const char* name;
    language::Statement statement;
    language::Failure failure;
    // The words for the error code. They are printed when the code is not 0; empty words leave the
    // bare code in brackets.
    const char* reason;
    std::string line;
  };
  // The path is cut after its last slash or backslash, and an empty step becomes "failed".
  const Case cases[] = {
      {"a host call with its error",
       {"/build/src/commands/commands.cpp", 117, "WriteIniString"},
       {"WritePrivateProfileStringW", 13},
       "Permission denied",
       "VorlaneSkellup: skipped commands.cpp:117 (WriteIniString): WritePrivateProfileStringW: "
       "Permission denied (13)\n"},
      {"Windows' separators",
       {"C:\\src\\face\\mouse_watch.cpp", 9, "EyeTracker"},
       {"checked sum", 0},
       nullptr,
       "VorlaneSkellup: skipped mouse_watch.cpp:9 (EyeTracker): checked sum\n"},
      {"an error without words",
       {"trimmer.cpp", 40, "TrimForm"},
       {"SetWindowRgn", 87},
       "",
       "VorlaneSkellup: skipped trimmer.cpp:40 (TrimForm): SetWindowRgn (87)\n"},
      {"no step named",
       {"a.cpp", 1, "F"},
       {"", 0},
       "ignored without a code",
       "VorlaneSkellup: skipped a.cpp:1 (F): failed\n"},
  };
  for (const Case& c : cases) {
    char line[512];
    // The returned length leaves out the terminating null, so the text is compared by that length
    // and the null is checked apart.
    const std::size_t length = host::TraceLine(line, sizeof line, c.statement, c.failure, c.reason);
    EXPECT_EQ(std::string(line, length), c.line) << c.name;
    EXPECT_EQ(line[length], '\0') << c.name;
  }
}

TEST(TraceLine, ALongLineIsCutAndStillEndsTheLine) {
  const std::string where(600, 'w');
  char line[64];
  const std::size_t length =
      host::TraceLine(line, sizeof line, {"f.cpp", 2, "G"}, {where.c_str(), 0}, nullptr);
  // 63 characters and the null fill the 64 bytes. The newline takes the last place before the
  // null, so whatever is written next starts on a line of its own even after a cut.
  EXPECT_EQ(length, sizeof line - 1);
  EXPECT_EQ(line[length - 1], '\n');
  EXPECT_EQ(line[length], '\0');
  // One byte has room for the null alone; the 'x' shows that it really gets written.
  char tiny[1] = {'x'};
  EXPECT_EQ(host::TraceLine(tiny, sizeof tiny, {"f.cpp", 2, "G"}, {"w", 0}, nullptr), 0u);
  EXPECT_EQ(tiny[0], '\0');
}

TEST(TraceWanted, AnyValueButEmptyOrZeroTurnsItOn) {
  EXPECT_FALSE(host::TraceWanted(nullptr));
  EXPECT_FALSE(host::TraceWanted(""));
  EXPECT_FALSE(host::TraceWanted("0"));
  EXPECT_TRUE(host::TraceWanted("1"));
  EXPECT_TRUE(host::TraceWanted("yes"));
  // The whole value is compared with "0", not just its first character.
  EXPECT_TRUE(host::TraceWanted("00"));
}

}  // namespace
