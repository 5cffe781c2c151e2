// Lets GoogleTest show the program's texts as it shows UTF-16 strings:
// u"C:\\Tools\\". Included by every test that compares texts.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "text.h"

namespace language {

inline void PrintTo(const Text& text, std::ostream* out) {
  *out << ::testing::PrintToString(std::u16string(text.data(), text.size()));
}

}  // namespace language
