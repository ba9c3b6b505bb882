// in.cpp -- the one event pump: window events handled here, device events handed on raw
#include "platform/in.h"

#include <SDL.h>

#include "platform/pad.h"
#include "platform/session.h"
#include "platform/snd.h"
#include "platform/vid.h"
#include "platform/vid_internal.h"

static bool focused = true;
static bool minimised = false;
static bool sweeping = false;  // In_poll has handed out events since the queue was last empty

// Events put in by In_push, served before the window's own.
enum { PUSHED_MAX = 64 };
static InEvent pushed[PUSHED_MAX];
static int pushedHead = 0, pushedCount = 0;

void In_push(const InEvent& e) {
  if (pushedCount == PUSHED_MAX) return;
  pushed[(pushedHead + pushedCount++) % PUSHED_MAX] = e;
}

// The character the layout puts on a key: a Unicode character, or 0 (keys such as the
// arrows or F2 type nothing; a made-up event without a symbol types what the layout has).
static int32_t symbolOf(const SDL_Keysym& k) {
  SDL_Keycode sym = k.sym;
  if (sym == SDLK_UNKNOWN) sym = SDL_GetKeyFromScancode(k.scancode);
  return (sym & SDLK_SCANCODE_MASK) ? 0 : (int32_t)sym;
}

// A window event: true when it is one the game sees (focus, close).
static bool windowEvent(const SDL_WindowEvent& w, InEvent* out) {
  Vid_windowChanged();
  switch (w.event) {
    case SDL_WINDOWEVENT_CLOSE: out->type = IN_CLOSE; return true;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // The title and the end picture are not drawn again by the game: show it again.
      Vid_presentAgain();
      return false;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: minimised = true; return false;  // hidden: e.g. a tab behind others
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN: minimised = false; return false;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      focused = false;
      out->type = IN_FOCUS;
      out->down = false;
      return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      focused = true;
      if (Vid_window()) SDL_SetRelativeMouseMode(SDL_TRUE);
      out->type = IN_FOCUS;
      out->down = true;
      return true;
  }
  return false;
}

bool In_poll(InEvent* out) {
  if (pushedCount > 0) {
    *out = pushed[pushedHead];
    pushedHead = (pushedHead + 1) % PUSHED_MAX;
    --pushedCount;
    return true;
  }
  if (Session_takeQuit()) {
    *out = InEvent{};
    out->type = IN_CLOSE;  // SIGTERM, SIGINT or SIGHUP
    return true;
  }
  // The controllers are read once at the start of each sweep through the queue.
  if (!sweeping) Pad_update();
  sweeping = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    *out = InEvent{};
    switch (e.type) {
      case SDL_QUIT: out->type = IN_CLOSE; return true;  // a close, or SIGTERM / SIGINT
      case SDL_WINDOWEVENT:
        if (windowEvent(e.window, out)) return true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        out->type = IN_KEY;
        out->code = e.key.keysym.scancode;
        out->symbol = symbolOf(e.key.keysym);
        out->down = e.type == SDL_KEYDOWN;
        out->repeat = e.key.repeat != 0;
        out->alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        return true;
      case SDL_MOUSEMOTION:
        out->type = IN_MOUSE_MOTION;
        out->dx = e.motion.xrel;
        out->dy = e.motion.yrel;
        return true;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        out->type = IN_MOUSE_BUTTON;
        out->code = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
        out->down = e.type == SDL_MOUSEBUTTONDOWN;
        return true;
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
      case SDL_CONTROLLERAXISMOTION:
        if (Pad_event(&e, out)) return true;
        break;
      case SDL_AUDIODEVICEADDED:
      case SDL_AUDIODEVICEREMOVED:
        Snd_deviceEvent(e.type == SDL_AUDIODEVICEREMOVED, e.adevice.which, e.adevice.iscapture != 0);
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        Vid_deviceReset();
        Vid_presentAgain();
        break;
    }
  }
  sweeping = false;
  return false;
}

bool In_focused() { return focused; }
bool In_away() { return !focused || minimised; }

bool In_openMouse() {
  if (!Vid_window()) return false;
  // Some video drivers have no relative mode; the game runs on with plain motion.
  SDL_SetRelativeMouseMode(SDL_TRUE);
  return true;
}

void In_close() {
  if (Vid_window()) SDL_SetRelativeMouseMode(SDL_FALSE);
  focused = true;
  minimised = false;
  sweeping = false;
  pushedHead = pushedCount = 0;
}
