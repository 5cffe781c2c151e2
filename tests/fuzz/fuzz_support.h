// What the fuzz targets share: turning the fuzzer's bytes into texts and
// stopping loudly when an invariant does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text.h"

namespace fuzz {

// libFuzzer takes an abort as a finding and keeps the input that caused it.
[[noreturn]] inline void Broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

inline void Require(bool holds, const char* what) {
  if (!holds) Broken(what);
}

// For messages: ASCII as it stands, any other unit as "?".
inline std::string Narrow(std::u16string_view text) {
  std::string out;
  for (const char16_t c : text) out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  return out;
}

// Pairs of bytes, low byte first, as UTF-16 units; an odd last byte is
// dropped. Any unit, surrogates included, can come out.
inline std::u16string Utf16(const std::uint8_t* data, std::size_t size) {
  std::u16string text;
  text.reserve(size / 2);
  for (std::size_t i = 0; i + 1 < size; i += 2)
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  return text;
}

// The program's own text of the same units.
inline language::Text ToText(std::u16string_view units) {
  return language::Text(units.data(), units.size());
}

// UTF-8 for the units below U+10000, so that seed files stay readable; a byte
// that does not start a valid sequence stands for itself (Latin-1).
inline std::u16string Utf8(std::string_view bytes) {
  std::u16string text;
  std::size_t i = 0;
  auto continuation = [&](std::size_t at) {
    return at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xC0u) == 0x80u;
  };
  while (i < bytes.size()) {
    const unsigned b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 >= 0xC2 && b0 <= 0xDF && continuation(i + 1)) {
      text.push_back(static_cast<char16_t>(((b0 & 0x1Fu) << 6) |
                                           (static_cast<unsigned char>(bytes[i + 1]) & 0x3Fu)));
      i += 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF && continuation(i + 1) && continuation(i + 2)) {
      const unsigned unit = ((b0 & 0x0Fu) << 12) |
                            ((static_cast<unsigned char>(bytes[i + 1]) & 0x3Fu) << 6) |
                            (static_cast<unsigned char>(bytes[i + 2]) & 0x3Fu);
      if (unit < 0x800) {
        text.push_back(static_cast<char16_t>(b0));
        ++i;
      } else {
        text.push_back(static_cast<char16_t>(unit));
        i += 3;
      }
    } else {
      text.push_back(static_cast<char16_t>(b0));
      ++i;
    }
  }
  return text;
}

}  // namespace fuzz
