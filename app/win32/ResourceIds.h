// The numbers of the pictures in Resources.rc, shared by the resource compiler and the code.
#pragma once

#define IDI_PROGRAM 1
#define IDB_BANNER 101
#define IDB_SHARE 102
#define IDB_SPACE 103
