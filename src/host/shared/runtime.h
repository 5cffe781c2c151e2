// The runtime the logic's statements are written in: its text type, checked
// arithmetic and number conversions. Each check raises Failure, so that the
// statement using it is abandoned as a whole and its target keeps its value.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/shared/text.h"

namespace host {

// Texts inside the program are UTF-16 (see host/text.h); a view of one is
// what the number reader takes.
using TextView = std::u16string_view;

// 32-bit sums and differences of coordinates.
std::int32_t Add(std::int32_t a, std::int32_t b);
std::int32_t Subtract(std::int32_t a, std::int32_t b);

// Floating-point steps: a non-finite result is a failure.
double Checked(double value);
double Divide(double numerator, double denominator);

// Rounds to the nearest integer, a half to the even neighbour; fails when the
// value is not a number or does not fit.
std::int32_t RoundToInt32(double value);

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

}  // namespace host
