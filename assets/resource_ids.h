// Resource numbers, shared by the code and the resource script.
#pragma once

// The lowest icon number, so it is also the executable's icon.
#define IDI_PROGRAM 1
#define IDB_FACE 101
