// What the desktop tells its programs, read from the texts and bytes it
// publishes (no X connection needed here): the DPI of Xft.dpi and the
// double-click of an XSETTINGS manager.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace x11 {

// The dots per inch an Xft.dpi text asks for; 96 where it gives no
// plausible figure. Desktops offer 100 % to 500 % (Windows at most 480
// dpi): a figure beyond that is taken as 480, one below 24 (a quarter of
// 100 %) as 24, so that a mistyped setting can't ask for gigabytes.
double DotsPerInch(const char* text);
inline constexpr double kMostDotsPerInch = 480;
inline constexpr double kFewestDotsPerInch = 24;

// The double-click settings of an _XSETTINGS_SETTINGS property: the
// integers Net/DoubleClickTime (ms) and Net/DoubleClickDistance (pixels
// either way). A setting that is missing, of another type or out of range
// is left empty; a property that is not well formed gives neither.
struct DesktopDoubleClick {
  std::optional<std::uint32_t> timeMs;
  std::optional<std::int32_t> distance;
};
DesktopDoubleClick ReadXSettings(const unsigned char* data, std::size_t size);

}  // namespace x11
