// Forwards the pointer to the Vorlane Skellup program that loaded this
// script: at most one call a throttle interval, the last position always
// sent. The program puts the names and the interval before this text:
// service, path, iface, method, interval.
var pending = false;
var timer = new QTimer();
timer.singleShot = true;
timer.interval = interval;

function send() {
  var p = workspace.cursorPos;
  // KWin 6 has the position in doubles: sent as whole pixels, as KWin 5's.
  callDBus(service, path, iface, method, Math.round(p.x), Math.round(p.y));
}

timer.timeout.connect(function () {
  if (!pending) return;
  pending = false;
  send();
  timer.start();
});

workspace.cursorPosChanged.connect(function () {
  if (timer.active) {
    pending = true;
    return;
  }
  send();
  timer.start();
});

// Where the pointer is now, before it moves.
send();
timer.start();
