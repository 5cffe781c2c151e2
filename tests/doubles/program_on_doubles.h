// One program on the doubles: a host and Windows functions of its own, both
// under the rules of the host they stand for.
#pragma once

#include <string>
#include <vector>

#include "fake_host.h"
#include "fake_winapi.h"
#include "host_rules.h"
#include "program.h"

namespace testing_support {

struct ProgramOnDoubles {
  explicit ProgramOnDoubles(HostRules rules) : host(rules), api(rules) {
    // GetWindowRect reads where the host's window stands.
    api.placeOfWindow = [this] { return host.window->PlacedAt(); };
  }
  ProgramOnDoubles(const ProgramOnDoubles&) = delete;
  ProgramOnDoubles& operator=(const ProgramOnDoubles&) = delete;

  FakeHost host;
  FakeWinApi api;
  app::Program program{host, api};

  FakeWindow& window() const { return *host.window; }
  // The calls of the Windows functions whose text starts so, in order.
  std::vector<std::string> CallsStarting(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : api.calls)
      if (call.rfind(prefix, 0) == 0) found.push_back(call);
    return found;
  }
};

}  // namespace testing_support
