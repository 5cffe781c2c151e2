/*
 * Accepts a path by its first three characters alone, so "C:\" passes while "C:a" and "\a" do not.
 */
#include "win32_paths.h"

namespace win32 {

bool IsFullPath(const language::Text& path) {
  const bool drive =
      path.size() >= 3 &&
      ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) &&
      path[1] == u':' && path[2] == u'\\';
  const bool unc = path.size() >= 3 && path[0] == u'\\' && path[1] == u'\\' && path[2] != u'\\';
  return drive || unc;
}

}  // namespace win32
