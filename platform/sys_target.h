// sys_target.h -- the parts of sys.cpp that differ between the operating systems
// (sys_posix.cpp, sys_win.cpp); Sys_enterDataFolder lives there too.
#pragma once
#include <cstdint>

// Sleeps `ms` milliseconds, ending as close after them as the system allows.
void SysOs_sleep(uint32_t ms);

// Gives the processor away for a quarter of a millisecond or so: short enough that a wait
// for the next tick ends within that tick.
void SysOs_nap();
// A message box can be shown although the video driver is not up (a failed start).
bool SysOs_boxWithoutVideo();
