// The skip-and-continue failure style, in one place.
//
// A statement that fails (a host or Windows operation reports an error, a
// checked sum overflows, a floating-point step gives an invalid result)
// raises Failure. A procedure in the skip-and-continue style runs each of its
// statements through Attempt, so a failure abandons just that statement and
// the procedure goes on with the next one. Procedures without handling of
// their own simply let Failure pass to their caller's statement.
//
// Nothing is told of a skipped statement unless a host sets traceSink (the
// program's opt-in trace): then each one is reported with where it stands and
// why it failed. Unset, a skip costs nothing more than before.
#pragma once

#include <cstdint>
#include <exception>

namespace language {

// Raised by a statement that fails: the host call or the step that failed
// (a static text), and the host's error code then (errno, GetLastError), 0
// where it gave none.
struct Failure {
  const char* where = "";
  std::uint32_t error = 0;
};

[[noreturn]] inline void Fail(const char* where, std::uint32_t error = 0) {
  throw Failure{where, error};
}

// Where a statement stands in the source. Left to its defaults, as
// Attempt and RunHandler leave it, the compiler names the place of their
// call: its file, first line and function.
struct Statement {
  Statement(const char* inFile = __builtin_FILE(), int atLine = __builtin_LINE(),
            const char* inFunction = __builtin_FUNCTION())
      : file(inFile), line(atLine), function(inFunction) {}
  const char* file;
  int line;
  const char* function;
};

// Told of each statement that failed and was skipped; the failure's texts
// live only as long as the call.
using TraceSink = void (*)(const Statement& statement, const Failure& failure) noexcept;
inline TraceSink traceSink = nullptr;

// Hands a skipped statement to the sink, where one is set. Out of line, so
// that each statement's handler is one call (runtime.cpp).
void Trace(const Statement& statement, const Failure& failure) noexcept;
void Trace(const Statement& statement, const std::exception& failure) noexcept;

// Runs one statement; returns false when it failed and was abandoned. A
// failure of the runtime itself (memory running out) counts like any other.
// Nothing else is caught: ending the program passes through untouched.
template <class Body>
bool Attempt(Body&& statement, const Statement& at = Statement()) {
  try {
    statement();
    return true;
  } catch (const Failure& failure) {
    Trace(at, failure);
    return false;
  } catch (const std::exception& e) {
    Trace(at, e);
    return false;
  }
}

// Runs an event handler for a host: a failure that the handler lets through
// is dropped and the program goes on. Anything else that escapes is a fault,
// not a failed statement.
template <class Handler>
void RunHandler(Handler&& handler, const Statement& at = Statement()) {
  try {
    handler();
  } catch (const Failure& failure) {
    Trace(at, failure);
  } catch (const std::exception& e) {
    Trace(at, e);
  } catch (...) {
    std::terminate();
  }
}

}  // namespace language
