// The skip-and-continue failure style, in one place.
//
// A statement that fails (a host or Windows operation reports an error, a
// checked sum overflows, a floating-point step gives an invalid result)
// raises Failure. A procedure in the skip-and-continue style runs each of its
// statements through Attempt, so a failure abandons just that statement and
// the procedure goes on with the next one. Procedures without handling of
// their own simply let Failure pass to their caller's statement.
#pragma once

#include <exception>

namespace language {

// Raised by a statement that fails. Carries nothing: nobody is told why.
struct Failure {};

[[noreturn]] inline void Fail() { throw Failure{}; }

// Runs one statement; returns false when it failed and was abandoned. A
// failure of the runtime itself (memory running out) counts like any other.
// Nothing else is caught: ending the program passes through untouched.
template <class Statement>
bool Attempt(Statement&& statement) {
  try {
    statement();
    return true;
  } catch (const Failure&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

// Runs an event handler for a host: a failure that the handler lets through
// is dropped and the program goes on. Anything else that escapes is a fault,
// not a failed statement.
template <class Handler>
void RunHandler(Handler&& handler) {
  try {
    handler();
  } catch (const Failure&) {
  } catch (const std::exception&) {
  } catch (...) {
    std::terminate();
  }
}

}  // namespace language
