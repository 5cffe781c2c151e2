// The text rules of a settings file: what a read finds and what a write
// leaves, on small files such as people and other programs leave behind.
#include <gtest/gtest.h>

#include <string>

#include "utf8.h"
#include "x11_profile.h"

namespace {

using std::u16string;

// Checks reading and writing one key in the text of a settings file, held in memory as UTF-16.
// Reads go through a helper that supplies this default, so a key that was not found can be told
// from one with an empty value. Writes return the whole new text, which is compared in full, so a
// change to any other line shows, and is then read back through the same helper. Both directions
// must agree on which section and key a name means, and on where a line ends.
constexpr char16_t kMissing[] = u"(missing)";

u16string Read(const u16string& file, const u16string& section, const u16string& key) {
  char16_t buffer[64];
  const std::uint32_t count = x11::ProfileRead(file, section, key, kMissing, buffer, 64);
  // The count leaves out the closing NUL, which must stand right behind the text.
  EXPECT_EQ(buffer[count], u'\0');
  return u16string(buffer, count);
}

// Narrow text lets a failed comparison print the file's content in readable form.
std::string Bytes(const u16string& text) { return host::ToUtf8(text); }

// A text with NULs in it, from a literal.
template <std::size_t N>
u16string Units(const char16_t (&text)[N]) {
  // N includes the NUL that ends the literal, so N - 1 drops that one and keeps those inside.
  // Building the string from a plain pointer would stop at the first NUL.
  return u16string(text, N - 1);
}

// The first section whose name matches is the only one searched: a key that stands just in a
// second section of that name is missing. Within the section the first matching key counts, even
// if its value is empty.
TEST(ProfileTest, ReadsFollowTheRulesOfTheProfileFunctions) {
  struct Case {
    const char* name;
    // The three names after the file are what is asked for, then what should be found; the asked
    // names often differ in case or blanks from the file's.
    u16string file, section, key, value;
  };
  // Letters are folded one for one, so a final Greek sigma matches the capital, but a sharp s does
  // not match "SS". Blanks around a value go first, then one matching pair of quotes, so ""12""
  // keeps its inner pair. A NUL ends its line early: "To\0p=5" is read as "To" without an equals
  // sign, which is a key with an empty value. A byte-order mark is skipped only at the very start
  // of the file.
  const Case cases[] = {
      {"found", u"[Other]\r\nTop=1\r\n[Vorlane Skellup]\r\nTop=300\r\nLeft=450\r\n",
       u"VORLANE SKELLUP", u"LEFT", u"450"},
      {"no such key", u"[Vorlane Skellup]\r\nLeft=450\r\n", u"Vorlane Skellup", u"Top", kMissing},
      {"no such section", u"[Other]\r\nTop=1\r\n", u"Vorlane Skellup", u"Top", kMissing},
      {"empty file", u"", u"Vorlane Skellup", u"Top", kMissing},
      {"names in any case", u"[vorlane SKELLUP]\r\ntOP=5\r\n", u"VORLANE SKELLUP", u"TOP", u"5"},
      {"Latin-1 and Extended-A", u"[Fen\u00eatre \u0159\u00ff]\r\n\u00e9cran=1\r\n",
       u"FEN\u00caTRE \u0158\u0178", u"\u00c9CRAN", u"1"},
      {"Greek", u"[\u03c0\u03c1\u03cc\u03c3\u03c9\u03c0\u03bf\u03c2]\r\nx=2\r\n",
       u"\u03a0\u03a1\u038c\u03a3\u03a9\u03a0\u039f\u03a3", u"X", u"2"},
      {"Cyrillic", u"[\u043b\u0438\u0446\u043e \u0451]\r\n\u0432\u0435\u0440\u0445=3\r\n",
       u"\u041b\u0418\u0426\u041e \u0401", u"\u0412\u0415\u0420\u0425", u"3"},
      {"no folding beyond one letter", u"[Stra\u00dfe]\r\nx=1\r\n", u"STRASSE", u"X", kMissing},
      {"blanks around names", u"[ \tVorlane Skellup\t ]\r\n  Top \t= 300\r\n", u" Vorlane Skellup ",
       u"\tTop ", u"300"},
      {"blanks around the value", u"[S]\r\nTop=\t 12 \v\f\r\n", u"S", u"Top", u"12"},
      {"quotes keep the blanks", u"[S]\r\nTop=\"  12\"\r\n", u"S", u"Top", u"  12"},
      {"one pair of quotes", u"[S]\r\nTop=\"\"12\"\"\r\n", u"S", u"Top", u"\"12\""},
      {"a quote on one side", u"[S]\r\nTop=\"12\r\n", u"S", u"Top", u"\"12"},
      {"single quotes too", u"[S]\r\nTop=' 12'\r\n", u"S", u"Top", u" 12"},
      {"quotes that do not match", u"[S]\r\nTop='12\"\r\n", u"S", u"Top", u"'12\""},
      {"empty value", u"[S]\r\nTop=\r\nTop=2\r\n", u"S", u"Top", u""},
      {"no equals sign", u"[S]\r\nTop\r\n", u"S", u"Top", u""},
      {"equals signs in the value", u"[S]\r\nTop=a=b\r\n", u"S", u"Top", u"a=b"},
      {"comments are not keys", u"[S]\r\n;Top=3\r\n  ; Top=4\r\nTop=5\r\n", u"S", u"Top", u"5"},
      {"a comment's name", u"[S]\r\n;Top=3\r\n", u"S", u";Top", kMissing},
      {"the first key counts", u"[S]\r\nTop=1\r\ntop=2\r\n", u"S", u"Top", u"1"},
      {"the first section counts", u"[S]\r\nA=1\r\n[T]\r\nTop=2\r\n[s]\r\nTop=3\r\n", u"S", u"Top",
       kMissing},
      {"the first section's key", u"[S]\r\nTop=1\r\n[S]\r\nTop=2\r\n", u"S", u"Top", u"1"},
      {"keys before any section", u"Top=1\r\n[S]\r\n", u"S", u"Top", kMissing},
      {"after the last bracket", u"[S] ; old\r\nTop=1\r\n", u"S", u"Top", u"1"},
      {"brackets in the name", u"[a]b]\r\nTop=1\r\n", u"a]b", u"Top", u"1"},
      {"no closing bracket", u"[S]\r\nTop=1\r\n[T\r\nLeft=2\r\n", u"S", u"Left", u"2"},
      {"LF line ends", u"; x\n[S]\nTop=1\nLeft=2\n", u"S", u"Left", u"2"},
      {"CR line ends", u"; x\r[S]\rTop=1\rLeft=2\r", u"S", u"Left", u"2"},
      {"LF then CR is two ends", u"[S]\n\rTop=1", u"S", u"Top", u"1"},
      {"no line end at the end", u"[S]\r\nTop=1", u"S", u"Top", u"1"},
      {"cut at a NUL", Units(u"[S]\r\nTop=12\0 34\r\n"), u"S", u"Top", u"12"},
      {"a NUL before the bracket", Units(u"[S\0]\r\nTop=1\r\n"), u"S", u"Top", kMissing},
      {"a NUL in the key", Units(u"[S]\r\nTo\0p=5\r\n"), u"S", u"To", u""},
      {"byte-order mark", u"\ufeff[S]\r\nTop=1\r\n", u"S", u"Top", u"1"},
      {"a mark further on is text", u"\r\n\ufeff[S]\r\nTop=1\r\n", u"S", u"Top", kMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(c.file, c.section, c.key), c.value);
  }
}

// The size includes the closing NUL: 4 units hold "abc", and "abcdef" needs 7. The default is cut
// in the same way, so "xyz" in 3 units gives "xy".
TEST(ProfileTest, ReadsCopyAtMostOneUnitLessThanTheBufferAndANul) {
  const u16string file = u"[S]\r\nTop=\"abcdef\"\r\n";
  struct Case {
    const char16_t* key;
    const char16_t* defaultValue;
    std::uint32_t size;
    u16string value;
  };
  const Case cases[] = {
      {u"Top", u"", 1, u""},           {u"Top", u"", 4, u"abc"},     {u"Top", u"", 6, u"abcde"},
      {u"Top", u"", 7, u"abcdef"},     {u"Top", u"", 30, u"abcdef"}, {u"Left", u"xyz", 3, u"xy"},
      {u"Left", u"xyz \t", 9, u"xyz"},  // the default loses its blanks at the end
      {u"Left", u" x", 9, u" x"},      {u"Left", u"", 9, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << host::ToUtf8(c.key) << " into " << c.size);
    char16_t buffer[32];
    // The filler makes a write past the given size visible. The largest size is 30 and the buffer
    // has 32 units, so looking at buffer[c.size] stays inside it.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    const std::uint32_t count = x11::ProfileRead(file, u"S", c.key, c.defaultValue, buffer, c.size);
    EXPECT_EQ(u16string(buffer, count), c.value);
    EXPECT_EQ(buffer[count], u'\0');
    EXPECT_EQ(buffer[c.size], u'#') << "written past the buffer";
  }
  // With size 0 there is no room even for the NUL, so the single unit must stay as it was.
  char16_t untouched = u'#';
  EXPECT_EQ(x11::ProfileRead(file, u"S", u"Top", u"", &untouched, 0), 0u);
  EXPECT_EQ(untouched, u'#');
}

// A changed line keeps its key's spelling and its own line end but loses its blanks: "  tOP = 5 "
// becomes "tOP=7". If the value is already there, the text comes back untouched, blanks included.
// Quotes count as a difference here, so "5" in quotes is rewritten as a bare 5.
TEST(ProfileTest, WritesChangeOneLineOrAddLinesAndKeepEveryOther) {
  struct Case {
    const char* name;
    u16string before, section, key, value, after;
  };
  // A new key goes below the section's last line that is not blank, so the blank lines before the
  // next section stay there. Added lines use the first line end found in the file, or LF if there
  // is none. One case departs from that: where "Top=7" with a lone CR would stand before an empty
  // line's LF, the two would merge into one line end and the empty line would vanish, so CR LF is
  // written.
  const Case cases[] = {
      {"new file", u"", u"Vorlane Skellup", u"Top", u"300", u"[Vorlane Skellup]\nTop=300\n"},
      {"only a byte-order mark", u"\ufeff", u"S", u"Top", u"1", u"\ufeff[S]\nTop=1\n"},
      {"the key in its own spelling, its line end kept",
       u"; c\r\n[vorlane skellup]\r\n  tOP = 5 \r\nLeft=2\n", u"Vorlane Skellup", u"Top", u"7",
       u"; c\r\n[vorlane skellup]\r\ntOP=7\r\nLeft=2\n"},
      {"the last line, without an end", u"[S]\r\nTop=5", u"S", u"Top", u"7", u"[S]\r\nTop=7"},
      {"a quoted value", u"[S]\r\nTop=\"5\"\r\n", u"S", u"Top", u"5", u"[S]\r\nTop=5\r\n"},
      {"the value already there", u"[S]\r\n Top = 5 \r\n", u"S", u"Top", u"5",
       u"[S]\r\n Top = 5 \r\n"},
      {"the line cut at a NUL", Units(u"[S]\nTop=1\0junk\nX=\0y\n"), u"S", u"Top", u"7",
       Units(u"[S]\nTop=7\nX=\0y\n")},
      {"a missing key after the section's last line",
       u"[S]\r\nA=1\r\n; note\r\n\r\n  \r\n[T]\r\nB=2\r\n", u"S", u"Top", u"7",
       u"[S]\r\nA=1\r\n; note\r\nTop=7\r\n\r\n  \r\n[T]\r\nB=2\r\n"},
      {"a missing key at the end", u"[S]\nA=1", u"S", u"Top", u"7", u"[S]\nA=1\nTop=7\n"},
      {"a section line alone", u"[S]", u"s", u"Top", u"7", u"[S]\nTop=7\n"},
      {"the key in the first of two sections", u"[S]\nA=1\n[S]\nTop=2\n", u"S", u"Top", u"7",
       u"[S]\nA=1\nTop=7\n[S]\nTop=2\n"},
      {"the first of two keys", u"[S]\nTop=1\nTop=2\n", u"S", u"Top", u"7", u"[S]\nTop=7\nTop=2\n"},
      {"a comment is not the key", u"[S]\n;Top=1\n", u"S", u"Top", u"7", u"[S]\n;Top=1\nTop=7\n"},
      {"keys before any section", u"Top=1\n[S]\n", u"S", u"Top", u"7", u"Top=1\n[S]\nTop=7\n"},
      {"a missing section", u"[T]\r\nB=2\r\n", u"S", u"Top", u"7",
       u"[T]\r\nB=2\r\n[S]\r\nTop=7\r\n"},
      {"a missing section, no end at the end", u"[T]\r\nB=2", u"S", u"Top", u"7",
       u"[T]\r\nB=2\r\n[S]\r\nTop=7\r\n"},
      {"CR line ends", u"[T]\rB=2\r", u"S", u"Top", u"7", u"[T]\rB=2\r[S]\rTop=7\r"},
      {"a lone CR that an LF follows", u"[S]\rA=1\n\n[T]\r", u"S", u"Top", u"7",
       u"[S]\rA=1\nTop=7\r\n\n[T]\r"},
      {"the first line end counts", u"[T]\nB=2\r\nC=3\r", u"S", u"Top", u"7",
       u"[T]\nB=2\r\nC=3\r[S]\nTop=7\n"},
      {"names as given", u"; x", u" S ", u"Top ", u"7", u"; x\n[ S ]\nTop =7\n"},
      {"a byte-order mark stays", u"\ufeff[S]\r\nTop=1\r\n", u"S", u"Top", u"7",
       u"\ufeff[S]\r\nTop=7\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const u16string after = x11::ProfileWrite(c.before, c.section, c.key, c.value);
    EXPECT_EQ(Bytes(after), Bytes(c.after));
    // The written value has to be found again under the names as given, even where they carry
    // blanks that a read ignores.
    EXPECT_EQ(Read(after, c.section, c.key), c.value);
  }
}

// The program saves Top, then Left, into a file kept by hand.
TEST(ProfileTest, SavingTwiceKeepsAHandKeptFile) {
  // [Other] has a Top and a Left of its own, which must survive, and the wanted section has only a
  // "left", so one save adds a line and the other changes one.
  const u16string before =
      u"; the face's settings\r\n[Other]\r\nTop=1\r\nLeft=2\r\n\r\n[vorlane SKELLUP]\r\n"
      u"Colour = blue\r\nleft=452\r\n; kept\r\n\r\n[Tail]\r\nNote=x\r\n";
  u16string file = x11::ProfileWrite(before, u"Vorlane Skellup", u"Top", u"300");
  // Works on the result of the first save, where Top now stands below "; kept" and above the blank
  // line.
  file = x11::ProfileWrite(file, u"Vorlane Skellup", u"Left", u"450");
  EXPECT_EQ(Bytes(file),
            "; the face's settings\r\n[Other]\r\nTop=1\r\nLeft=2\r\n\r\n[vorlane SKELLUP]\r\n"
            "Colour = blue\r\nleft=450\r\n; kept\r\nTop=300\r\n\r\n[Tail]\r\nNote=x\r\n");
  // Saving the same value once more must give back the same text, so repeated saves do not make
  // the file grow.
  EXPECT_EQ(x11::ProfileWrite(file, u"Vorlane Skellup", u"Left", u"450"), file);
}

}  // namespace
