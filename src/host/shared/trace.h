// The program's opt-in trace of skipped statements, as both hosts write it:
// off unless the environment variable names it, then one line a statement
// on the host's error output.
#pragma once

#include <cstddef>

#include "failure.h"

namespace host {

inline constexpr char kTraceVariable[] = "VORLANE_SKELLUP_TRACE";

// Whether the variable's value (null where it is not set) turns the trace
// on: anything but empty or "0".
bool TraceWanted(const char* value);

// Puts the line telling of a skipped statement into line, cut to fit and
// ended by a line feed and a NUL, and returns its length without the NUL:
// "VorlaneSkellup: skipped FILE:LINE (FUNCTION): WHERE: REASON (CODE)",
// with only the source file's own name, and REASON (the host's words for
// the failure's code, or null) and CODE only where the code is not 0.
std::size_t TraceLine(char* line, std::size_t size, const language::Statement& statement,
                      const language::Failure& failure, const char* reason);

}  // namespace host
