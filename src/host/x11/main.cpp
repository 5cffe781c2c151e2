// The program's entry point on Linux desktops.
#include <X11/Xlib.h>

#include <csignal>

#include "codes.h"
#include "program.h"
#include "x11_api.h"
#include "x11_display.h"
#include "x11_host.h"
#include "x11_trace.h"

int main() {
  // A server that went away shows as an error from Xlib, not as this signal.
  std::signal(SIGPIPE, SIG_IGN);
  x11::StartTrace();
  const std::unique_ptr<x11::Connection> connection = x11::Connection::Open();
  if (connection == nullptr) {
    x11::SayNoDisplay();
    return host::kNoWindowStatus;
  }
  x11::X11Host host(*connection);
  x11::X11Api api(host);
  app::Program program(host, api);
  program.Main();
  return host.Run();
}
