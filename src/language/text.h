// The program's text: UTF-16 units, growable, always ending in a NUL unit
// behind its last one so that it can be handed to the Windows functions.
// Its own rather than std::u16string: the standard one drags the library's
// exception classes, and with them two whole string libraries, into the
// executable. Running out of memory, or asking for more units than memory
// can hold, raises Failure like any other failed statement.
#pragma once

#include <cstddef>
#include <string_view>

namespace language {

class Text {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  Text() noexcept = default;
  Text(const char16_t* text);  // up to its NUL unit
  Text(const char16_t* text, std::size_t length);
  Text(std::size_t count, char16_t unit);
  Text(const Text& other);
  Text(Text&& other) noexcept;
  Text& operator=(const Text& other);
  Text& operator=(Text&& other) noexcept;
  ~Text();

  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }

  // Never null; an empty text gives a NUL unit.
  const char16_t* c_str() const noexcept { return data_ != nullptr ? data_ : &kNoUnits; }
  const char16_t* data() const noexcept { return c_str(); }
  char16_t* data() noexcept { return data_ != nullptr ? data_ : const_cast<char16_t*>(&kNoUnits); }

  char16_t& operator[](std::size_t i) noexcept { return data_[i]; }
  const char16_t& operator[](std::size_t i) const noexcept { return data_[i]; }
  char16_t& back() noexcept { return data_[size_ - 1]; }
  const char16_t& back() const noexcept { return data_[size_ - 1]; }
  char16_t* begin() noexcept { return data(); }
  char16_t* end() noexcept { return data() + size_; }
  const char16_t* begin() const noexcept { return data(); }
  const char16_t* end() const noexcept { return data() + size_; }

  void pop_back() noexcept { data_[--size_] = u'\0'; }
  // New units, if any, are the given one.
  void resize(std::size_t count, char16_t unit = u'\0');

  // Up to count units from pos on; fails when pos is past the end.
  Text substr(std::size_t pos, std::size_t count = npos) const;
  // Index of the first unit at or after from, or of the last one, that is
  // the given one; npos when there is none.
  std::size_t find(char16_t unit, std::size_t from = 0) const noexcept;
  std::size_t rfind(char16_t unit) const noexcept;

  Text& operator+=(const Text& other) { return Append(other.data(), other.size_); }
  Text& operator+=(const char16_t* text);
  Text& operator+=(char16_t unit) { return Append(&unit, 1); }

  operator std::u16string_view() const noexcept { return {data(), size_}; }

  friend bool operator==(const Text& a, const Text& b) noexcept;
  friend bool operator==(const Text& a, const char16_t* b) noexcept;

 private:
  static constexpr char16_t kNoUnits = u'\0';

  Text& Append(const char16_t* units, std::size_t count);
  // Makes room for at least capacity units and the NUL behind them; returns
  // the block it replaced, if any, for the caller to free once done with it.
  char16_t* Grow(std::size_t capacity);

  char16_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;  // units, not counting the NUL
};

Text operator+(const Text& a, const Text& b);
Text operator+(const Text& a, const char16_t* b);
Text operator+(const char16_t* a, const Text& b);

}  // namespace language
