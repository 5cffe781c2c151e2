// Holds a file open with no sharing, as another program that locks the
// settings file would, until its standard input closes (or a minute passes,
// so it never outlives a case that forgot it).
//
//   lock_file FILE    prints "locked" once the file is held, "failed N" if not

#include <windows.h>

#include <cstdio>

namespace {

DWORD WINAPI WaitForInputToClose(void*) {
  char byte = 0;
  DWORD read = 0;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  while (ReadFile(input, &byte, 1, &read, nullptr) && read != 0) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lock_file FILE\n");
    return 2;
  }
  const HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("failed %lu\n", GetLastError());
    std::fflush(stdout);
    return 1;
  }
  std::printf("locked\n");
  std::fflush(stdout);
  const HANDLE waiter = CreateThread(nullptr, 0, WaitForInputToClose, nullptr, 0, nullptr);
  if (waiter != nullptr) {
    WaitForSingleObject(waiter, 60000);
    CloseHandle(waiter);
  }
  CloseHandle(file);
  return 0;
}
