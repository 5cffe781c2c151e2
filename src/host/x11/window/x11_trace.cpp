/*
 * Once StartTrace installs the sink, a reported failure is formatted on the stack and written to
 * standard error.
 */
#include "x11_trace.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "trace.h"

namespace x11 {

namespace {

void ToStandardError(const language::Statement& statement,
                     const language::Failure& failure) noexcept {
  const int saved = errno;
  char reason[128] = "";
  // GNU strerror_r returns the text, which need not lie in reason.
  const char* words =
      failure.error != 0 ? strerror_r(static_cast<int>(failure.error), reason, sizeof reason) : "";
  char line[512];
  const std::size_t length = host::TraceLine(line, sizeof line, statement, failure, words);
  // Only an interrupted write is repeated; other errors drop the line.
  while (write(STDERR_FILENO, line, length) < 0 && errno == EINTR) {
  }
  errno = saved;
}

}  // namespace

void StartTrace() {
  if (host::TraceWanted(std::getenv(host::kTraceVariable))) language::traceSink = ToStandardError;
}

}  // namespace x11
