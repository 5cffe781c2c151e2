// The X11 host's reader and writer of the settings file, which the test
// doubles also use natively: any file text and any names must neither crash
// them nor lose the file's other lines, and a well-formed entry written must
// read back.
// Input: section, key and value, each ended by a NUL byte, then the file's
// text; all in UTF-8 (a stray byte stands for its Latin-1 character).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "host/x11/x11_profile.h"

namespace {

using std::u16string;
using std::u16string_view;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

u16string_view Trim(u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool HasAny(u16string_view s, u16string_view characters) {
  return s.find_first_of(characters) != u16string_view::npos;
}

// What the reader can find again once the writer has put it in the file as
// "[section]" and "key=value" lines. None of them holds a line break (or a
// NUL, which the Windows functions take as the end). The section holds no
// "]", which would end its name early; blanks around it are trimmed on both
// sides, so they may stay. The key holds no "=", and once trimmed does not
// start with "[" (a section line) or ";" (a comment); it may be empty. The
// value has no blanks at its ends (the reader trims them) and is not wrapped
// in double quotes (the reader takes those off).
bool WellFormed(u16string_view section, u16string_view key, u16string_view value) {
  const u16string_view breaks(u"\r\n\0", 3);
  if (HasAny(section, breaks) || HasAny(key, breaks) || HasAny(value, breaks)) return false;
  if (HasAny(section, u"]")) return false;
  if (HasAny(key, u"=")) return false;
  const u16string_view k = Trim(key);
  if (!k.empty() && (k.front() == u'[' || k.front() == u';')) return false;
  if (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()))) return false;
  if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"') return false;
  return true;
}

// Lines without their ends; "\r\n", "\r" and "\n" each end one.
std::vector<u16string_view> Lines(u16string_view text) {
  std::vector<u16string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t stop = text.find_first_of(u"\r\n", start);
    if (stop == u16string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, stop - start));
    start = stop + (text.compare(stop, 2, u"\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

u16string AsciiUpper(u16string_view s) {
  u16string upper(s);
  for (char16_t& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return upper;
}

u16string_view NextField(u16string_view& rest) {
  const std::size_t end = rest.find(u'\0');
  const u16string_view field = rest.substr(0, end);
  rest = end == u16string_view::npos ? u16string_view{} : rest.substr(end + 1);
  return field;
}

// ProfileRead into a buffer of exactly the given size, so that the address
// sanitizer sees any write past it.
u16string Read(u16string_view content, u16string_view section, u16string_view key,
               u16string_view defaultValue, std::uint32_t size) {
  std::unique_ptr<char16_t[]> buffer(new char16_t[size]);
  const std::uint32_t count =
      x11::ProfileRead(content, section, key, defaultValue, buffer.get(), size);
  if (size == 0) {
    fuzz::Require(count == 0, "a read into no room gave characters");
    return {};
  }
  fuzz::Require(count < size, "a read filled the buffer without room for its end");
  fuzz::Require(buffer[count] == u'\0', "a read did not end its text");
  return u16string(buffer.get(), count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const u16string input = fuzz::Utf8(std::string_view(reinterpret_cast<const char*>(data), size));
  u16string_view rest = input;
  const u16string_view section = NextField(rest);
  const u16string_view key = NextField(rest);
  const u16string_view value = NextField(rest);
  const u16string_view content = rest;

  // Reading the file as it stands, the buffer's size taken from the input.
  Read(content, section, key, value, static_cast<std::uint32_t>(size % 9));

  const u16string written = x11::ProfileWrite(content, section, key, value);

  // The writer replaces one line or adds some: everything else of the file
  // is still there, in order.
  const std::vector<u16string_view> before = Lines(content);
  const std::vector<u16string_view> after = Lines(written);
  std::size_t same = 0;
  while (same < before.size() && same < after.size() && before[same] == after[same]) ++same;
  std::size_t sameAtEnd = 0;
  const std::size_t room = std::min(before.size(), after.size()) - same;
  while (sameAtEnd < room &&
         before[before.size() - 1 - sameAtEnd] == after[after.size() - 1 - sameAtEnd])
    ++sameAtEnd;
  fuzz::Require(before.size() - same - sameAtEnd <= 1, "the writer lost a line of the file");

  if (!WellFormed(section, key, value)) return 0;
  fuzz::Require(after.size() - same - sameAtEnd <= 2,
                "the writer added more than a section line and an entry");
  const u16string back =
      Read(written, section, key, u"(missing)", static_cast<std::uint32_t>(value.size() + 1));
  fuzz::Require(back == value, "the written value does not read back");
  // Names match without regard to case.
  const u16string shouted = Read(written, AsciiUpper(section), AsciiUpper(key), u"(missing)",
                                 static_cast<std::uint32_t>(value.size() + 1));
  fuzz::Require(shouted == value, "the value does not read back under upper-case names");
  return 0;
}
