// The arithmetic the logic's statements are written in: checked 32-bit sums,
// floating-point steps, roundings, and the conversions between numbers and
// texts (the text type itself is text.h). Each check raises
// Failure, so that the statement using it is abandoned as a whole and its
// target keeps its value.
#pragma once

#include <cstdint>
#include <string_view>

#include "failure.h"
#include "text.h"

namespace language {

// Texts inside the program are UTF-16; a view of one is what the number
// reader takes.
using TextView = std::u16string_view;

// 32-bit sums and differences of coordinates; inline, as loops over pixels
// count with them.
inline std::int32_t Add(std::int32_t a, std::int32_t b) {
  std::int32_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) Fail("checked sum");
  return sum;
}
inline std::int32_t Subtract(std::int32_t a, std::int32_t b) {
  std::int32_t difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) Fail("checked difference");
  return difference;
}

// Floating-point steps: a non-finite result is a failure.
double Checked(double value);
double Divide(double numerator, double denominator);

// Rounds to the nearest integer, a half to the even neighbour; fails when the
// value is not a number or does not fit. Inline, and without the maths
// library: the outline is read through it a pixel at a time.
inline std::int32_t RoundToInt32(double value) {
  // Below 2^52 in magnitude, adding and taking away 1.5 * 2^52 leaves the
  // value rounded in the default mode, half to even, as rint does. The test
  // also turns away NaN and the infinities.
  constexpr double kShift = 6755399441055744.0;
  if (!(value > -4503599627370496.0 && value < 4503599627370496.0)) Fail("rounding");
  const double rounded = (value + kShift) - kShift;
  if (rounded < -2147483648.0 || rounded > 2147483647.0) Fail("rounding");
  return static_cast<std::int32_t>(rounded);
}

// A window position in twips as the pixel a window stands at: the nearest
// one, a half to the even neighbour; fails outside the 16-bit range of
// window coordinates.
std::int32_t WindowPixel(float twips, double twipsPerPixel);

// Narrows to single precision; fails when the value does not fit.
float ToSingle(double value);

// Reads the number at the start of a text: optional blanks, an optional sign,
// digits with an optional fraction after "." and an optional exponent. A text
// that does not start with a number gives 0. Fails only when the number does
// not fit a double.
double TextToNumber(TextView text);

// Writes a single-precision number so that TextToNumber reads it back as the
// same number: whole numbers as plain digits with a leading minus sign when
// negative (600, -90), others in plain decimal notation with as few digits as
// that takes. Fails for values that are not finite.
Text NumberToText(float value);

}  // namespace language
