#include "x11_profile.h"

#include <algorithm>

#include "utf8.h"

namespace x11 {

namespace {

using std::u16string_view;

constexpr char16_t kByteOrderMark = 0xFEFF;

bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }

u16string_view Trim(u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A letter's small form, the same whatever the locale.
char16_t Fold(char16_t c) {
  auto plus = [c](int n) { return static_cast<char16_t>(c + n); };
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
  if (c == 0x3C2) return 0x3C3;                   // final sigma
  if (c >= 0x410 && c <= 0x42F) return plus(32);  // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return plus(80);
  return c;
}

bool SameName(u16string_view a, u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return x == y || Fold(x) == Fold(y); });
}

// The units the rules are read on, without a decoded copy of a file, which
// may be gigabytes: the text itself, a UTF-16 file's units in its byte order,
// or a UTF-8 file's bytes. Every sign the rules look for (line ends, NUL,
// blanks, ";", "[", "]", "=", quotes) is ASCII, which UTF-8 keeps as one byte
// that no other character's bytes contain, so that lines, names and values
// fall at the same places as in the decoded text; only names and values are
// decoded. Offsets count units; String is what a write's new bytes are.
class TextUnits {
 public:
  using String = std::u16string;
  explicit TextUnits(u16string_view text) : text_(text) {}
  std::size_t size() const { return text_.size(); }
  char16_t operator[](std::size_t i) const { return text_[i]; }
  std::size_t MarkSize() const { return !text_.empty() && text_[0] == kByteOrderMark ? 1 : 0; }
  u16string_view Decode(std::size_t begin, std::size_t end, std::size_t) const {
    return text_.substr(begin, end - begin);
  }
  String Slice(std::size_t begin, std::size_t end) const {
    return String(text_.substr(begin, end - begin));
  }
  static String Encode(u16string_view text) { return String(text); }

 private:
  u16string_view text_;
};

class Utf16Units {
 public:
  using String = std::string;
  Utf16Units(std::string_view bytes, bool littleEndian)
      : bytes_(reinterpret_cast<const unsigned char*>(bytes.data())),
        size_(bytes.size() / 2),
        high_(littleEndian ? 1 : 0) {}
  std::size_t size() const { return size_; }
  char16_t operator[](std::size_t i) const {
    return static_cast<char16_t>(bytes_[2 * i + high_] << 8 | bytes_[2 * i + 1 - high_]);
  }
  std::size_t MarkSize() const { return 1; }  // the mark says the encoding
  std::u16string Decode(std::size_t begin, std::size_t end, std::size_t limit) const {
    std::u16string text;
    for (std::size_t i = begin; i < end && text.size() < limit; ++i) text += (*this)[i];
    return text;
  }
  String Slice(std::size_t begin, std::size_t end) const {
    return String(reinterpret_cast<const char*>(bytes_) + 2 * begin, 2 * (end - begin));
  }
  String Encode(u16string_view text) const {
    String bytes(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
      bytes[2 * i + high_] = static_cast<char>(text[i] >> 8);
      bytes[2 * i + 1 - high_] = static_cast<char>(text[i] & 0xFF);
    }
    return bytes;
  }

 private:
  const unsigned char* bytes_;
  std::size_t size_;
  std::size_t high_;
};

class Utf8Units {
 public:
  using String = std::string;
  explicit Utf8Units(std::string_view bytes) : bytes_(bytes) {}
  std::size_t size() const { return bytes_.size(); }
  char16_t operator[](std::size_t i) const { return static_cast<unsigned char>(bytes_[i]); }
  std::size_t MarkSize() const { return bytes_.starts_with("\xEF\xBB\xBF") ? 3 : 0; }
  // A unit of text takes one to three bytes: the first limit units need no
  // more than three times as many bytes (and one sequence that is cut).
  std::u16string Decode(std::size_t begin, std::size_t end, std::size_t limit) const {
    const std::size_t most = limit < (SIZE_MAX - 4) / 3 ? 3 * limit + 4 : SIZE_MAX;
    std::u16string text = host::FromUtf8(bytes_.substr(begin, std::min(end - begin, most)));
    if (text.size() > limit) text.resize(limit);
    return text;
  }
  String Slice(std::size_t begin, std::size_t end) const {
    return String(bytes_.substr(begin, end - begin));
  }
  static String Encode(u16string_view text) { return host::ToUtf8(text); }

 private:
  std::string_view bytes_;
};

// Whether units [begin, end) are the text wanted, by the test given: a
// name or value of the file far longer than the one wanted is never decoded.
template <class Units, class Test>
bool Matches(const Units& units, std::size_t begin, std::size_t end, u16string_view wanted,
             Test test) {
  if (end - begin > 3 * wanted.size() + 4) return false;  // see Utf8Units::Decode
  const auto decoded = units.Decode(begin, end, wanted.size() + 1);
  return test(u16string_view(decoded), wanted);
}

struct Line {
  std::size_t start;  // offset of its first unit
  std::size_t stop;   // offset of its line end, or of the end of the text
  std::size_t next;   // offset just past its line end
};

// The lines of the units one by one, without a list of them all.
template <class Units>
class Lines {
 public:
  explicit Lines(const Units& units) : units_(units), at_(units.MarkSize()) {}

  bool Next(Line& line) {
    const std::size_t size = units_.size();
    if (at_ >= size) return false;
    std::size_t stop = at_;
    while (stop < size && !IsLineEnd(units_[stop])) ++stop;
    std::size_t next = stop;
    if (next < size) {
      ++next;
      if (units_[stop] == u'\r' && next < size && units_[next] == u'\n') ++next;
    }
    line = {at_, stop, next};
    at_ = next;
    return true;
  }

 private:
  const Units& units_;
  std::size_t at_;
};

// Offsets of units, [begin, end).
struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

struct Parsed {
  enum Kind { kBlank, kComment, kSection, kEntry } kind = kBlank;
  Span name;   // the section's, or the entry's key
  Span value;  // an entry's, blanks taken off, quotes not
};

template <class Units>
Span Trimmed(const Units& units, std::size_t begin, std::size_t end) {
  while (begin != end && IsBlank(units[begin])) ++begin;
  while (end != begin && IsBlank(units[end - 1])) --end;
  return {begin, end};
}

// One pass or so over the line's units, which may be many.
template <class Units>
Parsed Parse(const Units& units, const Line& line) {
  std::size_t end = line.start;
  while (end != line.stop && units[end] != u'\0') ++end;
  const Span text = Trimmed(units, line.start, end);
  if (text.begin == text.end) return {};
  if (units[text.begin] == u';') return {Parsed::kComment, {}, {}};
  if (units[text.begin] == u'[') {
    std::size_t close = text.end;
    while (close != text.begin && units[--close] != u']') {
    }
    if (close != text.begin) return {Parsed::kSection, Trimmed(units, text.begin + 1, close), {}};
  }
  std::size_t equals = text.begin;
  while (equals != text.end && units[equals] != u'=') ++equals;
  if (equals == text.end) return {Parsed::kEntry, text, {}};
  return {Parsed::kEntry, Trimmed(units, text.begin, equals), Trimmed(units, equals + 1, text.end)};
}

template <class Units>
bool IsName(const Units& units, Span name, u16string_view wanted) {
  return Matches(units, name.begin, name.end, wanted, SameName);
}

template <class Units>
Span Unquoted(const Units& units, Span value) {
  if (value.end - value.begin >= 2 && (units[value.begin] == u'"' || units[value.begin] == u'\'') &&
      units[value.end - 1] == units[value.begin])
    return {value.begin + 1, value.end - 1};
  return value;
}

std::uint32_t CopyOut(u16string_view value, char16_t* buffer, std::uint32_t size) {
  if (size == 0) return 0;
  const std::size_t count = std::min<std::size_t>(value.size(), size - 1);
  std::copy_n(value.begin(), count, buffer);
  buffer[count] = u'\0';
  return static_cast<std::uint32_t>(count);
}

template <class Units>
u16string_view FirstLineEnd(const Units& units) {
  for (std::size_t at = 0; at < units.size(); ++at) {
    if (units[at] == u'\n') return u"\n";
    if (units[at] == u'\r')
      return at + 1 < units.size() && units[at + 1] == u'\n' ? u"\r\n" : u"\r";
  }
  return u"\n";
}

template <class Units>
std::uint32_t Read(const Units& units, u16string_view section, u16string_view key,
                   u16string_view defaultValue, char16_t* buffer, std::uint32_t size) {
  section = Trim(section);
  key = Trim(key);
  bool inSection = false;
  Lines lines(units);
  Line line{};
  while (lines.Next(line)) {
    const Parsed parsed = Parse(units, line);
    if (parsed.kind == Parsed::kSection) {
      if (inSection) break;  // the first section of the name was all
      inSection = IsName(units, parsed.name, section);
    } else if (inSection && parsed.kind == Parsed::kEntry && IsName(units, parsed.name, key)) {
      const Span value = Unquoted(units, parsed.value);
      const auto text = units.Decode(value.begin, value.end, size);
      return CopyOut(text, buffer, size);
    }
  }
  while (!defaultValue.empty() && IsBlank(defaultValue.back())) defaultValue.remove_suffix(1);
  return CopyOut(defaultValue, buffer, size);
}

// The splice that sets key, in units: [at, at + length) becomes text.
template <class Units>
struct Splice {
  std::size_t at = 0;
  std::size_t length = 0;
  typename Units::String text;
};

template <class Units>
Splice<Units> Write(const Units& units, u16string_view section, u16string_view key,
                    u16string_view value) {
  const u16string_view lineEnd = FirstLineEnd(units);
  const u16string_view wantedSection = Trim(section);
  const u16string_view wantedKey = Trim(key);
  bool inSection = false;
  Line last{};  // the section's last line that is not blank
  Lines lines(units);
  Line line{};
  while (lines.Next(line)) {
    const Parsed parsed = Parse(units, line);
    if (parsed.kind == Parsed::kSection) {
      if (inSection) break;
      inSection = IsName(units, parsed.name, wantedSection);
      last = line;
    } else if (inSection && parsed.kind == Parsed::kEntry &&
               IsName(units, parsed.name, wantedKey)) {
      auto same = [](u16string_view a, u16string_view b) { return a == b; };
      if (Matches(units, parsed.value.begin, parsed.value.end, value, same)) return {};
      std::u16string entry = u"=";
      entry.append(value);
      return {line.start, line.stop - line.start,
              units.Slice(parsed.name.begin, parsed.name.end) + units.Encode(entry)};
    } else if (inSection && parsed.kind != Parsed::kBlank) {
      last = line;
    }
  }

  std::u16string added;
  if (inSection) {
    if (last.next == last.stop) added.append(lineEnd);  // the file's last line, without an end
    // A lone CR just before an LF would make one line end of the two.
    const bool joins = lineEnd == u"\r" && last.next < units.size() && units[last.next] == u'\n';
    added.append(key).append(u"=").append(value).append(joins ? u"\r\n" : lineEnd);
    return {last.next, 0, units.Encode(added)};
  }
  const std::size_t size = units.size();
  const bool onlyMark = size != 0 && size == units.MarkSize();
  if (size != 0 && !onlyMark && !IsLineEnd(units[size - 1])) added.append(lineEnd);
  added.append(u"[").append(section).append(u"]").append(lineEnd);
  added.append(key).append(u"=").append(value).append(lineEnd);
  return {size, 0, units.Encode(added)};
}

// A file's bytes as units of its encoding, for body(units) and the number
// of bytes a unit takes.
template <class Body>
auto WithUnits(std::string_view bytes, Body body) {
  switch (EncodingOf(bytes)) {
    case SettingsEncoding::kUtf16Le:
      return body(Utf16Units(bytes, true), std::size_t{2});
    case SettingsEncoding::kUtf16Be:
      return body(Utf16Units(bytes, false), std::size_t{2});
    case SettingsEncoding::kUtf8:
      break;
  }
  return body(Utf8Units(bytes), std::size_t{1});
}

}  // namespace

SettingsEncoding EncodingOf(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return SettingsEncoding::kUtf16Le;
  if (bytes.starts_with("\xFE\xFF")) return SettingsEncoding::kUtf16Be;
  return SettingsEncoding::kUtf8;
}

std::u16string DecodeSettings(std::string_view bytes, SettingsEncoding& encoding) {
  encoding = EncodingOf(bytes);
  if (encoding == SettingsEncoding::kUtf8) return host::FromUtf8(bytes);
  const Utf16Units units(bytes, encoding == SettingsEncoding::kUtf16Le);
  return units.Decode(0, units.size(), units.size());
}

std::string EncodeSettings(u16string_view text, SettingsEncoding encoding,
                           std::string_view decoded) {
  if (encoding == SettingsEncoding::kUtf8) return host::ToUtf8(text);
  std::string bytes = Utf16Units({}, encoding == SettingsEncoding::kUtf16Le).Encode(text);
  if (decoded.size() % 2 != 0) bytes += decoded.back();
  return bytes;
}

std::uint32_t ProfileRead(u16string_view content, u16string_view section, u16string_view key,
                          u16string_view defaultValue, char16_t* buffer, std::uint32_t size) {
  return Read(TextUnits(content), section, key, defaultValue, buffer, size);
}

std::u16string ProfileWrite(u16string_view content, u16string_view section, u16string_view key,
                            u16string_view value) {
  Splice<TextUnits> splice = Write(TextUnits(content), section, key, value);
  std::u16string result(content);
  result.replace(splice.at, splice.length, splice.text);
  return result;
}

std::uint32_t ProfileReadFile(std::string_view bytes, u16string_view section, u16string_view key,
                              u16string_view defaultValue, char16_t* buffer, std::uint32_t size) {
  return WithUnits(bytes, [&](const auto& units, std::size_t) {
    return Read(units, section, key, defaultValue, buffer, size);
  });
}

ProfileEdit ProfileWriteFile(std::string_view bytes, u16string_view section, u16string_view key,
                             u16string_view value) {
  return WithUnits(bytes, [&](const auto& units, std::size_t width) {
    auto splice = Write(units, section, key, value);
    return ProfileEdit{splice.at * width, splice.length * width, std::move(splice.text)};
  });
}

}  // namespace x11
