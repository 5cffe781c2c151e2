// Only one copy runs on a display: the copy that runs owns a selection of
// the program's name. The check and the claim happen inside a server grab,
// so that of copies started together exactly one finds the selection free.
#include "x11_host.h"

namespace x11 {

::Window ClaimDisplay(Connection& connection) {
  ::Display* display = connection.display();
  const ::Atom selection = connection.atom(kInstanceSelection);
  // The owner: a window of its own that is never shown, as the face window
  // may not exist yet. The claim goes with the connection, or with the
  // window where another client destroys it: the window tells of that.
  XSetWindowAttributes attributes{};
  attributes.event_mask = StructureNotifyMask;
  const ::Window owner = XCreateWindow(display, connection.root(), -1, -1, 1, 1, 0, 0, InputOnly,
                                       CopyFromParent, CWEventMask, &attributes);
  XGrabServer(display);
  const bool taken = XGetSelectionOwner(display, selection) != None;
  if (!taken) XSetSelectionOwner(display, selection, owner, CurrentTime);
  XUngrabServer(display);
  XFlush(display);  // the server is not kept grabbed; no answer is needed
  if (!taken) return owner;
  XDestroyWindow(display, owner);
  return None;
}

}  // namespace x11
