#include "win32_trace.h"

#include <windows.h>

#include "trace.h"

namespace win32 {

namespace {

void ToErrorOutput(const language::Statement& statement,
                   const language::Failure& failure) noexcept {
  const DWORD saved = GetLastError();
  char reason[256] = "";
  if (failure.error != 0) {
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, failure.error, 0, reason, sizeof reason, nullptr);
    // The system's words end in a line break and often a full stop.
    while (length > 0 && (reason[length - 1] == '\r' || reason[length - 1] == '\n' ||
                          reason[length - 1] == ' ' || reason[length - 1] == '.'))
      --length;
    reason[length] = '\0';
  }
  char line[512];
  const std::size_t length = host::TraceLine(line, sizeof line, statement, failure, reason);
  // A program started from a console or with its output redirected has
  // standard error; one started from the desktop has none, and a debugger
  // (or DebugView) shows the line instead.
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (error == nullptr || error == INVALID_HANDLE_VALUE ||
      !WriteFile(error, line, static_cast<DWORD>(length), &written, nullptr))
    OutputDebugStringA(line);
  SetLastError(saved);
}

}  // namespace

void StartTrace() {
  char value[8];
  const DWORD length = GetEnvironmentVariableA(host::kTraceVariable, value, sizeof value);
  // A value too long for the buffer is not "0": it turns the trace on too.
  if (length != 0 && (length >= sizeof value || host::TraceWanted(value)))
    language::traceSink = ToErrorOutput;
}

}  // namespace win32
