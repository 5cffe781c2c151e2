/*
 * Reads and edits INI-style settings held in memory as UTF-16 text. DecodeSettings turns a file's
 * bytes into that text and EncodeSettings turns it back in the same encoding. In between,
 * ProfileRead and ProfileWrite walk the text with Lines, classify each line with Parse and match
 * names through SameName. A read copies one value into the caller's buffer; a write returns a
 * whole new text in which the other lines keep their exact units. Lines and Parsed hold views into
 * the content, which must outlive them.
 */
#include "x11_profile.h"

#include <algorithm>

#include "utf8.h"

namespace x11 {

namespace {

using std::u16string_view;

// Decoded UTF-16 text keeps its mark as the first unit, so offsets count it and a rewrite carries
// it along.
constexpr char16_t kByteOrderMark = 0xFEFF;

// start <= stop <= next holds, and next equals stop only for a last line without a line end;
// ProfileWrite relies on that.
struct Line {
  std::size_t start;  // offset of its first unit
  std::size_t stop;   // offset of its line end, or of the end of the text
  std::size_t next;   // offset just past its line end
};

bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

// The lines of content one by one, without a list of them all: settings
// files of tens of MiB are read whole. Raw units, for debug builds' sake.
class Lines {
 public:
  explicit Lines(u16string_view content)
      : content_(content), at_(!content.empty() && content[0] == kByteOrderMark ? 1 : 0) {}

  // "a\r\nb" gives {0, 1, 3}, then {3, 4, 4}. A line end at the very end of the text starts no
  // further empty line.
  bool Next(Line& line) {
    const char16_t* const units = content_.data();
    const std::size_t size = content_.size();
    if (at_ >= size) return false;
    std::size_t stop = at_;
    while (stop < size && units[stop] != u'\r' && units[stop] != u'\n') ++stop;
    std::size_t next = stop;
    if (next < size) {
      ++next;
      if (units[stop] == u'\r' && next < size && units[next] == u'\n') ++next;
    }
    line = {at_, stop, next};
    at_ = next;
    return true;
  }

 private:
  u16string_view content_;
  std::size_t at_;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }

u16string_view Trim(u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A letter's small form, the same whatever the locale.
char16_t Fold(char16_t c) {
  auto plus = [c](int n) { return static_cast<char16_t>(c + n); };
  // Each unit maps to exactly one unit, so folding never changes a name's length, which SameName
  // needs. Units outside the ranges below, such as the dotted capital I (0x130), stay as they are.
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? plus(32) : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return plus(32);  // Latin-1, not the sign ×
  if (c == 0x178) return 0xFF;                               // Ÿ
  // Latin Extended-A: capitals on even units, then on odd ones, then even.
  if ((c >= 0x100 && c <= 0x12F) || (c >= 0x132 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
    return (c % 2 == 0) ? plus(1) : c;
  if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c % 2 == 1) ? plus(1) : c;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return plus(32);  // Greek
  if (c == 0x386) return 0x3AC;                                 // with tonos
  if (c >= 0x388 && c <= 0x38A) return plus(37);
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return plus(63);
  // Capital sigma folds to 0x3C3 as well, so all three sigmas match.
  if (c == 0x3C2) return 0x3C3;                   // final sigma
  if (c >= 0x410 && c <= 0x42F) return plus(32);  // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return plus(80);
  return c;
}

bool SameName(u16string_view a, u16string_view b) {
  // The sizes are compared first because std::equal takes b's length from a.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return x == y || Fold(x) == Fold(y); });
}

struct Parsed {
  enum Kind { kBlank, kComment, kSection, kEntry } kind = kBlank;
  u16string_view name;   // the section's, or the entry's key
  u16string_view value;  // an entry's, blanks taken off, quotes not
};

u16string_view View(const char16_t* begin, const char16_t* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

// One pass or so over the line's units, which may be many.
Parsed Parse(u16string_view line) {
  const char16_t* begin = line.data();
  const char16_t* end = begin;
  // A NUL ends the line's meaning early: what follows it is in neither name nor value, though the
  // line still runs to its line end for ProfileWrite.
  const char16_t* const stop = begin + line.size();
  while (end != stop && *end != u'\0') ++end;
  while (begin != end && IsBlank(*begin)) ++begin;
  while (end != begin && IsBlank(end[-1])) --end;
  if (begin == end) return {};
  if (*begin == u';') return {Parsed::kComment, {}, {}};
  if (*begin == u'[') {
    // Searches backwards, so the last bracket closes the name: "[a]b] x" names "a]b". If there is
    // none, close ends on begin and the line is taken as an entry, not a section.
    const char16_t* close = end;
    while (close != begin && *--close != u']') {
    }
    if (close != begin) return {Parsed::kSection, Trim(View(begin + 1, close)), {}};
  }
  // The first equals sign splits the line: "a=b=c" has key "a" and value "b=c".
  const char16_t* equals = begin;
  while (equals != end && *equals != u'=') ++equals;
  // A key without an equals sign is still an entry, so ProfileRead finds it and returns an empty
  // value instead of the default.
  if (equals == end) return {Parsed::kEntry, View(begin, end), {}};
  return {Parsed::kEntry, Trim(View(begin, equals)), Trim(View(equals + 1, end))};
}

u16string_view Unquoted(u16string_view value) {
  // Takes off one matching pair only. The size check keeps a single quote character from counting
  // as both ends.
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// size counts the terminator, the result does not: "abcdef" into a size of 4 stores "abc" and
// returns 3. With size 0 the buffer isn't touched, and size - 1 can't wrap.
std::uint32_t CopyOut(u16string_view value, char16_t* buffer, std::uint32_t size) {
  if (size == 0) return 0;
  const std::size_t count = std::min<std::size_t>(value.size(), size - 1);
  std::copy_n(value.begin(), count, buffer);
  buffer[count] = u'\0';
  return static_cast<std::uint32_t>(count);
}

u16string_view FirstLineEnd(u16string_view content) {
  const std::size_t at = content.find_first_of(u"\r\n");
  // Text without any line end gets LF.
  if (at == u16string_view::npos || content[at] == u'\n') return u"\n";
  return content.compare(at, 2, u"\r\n") == 0 ? u"\r\n" : u"\r";
}

}  // namespace

std::u16string DecodeSettings(std::string_view bytes, SettingsEncoding& encoding) {
  encoding = SettingsEncoding::kUtf8;
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
    encoding = SettingsEncoding::kUtf16Le;
  if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
    encoding = SettingsEncoding::kUtf16Be;
  if (encoding == SettingsEncoding::kUtf8) return host::FromUtf8(bytes);
  // Index of the high byte within each pair. For FF FE 41 00 it is 1, which gives 0xFEFF, then
  // 0x0041.
  const std::size_t high = encoding == SettingsEncoding::kUtf16Le ? 1 : 0;
  // An odd last byte has no unit here; EncodeSettings puts it back.
  std::u16string text(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Through unsigned char, since a negative char would spread its sign bits over the high byte.
    text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i + high]) << 8 |
                                    static_cast<unsigned char>(bytes[2 * i + 1 - high]));
  }
  return text;
}

// decoded must be the bytes the text came from: only there can the odd last byte be found.
std::string EncodeSettings(u16string_view text, SettingsEncoding encoding,
                           std::string_view decoded) {
  if (encoding == SettingsEncoding::kUtf8) return host::ToUtf8(text);
  const std::size_t high = encoding == SettingsEncoding::kUtf16Le ? 1 : 0;
  std::string bytes(text.size() * 2, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i + high] = static_cast<char>(text[i] >> 8);
    bytes[2 * i + 1 - high] = static_cast<char>(text[i] & 0xFF);
  }
  if (decoded.size() % 2 != 0) bytes += decoded.back();
  return bytes;
}

std::uint32_t ProfileRead(u16string_view content, u16string_view section, u16string_view key,
                          u16string_view defaultValue, char16_t* buffer, std::uint32_t size) {
  section = Trim(section);
  key = Trim(key);
  bool inSection = false;
  Lines lines(content);
  Line line{};
  while (lines.Next(line)) {
    const Parsed parsed = Parse(content.substr(line.start, line.stop - line.start));
    if (parsed.kind == Parsed::kSection) {
      if (inSection) break;  // the first section of the name was all
      inSection = SameName(parsed.name, section);
    } else if (inSection && parsed.kind == Parsed::kEntry && SameName(parsed.name, key)) {
      // The first matching entry wins; later duplicates are not looked at.
      return CopyOut(Unquoted(parsed.value), buffer, size);
    }
  }
  while (!defaultValue.empty() && IsBlank(defaultValue.back())) defaultValue.remove_suffix(1);
  return CopyOut(defaultValue, buffer, size);
}

std::u16string ProfileWrite(u16string_view content, u16string_view section, u16string_view key,
                            u16string_view value) {
  const u16string_view lineEnd = FirstLineEnd(content);
  const u16string_view wantedSection = Trim(section);
  const u16string_view wantedKey = Trim(key);
  bool inSection = false;
  // A new entry goes after this line, so blank lines that part the section from the next one stay
  // below it.
  Line last{};  // the section's last line that is not blank
  Lines lines(content);
  Line line{};
  while (lines.Next(line)) {
    const Parsed parsed = Parse(content.substr(line.start, line.stop - line.start));
    if (parsed.kind == Parsed::kSection) {
      if (inSection) break;
      inSection = SameName(parsed.name, wantedSection);
      // The header itself is the place to insert after when the section has no entries.
      last = line;
    } else if (inSection && parsed.kind == Parsed::kEntry && SameName(parsed.name, wantedKey)) {
      // Compared with quotes still on, so changing only the quotes counts as a change. An equal
      // value returns the content untouched, spacing included.
      if (parsed.value == value) return std::u16string(content);
      std::u16string result(content.substr(0, line.start));
      // Keeps the key's spelling from the file, but drops blanks around it and the equals sign.
      // The old line end follows from line.stop.
      result.append(parsed.name).append(u"=").append(value);
      result.append(content.substr(line.stop));
      return result;
    } else if (inSection && parsed.kind != Parsed::kBlank) {
      last = line;
    }
  }

  std::u16string result;
  // Still true when the loop stopped at the next header, so this covers a section anywhere in the
  // text.
  if (inSection) {
    result.assign(content.substr(0, last.next));
    if (last.next == last.stop) result.append(lineEnd);  // the file's last line, without an end
    // A lone CR just before an LF would make one line end of the two.
    const bool joins =
        lineEnd == u"\r" && last.next < content.size() && content[last.next] == u'\n';
    // With "a=1\r[s]\n\n" the first line end is CR and an LF follows the insertion point. Writing
    // "k=v\r" would swallow that blank line; "k=v\r\n" keeps it.
    result.append(key).append(u"=").append(value).append(joins ? u"\r\n" : lineEnd);
    result.append(content.substr(last.next));
    return result;
  }
  result.assign(content);
  // After a lone byte order mark the section starts on the first line, as in an empty text,
  // without a line end before it.
  const bool onlyMark = result.size() == 1 && result[0] == kByteOrderMark;
  if (!result.empty() && !onlyMark && !IsLineEnd(result.back())) result.append(lineEnd);
  result.append(u"[").append(section).append(u"]").append(lineEnd);
  result.append(key).append(u"=").append(value).append(lineEnd);
  return result;
}

}  // namespace x11
