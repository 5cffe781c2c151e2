// RandR's monitors read from the bytes of a GetMonitors reply as the server
// sends it over the connection: the primary one first, and a reply that is
// not well formed refused whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "x11_monitors.h"

namespace {

using Bytes = std::vector<unsigned char>;
using x11::Monitor;

// Builds a reply, in the machine's byte order as Xlib's connection is: its
// 32-byte header, then each monitor's 24 bytes and its outputs. The counts
// and the length say what the reply holds unless a case sets them.
class Reply {
 public:
  // Starts as a bare header of zeroes, so a Reply with nothing added is a well-formed reply of no
  // monitors, which must be read as an empty list and not refused.
  Reply() : bytes_(32, 0) { bytes_[0] = 1; }  // X_Reply
  // Appends one monitor and counts it and its outputs for the header. The signed x and y keep
  // their bits in the 16-bit fields: -1280 is stored as 0xFB00. Returns the reply itself, so calls
  // can be chained in the server's order.
  Reply& Add(std::int16_t x, std::int16_t y, std::uint16_t width, std::uint16_t height,
             bool primary = false, std::uint16_t outputs = 1) {
    // An offset and not a pointer, since the resizes below may move the bytes.
    const std::size_t at = bytes_.size();
    bytes_.resize(at + 24, 0);
    Put32(at, 300 + monitors_);  // its name's atom
    bytes_[at + 4] = primary ? 1 : 0;
    Put16(at + 6, outputs);
    Put16(at + 8, static_cast<std::uint16_t>(x));
    Put16(at + 10, static_cast<std::uint16_t>(y));
    Put16(at + 12, width);
    Put16(at + 14, height);
    Put32(at + 16, width / 4u);  // millimetres
    Put32(at + 20, height / 4u);
    // Each output takes one word, so a monitor with 3 of them is 24 + 12 = 36 bytes long and the
    // next one starts there. The ids start over for each monitor.
    for (std::uint16_t i = 0; i < outputs; ++i) {
      bytes_.resize(bytes_.size() + 4);
      Put32(bytes_.size() - 4, 0x40u + i);
    }
    ++monitors_;
    outputs_ += outputs;
    return *this;
  }
  // Changes only the count in the header, not the monitors already added, which is how a case
  // makes the two disagree.
  Reply& Monitors(std::uint32_t count) {
    monitorsSet_ = count;
    return *this;
  }
  Reply& Outputs(std::uint32_t count) {
    outputsSet_ = count;
    return *this;
  }
  // Counted in 4-byte words after the header: 60 bytes of monitors make a length of 15.
  Reply& Length(std::uint32_t words) {
    lengthSet_ = words;
    return *this;
  }
  // Words of nothing after the monitors.
  Reply& Tail(std::size_t words) {
    // The length that bytes() works out takes these words in, so the reply agrees with its length
    // and only the counts show that something is left over.
    bytes_.resize(bytes_.size() + 4 * words, 0);
    return *this;
  }
  // The bytes without the last few.
  Reply& Cut(std::size_t bytes) {
    // Only remembered here: bytes() cuts after it has worked out the length, so a cut alone leaves
    // a reply shorter than it says. A case that wants the length to agree sets it with Length().
    cut_ = bytes;
    return *this;
  }
  // Fills in the header on a copy, so the same Reply can be added to or asked again.
  Bytes bytes() const {
    Bytes out = bytes_;
    Put32(out, 4, lengthSet_.value_or(static_cast<std::uint32_t>((out.size() - 32) / 4)));
    Put32(out, 8, 0x1234);  // timestamp
    Put32(out, 12, monitorsSet_.value_or(monitors_));
    Put32(out, 16, outputsSet_.value_or(outputs_));
    // Must come after the header is filled in, since the length is taken from the uncut size.
    out.resize(out.size() - cut_);
    return out;
  }

 private:
  // Copies the value in as the machine holds it. Nothing checks the offset: the caller must have
  // made room for the 4 bytes first.
  static void Put32(Bytes& to, std::size_t at, std::uint32_t v) { std::memcpy(&to[at], &v, 4); }
  void Put32(std::size_t at, std::uint32_t v) { Put32(bytes_, at, v); }
  void Put16(std::size_t at, std::uint16_t v) { std::memcpy(&bytes_[at], &v, 2); }

  Bytes bytes_;
  std::uint32_t monitors_ = 0;
  std::uint32_t outputs_ = 0;
  // Optional, so that a count set to 0 differs from one not set, which falls back to the real
  // total.
  std::optional<std::uint32_t> monitorsSet_, outputsSet_, lengthSet_;
  std::size_t cut_ = 0;
};

// Gives nothing for a refused reply and an empty list for a good one without monitors; the cases
// tell the two apart.
std::optional<std::vector<Monitor>> Read(const Bytes& bytes) {
  // A copy of exactly its size, so that AddressSanitizer sees a read past it.
  const Bytes exact(bytes.begin(), bytes.end());
  return x11::ReadMonitors(exact.data(), exact.size());
}

using Monitors = std::vector<Monitor>;
// What the two most used Add calls below must be read as, in the order x, y, width, height.
const Monitor kLeft{0, 0, 1920, 1080};
const Monitor kRight{1920, 0, 1280, 1024};

// Besides the order, the cases check the step from one monitor to the next: with output lists of
// 0, 1, 3 and 2, a reader assuming a fixed size would go wrong at the second monitor.
TEST(ReadMonitors, ReadsTheMonitorsWithThePrimaryFirst) {
  const struct {
    const char* name;
    Reply reply;
    Monitors monitors;
  } cases[] = {
      {"one", Reply().Add(0, 0, 1920, 1080), {kLeft}},
      {"one, primary", Reply().Add(0, 0, 1920, 1080, true), {kLeft}},
      {"two, none primary: the server's order",
       Reply().Add(0, 0, 1920, 1080).Add(1920, 0, 1280, 1024),
       {kLeft, kRight}},
      {"two, the second primary",
       Reply().Add(0, 0, 1920, 1080).Add(1920, 0, 1280, 1024, true),
       {kRight, kLeft}},
      {"three, the last primary: the others keep their order",
       Reply().Add(0, 0, 1920, 1080).Add(1920, 0, 1280, 1024).Add(0, 1080, 800, 600, true),
       {{0, 1080, 800, 600}, kLeft, kRight}},
      {"two primary: the first of them",
       Reply().Add(0, 0, 1920, 1080).Add(1920, 0, 1280, 1024, true).Add(0, 1080, 800, 600, true),
       {kRight, kLeft, {0, 1080, 800, 600}}},
      {"none", Reply(), {}},
      {"outputs lists of 0, 1, 3 and 2",
       Reply()
           .Add(0, 0, 1920, 1080, false, 0)
           .Add(1920, 0, 1280, 1024, false, 1)
           .Add(0, 1080, 800, 600, true, 3)
           .Add(800, 1080, 640, 480, false, 2),
       {{0, 1080, 800, 600}, kLeft, kRight, {800, 1080, 640, 480}}},
      {"left and above the screen's origin",
       Reply().Add(-1280, -1024, 1280, 1024),
       {{-1280, -1024, 1280, 1024}}},
      {"the largest a monitor can be", Reply().Add(0, 0, 65535, 65535), {{0, 0, 65535, 65535}}},
      {"one of no width and one of no height are left out",
       Reply().Add(0, 0, 0, 1080, true).Add(0, 0, 1920, 0).Add(1920, 0, 1280, 1024),
       {kRight}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Monitors> found = Read(c.reply.bytes());
    // Stops the test before an empty optional is read on the next line.
    ASSERT_TRUE(found.has_value());
    // Compares the order as well as the members, so a right set in the wrong order fails.
    EXPECT_EQ(*found, c.monitors);
  }
}

TEST(ReadMonitors, RefusesRepliesThatAreNotWellFormed) {
  // Holds 24 + 4 + 24 + 8 = 60 bytes after the header, so its true length is 15, with 2 monitors
  // and 3 outputs. The setters change the object they are called on, so each case works on a copy.
  // Cut(20) with Length(10), for example, leaves 40 bytes that match their length, and only the
  // monitor's data is short.
  const Reply two = Reply().Add(0, 0, 1920, 1080).Add(1920, 0, 1280, 1024, true, 2);
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"nothing", {}},
      {"part of a header", Bytes(31, 0)},
      {"more monitors counted than sent", Reply(two).Monitors(3).bytes()},
      {"monitors counted, none sent", Reply().Monitors(1).bytes()},
      {"a count of 2^32 - 1", Reply(two).Monitors(0xFFFFFFFF).bytes()},
      {"fewer monitors counted than sent", Reply(two).Monitors(1).bytes()},
      {"more outputs counted than sent", Reply(two).Outputs(4).bytes()},
      {"fewer outputs counted than sent", Reply(two).Outputs(2).bytes()},
      {"a monitor's outputs past the end",
       Reply().Add(0, 0, 1920, 1080, true, 4).Cut(8).Length(8).bytes()},
      {"a monitor's outputs past the end, another counted after them",
       Reply().Add(0, 0, 1920, 1080, true, 4).Cut(8).Length(8).Monitors(2).bytes()},
      {"a monitor cut in its middle", Reply(two).Cut(20).Length(10).bytes()},
      {"shorter than its length", Reply(two).Cut(4).bytes()},
      {"longer than its length", Reply(two).Length(12).bytes()},
      {"a word after the monitors", Reply(two).Tail(1).bytes()},
      {"a length of 2^32 - 1", Reply(two).Length(0xFFFFFFFF).bytes()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.bytes), std::nullopt);
  }
  // Asked directly, because an empty vector's data() need not be null.
  EXPECT_EQ(x11::ReadMonitors(nullptr, 0), std::nullopt);
}

}  // namespace
