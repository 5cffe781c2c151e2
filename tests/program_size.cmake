# The shipped executable stays small: a standard string or container in the
# program brings the library's exception classes and both string libraries
# back in at once (about 90 KB), which this notices.
file(SIZE ${PROGRAM} size)
if(size GREATER LIMIT)
  message(FATAL_ERROR "${PROGRAM} is ${size} bytes, more than ${LIMIT}: "
    "tools/size-map on the program's link map says where they come from")
endif()
message(STATUS "${PROGRAM}: ${size} bytes of at most ${LIMIT}")
