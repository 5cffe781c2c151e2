/*
 * Checks the runtime's arithmetic and its conversions between texts and numbers, along with
 * Attempt, which runs a statement and turns its failure into false. Called directly, a check that
 * fails throws Failure; inside Attempt the same throw abandons the rest of the statement. The
 * conversions are tested by tables of inputs with exact results, and at the end by a round trip
 * from single to text and back through double.
 */
#include "runtime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "failure.h"
#include "text_printing.h"

namespace {

using language::Attempt;
using language::Failure;

TEST(Attempt, AFailedStatementIsAbandonedAndTheNextOneRuns) {
  std::vector<std::string> ran;
  int target = 7;
  const bool first = Attempt([&] {
    ran.push_back("first");
    target = language::Add(2147483647, 1);  // overflows before the assignment
    ran.push_back("never");
  });
  const bool second = Attempt([&] { ran.push_back("second"); });
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(target, 7);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

// The bad_alloc and the oversized text both become false. Ended, a type the runtime doesn't know,
// must pass through, or a throw meant to leave the statement would be swallowed.
TEST(Attempt, FailuresOfTheRuntimeCountAndNothingElseIsCaught) {
  EXPECT_FALSE(Attempt([] { throw std::bad_alloc(); }));
  EXPECT_FALSE(Attempt([] { language::Text(language::Text::npos / 4, u'x'); }));
  struct Ended {};
  EXPECT_THROW(Attempt([] { throw Ended{}; }), Ended);
}

// Operands may be valid and the result not: 1e308 / 1e-308 is beyond a double's range and fails
// like a division by zero. Whole operands still give a fraction, -3 / 4 being -0.75.
TEST(CheckedArithmetic, OverflowAndInvalidResultsFail) {
  EXPECT_EQ(language::Add(-5, 3), -2);
  EXPECT_EQ(language::Subtract(-2147483647, 1), -2147483647 - 1);
  EXPECT_THROW(language::Add(2147483647, 1), Failure);
  EXPECT_THROW(language::Subtract(-2147483647 - 1, 1), Failure);
  EXPECT_THROW(language::Divide(1, 0), Failure);
  EXPECT_THROW(language::Divide(1e308, 1e-308), Failure);
  EXPECT_THROW(language::Checked(std::nan("")), Failure);
  EXPECT_DOUBLE_EQ(language::Divide(-3, 4), -0.75);
}

TEST(CheckedArithmetic, RoundingIsHalfToEvenAndMustFit) {
  struct Case {
    double value;
    std::int32_t rounded;
  };
  // 0.49999999999999994 is the double just below a half; adding 0.5 and cutting off would wrongly
  // give 1. -2147483648.5 is a tie that goes to the even -2147483648, which still fits.
  for (const Case& c : {Case{0.5, 0}, Case{1.5, 2}, Case{2.5, 2}, Case{-0.5, 0}, Case{-1.5, -2},
                        Case{249.0, 249}, Case{2.4999, 2}, Case{2147483647.0, 2147483647},
                        Case{3.5, 4}, Case{-2.5, -2}, Case{0.49999999999999994, 0},
                        Case{-2147483648.5, -2147483647 - 1}, Case{172.50000000000003, 173}}) {
    EXPECT_EQ(language::RoundToInt32(c.value), c.rounded) << c.value;
  }
  // 2147483647.5 is the counterpart at the upper end: its even neighbour is 2147483648, one too
  // many. The range therefore applies to the rounded value, not to the input.
  for (const double value :
       {2147483648.0, 2147483647.5, -2147483649.0, 1e300, -1e300, std::nan(""),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(language::RoundToInt32(value), Failure) << value;
  }
}

// Only range counts, not precision: 99999999999 has no exact single and is rounded to the nearest
// one without failing.
TEST(CheckedArithmetic, NarrowingToSingleFailsBeyondItsRange) {
  EXPECT_EQ(language::ToSingle(600.0), 600.0f);
  EXPECT_EQ(language::ToSingle(99999999999.0), 99999999999.0f);
  EXPECT_THROW(language::ToSingle(1e40), Failure);
  EXPECT_THROW(language::ToSingle(-1e40), Failure);
}

TEST(TextToNumber, ReadsTheNumberAtTheStartOfTheText) {
  struct Case {
    std::u16string text;
    double number;
  };
  // The longest number at the start counts, and a text without one gives 0 instead of failing. An
  // exponent without digits is left out, so "5e" is 5. Plain blanks are skipped, a no-break space
  // is not.
  const Case cases[] = {
      {u"", 0},
      {u"abc", 0},
      {u"120", 120},
      {u"-30", -30},
      {u"450px", 450},
      {u"  12", 12},
      {u"12abc", 12},
      {u"+7", 7},
      {u"2235.5", 2235.5},
      {u"-0.25", -0.25},
      {u".5", 0.5},
      {u"1e3", 1000},
      {u"1E+2x", 100},
      {u"5e", 5},
      {u"-", 0},
      {u".", 0},
      {u"nan", 0},
      {u"inf", 0},
      {u"99999999999", 99999999999.0},
      {u"\u00A0"
       u"5",
       0},
      {u"1e40", 1e40},
      {u"000123", 123},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(language::TextToNumber(c.text), c.number)
        << std::string(c.text.begin(), c.text.end());
  }
  // Too large a number fails, but one too small for a double becomes 0.
  EXPECT_THROW(language::TextToNumber(u"1e999"), Failure);
  EXPECT_EQ(language::TextToNumber(u"1e-999"), 0.0);
}

TEST(NumberToText, WholeNumbersArePlainDigits) {
  struct Case {
    float number;
    const char16_t* text;
  };
  // Negative zero loses its sign, and 9999999 must not turn into exponent form.
  for (const Case& c : {Case{600, u"600"}, Case{-90, u"-90"}, Case{0, u"0"}, Case{-0.0f, u"0"},
                        Case{2235, u"2235"}, Case{-150, u"-150"}, Case{9999999, u"9999999"},
                        Case{1.5f, u"1.5"}, Case{-1297.25f, u"-1297.25"}}) {
    EXPECT_EQ(language::NumberToText(c.number), c.text) << c.number;
  }
  EXPECT_THROW(language::NumberToText(std::numeric_limits<float>::infinity()), Failure);
}

// Compared exactly, so the text must carry enough digits to single out one float, down to the
// smallest denormal.
TEST(NumberToText, EveryWrittenTextReadsBackAsTheSameNumber) {
  for (const float number :
       {0.1f, 1.0f / 3.0f, 13103.0f, -491505.0f, 16777216.0f, 1e30f, -3.4e38f, 0.0001f, 123456.789f,
        1440.0f / 110.0f * 37.0f, 1e-20f, std::numeric_limits<float>::min(),
        std::numeric_limits<float>::denorm_min()}) {
    const language::Text text = language::NumberToText(number);
    EXPECT_EQ(language::ToSingle(language::TextToNumber(text)), number)
        << std::string(text.begin(), text.end());
  }
}

}  // namespace
