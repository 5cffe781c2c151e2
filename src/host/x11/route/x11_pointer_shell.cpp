// PointerRoute on GNOME Shell: the program's shell extension tells the
// pointer by a signal and answers when asked; the shell tells when the
// extension is enabled or disabled, and then the route asks again.
#include <string>

#include "x11_pointer_bus.h"
#include "x11_pointer_bus_shared.h"

namespace x11 {

using bus::kShell;

namespace {

// The shell extensions, one for each line of shells: GNOME 45 and later,
// and 43 and 44. Both export the same object.
constexpr const char* kExtensionUuids[] = {"vorlane-skellup@vorlaneskellup.org",
                                           "vorlane-skellup-legacy@vorlaneskellup.org"};

}  // namespace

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

int PointerRoute::OnMoved(sdbus::Message* message, void* self, sdbus::Error* /*error*/) {
  auto& route = *static_cast<PointerRoute*>(self);
  if (route.From(message, route.owner_.c_str())) route.Report(message);
  return 0;
}

}  // namespace x11
