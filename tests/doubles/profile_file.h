// A reader and writer of Windows initialisation files of the test doubles'
// own, standing in for the Windows profile functions where those are absent.
// Works on the file's text: sections and keys match without regard to case,
// every other line is kept as it stands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace testing_support {

// Copies the value into buffer (at most size - 1 characters and a NUL) and
// returns the count copied; a missing section or key gives the default.
std::uint32_t ProfileRead(std::u16string_view content, std::u16string_view section,
                          std::u16string_view key, std::u16string_view defaultValue,
                          char16_t* buffer, std::uint32_t size);

// The file's text with the key set, the section and key added where missing.
std::u16string ProfileWrite(std::u16string_view content, std::u16string_view section,
                            std::u16string_view key, std::u16string_view value);

}  // namespace testing_support
