/*
 * Raises Failure for results that cannot be used, and converts between numbers and UTF-16 texts.
 * The arithmetic helpers test operands or results before returning, so a bad value never reaches
 * the caller's target. TextToNumber gathers a decimal mantissa and scale and applies the power of
 * ten at the end; NumberToText tries growing counts of decimals, then peels digits off with
 * LastDigit. Trace reads the shared traceSink at each call.
 */
#include "runtime.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "failure.h"

namespace language {

void Trace(const Statement& statement, const Failure& failure) noexcept {
  if (traceSink != nullptr) traceSink(statement, failure);
}

// A failure of the runtime (memory running out) is told by its own words.
void Trace(const Statement& statement, const std::exception& failure) noexcept {
  Trace(statement, Failure{failure.what(), 0});
}

double Checked(double value) {
  if (!std::isfinite(value)) Fail("floating-point step");
  return value;
}

double Divide(double numerator, double denominator) {
  if (denominator == 0.0) Fail("division by zero");
  return Checked(numerator / denominator);
}

std::int32_t WindowPixel(float twips, double twipsPerPixel) {
  const std::int32_t pixel = RoundToInt32(static_cast<double>(twips) / twipsPerPixel);
  if (pixel < -32768 || pixel > 32767) Fail("window pixel");
  return pixel;
}

float ToSingle(double value) {
  // NaN compares false with every limit, so the next test alone would let it through; infinities
  // are caught there.
  if (std::isnan(value)) Fail("single precision");
  if (std::fabs(value) > std::numeric_limits<float>::max()) Fail("single precision");
  return static_cast<float>(value);
}

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// 10^exponent, exactly where a double can hold it.
double PowerOfTen(int exponent) {
  double result = 1.0;
  double factor = 10.0;
  // Repeated squaring: 13 is 1101 in binary, so 10, 10^4 and 10^8 are multiplied in and 10^2 is
  // skipped.
  for (int e = exponent < 0 ? -exponent : exponent; e != 0; e >>= 1) {
    if (e & 1) result *= factor;
    factor *= factor;
  }
  return result;
}

}  // namespace

double TextToNumber(TextView text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
    negative = text[i] == u'-';
    ++i;
  }
  // Up to 19 significant digits are kept exactly; the rest only scale.
  std::uint64_t mantissa = 0;
  // Leading zeros are not counted, as the mantissa is still 0. Nineteen digits stay below 10^19,
  // which fits 64 bits. For "12.5e1" the mantissa is 125 and the scale -1 + 1 = 0, giving 125.
  int kept = 0;
  int scale = 0;
  bool anyDigit = false;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    anyDigit = true;
    if (kept < 19) {
      mantissa = mantissa * 10 + static_cast<unsigned>(text[i] - u'0');
      if (mantissa != 0) ++kept;
    } else {
      ++scale;
    }
  }
  if (i < text.size() && text[i] == u'.') {
    for (++i; i < text.size() && IsDigit(text[i]); ++i) {
      anyDigit = true;
      if (kept < 19) {
        mantissa = mantissa * 10 + static_cast<unsigned>(text[i] - u'0');
        if (mantissa != 0) ++kept;
        --scale;
      }
    }
  }
  if (!anyDigit) return 0.0;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    // A separate index, so that an "e" without digits after it is ignored: "5e+" reads as 5.
    std::size_t j = i + 1;
    bool negativeExponent = false;
    if (j < text.size() && (text[j] == u'-' || text[j] == u'+')) {
      negativeExponent = text[j] == u'-';
      ++j;
    }
    if (j < text.size() && IsDigit(text[j])) {
      int exponent = 0;
      for (; j < text.size() && IsDigit(text[j]); ++j) {
        // Stops growing at six digits, so that a long exponent cannot overflow the int.
        if (exponent < 100000) exponent = exponent * 10 + (text[j] - u'0');
      }
      scale += negativeExponent ? -exponent : exponent;
    }
  }
  double value = static_cast<double>(mantissa);
  // Zero skips the scaling: "0e999" would multiply 0 by an infinity, and Checked would fail on the
  // NaN.
  if (mantissa != 0) {
    // Two steps keep the intermediate power finite for tiny scales.
    if (scale < -300) {
      value /= PowerOfTen(300);
      scale += 300;
    }
    value = scale < 0 ? value / PowerOfTen(-scale) : value * PowerOfTen(scale);
  }
  return Checked(negative ? -value : value);
}

namespace {

// fmod(x, 10) of a whole x >= 0, exactly, by long division in binary: each
// subtraction is exact, as m <= x < 2m.
double LastDigit(double x) {
  double m = 10.0;
  while (m * 2 <= x) m *= 2;
  // For 47, m starts at 40: 47 - 40 leaves 7, and 20 and 10 no longer fit.
  for (; m >= 10.0; m /= 2) {
    if (x >= m) x -= m;
  }
  return x;
}

}  // namespace

Text NumberToText(float value) {
  if (!std::isfinite(value)) Fail("number to text");
  const double v = value;
  const bool negative = std::signbit(v) && v != 0.0;
  double magnitude = std::fabs(v);
  // Fewest decimals that read back as the same single-precision number.
  int decimals = 0;
  double whole = std::floor(magnitude);
  double fraction = 0.0;
  // For 0.1f, no decimals give 0, which differs; one decimal gives scaled = 1, and 1 / 10 narrows
  // to the same single, so whole is 0 and fraction 1.
  for (; decimals <= 50; ++decimals) {  // the tiniest singles take 45
    const double scaled = std::rint(magnitude * PowerOfTen(decimals));
    whole = std::floor(scaled / PowerOfTen(decimals));
    fraction = scaled - whole * PowerOfTen(decimals);
    const double back = scaled / PowerOfTen(decimals);
    if (static_cast<float>(back) == static_cast<float>(magnitude)) break;
  }
  // Digits come out lowest first.
  Text digits;
  do {
    const double digit = LastDigit(whole);
    digits += static_cast<char16_t>(u'0' + static_cast<int>(digit));
    whole = std::floor((whole - digit) / 10.0 + 0.5);
  } while (whole >= 1.0);
  std::reverse(digits.begin(), digits.end());
  Text text = negative ? u"-" + digits : digits;
  if (decimals > 0 && fraction > 0.0) {
    Text tail;
    // Runs for the full count of decimals, not until fraction is 0, so that inner zeros stay: 1.05
    // has fraction 5 and yields "05".
    for (int d = 0; d < decimals; ++d) {
      const double digit = LastDigit(fraction);
      tail += static_cast<char16_t>(u'0' + static_cast<int>(digit));
      fraction = std::floor((fraction - digit) / 10.0 + 0.5);
    }
    std::reverse(tail.begin(), tail.end());
    while (!tail.empty() && tail.back() == u'0') tail.pop_back();
    if (!tail.empty()) text += u"." + tail;
  }
  return text;
}

}  // namespace language
