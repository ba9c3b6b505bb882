// devices.h -- the live game's devices: the one event pump, the window's own keys, the
// controllers read when the focus comes back, screenshots
#pragma once
#include "input/input.h"

int xxxDInput_init(InputMemory* m, void* instance);
void Input_release(InputMemory* m);
// The poll of the live input: Input_update, a failure told with Sys_message.
int Input_poll(InputMemory* m);

// Handles every waiting event of the window and the devices (Alt+Enter switches between
// full screen and a window; its Return never reaches the game; F12 takes a screenshot).
// True when the window was closed or the program was asked to quit.
bool Input_pump(InputMemory* m);
// A key, a mouse button or a controller button went down since the last call (a still
// picture waits for one).
bool Input_anyPress(InputMemory* m);
// An event of the screenshot key: a fresh press of it takes a screenshot of the picture on
// screen. True for every event of that key, which counts as no other key.
bool Input_screenshotKey(const InputMemory* m, const InEvent& e);

// The devices' events as Input_pump hands them on, for a recording: `event` sees each one
// (a close excepted) after the input took it, `pad` what each controller slot held when the
// focus came back (read from the controllers, not told by an event). Null: nobody sees them.
void Input_setTap(InputMemory* m, void (*event)(void* context, const InEvent&),
                  void (*pad)(void* context, int slot, const PadRaw&), void* context);
