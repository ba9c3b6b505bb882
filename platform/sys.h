// sys.h -- tick count, sleep, message boxes and debugger output
#pragma once
#include <cstdint>

// Brings up SDL's event queue (the window's messages; the window comes with the display).
bool Sys_open();
// Shuts SDL down whole.
void Sys_close();

// Millisecond tick count, 32-bit unsigned, wrapping like the old system counter.
uint32_t Sys_ticks();
// Sleeps the thread: the frame waits between passes and the end picture.
void Sys_sleep(uint32_t ms);
// Gives the processor away until a window or input event arrives, at most `ms`: the wait
// of a screen that only waits for the player. Tests see it as a sleep of `ms`.
void Sys_idle(uint32_t ms);
// Sleeps a fraction of a millisecond: the last stretch of a wait for the next tick,
// finer than a sleep of a whole millisecond.
void Sys_nap();
// Message box with the caption "Walzenritt" and an OK button, owned by the window
// when there is one; the text always goes to standard error too.
void Sys_message(const char* text);
// Debugger output line (standard error).
void Sys_debug(const char* text);

// Makes the player's data folder, $XDG_DATA_HOME/walzenritt (~/.local/share/walzenritt when
// XDG_DATA_HOME is unset, empty or not an absolute path), when it is missing, and changes
// into it, so that the best-times file lands there. Returns false, with the reason in
// `why`, when it cannot.
bool Sys_enterDataFolder(char* why, int whySize);

// The run shows nothing and sounds nothing: SDL's dummy video and audio drivers and its
// software renderer (a replay verified without a window). Before Sys_open.
void Sys_headless();

// Tests own the clock, the sleep and the message boxes through these hooks.
// Passing null restores the real one.
void Sys_setClock(uint32_t (*clock)());
void Sys_setSleep(void (*sleeper)(uint32_t));
// Without a nap of its own, a test that owns the sleep sees a nap as a 1 ms sleep.
void Sys_setNap(void (*yielder)());
void Sys_setMessageHook(void (*hook)(const char* text));
void Sys_setDebugHook(void (*hook)(const char* text));
