// UTF-16 texts as UTF-8 bytes and back, for POSIX file names and file
// contents, losing nothing: a byte that is not part of valid UTF-8 comes in
// as the lone surrogate U+DC00 + byte (U+DC80..U+DCFF) and goes out as that
// byte again, so that any byte string survives FromUtf8 then ToUtf8 exactly.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Pairs become four-byte sequences and U+DC80..U+DCFF the byte they stand
// for. Any other lone surrogate, which no UTF-8 can hold, is written as
// U+FFFD's bytes.
std::string ToUtf8(std::u16string_view text);

// Strict UTF-8: overlong forms, encoded surrogates, code points past
// U+10FFFF and cut sequences are not valid; each of their bytes is escaped
// on its own.
std::u16string FromUtf8(std::string_view bytes);

}  // namespace host
