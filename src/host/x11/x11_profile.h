// A reader and writer of the settings file (a Windows initialisation file)
// for the X11 host, where there are no Windows profile functions; the test
// doubles stand in for those with it natively. Works on the file's text:
// sections and keys match without regard to case, every other line is kept
// as it stands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace x11 {

// Copies the value into buffer (at most size - 1 characters and a NUL) and
// returns the count copied; a missing section or key gives the default.
std::uint32_t ProfileRead(std::u16string_view content, std::u16string_view section,
                          std::u16string_view key, std::u16string_view defaultValue,
                          char16_t* buffer, std::uint32_t size);

// The file's text with the key set, the section and key added where missing.
std::u16string ProfileWrite(std::u16string_view content, std::u16string_view section,
                            std::u16string_view key, std::u16string_view value);

}  // namespace x11
