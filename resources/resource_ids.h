// Numeric names of the program's own pictures (shared by the .rc file and the code).
#pragma once

#define IDB_START_CHECK 101
#define IDB_STEP_ARROW 102
#define IDB_STEP_DONE 103

// The message window's icons, in the order of its image list: stop, warning, information,
// question.
#define IDB_MSG_STOP 111
#define IDB_MSG_FIGY 112
#define IDB_MSG_INFO 113
#define IDB_MSG_KERD 114
