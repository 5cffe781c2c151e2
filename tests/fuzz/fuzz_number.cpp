// The settings file's positions: any text read as a number and narrowed to
// single precision must, once written back out, read as the same single.
// Input: UTF-16 text, low byte first.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "failure.h"
#include "fuzz_support.h"
#include "runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const language::Text text = fuzz::ToText(fuzz::Utf16(data, size));
  float single = 0.0f;
  try {
    single = language::ToSingle(language::TextToNumber(text));
  } catch (const language::Failure&) {
    return 0;  // too large for a double or a single: the statement is skipped
  }
  language::Text written;
  float back = 0.0f;
  try {
    written = language::NumberToText(single);
    back = language::ToSingle(language::TextToNumber(written));
  } catch (const language::Failure&) {
    std::fprintf(stderr, "seen: %.9g written as \"%s\"\n", static_cast<double>(single),
                 fuzz::Narrow(written).c_str());
    fuzz::Broken("a finite single failed to be written or read back");
  }
  // == also takes -0 written as "0" and read as +0 for the same position.
  if (back != single) {
    std::fprintf(stderr, "seen: %.9g written as \"%s\" reads back as %.9g\n",
                 static_cast<double>(single), fuzz::Narrow(written).c_str(),
                 static_cast<double>(back));
    fuzz::Broken("the written text reads back as another number");
  }
  return 0;
}
