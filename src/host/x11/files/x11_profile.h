// The text rules of a settings file (a Windows initialisation file), as the
// Windows profile functions have them where they matter, on the file's whole
// text. Unlike those functions, which lay the whole file out anew on a write,
// the writer changes or adds only the lines it must and keeps every other one
// unit for unit, line ends included.
//
// Lines end at CRLF, LF or a lone CR; a byte-order mark (U+FEFF) at the very
// start belongs to no line. A line is read up to its first NUL. Blanks are
// space, tab, vertical tab and form feed. Ignoring blanks around it, a line is
//   - blank, or a comment if it starts with ";" (never a key);
//   - a section line if it starts with "[" and holds a "]": the name is what
//     lies between the "[" and the last "]", blanks around it dropped;
//   - otherwise an entry: the key is what comes before its first "=" (the
//     whole line if there is none), the value what follows, both without
//     blanks around them; reading also takes off one pair of quotes around
//     the value, single or double, as GetPrivateProfileString documents.
// Lines before the first section line belong to no section. Section and key
// names match without regard to blanks around them and to case: ASCII,
// Latin-1, Latin Extended-A, Greek (U+0386..U+03A9) and Cyrillic
// (U+0400..U+042F) capitals fold to their small forms, final sigma to sigma;
// no other character folds (not "ß" to "SS", not "I" to a dotless "ı"),
// whatever the locale.
// Only the first section of a name counts, and in it the first entry of a key,
// as in Wine's profile functions: a later section of the same name is never
// looked into.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace x11 {

// A settings file's bytes as text, by its byte-order mark: UTF-16 either way
// round (as Windows' Notepad saves "Unicode"), else UTF-8 with or without its
// mark, a byte that is not UTF-8 kept as itself (host/shared/utf8.h). The
// mark stays in the text. Encoding the text back with the same encoding and
// the bytes it came from gives those bytes (a UTF-16 file's odd last byte,
// which no unit holds, is taken from them).
enum class SettingsEncoding { kUtf8, kUtf16Le, kUtf16Be };
SettingsEncoding EncodingOf(std::string_view bytes);
std::u16string DecodeSettings(std::string_view bytes, SettingsEncoding& encoding);
std::string EncodeSettings(std::u16string_view text, SettingsEncoding encoding,
                           std::string_view decoded);

// Copies the value into buffer (at most size - 1 units and a NUL) and returns
// the count copied. A missing section or key gives the default, without the
// blanks at its end (as GetPrivateProfileString documents), cut the same way.
// A size of 0 copies nothing.
std::uint32_t ProfileRead(std::u16string_view content, std::u16string_view section,
                          std::u16string_view key, std::u16string_view defaultValue,
                          char16_t* buffer, std::uint32_t size);

// The file's text with the key set to value:
//   - the first entry of the key in the first section of the name becomes
//     "key=value", the key spelt as the file has it, the line end kept; if
//     the value it holds already is value, the text is returned unchanged;
//   - a missing key goes after the last line of the section that is not
//     blank;
//   - a missing section goes, as "[section]" and then the entry, at the end
//     of the file, after a line end if the file does not end in one.
// Names and the value are written as given. New lines end with the file's
// first line end ("\n" in a file without one); where that is a lone CR and
// an LF follows the new line, with CRLF, so that the two do not join.
std::u16string ProfileWrite(std::u16string_view content, std::u16string_view section,
                            std::u16string_view key, std::u16string_view value);

// The same on a file's bytes, read in the encoding its mark names, without
// decoding the file: a file of any size takes no more memory than its
// bytes. What ProfileReadFile gives and the bytes ProfileWriteFile's edit
// leaves are those of ProfileRead and ProfileWrite on the decoded text.
std::uint32_t ProfileReadFile(std::string_view bytes, std::u16string_view section,
                              std::u16string_view key, std::u16string_view defaultValue,
                              char16_t* buffer, std::uint32_t size);
// The bytes at [at, at + length) become replacement; none where the file
// holds the value already.
struct ProfileEdit {
  std::size_t at = 0;
  std::size_t length = 0;
  std::string replacement;
  bool none() const { return length == 0 && replacement.empty(); }
};
ProfileEdit ProfileWriteFile(std::string_view bytes, std::u16string_view section,
                             std::u16string_view key, std::u16string_view value);

}  // namespace x11
