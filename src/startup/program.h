// The whole program as the host sees it: its modules and its one window.
#pragma once

#include "commands/commands.h"
#include "face/mouse_watch.h"
#include "host/host.h"
#include "host/winapi.h"
#include "startup/app_modul.h"

namespace app {

class Program {
 public:
  Program(host::Host& host, win::WinApi& api)
      : commands(host, api),
        fMouseWatch(host, api, commands),
        appModul(host, commands, fMouseWatch) {}

  // Called once by the host, before any window exists.
  void Main() { appModul.Main(); }

  Commands commands;
  FaceWindowVariable fMouseWatch;
  AppModul appModul;
};

}  // namespace app
