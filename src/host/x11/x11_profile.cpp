#include "host/x11/x11_profile.h"

#include <algorithm>
#include <vector>

namespace x11 {

namespace {

struct Line {
  std::u16string_view text;  // without its line end
  std::size_t end;           // offset just past its line end
};

std::vector<Line> SplitLines(std::u16string_view content) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t stop = start;
    while (stop < content.size() && content[stop] != u'\r' && content[stop] != u'\n') ++stop;
    std::size_t next = stop;
    if (next < content.size() && content[next] == u'\r') ++next;
    if (next < content.size() && content[next] == u'\n' && (next == stop || content[stop] == u'\r'))
      ++next;
    if (next == stop) ++next;  // lone '\n'
    lines.push_back({content.substr(start, stop - start), std::min(next, content.size())});
    start = next;
  }
  return lines;
}

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return Fold(x) == Fold(y); });
}

// The section name of a "[name]" line, or nullopt-like empty with ok=false.
bool SectionName(std::u16string_view line, std::u16string_view& name) {
  line = Trim(line);
  if (line.empty() || line.front() != u'[') return false;
  const std::size_t close = line.find(u']');
  name = Trim(line.substr(1, close == std::u16string_view::npos ? line.size() - 1 : close - 1));
  return true;
}

bool Entry(std::u16string_view line, std::u16string_view& key, std::u16string_view& value) {
  const std::u16string_view trimmed = Trim(line);
  if (trimmed.empty() || trimmed.front() == u';') return false;
  const std::size_t equals = trimmed.find(u'=');
  if (equals == std::u16string_view::npos) {
    key = trimmed;
    value = {};
    return true;
  }
  key = Trim(trimmed.substr(0, equals));
  value = Trim(trimmed.substr(equals + 1));
  if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
    value = value.substr(1, value.size() - 2);
  return true;
}

std::uint32_t CopyOut(std::u16string_view value, char16_t* buffer, std::uint32_t size) {
  if (size == 0) return 0;
  const std::size_t count = std::min<std::size_t>(value.size(), size - 1);
  std::copy_n(value.begin(), count, buffer);
  buffer[count] = u'\0';
  return static_cast<std::uint32_t>(count);
}

}  // namespace

std::uint32_t ProfileRead(std::u16string_view content, std::u16string_view section,
                          std::u16string_view key, std::u16string_view defaultValue,
                          char16_t* buffer, std::uint32_t size) {
  bool inSection = false;
  for (const Line& line : SplitLines(content)) {
    std::u16string_view name;
    if (SectionName(line.text, name)) {
      inSection = SameName(name, Trim(section));
      continue;
    }
    std::u16string_view k;
    std::u16string_view v;
    if (inSection && Entry(line.text, k, v) && SameName(k, Trim(key)))
      return CopyOut(v, buffer, size);
  }
  return CopyOut(defaultValue, buffer, size);
}

std::u16string ProfileWrite(std::u16string_view content, std::u16string_view section,
                            std::u16string_view key, std::u16string_view value) {
  const std::u16string entry = std::u16string(key) + u"=" + std::u16string(value) + u"\r\n";
  bool inSection = false;
  std::size_t insertAt = std::u16string_view::npos;  // after the section's last line
  std::size_t lineStart = 0;
  for (const Line& line : SplitLines(content)) {
    std::u16string_view name;
    if (SectionName(line.text, name)) {
      if (inSection) break;
      inSection = SameName(name, Trim(section));
      if (inSection) insertAt = line.end;
    } else if (inSection) {
      std::u16string_view k;
      std::u16string_view v;
      if (Entry(line.text, k, v) && SameName(k, Trim(key))) {
        // Keep the key's spelling as the file has it.
        return std::u16string(content.substr(0, lineStart)) + std::u16string(k) + u"=" +
               std::u16string(value) + u"\r\n" + std::u16string(content.substr(line.end));
      }
      if (!Trim(line.text).empty()) insertAt = line.end;
    }
    lineStart = line.end;
  }
  std::u16string result(content);
  if (insertAt != std::u16string_view::npos) {
    std::u16string before = result.substr(0, insertAt);
    if (!before.empty() && before.back() != u'\n' && before.back() != u'\r') before += u"\r\n";
    return before + entry + result.substr(insertAt);
  }
  if (!result.empty() && result.back() != u'\n' && result.back() != u'\r') result += u"\r\n";
  return result + u"[" + std::u16string(section) + u"]\r\n" + entry;
}

}  // namespace x11
