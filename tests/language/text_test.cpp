/*
 * Tests the UTF-16 text class: appending, cutting, searching, comparing, copying and its failures.
 * Shown reads a text through c_str() up to the NUL, so it catches an end mark that was not moved
 * along with the size, which comparing texts alone might miss.
 */
#include "text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "failure.h"
#include "text_printing.h"

namespace {

using language::Failure;
using language::Text;

// What c_str() shows, up to its NUL: the units must be exactly the text's.
std::u16string Shown(const Text& text) { return std::u16string(text.c_str()); }

TEST(Text, AppendingGrowsAndKeepsTheUnitsAndTheirEnd) {
  Text text = u"ab";
  text += text;  // from its own block, which the growth replaces
  EXPECT_EQ(text, u"abab");
  // The pointer leads into the text's own block: "abab" gains "bab". Growth must not release the
  // old block before these units are copied.
  text += text.c_str() + 1;
  EXPECT_EQ(text, u"ababbab");
  Text many;
  for (int i = 0; i < 1000; ++i) many += static_cast<char16_t>(u'a' + i % 26);
  EXPECT_EQ(many.size(), 1000u);
  EXPECT_EQ(many[999], u'a' + 999 % 26);
  EXPECT_EQ(Shown(many).size(), 1000u);
  EXPECT_EQ(u"<" + Text(u"x") + u">" + Text(), u"<x>");
}

TEST(Text, CutsAndSearches) {
  const Text path = u"C:\\Tools\\Face.exe";
  EXPECT_EQ(path.find(u'\\'), 2u);
  EXPECT_EQ(path.find(u'\\', 3), 8u);
  EXPECT_EQ(path.rfind(u'\\'), 8u);
  EXPECT_EQ(path.find(u'?'), Text::npos);
  EXPECT_EQ(path.rfind(u'?'), Text::npos);
  // An empty text has no last unit to start from.
  EXPECT_EQ(Text().rfind(u'x'), Text::npos);
  EXPECT_EQ(path.substr(9), u"Face.exe");
  EXPECT_EQ(path.substr(0, 2), u"C:");
  EXPECT_EQ(path.substr(path.size()), u"");
  EXPECT_THROW(path.substr(path.size() + 1), Failure);

  Text name = path.substr(9);
  // Shrinking must write a new NUL, or Shown would still give "Face.exe".
  name.resize(4);
  EXPECT_EQ(Shown(name), u"Face");
  name.pop_back();
  EXPECT_EQ(Shown(name), u"Fac");
  name.resize(5, u'!');
  EXPECT_EQ(Shown(name), u"Fac!!");
}

TEST(Text, ComparesUnitByUnitWithEmbeddedNulsAndPrefixes) {
  // The length is given because the units after the NUL count too: below, only the fourth unit
  // tells the two texts apart.
  const Text withNul(u"ab\0c", 4);
  EXPECT_EQ(withNul.size(), 4u);
  EXPECT_FALSE(withNul == u"ab");
  EXPECT_FALSE(Text(u"ab") == u"abc");
  EXPECT_FALSE(Text(u"abc") == u"ab");
  EXPECT_TRUE(Text(u"") == Text());
  EXPECT_TRUE(Text() == u"");
  EXPECT_NE(withNul, Text(u"ab\0d", 4));
  EXPECT_EQ(Text(3, u'z'), u"zzz");
  EXPECT_EQ(Shown(Text()), u"");
}

TEST(Text, CopiesAreIndependentAndAMovedFromTextIsEmpty) {
  Text original = u"face";
  Text copy = original;
  copy[0] = u'F';
  EXPECT_EQ(original, u"face");
  Text moved = static_cast<Text&&>(copy);
  EXPECT_EQ(moved, u"Face");
  EXPECT_TRUE(copy.empty());
  // A moved-from text must stay usable, and assigning it to itself must keep its units.
  copy += u"again";
  const Text& same = copy;
  copy = same;
  EXPECT_EQ(copy, u"again");
}

TEST(Text, MoreUnitsThanMemoryCanHoldFail) {
  // Failure itself is required here, not merely something Attempt would absorb.
  EXPECT_THROW(Text(Text::npos / 4, u'x'), Failure);
  Text text = u"ab";
  EXPECT_THROW(text.resize(Text::npos - 1), Failure);
  EXPECT_EQ(text, u"ab");  // untouched
}

}  // namespace
