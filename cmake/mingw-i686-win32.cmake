# The shipped program's cross build: the win32 thread model. The program
# runs no threads, and this model's runtime does without winpthread.
set(FACE_MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
