// The whole program as the host sees it: its modules and its one window.
#pragma once

#include "app_modul.h"
#include "commands.h"
#include "host.h"
#include "mouse_watch.h"
#include "winapi.h"

namespace app {

class Program {
 public:
  Program(host::Host& host, winapi::WinApi& api)
      : commands(host, api),
        fMouseWatch(host, api, commands),
        appModul(host, api, commands, fMouseWatch) {}

  // Called once by the host, before any window exists.
  void Main() { appModul.Main(); }

  Commands commands;
  FaceWindowVariable fMouseWatch;
  AppModul appModul;
};

}  // namespace app
