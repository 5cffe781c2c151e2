// Which program's host a double stands for: its file naming (separator, full
// paths, case) is that host's own, by the host's own functions
// (host/win32/win32_paths.h, host/x11/files/x11_paths.h).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace testing_support {

enum class HostRules { kWindows, kPosix };

// The hosts this build's doubles can stand for: natively both, in the
// Windows build only Windows, as the X11 host's functions are not built there.
inline std::vector<HostRules> BuiltHostRules() {
#ifdef _WIN32
  return {HostRules::kWindows};
#else
  return {HostRules::kWindows, HostRules::kPosix};
#endif
}

inline const char* HostName(HostRules rules) {
  return rules == HostRules::kWindows ? "Windows" : "Posix";
}

// How GoogleTest shows the rules of a run.
inline void PrintTo(HostRules rules, std::ostream* out) { *out << HostName(rules); }

// Names the runs of a test under each host's rules: "Windows", "Posix".
struct HostRulesName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& run) const {
    return HostName(run.param);
  }
};

}  // namespace testing_support
