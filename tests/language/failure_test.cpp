// The trace of skipped statements: what a failure carries reaches the sink
// set by the host, with the statement that was skipped, and changes nothing
// about the skipping itself.
#include "failure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "runtime.h"

namespace {

using language::Attempt;
using language::Failure;
using language::Statement;

// Owned strings, so an entry can still be read after the statement and the failure that gave it
// are gone.
struct Traced {
  std::string file;
  int line;
  std::string function;
  std::string where;
  std::uint32_t error;
};

// Shared by Record and the tests, since the sink is set as a plain function and has no object to
// write into.
std::vector<Traced> traced;

// As it is noexcept, an exception out of push_back would end the whole test program.
void Record(const Statement& statement, const Failure& failure) noexcept {
  traced.push_back(
      {statement.file, statement.line, statement.function, failure.where, failure.error});
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

// The destructor takes the sink away again: the test without a sink, at the end, asserts that none
// is left set.
struct TraceTest : ::testing::Test {
  TraceTest() {
    traced.clear();
    language::traceSink = Record;
  }
  ~TraceTest() override { language::traceSink = nullptr; }
};

TEST_F(TraceTest, ASkippedStatementIsToldWithWhereItStandsAndWhy) {
  int target = 7;
  // Must stay directly above the Attempt call: the line expected is the one on which that call
  // begins.
  const int line = __LINE__ + 1;
  const bool ran = Attempt([&] {
    language::Fail("rename", 13);
    target = 8;
  });
  EXPECT_FALSE(ran);
  EXPECT_EQ(target, 7);
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(BaseName(traced[0].file), "failure_test.cpp");
  EXPECT_EQ(traced[0].line, line);
  EXPECT_NE(traced[0].function.find("TestBody"), std::string::npos) << traced[0].function;
  EXPECT_EQ(traced[0].where, "rename");
  EXPECT_EQ(traced[0].error, 13u);

  // Statements that run through are not told of.
  EXPECT_TRUE(Attempt([&] { target = 9; }));
  EXPECT_EQ(target, 9);
  EXPECT_EQ(traced.size(), 1u);
}

TEST_F(TraceTest, EachCheckSaysWhichStepFailed) {
  struct Case {
    void (*statement)();
    const char* where;
  };
  // Each input lies just past a limit or is plainly invalid. For the text "ab", position 2 would
  // still give an empty rest, so 3 is the first to fail. The runtime's own checks carry error 0.
  const Case cases[] = {
      {[] { language::Add(2147483647, 1); }, "checked sum"},
      {[] { language::Subtract(-2147483647 - 1, 1); }, "checked difference"},
      {[] { language::Divide(1, 0); }, "division by zero"},
      {[] { language::Checked(1e308 * 10.0); }, "floating-point step"},
      {[] { language::RoundToInt32(3e9); }, "rounding"},
      {[] { language::ToSingle(1e40); }, "single precision"},
      {[] { language::Text(u"ab").substr(3); }, "text position"},
  };
  for (const Case& c : cases) {
    traced.clear();
    EXPECT_FALSE(Attempt(c.statement)) << c.where;
    ASSERT_EQ(traced.size(), 1u) << c.where;
    EXPECT_EQ(traced[0].where, c.where);
    EXPECT_EQ(traced[0].error, 0u) << c.where;
  }
}

// A bad_alloc is no Failure and has no step to name, so its what() stands in for one. RunHandler
// tells the sink and lets nothing out.
TEST_F(TraceTest, TheRuntimesFailuresAndAHandlersAreToldToo) {
  EXPECT_FALSE(Attempt([] { throw std::bad_alloc(); }));
  language::RunHandler([] { language::Fail("GetWindowRect", 1400); });
  ASSERT_EQ(traced.size(), 2u);
  EXPECT_EQ(traced[0].where, std::bad_alloc().what());
  EXPECT_EQ(traced[1].where, "GetWindowRect");
  EXPECT_EQ(traced[1].error, 1400u);
  // A failure is told once, by the statement it skips, not again by those
  // around it.
  EXPECT_TRUE(Attempt([] { Attempt([] { language::Fail("inner"); }); }));
  // Two entries from above and one for "inner". The outer statement ran through, as the inner
  // Attempt had already absorbed the failure.
  EXPECT_EQ(traced.size(), 3u);
}

// TEST rather than TEST_F, so that no fixture sets a sink.
TEST(Trace, UnsetNothingIsToldAndStatementsAreSkippedAlike) {
  ASSERT_EQ(language::traceSink, nullptr);
  traced.clear();
  int target = 7;
  EXPECT_FALSE(Attempt([&] { target = language::Add(2147483647, target); }));
  EXPECT_EQ(target, 7);
  EXPECT_TRUE(traced.empty());
}

}  // namespace
