// A stand-in for the Windows functions: records the calls, answers from
// settable values and keeps regions as pixel sets so that shapes can be
// compared exactly. The file functions are those of the host it stands for
// (host_rules.h). In the Windows build they are the real functions. Natively,
// standing for the Linux program, they are the X11 host's
// (host/x11/files/x11_files.h); standing for Windows, the profile functions are the
// X11 host's too on drive Z:, which is the Linux file system as under Wine
// (no other drive or server is there), and GetLongPathNameW answers as
// Windows does: from longPaths, Windows' short names, then from whether the
// file exists. Natively a write lands only below the temp folder, where the
// tests keep their files.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host_rules.h"
#include "text.h"
#include "winapi.h"

namespace testing_support {

using Pixel = std::pair<int, int>;  // x, y
using PixelSet = std::set<Pixel>;

class FakeWinApi : public winapi::WinApi {
 public:
  explicit FakeWinApi(HostRules rules = HostRules::kWindows);
  ~FakeWinApi() override;

  const HostRules rules;

  // What the calls did, one text a call, in order: "SetWindowPos ...".
  std::vector<std::string> calls;

  winapi::RECT windowRect{};
  // Where set, GetWindowRect answers with it instead: the place of a
  // host's window.
  std::function<winapi::RECT()> placeOfWindow;
  winapi::POINT cursorPos{};
  // The screen's monitors in pixels, the primary one first.
  std::vector<winapi::RECT> monitors{{0, 0, 1920, 1080}};
  std::int32_t setWindowRgnResult = 1;
  // GetLongPathNameW is not in the system: calls of it raise Failure,
  // whichever host.
  bool longPathMissing = false;
  // Long forms of Windows' short names, answered before the files are asked.
  std::map<std::u16string, std::u16string> longPaths;

  // Regions: live ones, the rectangles created for them and what the
  // window was given.
  std::map<winapi::RegionHandle, PixelSet> regions;
  std::vector<winapi::RECT> rectangles;  // every CreateRectRgn but the first
  bool windowHasRegion = false;
  PixelSet windowRegion;
  int regionsCreated = 0;

  std::int32_t SetWindowPos(winapi::WindowHandle window, winapi::WindowHandle insertAfter,
                            std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy,
                            std::uint32_t flags) override;
  std::int32_t GetWindowRect(winapi::WindowHandle window, winapi::RECT& rect) override;
  std::int32_t GetCursorPos(winapi::POINT& point) override;
  std::int32_t SetWindowRgn(winapi::WindowHandle window, winapi::RegionHandle region,
                            std::int32_t redraw) override;
  std::int32_t ReleaseCapture() override;
  std::intptr_t SendMessageA(winapi::WindowHandle window, std::uint32_t message,
                             std::uintptr_t wParam, std::intptr_t lParam) override;
  winapi::MonitorHandle MonitorFromRect(const winapi::RECT& rect, std::uint32_t flags) override;
  winapi::RegionHandle CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right,
                                     std::int32_t bottom) override;
  std::int32_t CombineRgn(winapi::RegionHandle destination, winapi::RegionHandle source1,
                          winapi::RegionHandle source2, std::int32_t mode) override;
  std::int32_t DeleteObject(winapi::RegionHandle object) override;
  std::uint32_t GetLongPathNameW(const char16_t* shortPath, char16_t* buffer,
                                 std::uint32_t size) override;
  std::uint32_t GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
                                         const char16_t* defaultValue, char16_t* buffer,
                                         std::uint32_t size, const char16_t* file) override;
  std::int32_t WritePrivateProfileStringW(const char16_t* section, const char16_t* key,
                                          const char16_t* value, const char16_t* file) override;
  // The real one in the Windows build; natively errno, as the X11 host's.
  std::uint32_t GetLastError() override;
  char16_t UpperCase(char16_t c) override;
  char16_t LowerCase(char16_t c) override;

 private:
  bool FileExistsNatively(std::u16string_view path) const;

  winapi::RegionHandle nextRegion_ = 0x1000;
  std::unique_ptr<winapi::WinApi> real_;  // the Windows functions, in the Windows build
};

// UTF-8 of a UTF-16 text and back, for messages and file names; bytes that
// are not UTF-8 survive the round trip (see host/shared/utf8.h).
std::string Narrow(std::u16string_view text);
std::u16string Widen(std::string_view text);

// The line end the profile functions give a new settings file: CRLF on
// Windows, LF on POSIX.
#ifdef _WIN32
inline constexpr std::string_view kNewFileLineEnd = "\r\n";
#else
inline constexpr std::string_view kNewFileLineEnd = "\n";
#endif

// A new settings file of these lines, as the profile functions write it.
std::string NewFileLines(std::initializer_list<std::string_view> lines);

// Reads and writes whole files, for fixtures.
std::string ReadFileBytes(std::u16string_view path);
void WriteFileBytes(std::u16string_view path, const std::string& bytes);
bool FileExists(std::u16string_view path);

// A new empty folder for one test, removed with the object, named as the
// host it stands for names it: natively on drive Z: for Windows.
class TempFolder {
 public:
  explicit TempFolder(std::u16string_view leaf = u"face", HostRules rules = HostRules::kWindows);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // The folder's path with the host's separator at its end.
  const language::Text& path() const { return path_; }

 private:
  language::Text path_;
};

}  // namespace testing_support
