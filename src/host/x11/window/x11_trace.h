// The trace of skipped statements on Linux.
#pragma once

namespace x11 {

// Turns the trace on where the environment asks for it (trace.h), to
// standard error.
void StartTrace();

}  // namespace x11
