// The program's entry point on Windows.

// Only what the entry point needs: <windows.h> would define macros named like
// the seam's constants.
#include <processthreadsapi.h>
#include <windef.h>

#include "program.h"
#include "win32_api.h"
#include "win32_host.h"
#include "win32_trace.h"

namespace __gnu_cxx {

// The default handler pulls in the demangler and stdio (about 50 KB), and this
// program never prints anything.
void __verbose_terminate_handler() { ExitProcess(3); }

}  // namespace __gnu_cxx

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  win32::StartTrace();
  win32::Win32Api api;
  win32::Win32Host host(instance);
  app::Program program(host, api);
  program.Main();
  return host.Run();
}
