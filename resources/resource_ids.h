// Numeric names of the program's own pictures (shared by the .rc file and the code).
#pragma once

#define IDB_START_CHECK 101
#define IDB_STEP_ARROW 102
#define IDB_STEP_DONE 103
