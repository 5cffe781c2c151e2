// The start-up module: the program's entry point and the settings file's
// location.
#pragma once

#include "commands.h"
#include "host.h"
#include "mouse_watch.h"

namespace app {

class AppModul {
 public:
  AppModul(host::Host& host, Commands& commands, FaceWindowVariable& fMouseWatch)
      : host_(host), commands_(commands), fMouseWatch_(fMouseWatch) {}

  // Ends at once when another copy runs; otherwise finds the settings file,
  // reads the saved position, places the face window and shows it.
  void Main();

  // Sets AppName and IniFile; needs AppPath and ExeName.
  void InitIniFile();

 private:
  void PlaceFaceWindow(const Text& savedTop, const Text& savedLeft);

  host::Host& host_;
  Commands& commands_;
  FaceWindowVariable& fMouseWatch_;
};

}  // namespace app
