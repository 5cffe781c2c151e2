#include "x11_pointer_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "x11_clock.h"

namespace x11 {

namespace {

constexpr const char* kBus = "org.freedesktop.DBus";
constexpr const char* kKWin = "org.kde.KWin";
constexpr const char* kShell = "org.gnome.Shell";
// The shell extensions, one for each line of shells: GNOME 45 and later,
// and 43 and 44. Both export the same object.
constexpr const char* kExtensionUuids[] = {"vorlane-skellup@vorlaneskellup.org",
                                           "vorlane-skellup-legacy@vorlaneskellup.org"};
constexpr std::uint64_t kCallTimeoutUs = 1'000'000;  // a compositor that hangs can't hold the start
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

PointerRoute* running = nullptr;  // the one route, for the X server's going away
XIOErrorHandler previousLost = nullptr;
int signalPipe[2] = {-1, -1};
struct sigaction previousActions[std::size(kEndSignals)];

void OnEndSignal(int signal) {
  const int saved = errno;
  const char number = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t written = write(signalPipe[1], &number, 1);
  errno = saved;
}

// Ending signals reach the loop through a pipe, so that the script is
// unloaded before the program ends the way the signal would end it.
bool CatchEndSignals() {
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
    sigaction(kEndSignals[i], &action, &previousActions[i]);
  }
  return true;
}

void ReleaseEndSignals() {
  if (signalPipe[0] < 0) return;
  for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
    sigaction(kEndSignals[i], &previousActions[i], nullptr);
  }
  close(signalPipe[0]);
  close(signalPipe[1]);
  signalPipe[0] = signalPipe[1] = -1;
}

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

std::unique_ptr<PointerRoute> PointerRoute::Start(::Display* display, int screen) {
  if (!InWaylandSession(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"))) {
    return nullptr;
  }
  const RouteDesktop desktop = DesktopOf(std::getenv("XDG_CURRENT_DESKTOP"));
  if (desktop == RouteDesktop::kNone) return nullptr;
  const sdbus::Library* sd = sdbus::Load();
  if (sd == nullptr) return nullptr;
  sdbus::Bus* bus = nullptr;
  if (sd->open_user(&bus) < 0) return nullptr;
  std::unique_ptr<PointerRoute> route(new PointerRoute(
      *sd, bus, RouteBusName(DisplayString(display)), display, RootWindow(display, screen),
      DisplayWidth(display, screen), DisplayHeight(display, screen)));
  // The name tells the program on the bus. A second copy never gets here, so
  // a client that holds it squats: it gets nothing (the script calls the
  // program's unique name), and the script of that name is still ours.
  static_cast<void>(sd->request_name(bus, route->name_.c_str(), 0));
  if (!(desktop == RouteDesktop::kKWin ? route->StartKWin() : route->StartGnome())) {
    return nullptr;
  }
  running = route.get();
  previousLost = XSetIOErrorHandler(OnConnectionLost);
  route->ProcessAll();
  return route;
}

PointerRoute::PointerRoute(const sdbus::Library& sd, sdbus::Bus* bus, std::string name,
                           ::Display* display, ::Window root, std::int32_t rootWidth,
                           std::int32_t rootHeight)
    : sd_(sd),
      bus_(bus),
      name_(std::move(name)),
      display_(display),
      root_(root),
      rootWidth_(rootWidth),
      rootHeight_(rootHeight) {}

PointerRoute::~PointerRoute() {
  End();
  if (running == this) running = nullptr;
}

template <class... Args>
sdbus::Message* PointerRoute::Call(const char* destination, const char* path, const char* interface,
                                   const char* member, const char* types, Args... args) {
  if (bus_ == nullptr) return nullptr;
  sdbus::Message* call = nullptr;
  if (sd_.message_new_method_call(bus_, &call, destination, path, interface, member) < 0) {
    return nullptr;
  }
  sdbus::Message* reply = nullptr;
  sdbus::Error error;
  if (types == nullptr || sd_.message_append(call, types, args...) >= 0) {
    if (sd_.call(bus_, call, kCallTimeoutUs, &error, &reply) < 0) reply = nullptr;
  }
  sd_.error_free(&error);
  sd_.message_unref(call);
  return reply;
}

bool PointerRoute::From(sdbus::Message* message, const char* sender) const {
  const char* from = sd_.message_get_sender(message);
  return from != nullptr && sender != nullptr && sender[0] != '\0' &&
         std::strcmp(from, sender) == 0;
}

std::string PointerRoute::OwnerOf(const char* name) {
  std::string owner;
  sdbus::Message* reply =
      Call(kBus, "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner", "s", name);
  const char* unique = nullptr;
  if (reply != nullptr && From(reply, kBus) && sd_.message_read(reply, "s", &unique) >= 0 &&
      unique != nullptr) {
    owner = unique;
  }
  if (reply != nullptr) sd_.message_unref(reply);
  return owner;
}

void PointerRoute::Drop() {
  choice_.Lost();
  owner_.clear();
}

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
  if (!CatchEndSignals()) return false;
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

bool PointerRoute::StartGnome() {
  desktop_ = RouteDesktop::kGnome;
  owner_ = OwnerOf(kShell);
  if (owner_.empty()) return false;
  const std::string moved = std::string("type='signal',interface='") + kShellInterface +
                            "',member='" + kShellSignal + "',path='" + kRoutePath + "'";
  const std::string owner = std::string(
                                "type='signal',sender='org.freedesktop.DBus',"
                                "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                                "arg0='") +
                            kShell + "'";
  if (sd_.add_match(bus_, nullptr, moved.c_str(), OnMoved, this) < 0 ||
      sd_.add_match(bus_, nullptr, owner.c_str(), OnOwnerChanged, this) < 0) {
    return false;
  }
  // The shell tells when an extension is enabled or disabled.
  for (const char* uuid : kExtensionUuids) {
    const std::string state = std::string(
                                  "type='signal',interface='org.gnome.Shell.Extensions',"
                                  "member='ExtensionStateChanged',path='/org/gnome/Shell',arg0='") +
                              uuid + "'";
    if (sd_.add_match(bus_, nullptr, state.c_str(), OnExtensionChanged, this) < 0) return false;
  }
  // Where the extension is enabled it answers at once; where it is not, the
  // shell says when it is.
  AskShell();
  return true;
}

void PointerRoute::AskShell() {
  askShell_ = false;
  // Asked of the shell's own connection, which alone may answer.
  sdbus::Message* reply =
      owner_.empty() ? nullptr
                     : Call(owner_.c_str(), kRoutePath, kShellInterface, kShellMethod, nullptr);
  if (reply == nullptr || !From(reply, owner_.c_str())) {
    if (reply != nullptr) sd_.message_unref(reply);
    choice_.Lost();
    return;
  }
  Report(reply);
  sd_.message_unref(reply);
}

int PointerRoute::OnExtensionChanged(sdbus::Message* message, void* self, sdbus::Error* /*error*/) {
  auto& route = *static_cast<PointerRoute*>(self);
  // Asked once the bus's messages are handled, not from within them.
  if (route.From(message, route.owner_.c_str())) route.askShell_ = true;
  return 0;
}

namespace {

// A whole number of the bus's type T, widened; one beyond what a signed
// 64-bit number holds is no position (-1).
template <class T>
int ReadWhole(const sdbus::Library& sd, sdbus::Message* message, char type, std::int64_t& number) {
  T value = 0;
  const int read = sd.message_read_basic(message, type, &value);
  number = std::cmp_greater(value, INT64_MAX) ? -1 : static_cast<std::int64_t>(value);
  return read;
}

}  // namespace

// The two numbers of a call, a signal or a reply, checked and taken.
void PointerRoute::Report(sdbus::Message* message) {
  const char* signature = sd_.message_get_signature(message, 1);
  if (signature == nullptr || !IsPositionSignature(signature)) return;
  BusNumber numbers[2];
  for (int i = 0; i < 2; ++i) {
    BusNumber& number = numbers[i];
    number.type = signature[i];
    int read = 0;
    switch (number.type) {
      case 'i':
        read = ReadWhole<std::int32_t>(sd_, message, 'i', number.integer);
        break;
      case 'u':
        read = ReadWhole<std::uint32_t>(sd_, message, 'u', number.integer);
        break;
      case 'x':
        read = ReadWhole<std::int64_t>(sd_, message, 'x', number.integer);
        break;
      case 't':
        read = ReadWhole<std::uint64_t>(sd_, message, 't', number.integer);
        break;
      default:
        read = sd_.message_read_basic(message, 'd', &number.real);
        break;
    }
    if (read <= 0) return;
  }
  const double scale = desktop_ == RouteDesktop::kKWin ? scale_ : 1;
  std::optional<winapi::POINT> position =
      RoutePosition(numbers[0], numbers[1], scale, rootWidth_, rootHeight_);
  if (!position && RootResized()) {
    position = RoutePosition(numbers[0], numbers[1], scale, rootWidth_, rootHeight_);
  }
  if (position) choice_.Reported(*position);
}

// A monitor added grows the root: asked of the server on a position outside
// it, at most once a second, between ticks.
bool PointerRoute::RootResized() {
  const std::int64_t now = MonotonicNow();
  if (rootAskedAt_ != 0 && now - rootAskedAt_ < 1'000'000'000) return false;
  rootAskedAt_ = now;
  ::Window root = None;
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
  unsigned border = 0;
  unsigned depth = 0;
  if (!XGetGeometry(display_, root_, &root, &x, &y, &width, &height, &border, &depth)) {
    return false;
  }
  const auto w = static_cast<std::int32_t>(width);
  const auto h = static_cast<std::int32_t>(height);
  if (w == rootWidth_ && h == rootHeight_) return false;
  rootWidth_ = w;
  rootHeight_ = h;
  return true;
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

int PointerRoute::OnMoved(sdbus::Message* message, void* self, sdbus::Error* /*error*/) {
  auto& route = *static_cast<PointerRoute*>(self);
  if (route.From(message, route.owner_.c_str())) route.Report(message);
  return 0;
}

// The compositor left or came back: what it said before counts no more.
// Only the bus itself says so: the match rule's sender does not keep out a
// signal another client sends to the program alone.
int PointerRoute::OnOwnerChanged(sdbus::Message* message, void* self, sdbus::Error* /*error*/) {
  auto& route = *static_cast<PointerRoute*>(self);
  if (!route.From(message, kBus)) return 0;
  const char* name = nullptr;
  const char* before = nullptr;
  const char* after = nullptr;
  if (route.sd_.message_read(message, "sss", &name, &before, &after) < 0 || name == nullptr ||
      std::strcmp(name, route.desktop_ == RouteDesktop::kKWin ? kKWin : kShell) != 0) {
    return 0;
  }
  route.Drop();
  if (after != nullptr) route.owner_ = after;
  // A new shell may have the extension enabled at its start.
  route.askShell_ = route.desktop_ == RouteDesktop::kGnome && !route.owner_.empty();
  return 0;
}

int PointerRoute::PollFds(pollfd* fds) {
  int count = 0;
  if (bus_ != nullptr) {
    const int fd = sd_.get_fd(bus_);
    const int events = sd_.get_events(bus_);
    if (fd >= 0 && events >= 0) fds[count++] = {fd, static_cast<short>(events), 0};
  }
  if (signalPipe[0] >= 0) fds[count++] = {signalPipe[0], POLLIN, 0};
  return count;
}

void PointerRoute::Serve(const pollfd* fds, int count) {
  for (int i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == signalPipe[0]) {
      char number = 0;
      if (read(signalPipe[0], &number, 1) == 1) {
        // Ends as the signal would have ended it.
        End();
        signal(number, SIG_DFL);
        raise(number);
      }
    } else {
      ProcessAll();
    }
  }
}

void PointerRoute::ProcessAll() {
  if (bus_ == nullptr) return;
  int processed = 1;
  for (int i = 0; i < 1000 && processed > 0; ++i) {
    processed = sd_.process(bus_, nullptr);
    if (processed == 0 && askShell_) {
      AskShell();
      processed = 1;  // the call may have read more in
    }
  }
  if (processed < 0) {
    // The bus is gone: X alone answers from now on, and the loop stops
    // waiting on it.
    Drop();
    sd_.flush_close_unref(bus_);
    bus_ = nullptr;
  }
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

void PointerRoute::End() {
  if (scriptLoaded_) {
    scriptLoaded_ = false;
    UnloadScript();
  }
  if (!scriptFile_.empty()) {
    unlink(scriptFile_.c_str());
    scriptFile_.clear();
  }
  if (bus_ != nullptr) {
    sd_.flush_close_unref(bus_);
    bus_ = nullptr;
  }
  ReleaseEndSignals();
  Drop();
}

int PointerRoute::OnConnectionLost(::Display* display) {
  if (running != nullptr) running->End();
  return previousLost != nullptr ? previousLost(display) : 0;
}

}  // namespace x11
