// The trace of skipped statements on Windows.
#pragma once

namespace win32 {

// Turns the trace on where the environment asks for it (trace.h): to
// standard error where the program has one, else to the debugger.
void StartTrace();

}  // namespace win32
