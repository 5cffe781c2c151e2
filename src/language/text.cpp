/*
 * Keeps a UTF-16 text in one malloc block that the object owns and frees. Copies, appends and
 * concatenations pass through Append, which like resize gets its room from Grow; moves just hand
 * the block over. size_ and capacity_ leave out the closing NUL, and an empty text may have no
 * block at all.
 */
#include "text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "failure.h"

namespace language {

namespace {

// Beyond this, the byte count of the units and their NUL would not fit a
// signed size: no memory can hold such a text.
constexpr std::size_t kMaxUnits = static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(char16_t) - 1;

std::size_t Length(const char16_t* text) {
  std::size_t length = 0;
  while (text[length] != u'\0') ++length;
  return length;
}

void Copy(char16_t* to, const char16_t* from, std::size_t count) {
  // On a first allocation from is null, which memcpy must not be given even for zero units.
  if (count != 0) std::memcpy(to, from, count * sizeof(char16_t));
}

}  // namespace

Text::Text(const char16_t* text) : Text(text, Length(text)) {}

Text::Text(const char16_t* text, std::size_t length) { Append(text, length); }

Text::Text(std::size_t count, char16_t unit) { resize(count, unit); }

Text::Text(const Text& other) { Append(other.data(), other.size_); }

Text::Text(Text&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
  other.data_ = nullptr;
  other.size_ = 0;
  other.capacity_ = 0;
}

Text& Text::operator=(const Text& other) {
  if (this != &other) {
    // The copy is made first: if memory runs out, this text keeps its old value.
    Text copy(other);
    *this = static_cast<Text&&>(copy);
  }
  return *this;
}

Text& Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = 0;
    other.capacity_ = 0;
  }
  return *this;
}

Text::~Text() { std::free(data_); }

// Makes room for capacity units plus the NUL and returns the replaced block, which the caller must
// free, or null where there was none to replace. Members change only after malloc succeeds, so a
// failure leaves the text as it was. From capacity 5, a need of 6 gives 10.
char16_t* Text::Grow(std::size_t capacity) {
  if (capacity <= capacity_ && data_ != nullptr) return nullptr;
  if (capacity > kMaxUnits) Fail("text length");
  // Doubling keeps appending one unit at a time linear.
  std::size_t grown = capacity_ < kMaxUnits / 2 ? capacity_ * 2 : kMaxUnits;
  if (grown < capacity) grown = capacity;
  auto* units = static_cast<char16_t*>(std::malloc((grown + 1) * sizeof(char16_t)));
  if (units == nullptr) Fail("text memory");
  Copy(units, data_, size_);
  units[size_] = u'\0';
  char16_t* old = data_;
  data_ = units;
  capacity_ = grown;
  return old;
}

Text& Text::Append(const char16_t* units, std::size_t count) {
  if (count == 0) return *this;
  // Subtracted from the limit, as size_ + count could wrap around.
  if (count > kMaxUnits - size_) Fail("text length");
  // What is appended may lie in the old block: it goes once the units are in.
  char16_t* old = Grow(size_ + count);
  std::memmove(data_ + size_, units, count * sizeof(char16_t));
  size_ += count;
  data_[size_] = u'\0';
  std::free(old);
  return *this;
}

Text& Text::operator+=(const char16_t* text) { return Append(text, Length(text)); }

void Text::resize(std::size_t count, char16_t unit) {
  if (count > size_) {
    // The old block can go at once, since unit was passed by value.
    std::free(Grow(count));
    for (std::size_t i = size_; i < count; ++i) data_[i] = unit;
  }
  size_ = count;
  if (data_ != nullptr) data_[size_] = u'\0';
}

Text Text::substr(std::size_t pos, std::size_t count) const {
  if (pos > size_) Fail("text position");
  const std::size_t rest = size_ - pos;
  // Compared with the rest, as pos + count could wrap; "abcde" from 3 with count 10 gives "de".
  return Text(data() + pos, count < rest ? count : rest);
}

std::size_t Text::find(char16_t unit, std::size_t from) const noexcept {
  for (std::size_t i = from; i < size_; ++i) {
    if (data_[i] == unit) return i;
  }
  return npos;
}

std::size_t Text::rfind(char16_t unit) const noexcept {
  // i stays one above the index, as an unsigned counter cannot go below 0.
  for (std::size_t i = size_; i != 0; --i) {
    if (data_[i - 1] == unit) return i - 1;
  }
  return npos;
}

bool operator==(const Text& a, const Text& b) noexcept {
  return a.size_ == b.size_ &&
         (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_ * sizeof(char16_t)) == 0);
}

bool operator==(const Text& a, const char16_t* b) noexcept {
  for (std::size_t i = 0; i < a.size_; ++i) {
    // The NUL test keeps the loop from reading past the end of b where a holds a NUL itself.
    if (b[i] != a.data_[i] || b[i] == u'\0') return false;
  }
  return b[a.size_] == u'\0';
}

Text operator+(const Text& a, const Text& b) {
  Text sum(a);
  sum += b;
  return sum;
}

Text operator+(const Text& a, const char16_t* b) {
  Text sum(a);
  sum += b;
  return sum;
}

Text operator+(const char16_t* a, const Text& b) {
  Text sum(a);
  sum += b;
  return sum;
}

}  // namespace language
