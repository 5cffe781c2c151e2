#include "x11_pointer_route.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace x11 {

namespace embedded {
extern const std::uint8_t kPointerScript[];
extern const std::size_t kPointerScriptSize;
}  // namespace embedded

namespace {

bool Set(const char* value) { return value != nullptr && value[0] != '\0'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// A plain decimal number ("2", "1.5"); nothing else reads as one. The
// digits and the power of ten are exact, so the one division rounds right.
std::optional<double> Decimal(std::string_view text) {
  if (text.empty() || text.size() > 15) return std::nullopt;
  double digits = 0;
  double divisor = 1;
  bool point = false;
  bool any = false;
  for (const char c : text) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      any = true;
      digits = digits * 10 + (c - '0');
      if (point) divisor *= 10;
    } else {
      return std::nullopt;
    }
  }
  if (!any) return std::nullopt;
  return digits / divisor;
}

bool IsNumberType(char type) {
  return type == 'i' || type == 'u' || type == 'x' || type == 't' || type == 'd';
}

// The number in root pixels, or nothing.
std::optional<std::int64_t> Pixel(const BusNumber& number, double scale) {
  double value = 0;
  if (number.type == 'd') {
    value = number.real;
  } else if (number.type == 'i' || number.type == 'u' || number.type == 'x' || number.type == 't') {
    value = static_cast<double>(number.integer);
  } else {
    return std::nullopt;
  }
  value *= scale;
  // Also false for NaN.
  if (!(value > -1e9 && value < 1e9)) return std::nullopt;
  return static_cast<std::int64_t>(std::floor(value + 0.5));
}

}  // namespace

bool InWaylandSession(const char* waylandDisplay, const char* sessionType) {
  return Set(waylandDisplay) ||
         (sessionType != nullptr && std::strcmp(sessionType, "wayland") == 0);
}

RouteDesktop DesktopOf(const char* currentDesktop) {
  if (currentDesktop == nullptr) return RouteDesktop::kNone;
  std::string_view names = currentDesktop;
  while (!names.empty()) {
    const std::size_t colon = names.find(':');
    const std::string_view name = names.substr(0, colon);
    names.remove_prefix(colon == std::string_view::npos ? names.size() : colon + 1);
    if (name == "KDE") return RouteDesktop::kKWin;
    if (name == "GNOME") return RouteDesktop::kGnome;
  }
  return RouteDesktop::kNone;
}

int OpenRuntimeDir(const char* runtimeDir) {
  if (runtimeDir == nullptr || runtimeDir[0] != '/') return -1;
  const int fd = open(runtimeDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & 0777) != 0700) {
    close(fd);
    return -1;
  }
  return fd;
}

bool WriteNewFile(int dirFd, const char* name, std::string_view text) {
  if (unlinkat(dirFd, name, 0) != 0 && errno != ENOENT) return false;
  // O_NONBLOCK: were anything but a new file there after all, no open waits.
  const int fd =
      openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat info {};
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
            info.st_uid == geteuid() && fchmod(fd, 0600) == 0;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    ok = wrote > 0;
    if (ok) done += static_cast<std::size_t>(wrote);
  }
  ok = close(fd) == 0 && ok;
  if (!ok) unlinkat(dirFd, name, 0);
  return ok;
}

std::string RouteBusName(const char* displayName) {
  std::string name = "org.vorlaneskellup.VorlaneSkellup.Display";
  if (displayName == nullptr) return name;
  const char* colon = std::strrchr(displayName, ':');
  if (colon == nullptr) return name;
  // Digits only, and few: a bus name is at most 255 characters.
  for (const char* c = colon + 1; *c >= '0' && *c <= '9' && c - colon <= 9; ++c) name += *c;
  return name;
}

std::string KWinScript(const std::string& busName) {
  std::string script = "var service = \"" + busName + "\";\n";
  script += "var path = \"" + std::string(kRoutePath) + "\";\n";
  script += "var iface = \"" + std::string(kRouteInterface) + "\";\n";
  script += "var method = \"" + std::string(kRouteMethod) + "\";\n";
  script += "var interval = " + std::to_string(kScriptThrottleMs) + ";\n";
  script.append(reinterpret_cast<const char*>(embedded::kPointerScript),
                embedded::kPointerScriptSize);
  return script;
}

std::string KWinScriptPath6(std::int32_t id) { return "/Scripting/Script" + std::to_string(id); }
std::string KWinScriptPath5(std::int32_t id) {
  // Appended rather than "/" + ...: GCC 12 at -O2 warns falsely (-Wrestrict)
  // about a one-character string put before another.
  std::string path = "/";
  path += std::to_string(id);
  return path;
}

double XwaylandScale(std::string_view kwinrc) {
  bool inGroup = false;
  double scale = 1;
  while (!kwinrc.empty()) {
    const std::size_t end = kwinrc.find('\n');
    const std::string_view line = Trimmed(kwinrc.substr(0, end));
    kwinrc.remove_prefix(end == std::string_view::npos ? kwinrc.size() : end + 1);
    if (!line.empty() && line.front() == '[') {
      inGroup = line == "[Xwayland]";
      continue;
    }
    const std::size_t equals = line.find('=');
    if (!inGroup || equals == std::string_view::npos) continue;
    if (Trimmed(line.substr(0, equals)) != "Scale") continue;
    // The last entry counts, as KConfig reads it; a bad one means unscaled.
    const std::optional<double> value = Decimal(Trimmed(line.substr(equals + 1)));
    scale = value && *value >= 1 && *value <= 8 ? *value : 1;
  }
  return scale;
}

bool IsPositionSignature(std::string_view signature) {
  return signature.size() == 2 && IsNumberType(signature[0]) && IsNumberType(signature[1]);
}

std::optional<winapi::POINT> RoutePosition(const BusNumber& x, const BusNumber& y, double scale,
                                           std::int32_t rootWidth, std::int32_t rootHeight) {
  const std::optional<std::int64_t> px = Pixel(x, scale);
  const std::optional<std::int64_t> py = Pixel(y, scale);
  if (!px || !py || *px < 0 || *py < 0 || *px >= rootWidth || *py >= rootHeight) {
    return std::nullopt;
  }
  return winapi::POINT{static_cast<std::int32_t>(*px), static_cast<std::int32_t>(*py)};
}

}  // namespace x11
