# The logic and the layers it builds on name no system header but the C++
# standard library's. System headers are on every include path, so no
# probe of the paths can tell; this reads the sources themselves instead.
# DIRS: the logic's include paths, joined by "|". Every C++ file in them is
# read; an #include must name a standard header in angle brackets (the
# <c...> forms of the C ones) or, in quotes, a file in one of DIRS (a
# quoted name the paths don't hold would be looked for among the system's).
cmake_minimum_required(VERSION 3.25)

set(standard
  # C++20 and C++23
  algorithm any array atomic barrier bit bitset charconv chrono compare complex
  concepts condition_variable coroutine deque exception execution expected filesystem
  flat_map flat_set format forward_list fstream functional future generator
  initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale
  map mdspan memory memory_resource mutex new numbers numeric optional ostream print
  queue random ranges ratio regex scoped_allocator semaphore set shared_mutex
  source_location span spanstream sstream stack stacktrace stdexcept stdfloat stop_token
  streambuf string string_view syncstream system_error thread tuple type_traits
  typeindex typeinfo unordered_map unordered_set utility valarray variant vector version
  # The C library's, in their C++ form
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal
  cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype)

string(REPLACE "|" ";" dirs "${DIRS}")
if(NOT dirs)
  message(FATAL_ERROR "no include paths given")
endif()
get_filename_component(root "${CMAKE_CURRENT_LIST_DIR}/../.." ABSOLUTE)
set(files)
foreach(dir IN LISTS dirs)
  cmake_path(IS_PREFIX root "${dir}" NORMALIZE inside)
  if(NOT inside)
    list(APPEND faults "the logic's include paths reach ${dir}, outside the project")
    continue()
  endif()
  file(GLOB_RECURSE found "${dir}/*.h" "${dir}/*.hpp" "${dir}/*.cpp" "${dir}/*.inc")
  list(APPEND files ${found})
endforeach()
list(REMOVE_DUPLICATES files)
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no sources found in ${DIRS}")
endif()

foreach(file IN LISTS files)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*(include|import)")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      if(NOT CMAKE_MATCH_1 IN_LIST standard)
        list(APPEND faults "${file}: <${CMAKE_MATCH_1}> is no C++ standard header")
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(name "${CMAKE_MATCH_1}")
      get_filename_component(here "${file}" DIRECTORY)
      set(held FALSE)
      if(NOT name MATCHES "\\.\\.")  # nothing outside the paths by ".."
        foreach(dir IN LISTS here dirs)
          if(EXISTS "${dir}/${name}")
            set(held TRUE)
          endif()
        endforeach()
      endif()
      if(NOT held)
        list(APPEND faults "${file}: \"${name}\" is none of the logic's own headers")
      endif()
    else()
      list(APPEND faults "${file}: ${line}: not an #include of a header by its name")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "headers the logic must not name:\n  ${text}")
endif()
message(STATUS "${count} files of the logic name only the standard headers and their own")
