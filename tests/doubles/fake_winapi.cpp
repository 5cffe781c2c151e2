/*
 * Answers the program's Windows calls without a desktop, while the file calls work on real files.
 * Window calls are recorded as text and answered from public fields; regions live in a map from
 * handle to pixels until they are deleted or handed to the window. In the Windows build real_
 * serves the file and letter case functions; natively it stays null and paths are first translated
 * by the host's rules. The helpers at the end make, read and remove the files that tests work on,
 * using the same path translation.
 */
#include "fake_winapi.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "failure.h"
#include "monitors.h"
#include "utf8.h"

#ifdef _WIN32
#include "win32_api.h"
#else
#include "x11_files.h"
#endif

namespace testing_support {

namespace fs = std::filesystem;

namespace {

// Natively, Windows paths on drive Z: name the Linux file system, as under
// Wine, so that tests use the same paths in both builds.
#ifndef _WIN32
bool OnDriveZ(std::u16string_view path) {
  // The backslash is required: "Z:/a" and "Z:a" do not count as paths on the drive.
  return path.starts_with(u"Z:\\") || path.starts_with(u"z:\\");
}

// Turns "Z:\tmp\a.ini" into "/tmp/a.ini". Other text comes back unchanged, so ToPath can take
// native paths as well.
std::u16string NativePath(std::u16string_view text) {
  std::u16string path(text);
  if (OnDriveZ(path)) {
    path.erase(0, 2);
    std::replace(path.begin(), path.end(), u'\\', u'/');
  }
  return path;
}

bool IsBelowTempFolder(std::u16string_view path) {
  std::u16string temp = Widen(fs::temp_directory_path().string());
  while (temp.ends_with(u'/')) temp.pop_back();
  // Exactly one slash ends the prefix, so with a temp folder "/tmp" the path "/tmpx/a" does not
  // match. The search for "/../" turns away paths such as "/tmp/../etc/a", which match the prefix
  // but lead out of the folder.
  temp += u'/';
  return path.starts_with(temp) && path.find(u"/../") == std::u16string_view::npos;
}

// The file a path of the host names natively, if any: standing for Windows
// only drive Z: is there.
std::optional<std::u16string> NativeFile(HostRules rules, std::u16string_view path) {
  if (rules == HostRules::kPosix) return std::u16string(path);
  if (!OnDriveZ(path)) return std::nullopt;
  return NativePath(path);
}
#endif

fs::path ToPath(std::u16string_view text) {
#ifdef _WIN32
  return fs::path(text);
#else
  return fs::path(Narrow(NativePath(text)));
#endif
}

std::string Describe(const char* name, std::initializer_list<long long> values) {
  std::ostringstream out;
  out << name;
  for (long long v : values) out << ' ' << v;
  return out.str();
}

}  // namespace

// Whether real_ is set decides later which way GetLongPathNameW, UpperCase and LowerCase go.
FakeWinApi::FakeWinApi(HostRules hostRules) : rules(hostRules) {
#ifdef _WIN32
  if (rules != HostRules::kWindows) language::Fail("not a Windows host");
  real_ = std::make_unique<win32::Win32Api>();
#endif
}

FakeWinApi::~FakeWinApi() = default;

std::int32_t FakeWinApi::SetWindowPos(winapi::WindowHandle window, winapi::WindowHandle insertAfter,
                                      std::int32_t x, std::int32_t y, std::int32_t cx,
                                      std::int32_t cy, std::uint32_t flags) {
  // Only recorded: neither windowRect nor a window of the host moves. The second handle passes
  // through a signed type so that a special value such as -1 keeps its sign in the text.
  calls.push_back(Describe(
      "SetWindowPos",
      {static_cast<long long>(window),
       static_cast<long long>(static_cast<std::intptr_t>(insertAfter)), x, y, cx, cy, flags}));
  return 1;
}

std::int32_t FakeWinApi::GetWindowRect(winapi::WindowHandle window, winapi::RECT& rect) {
  calls.push_back(Describe("GetWindowRect", {static_cast<long long>(window)}));
  // Under ProgramOnDoubles the function reads the host's window, so CreateForm must have made one
  // before this call.
  rect = placeOfWindow ? placeOfWindow() : windowRect;
  return 1;
}

std::int32_t FakeWinApi::GetCursorPos(winapi::POINT& point) {
  calls.push_back("GetCursorPos");
  point = cursorPos;
  return 1;
}

std::int32_t FakeWinApi::SetWindowRgn(winapi::WindowHandle window, winapi::RegionHandle region,
                                      std::int32_t redraw) {
  calls.push_back(Describe("SetWindowRgn", {static_cast<long long>(window), redraw}));
  // As on Windows, a failed call leaves the region with the caller: it stays in regions and still
  // has to be deleted.
  if (setWindowRgnResult == 0) return 0;
  const auto found = regions.find(region);
  windowHasRegion = true;
  windowRegion = found == regions.end() ? PixelSet{} : found->second;
  if (found != regions.end()) regions.erase(found);  // the window owns it now
  return setWindowRgnResult;
}

std::int32_t FakeWinApi::ReleaseCapture() {
  calls.push_back("ReleaseCapture");
  return 1;
}

std::intptr_t FakeWinApi::SendMessageA(winapi::WindowHandle window, std::uint32_t message,
                                       std::uintptr_t wParam, std::intptr_t lParam) {
  calls.push_back(Describe("SendMessageA", {static_cast<long long>(window), message,
                                            static_cast<long long>(wParam), lParam}));
  // No message is delivered; a test that wants the effect of a drag moves the window itself with
  // MoveTo.
  return 0;
}

winapi::MonitorHandle FakeWinApi::MonitorFromRect(const winapi::RECT& rect, std::uint32_t flags) {
  calls.push_back(
      Describe("MonitorFromRect", {rect.left, rect.top, rect.right, rect.bottom, flags}));
  return host::MonitorFromRect(monitors, rect, flags);
}

winapi::RegionHandle FakeWinApi::CreateRectRgn(std::int32_t left, std::int32_t top,
                                               std::int32_t right, std::int32_t bottom) {
  ++regionsCreated;
  // Handles count upwards and are not reused, so one that was deleted cannot come to name a newer
  // region.
  const winapi::RegionHandle handle = nextRegion_++;
  PixelSet& pixels = regions[handle];
  // Right and bottom are exclusive: the rectangle 2, 3, 5, 4 holds the pixels (2,3), (3,3) and
  // (4,3). Where right is not beyond left, or bottom not beyond top, the region is empty.
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) pixels.insert({x, y});
  if (regionsCreated > 1) rectangles.push_back({left, top, right, bottom});
  return handle;
}

std::int32_t FakeWinApi::CombineRgn(winapi::RegionHandle destination, winapi::RegionHandle source1,
                                    winapi::RegionHandle source2, std::int32_t mode) {
  if (mode != winapi::RGN_OR || !regions.count(destination) || !regions.count(source1) ||
      !regions.count(source2))
    return 0;  // ERROR
  // Adding to a region in place moves its pixels instead of copying them, which matters when a
  // shape is built up from many rectangles. The destination gets its pixels back below. It may
  // also be source2, as that is read before the destination is overwritten.
  PixelSet merged = destination == source1 ? std::move(regions[source1]) : regions[source1];
  merged.insert(regions[source2].begin(), regions[source2].end());
  // Asked before the move, after which the content of merged is no longer defined.
  const bool empty = merged.empty();
  regions[destination] = std::move(merged);
  return empty ? 1 : 3;  // NULLREGION or COMPLEXREGION
}

std::int32_t FakeWinApi::DeleteObject(winapi::RegionHandle object) {
  // Gives 0 for a region that was already deleted or that the window has taken over.
  return regions.erase(object) ? 1 : 0;
}

std::uint32_t FakeWinApi::GetLongPathNameW(const char16_t* shortPath, char16_t* buffer,
                                           std::uint32_t size) {
  if (longPathMissing) language::Fail("GetLongPathNameW missing");
#ifndef _WIN32
  if (rules == HostRules::kPosix) return x11::GetLongPathName(shortPath, buffer, size);
#endif
  // An entry in longPaths wins even over the real function. Without one, a file that exists counts
  // as its own long form, and any other path gives 0.
  const auto answer = longPaths.find(shortPath);
  if (answer == longPaths.end() && real_ != nullptr)
    return real_->GetLongPathNameW(shortPath, buffer, size);
  std::u16string result;
  if (answer != longPaths.end()) {
    result = answer->second;
  } else if (FileExistsNatively(shortPath)) {
    result = shortPath;
  } else {
    return 0;
  }
  // The two results differ by the NUL: for a text of 3 characters, a size of 3 returns 4 and
  // leaves the buffer alone, while a size of 4 copies it and returns 3.
  if (result.size() + 1 > size) return static_cast<std::uint32_t>(result.size() + 1);
  std::copy(result.begin(), result.end(), buffer);
  buffer[result.size()] = u'\0';
  return static_cast<std::uint32_t>(result.size());
}

bool FakeWinApi::FileExistsNatively(std::u16string_view path) const {
#ifdef _WIN32
  return FileExists(path);
#else
  const std::optional<std::u16string> file = NativeFile(rules, path);
  std::error_code error;
  // The overload with an error code answers false where the file system reports an error, instead
  // of throwing.
  return file && fs::exists(fs::path(Narrow(*file)), error);
#endif
}

std::uint32_t FakeWinApi::GetPrivateProfileStringW(const char16_t* section, const char16_t* key,
                                                   const char16_t* defaultValue, char16_t* buffer,
                                                   std::uint32_t size, const char16_t* file) {
  calls.push_back("GetPrivateProfileStringW " + Narrow(section) + " " + Narrow(key));
#ifdef _WIN32
  return real_->GetPrivateProfileStringW(section, key, defaultValue, buffer, size, file);
#else
  // A file that is not there gives the default.
  const std::optional<std::u16string> native = NativeFile(rules, file);
  // The null name stands for a path that has no native file, such as one on drive C:.
  return x11::GetPrivateProfileString(section, key, defaultValue, buffer, size,
                                      native ? native->c_str() : nullptr);
#endif
}

std::int32_t FakeWinApi::WritePrivateProfileStringW(const char16_t* section, const char16_t* key,
                                                    const char16_t* value, const char16_t* file) {
  calls.push_back("WritePrivateProfileStringW " + Narrow(section) + " " + Narrow(key) + " " +
                  Narrow(value));
#ifdef _WIN32
  return real_->WritePrivateProfileStringW(section, key, value, file);
#else
  // Cleared so that GetLastError does not report an error from before this call when one of the
  // early returns is taken.
  errno = 0;
  const std::optional<std::u16string> native = NativeFile(rules, file);
  if (!native) return 0;  // no such drive or server
  // Tests write only to folders of their own: a faulty path rule is not to
  // write into the system.
  if (!IsBelowTempFolder(*native)) return 0;
  return x11::WritePrivateProfileString(section, key, value, native->c_str());
#endif
}

std::uint32_t FakeWinApi::GetLastError() {
#ifdef _WIN32
  return real_->GetLastError();
#else
  // Holds only straight after the failed call, since other library calls may change errno.
  return static_cast<std::uint32_t>(errno);
#endif
}

// Latin-1 letters are enough for the tests.
char16_t FakeWinApi::UpperCase(char16_t c) {
  if (real_ != nullptr) return real_->UpperCase(c);
  // In Latin-1 the capitals lie 32 below: 0xE9 becomes 0xC9. 0xF7 is the division sign, and 0xDF
  // and 0xFF have no capital within Latin-1, so these three stay as they are.
  if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
    return static_cast<char16_t>(c - 32);
  return c;
}

char16_t FakeWinApi::LowerCase(char16_t c) {
  if (real_ != nullptr) return real_->LowerCase(c);
  // The mirror of UpperCase: 0xC9 becomes 0xE9, while the multiplication sign 0xD7 stays.
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
    return static_cast<char16_t>(c + 32);
  return c;
}

std::string Narrow(std::u16string_view text) { return host::ToUtf8(text); }

std::u16string Widen(std::string_view text) { return host::FromUtf8(text); }

std::string NewFileLines(std::initializer_list<std::string_view> lines) {
  std::string file;
  // The last line gets its line end too; no lines give an empty text.
  for (const std::string_view line : lines) file.append(line).append(kNewFileLineEnd);
  return file;
}

std::string ReadFileBytes(std::u16string_view path) {
  // Binary, so that line ends arrive as they stand in the file. A missing file reads as empty;
  // FileExists tells the two apart.
  std::ifstream in(ToPath(path), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFileBytes(std::u16string_view path, const std::string& bytes) {
  // Replaces the whole content. The folder must be there already, as the stream creates only the
  // file.
  std::ofstream out(ToPath(path), std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool FileExists(std::u16string_view path) {
  std::error_code error;
  // Goes by the path alone, not by a host's rules, and is true for folders as well.
  return fs::exists(ToPath(path), error);
}

TempFolder::TempFolder(std::u16string_view leaf, HostRules rules) {
  static std::atomic<int> counter{0};
  const fs::path base =
      fs::temp_directory_path() /
      ("face-test-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter++));
  // The leaf must be a single folder name, because the destructor finds the base by going up a
  // fixed number of steps.
  const fs::path folder = base / ToPath(leaf);
  fs::create_directories(folder);
#ifdef _WIN32
  if (rules != HostRules::kWindows) language::Fail("not a Windows host");
  const std::u16string path = folder.u16string() + u"\\";
#else
  if (rules == HostRules::kPosix) {
    const std::u16string posix = Widen(folder.string()) + u"/";
    path_ = language::Text(posix.data(), posix.size());
    return;
  }
  // The reverse of NativePath: "/tmp/a" becomes "Z:\tmp\a".
  std::string windows = "Z:" + folder.string();
  std::replace(windows.begin(), windows.end(), '/', '\\');
  const std::u16string path = Widen(windows) + u"\\";
#endif
  path_ = language::Text(path.data(), path.size());
}

TempFolder::~TempFolder() {
  std::error_code error;
  // The first step up only drops the separator at the end, the second drops the leaf, so the base
  // goes with everything in it. The error code keeps a failed removal from throwing out of the
  // destructor.
  fs::remove_all(ToPath(path_).parent_path().parent_path(), error);
}

}  // namespace testing_support
