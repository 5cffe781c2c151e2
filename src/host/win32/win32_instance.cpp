// Only one copy runs: a named mutex that the first copy holds until it ends.
#include "win32_host.h"

// After the seam: <windows.h> defines macros named like its constants.
#include <windows.h>

namespace win32 {

namespace {

constexpr wchar_t kInstanceMutex[] = L"Local\\VorlaneSkellup.fMouseWatch";

}  // namespace

bool AnotherCopyRuns() {
  // Never closed: the handle goes with the process.
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, kInstanceMutex);
  return mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace win32
