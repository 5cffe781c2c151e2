// The re-casing of a path the system cannot give a long form of: word starts
// upper-case, the rest lower-case, nothing else touched.
// Input: UTF-16 text, low byte first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "commands.h"
#include "fuzz_support.h"
#include "host.h"
#include "win32_paths.h"
#include "winapi.h"

namespace {

// ASCII and Latin-1 letters; the rest has no case here.
char16_t Upper(char16_t c) {
  // Each capital lies 32 below its small letter, so 0xE9 becomes 0xC9. 0xF7 is the division sign,
  // and without the exception it would turn into 0xD7, the multiplication sign. 0xFF stays as it
  // is, because its capital, 0x178, lies outside Latin-1.
  if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
    return static_cast<char16_t>(c - 32);
  return c;
}

char16_t Lower(char16_t c) {
  // The same ranges moved down by 32, with 0xD7 left out for the same reason, so Lower undoes
  // every change Upper makes.
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
    return static_cast<char16_t>(c + 32);
  return c;
}

// A letter is one that either mapping moves. 0xDF and 0xFF are moved by neither, so they count as
// having no case and must come through unchanged.
bool HasCase(char16_t c) { return Upper(c) != c || Lower(c) != c; }

// Asked of the character before the one being checked. The backslash is here so that each
// component of a path starts a new word.
bool StartsWord(char16_t c) {
  return c == u' ' || c == u'-' || c == u'(' || c == u'_' || c == u'\\';
}

// No long forms at all, so every path takes the re-casing way. Nothing else
// is called by GetLongFileName.
class NoLongPaths final : public winapi::WinApi {
 public:
  std::int32_t SetWindowPos(winapi::WindowHandle, winapi::WindowHandle, std::int32_t, std::int32_t,
                            std::int32_t, std::int32_t, std::uint32_t) override {
    // An abort counts as a finding, so a call that GetLongFileName newly makes stops the run
    // instead of going on with an invented answer.
    std::abort();
  }
  std::int32_t GetWindowRect(winapi::WindowHandle, winapi::RECT&) override { std::abort(); }
  std::int32_t GetCursorPos(winapi::POINT&) override { std::abort(); }
  std::int32_t SetWindowRgn(winapi::WindowHandle, winapi::RegionHandle, std::int32_t) override {
    std::abort();
  }
  std::int32_t ReleaseCapture() override { std::abort(); }
  std::intptr_t SendMessageA(winapi::WindowHandle, std::uint32_t, std::uintptr_t,
                             std::intptr_t) override {
    std::abort();
  }
  winapi::MonitorHandle MonitorFromRect(const winapi::RECT&, std::uint32_t) override {
    std::abort();
  }
  winapi::RegionHandle CreateRectRgn(std::int32_t, std::int32_t, std::int32_t,
                                     std::int32_t) override {
    std::abort();
  }
  std::int32_t CombineRgn(winapi::RegionHandle, winapi::RegionHandle, winapi::RegionHandle,
                          std::int32_t) override {
    std::abort();
  }
  std::int32_t DeleteObject(winapi::RegionHandle) override { std::abort(); }
  // 0 is how this function reports failure; the buffer is left unwritten.
  std::uint32_t GetLongPathNameW(const char16_t*, char16_t*, std::uint32_t) override { return 0; }
  std::uint32_t GetPrivateProfileStringW(const char16_t*, const char16_t*, const char16_t*,
                                         char16_t*, std::uint32_t, const char16_t*) override {
    std::abort();
  }
  std::int32_t WritePrivateProfileStringW(const char16_t*, const char16_t*, const char16_t*,
                                          const char16_t*) override {
    std::abort();
  }
  std::uint32_t GetLastError() override { std::abort(); }
  // The checks below use the same two mappings, so a mismatch there is about which case a position
  // was given, not about differing case tables.
  char16_t UpperCase(char16_t c) override { return Upper(c); }
  char16_t LowerCase(char16_t c) override { return Lower(c); }
};

class NoHost final : public host::Host {
 public:
  bool PrevInstance() override { std::abort(); }
  language::Text AppPath() override { std::abort(); }
  language::Text AppExeName() override { std::abort(); }
  // Windows names: the re-casing applies.
  char16_t PathSeparator() override { return win32::PathSeparator(); }
  bool IsFullPath(const language::Text&) override { std::abort(); }
  bool PathsIgnoreCase() override { return win32::PathsIgnoreCase(); }
  float ScreenWidth() override { std::abort(); }
  host::Window& CreateForm(const host::WindowSettings&, host::WindowEvents&) override {
    std::abort();
  }
  [[noreturn]] void End() override { std::abort(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const language::Text path = fuzz::ToText(fuzz::Utf16(data, size));
  NoHost noHost;
  NoLongPaths api;
  app::Commands commands(noHost, api);
  const language::Text recased = commands.GetLongFileName(path);

  // Must come before the loop, which indexes both texts by the length of path.
  fuzz::Require(recased.size() == path.size(), "the length changed");
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char16_t before = path[i];
    const char16_t after = recased[i];
    if (!HasCase(before)) {
      fuzz::Require(after == before, "a character without case changed");
    } else if (i == 0 || StartsWord(path[i - 1])) {
      // For "ab-cD" the result must be "Ab-Cd": index 0 has nothing before it and index 3 follows
      // the hyphen.
      fuzz::Require(after == Upper(before), "a word does not start upper-case");
    } else {
      fuzz::Require(after == Lower(before), "a letter inside a word is not lower-case");
    }
  }
  return 0;
}
