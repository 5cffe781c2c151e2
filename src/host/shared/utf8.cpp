#include "utf8.h"

namespace host {

namespace {

constexpr char32_t kEscapeBase = 0xDC00;
constexpr char32_t kReplacement = 0xFFFD;

bool IsHigh(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool IsEscape(char32_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

// The length of the valid sequence starting at bytes[i], 0 if there is none.
// The ranges of the second byte shut out overlong forms, surrogates and
// code points past U+10FFFF.
std::size_t SequenceLength(std::string_view bytes, std::size_t i, char32_t& c) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
  const unsigned b0 = at(0);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  std::size_t length = 0;
  unsigned low = 0x80;
  unsigned high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() - i < length) return 0;
  if (at(1) < low || at(1) > high) return 0;
  c = b0 & (0x7Fu >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((at(k) & 0xC0u) != 0x80u) return 0;
    c = (c << 6) | (at(k) & 0x3Fu);
  }
  return length;
}

}  // namespace

// Both directions work through raw pointers into presized strings: settings
// files of tens of MiB pass through them on every save, and debug builds
// call out for every operator[] or +=.
std::string ToUtf8(std::u16string_view text) {
  const char16_t* const units = text.data();
  const std::size_t count = text.size();
  std::size_t length = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char32_t unit = units[i];
    if (unit < 0x80 || IsEscape(unit)) {
      length += 1;
    } else if (unit < 0x800) {
      length += 2;
    } else if (IsHigh(unit) && i + 1 < count && IsLow(units[i + 1])) {
      length += 4;
      ++i;
    } else {
      length += 3;  // lone surrogates too, as U+FFFD
    }
  }
  std::string out(length, '\0');
  char* p = out.data();
  auto put = [&p](char32_t byte) { *p++ = static_cast<char>(byte); };
  for (std::size_t i = 0; i < count; ++i) {
    char32_t c = units[i];
    if (c < 0x80) {
      put(c);
      continue;
    }
    if (IsEscape(c)) {
      put(c - kEscapeBase);
      continue;
    }
    if (IsHigh(c) && i + 1 < count && IsLow(units[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00u);
    } else if (IsHigh(c) || IsLow(c)) {
      c = kReplacement;
    }
    if (c < 0x800) {
      put(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      put(0xE0 | (c >> 12));
      put(0x80 | ((c >> 6) & 0x3F));
    } else {
      put(0xF0 | (c >> 18));
      put(0x80 | ((c >> 12) & 0x3F));
      put(0x80 | ((c >> 6) & 0x3F));
    }
    put(0x80 | (c & 0x3F));
  }
  return out;
}

std::u16string FromUtf8(std::string_view bytes) {
  // Never more units than bytes: a four-byte sequence makes two.
  std::u16string out(bytes.size(), u'\0');
  char16_t* p = out.data();
  const auto* const in = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  for (std::size_t i = 0; i < size;) {
    if (in[i] < 0x80) {
      *p++ = in[i++];
      continue;
    }
    char32_t c = 0;
    const std::size_t length = SequenceLength(bytes, i, c);
    if (length == 0) {
      *p++ = static_cast<char16_t>(kEscapeBase + in[i]);
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      *p++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      *p++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      *p++ = static_cast<char16_t>(c);
    }
    i += length;
  }
  out.resize(static_cast<std::size_t>(p - out.data()));
  return out;
}

}  // namespace host
