// The settings file's text rules (host/x11/files/x11_profile.h) on the bytes of a
// file as the POSIX profile functions read it: any file and any names must
// neither crash the reader and writer nor change a line of the file beyond
// the one entry written, and a well-formed entry written must read back.
// Input: section, key and value, each ended by a NUL byte, in UTF-8 (a stray
// byte stands for its Latin-1 character); then the file's bytes, decoded as
// the file functions decode them (UTF-16 after its byte-order mark, else
// UTF-8, a byte that is not UTF-8 kept as itself); the reader and writer on
// the file's undecoded bytes must find and leave what they do on the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "x11_profile.h"

namespace {

using std::u16string;
using std::u16string_view;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }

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
// NUL, where the reader cuts a line). The section may hold "]": its name ends
// at the line's last one; blanks around it are trimmed on both sides, so
// they may stay. The key holds no "=", and once trimmed does not start with
// "[" (a section line) or ";" (a comment); it may be empty. The value has no
// blanks at its ends (the reader trims them) and is not wrapped in a pair of
// quotes, single or double (the reader takes those off).
bool WellFormed(u16string_view section, u16string_view key, u16string_view value) {
  const u16string_view breaks(u"\r\n\0", 3);
  if (HasAny(section, breaks) || HasAny(key, breaks) || HasAny(value, breaks)) return false;
  if (HasAny(key, u"=")) return false;
  const u16string_view k = Trim(key);
  if (!k.empty() && (k.front() == u'[' || k.front() == u';')) return false;
  if (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()))) return false;
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front())
    return false;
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

// Lines with their ends, as bytes on disk.
std::vector<std::string_view> LinesWithEnds(std::string_view bytes) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t stop = bytes.find_first_of("\r\n", start);
    if (stop == std::string_view::npos) {
      stop = bytes.size();
    } else {
      stop += bytes.compare(stop, 2, "\r\n") == 0 ? 2 : 1;
    }
    lines.push_back(bytes.substr(start, stop - start));
    start = stop;
  }
  return lines;
}

// How many lines of before are not at the start or the end of after.
template <typename Line>
std::size_t LinesNotKept(const std::vector<Line>& before, const std::vector<Line>& after,
                         std::size_t& added) {
  std::size_t same = 0;
  while (same < before.size() && same < after.size() && before[same] == after[same]) ++same;
  std::size_t sameAtEnd = 0;
  const std::size_t room = std::min(before.size(), after.size()) - same;
  while (sameAtEnd < room &&
         before[before.size() - 1 - sameAtEnd] == after[after.size() - 1 - sameAtEnd])
    ++sameAtEnd;
  added = after.size() - same - sameAtEnd;
  return before.size() - same - sameAtEnd;
}

// The line ends of a text, in order.
std::vector<u16string_view> LineEnds(u16string_view text) {
  std::vector<u16string_view> ends;
  for (std::size_t at = text.find_first_of(u"\r\n"); at != u16string_view::npos;
       at = text.find_first_of(u"\r\n", at + ends.back().size()))
    ends.push_back(text.substr(at, text.compare(at, 2, u"\r\n") == 0 ? 2 : 1));
  return ends;
}

// Whether after has every line end of before, in order and as it was, and
// only ends like fresh besides (or CRLF for a lone CR: one that an LF
// follows); counts those.
bool LineEndsKept(u16string_view before, u16string_view after, u16string_view fresh,
                  std::size_t& added) {
  const std::vector<u16string_view> old = LineEnds(before);
  std::size_t matched = 0;
  added = 0;
  for (const u16string_view end : LineEnds(after)) {
    if (matched < old.size() && end == old[matched]) {
      ++matched;
    } else if (end == fresh || (fresh == u"\r" && end == u"\r\n")) {
      ++added;
    } else {
      return false;
    }
  }
  return matched == old.size();
}

// Capitals of ASCII and Latin-1, which the names match without regard to.
u16string Upper(u16string_view s) {
  u16string upper(s);
  for (char16_t& c : upper) {
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
      c = static_cast<char16_t>(c - 32);
    } else if (c == 0xFF) {
      c = 0x178;
    }
  }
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
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t at = 0;  // just past the value's NUL
  for (int field = 0; field < 3 && at != std::string_view::npos; ++field) {
    at = bytes.find('\0', at);
    if (at != std::string_view::npos) ++at;
  }
  const std::string_view fileBytes = at == std::string_view::npos ? "" : bytes.substr(at);
  const u16string names = fuzz::Utf8(bytes.substr(0, bytes.size() - fileBytes.size()));
  u16string_view rest = names;
  const u16string_view section = NextField(rest);
  const u16string_view key = NextField(rest);
  const u16string_view value = NextField(rest);
  x11::SettingsEncoding encoding{};
  const u16string content = x11::DecodeSettings(fileBytes, encoding);
  fuzz::Require(x11::EncodeSettings(content, encoding, fileBytes) == fileBytes,
                "the file's bytes did not come back");

  // Reading the file as it stands, the buffer's size taken from the input.
  Read(content, section, key, value, static_cast<std::uint32_t>(size % 9));

  const u16string written = x11::ProfileWrite(content, section, key, value);

  // The writer replaces one line or adds some: everything else of the file
  // is still there, in order, and on disk every other line keeps its bytes
  // and its line end.
  std::size_t added = 0;
  fuzz::Require(LinesNotKept(Lines(content), Lines(written), added) <= 1,
                "the writer lost a line of the file");
  const std::string writtenBytes = x11::EncodeSettings(written, encoding, fileBytes);

  // The same on the file's bytes, undecoded, as the file functions use them.
  const x11::ProfileEdit edit = x11::ProfileWriteFile(fileBytes, section, key, value);
  fuzz::Require(edit.at + edit.length <= fileBytes.size(), "an edit beyond the file");
  std::string edited(fileBytes);
  edited.replace(edit.at, edit.length, edit.replacement);
  fuzz::Require(edited == writtenBytes, "the file's bytes were written otherwise than its text");
  fuzz::Require(edit.none() == (written == content), "an edit that changes nothing, or none");
  for (const std::uint32_t room : {0u, 1u, 3u, 64u}) {
    std::unique_ptr<char16_t[]> buffer(new char16_t[room + 1]);
    const std::uint32_t count =
        x11::ProfileReadFile(fileBytes, section, key, value, buffer.get(), room);
    fuzz::Require(u16string(buffer.get(), room == 0 ? 0 : count) ==
                      (room == 0 ? u16string() : Read(content, section, key, value, room)),
                  "the file's bytes read otherwise than its text");
  }
  std::size_t addedOnDisk = 0;
  if (encoding == x11::SettingsEncoding::kUtf8) {
    fuzz::Require(
        LinesNotKept(LinesWithEnds(fileBytes), LinesWithEnds(writtenBytes), addedOnDisk) <= 1,
        "the writer changed the bytes of more than one line");
  } else {
    // UTF-16 on disk: the same text, the mark and any odd last byte kept.
    x11::SettingsEncoding again{};
    fuzz::Require(x11::DecodeSettings(writtenBytes, again) == written && again == encoding,
                  "a UTF-16 file did not keep its encoding");
    fuzz::Require(writtenBytes.size() % 2 == fileBytes.size() % 2 &&
                      (fileBytes.size() % 2 == 0 || writtenBytes.back() == fileBytes.back()),
                  "a UTF-16 file's odd last byte was lost");
  }

  // A byte-order mark before the file changes nothing else.
  const u16string_view mark = u"\ufeff";
  if (content.empty() || content[0] != mark[0]) {
    const u16string marked = u16string(mark) + content;
    fuzz::Require(x11::ProfileWrite(marked, section, key, value) == u16string(mark) + written,
                  "a byte-order mark changed what the writer did");
    fuzz::Require(Read(marked, section, key, u"", 64) == Read(content, section, key, u"", 64),
                  "a byte-order mark changed what the reader found");
  }

  if (!WellFormed(section, key, value)) return 0;
  fuzz::Require(added <= 2, "the writer added more than a section line and an entry");
  const u16string back =
      Read(written, section, key, u"(missing)", static_cast<std::uint32_t>(value.size() + 1));
  fuzz::Require(back == value, "the written value does not read back");
  // Names match without regard to case.
  const u16string shouted = Read(written, Upper(section), Upper(key), u"(missing)",
                                 static_cast<std::uint32_t>(value.size() + 1));
  fuzz::Require(shouted == value, "the value does not read back under upper-case names");
  fuzz::Require(x11::ProfileWrite(written, section, key, value) == written,
                "writing the value that is there changed the file");
  // New lines end with the file's first line end, or with LF.
  const std::vector<u16string_view> ends = LineEnds(content);
  std::size_t newEnds = 0;
  fuzz::Require(
      LineEndsKept(content, written, ends.empty() ? u"\n" : ends.front(), newEnds) && newEnds <= 3,
      "the writer changed a line end or ended a new line otherwise");
  return 0;
}
