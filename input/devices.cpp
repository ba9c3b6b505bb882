// devices.cpp -- the live input's devices
#include "input/devices.h"

#include "platform/in.h"
#include "platform/pad.h"
#include "platform/shot.h"
#include "platform/sys.h"
#include "platform/vid.h"

int xxxDInput_init(InputMemory* m, void*) {
  m->inputObject = true;
  // Both devices belong to the game's window; without one there is nothing to read.
  if (!Vid_hasWindow()) {
    Sys_message("DInput Fehler KB: CreateDeviceEx()");
    return 0;
  }
  m->keyboardDevice = true;
  if (!In_openMouse()) {
    Sys_message("DInput Fehler M: CreateDeviceEx()");
    return 0;
  }
  m->mouseDevice = true;
  Pad_open();  // no controller support is no failure: the keyboard and mouse play
  return 1;
}

int Input_poll(InputMemory* m) {
  m->failure = nullptr;
  const int ok = Input_update(m);
  if (!ok && m->failure) Sys_message(m->failure);
  return ok;
}

bool Input_screenshotKey(const InputMemory* m, const InEvent& e) {
  const bool screenshot = Input_isScreenshotKey(m, e);
  if (screenshot && e.down && !e.repeat) Shot_take();
  return screenshot;
}

bool Input_pump(InputMemory* m) {
  bool closed = false;
  InEvent e;
  while (In_poll(&e)) {
    if (e.type == IN_CLOSE) {
      closed = true;
      continue;
    }
    Input_screenshotKey(m, e);
    Input_handle(m, e);
    if (m->toggleRequested) {
      m->toggleRequested = false;
      Vid_toggleFullscreen();
    }
    if (m->padsRequested) {
      m->padsRequested = false;
      for (int i = 0; i < PAD_SLOTS; i++) Pad_raw(i, &m->pads[i]);
    }
    if (m->eventTap) m->eventTap(m->tapContext, e);
    // What the controllers held as the focus came back is part of what was handed on.
    if (m->padTap && e.type == IN_FOCUS && e.down)
      for (int i = 0; i < PAD_SLOTS; i++) m->padTap(m->tapContext, i, m->pads[i]);
  }
  return closed;
}

void Input_setTap(InputMemory* m, void (*event)(void*, const InEvent&),
                  void (*pad)(void*, int, const PadRaw&), void* context) {
  m->eventTap = event;
  m->padTap = pad;
  m->tapContext = context;
}

bool Input_anyPress(InputMemory* m) {
  const bool any = m->anyPress;
  m->anyPress = false;
  return any;
}

void Input_release(InputMemory* m) {
  if (!m->inputObject) return;
  m->keyboardDevice = false;
  Pad_close();
  if (m->mouseDevice) {
    In_close();
    m->mouseDevice = false;
  }
  Input_clearAll(m);
  m->focused = true;
  m->typingPresses = m->pressesPolled = m->pressesBeforeEntry = 0;
  m->typedLast = 0;
  m->typedLastPress = 0;
  m->anyPress = false;
  m->inputObject = false;
}
