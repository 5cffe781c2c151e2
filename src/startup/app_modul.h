// The start-up module: the program's entry point and the settings file's
// location.
#pragma once

#include "commands.h"
#include "host.h"
#include "mouse_watch.h"
#include "winapi.h"

namespace app {

class AppModul {
 public:
  AppModul(host::Host& host, winapi::WinApi& api, Commands& commands,
           FaceWindowVariable& fMouseWatch)
      : host_(host), api_(api), commands_(commands), fMouseWatch_(fMouseWatch) {}

  // Ends at once when another copy runs; otherwise finds the settings file,
  // reads the saved position, places the face window and shows it.
  void Main();

  // Sets AppName and IniFile; needs AppPath and ExeName.
  void InitIniFile();

 private:
  void PlaceFaceWindow(const Text& savedTop, const Text& savedLeft);
  void PlaceAtTopCentre();
  bool OffEveryMonitor();

  host::Host& host_;
  winapi::WinApi& api_;
  Commands& commands_;
  FaceWindowVariable& fMouseWatch_;
};

}  // namespace app
