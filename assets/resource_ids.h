// The artwork's resource numbers, in one place: the resource script builds
// them in, the face window names them, the Linux program's built-in artwork
// answers to them.
#pragma once

// The lowest icon number, so it is also the executable's icon.
#define IDI_PROGRAM 1
#define IDB_FACE 101
