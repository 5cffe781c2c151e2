// PointerRoute on KDE Plasma: the script loaded into KWin (and taken out
// again) that calls the program's method with the pointer, that method,
// the question now and then whether the script is still loaded, and the
// scale at which KWin shows XWayland's clients.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "x11_pointer_bus.h"
#include "x11_pointer_bus_shared.h"

namespace x11 {

using bus::kCallTimeoutUs;
using bus::kKWin;

namespace {

std::string FileText(const std::string& path) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  ssize_t got = 0;
  while (text.size() < 1'000'000 && (got = read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return text;
}

double KWinXwaylandScale() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::string path;
  if (config != nullptr && config[0] == '/') {
    path = config;
  } else if (home != nullptr && home[0] == '/') {
    path = std::string(home) + "/.config";
  } else {
    return 1;
  }
  return XwaylandScale(FileText(path + "/kwinrc"));
}

}  // namespace

bool PointerRoute::StartKWin() {
  desktop_ = RouteDesktop::kKWin;
  const char* unique = nullptr;
  if (sd_.get_unique_name(bus_, &unique) < 0 || unique == nullptr) return false;
  const std::string service = unique;
  owner_ = OwnerOf(kKWin);
  if (owner_.empty()) return false;
  scale_ = KWinXwaylandScale();
  if (sd_.add_object(bus_, nullptr, kRoutePath, OnCall, this) < 0) return false;
  const std::string match = std::string(
                                "type='signal',sender='org.freedesktop.DBus',"
                                "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                                "arg0='") +
                            kKWin + "'";
  if (sd_.add_match(bus_, nullptr, match.c_str(), OnOwnerChanged, this) < 0) return false;
  // Only a folder nobody else may write to holds the script between its
  // write and KWin's reading it.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const int folder = OpenRuntimeDir(runtime);
  if (folder < 0) return false;
  const std::string file = name_ + ".js";
  const bool written = WriteNewFile(folder, file.c_str(), KWinScript(service));
  close(folder);
  if (!written) return false;
  scriptFile_ = std::string(runtime) + "/" + file;
  if (!bus::CatchEndSignals()) return false;
  // A script of this name still loaded is one a copy that crashed left.
  UnloadScript();
  scriptLoaded_ = true;  // from here on, every end unloads it
  sdbus::Message* reply = Call(kKWin, "/Scripting", "org.kde.kwin.Scripting", "loadScript", "ss",
                               scriptFile_.c_str(), name_.c_str());
  std::int32_t id = -1;
  if (reply != nullptr) {
    if (sd_.message_read(reply, "i", &id) < 0) id = -1;
    sd_.message_unref(reply);
  }
  if (id < 0) return false;
  for (const std::string& path : {KWinScriptPath6(id), KWinScriptPath5(id)}) {
    reply = Call(kKWin, path.c_str(), "org.kde.kwin.Script", "run", nullptr);
    if (reply != nullptr) {
      sd_.message_unref(reply);
      return true;
    }
  }
  UnloadScript();
  return false;
}

int PointerRoute::OnCall(sdbus::Message* message, void* self, sdbus::Error* /*error*/) {
  auto& route = *static_cast<PointerRoute*>(self);
  const sdbus::Library& sd = route.sd_;
  if (sd.message_is_method_call(message, kRouteInterface, kRouteMethod) <= 0) return 0;
  // Only KWin is heard, and only with two numbers.
  if (!route.From(message, route.owner_.c_str())) {
    sd.reply_method_errorf(message, "org.freedesktop.DBus.Error.AccessDenied", "%s",
                           "only the compositor tells the pointer");
    return 1;
  }
  const char* signature = sd.message_get_signature(message, 1);
  if (signature == nullptr || !IsPositionSignature(signature)) {
    sd.reply_method_errorf(message, "org.freedesktop.DBus.Error.InvalidArgs", "%s",
                           "two numbers: x and y");
    return 1;
  }
  route.Report(message);
  sd.reply_method_return(message, nullptr);
  return 1;
}

void PointerRoute::AskScriptLoaded() {
  ticksSinceAsked_ = 0;
  if (bus_ == nullptr || asking_ || !scriptLoaded_) return;
  sdbus::Message* call = nullptr;
  if (sd_.message_new_method_call(bus_, &call, kKWin, "/Scripting", "org.kde.kwin.Scripting",
                                  "isScriptLoaded") < 0) {
    return;
  }
  // The slot floats with the bus: closing the bus at the end drops the
  // question and its answer with it.
  if (sd_.message_append(call, "s", name_.c_str()) >= 0 &&
      sd_.call_async(bus_, nullptr, call, OnScriptLoaded, this, kCallTimeoutUs) >= 0) {
    asking_ = true;
  }
  sd_.message_unref(call);
}

int PointerRoute::OnScriptLoaded(sdbus::Message* message, void* self, sdbus::Error* /*error*/) {
  auto& route = *static_cast<PointerRoute*>(self);
  route.asking_ = false;
  // No answer (a KWin too busy, or one without the question) proves nothing;
  // KWin itself going away is told by the bus.
  if (route.sd_.message_is_method_error(message, nullptr) > 0) return 0;
  int loaded = 1;
  if (route.sd_.message_read(message, "b", &loaded) < 0 || loaded != 0) return 0;
  // Unloaded by someone else: nothing of ours is left in KWin, and X answers.
  route.scriptLoaded_ = false;
  route.choice_.Lost();
  return 0;
}

bool PointerRoute::UnloadScript() {
  sdbus::Message* reply =
      Call(kKWin, "/Scripting", "org.kde.kwin.Scripting", "unloadScript", "s", name_.c_str());
  if (reply == nullptr) return false;
  sd_.message_unref(reply);
  return true;
}

}  // namespace x11
