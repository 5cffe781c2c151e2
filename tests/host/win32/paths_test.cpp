// Which settings paths the Windows program trusts; built natively too, as
// the doubles stand for Windows by the same function.
#include <gtest/gtest.h>

#include "text_printing.h"
#include "win32_paths.h"

namespace {

using language::Text;

TEST(Win32Paths, ADriveOrAServerMakesAPathFull) {
  struct Case {
    Text path;
    bool full;
  };
  const Case cases[] = {
      {u"C:\\Tools\\Face.ini", true},
      {u"z:\\tmp\\Face.ini", true},
      {u"D:\\", true},
      {u"\\\\server\\share\\Face.ini", true},
      {u"\\\\?\\C:\\Tools\\Face.ini", true},
      {u"\\.ini", false},  // what an unknown folder and name give
      {u"\\Face.ini", false},
      {u"\\\\\\server\\Face.ini", false},
      {u"\\\\", false},
      {u"C:Face.ini", false},  // relative to drive C:'s current folder
      {u"1:\\Face.ini", false},
      {u"Face.ini", false},
      {u"", false},
      {u"/opt/face/Face.ini", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(win32::IsFullPath(c.path), c.full) << testing::PrintToString(c.path);
}

}  // namespace
