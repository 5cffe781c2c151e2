/*
 * Formats one line about a skipped statement into a caller's buffer, and decides from a setting's
 * text whether such lines are wanted. TraceLine turns away buffers under two bytes and appends the
 * parts through a LineWriter, which drops what does not fit, so that End can still finish the
 * line.
 */
#include "trace.h"

#include <cstdint>

namespace host {

namespace {

// Appends to a buffer of fixed size, keeping room for the line feed and
// the NUL; no allocation, no stdio, as a failure may be memory running out.
class LineWriter {
 public:
  // With size 10, at most 8 characters of text go in.
  LineWriter(char* line, std::size_t size) : line_(line), room_(size >= 2 ? size - 2 : 0) {}

  LineWriter& operator<<(const char* text) {
    for (; text != nullptr && *text != '\0' && length_ < room_; ++text) line_[length_++] = *text;
    return *this;
  }
  LineWriter& operator<<(std::uint32_t number) {
    // Ten digits hold the largest value, 4294967295. They come out lowest first and are written
    // backwards; the do loop gives 0 its one digit.
    char digits[10];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    while (count > 0 && length_ < room_) line_[length_++] = digits[--count];
    return *this;
  }
  // Call once, last: it fills the two reserved places without checking room_.
  std::size_t End() {
    line_[length_++] = '\n';
    line_[length_] = '\0';
    return length_;
  }

 private:
  char* line_;
  std::size_t room_;
  std::size_t length_ = 0;
};

const char* BaseName(const char* path) {
  if (path == nullptr) return "";
  const char* base = path;
  for (const char* c = path; *c != '\0'; ++c) {
    if (*c == '/' || *c == '\\') base = c + 1;
  }
  return base;
}

}  // namespace

bool TraceWanted(const char* value) {
  // Only a lone "0" counts as off; "00" turns the trace on.
  return value != nullptr && value[0] != '\0' && !(value[0] == '0' && value[1] == '\0');
}

std::size_t TraceLine(char* line, std::size_t size, const language::Statement& statement,
                      const language::Failure& failure, const char* reason) {
  if (size < 2) {
    if (size == 1) line[0] = '\0';
    return 0;
  }
  LineWriter out(line, size);
  out << "VorlaneSkellup: skipped " << BaseName(statement.file) << ":"
      << static_cast<std::uint32_t>(statement.line < 0 ? 0 : statement.line) << " ("
      << statement.function
      << "): " << (failure.where != nullptr && failure.where[0] != '\0' ? failure.where : "failed");
  if (failure.error != 0) {
    if (reason != nullptr && reason[0] != '\0') out << ": " << reason;
    out << " (" << failure.error << ")";
  }
  return out.End();
}

}  // namespace host
