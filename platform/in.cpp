// in.cpp -- window events, keys in the old keyboard codes, relative mouse motion
#include "platform/in.h"

#include <SDL.h>

#include <cstring>

#include "platform/pad.h"
#include "platform/snd.h"
#include "platform/vid.h"
#include "platform/vid_internal.h"

// Levels as the events left them, and what went down since the last read: a key pressed
// and released between two reads still counts as held for the read after it.
static uint8_t keyState[256], keyDown[256];
static int32_t motionX, motionY;
static uint8_t buttonState[4], buttonDown[4];
static bool focused = true;
static bool minimised = false;

// The typing keys, by what the keyboard layout puts on them: for each key held, the
// character it types and the number of its press; the presses not read yet, oldest first.
enum { PRESS_QUEUE = 16 };
static uint8_t scanChar[SDL_NUM_SCANCODES];
static uint32_t scanPress[SDL_NUM_SCANCODES];
static uint32_t typingPresses;
static struct {
  uint8_t ch;
  uint32_t press;
} pressQueue[PRESS_QUEUE];
static int pressesQueued;

// The character a key symbol types: a letter (as a capital), Space, 1 for Return, 2 for
// Backspace; 0 for every other key (digits, umlauts, the keypad's Enter).
static uint8_t typedBySymbol(SDL_Keycode sym) {
  if (sym >= SDLK_a && sym <= SDLK_z) return (uint8_t)('A' + (sym - SDLK_a));
  if (sym == SDLK_SPACE) return ' ';
  if (sym == SDLK_RETURN) return 1;
  if (sym == SDLK_BACKSPACE) return 2;
  return 0;
}

static SDL_Keycode usSymbol(int scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
    return SDLK_a + (scancode - SDL_SCANCODE_A);
  if (scancode == SDL_SCANCODE_SPACE) return SDLK_SPACE;
  if (scancode == SDL_SCANCODE_RETURN) return SDLK_RETURN;
  if (scancode == SDL_SCANCODE_BACKSPACE) return SDLK_BACKSPACE;
  return SDLK_UNKNOWN;
}

static void typingKey(int scancode, SDL_Keycode sym, bool down) {
  if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return;
  if (!down) {
    scanChar[scancode] = 0;
    scanPress[scancode] = 0;
    return;
  }
  if (scanChar[scancode]) return;  // the key's own repeat
  // An event made up without a symbol (xdotool can send such) types what the layout has.
  if (sym == SDLK_UNKNOWN) sym = SDL_GetKeyFromScancode((SDL_Scancode)scancode);
  const uint8_t ch = typedBySymbol(sym);
  if (!ch) return;
  scanChar[scancode] = ch;
  scanPress[scancode] = ++typingPresses;
  if (pressesQueued < PRESS_QUEUE) pressQueue[pressesQueued++] = {ch, typingPresses};
}

// Old keyboard codes by physical key position (US layout names). The keypad's
// arrows and Enter map to nothing: the game does not read them.
uint8_t In_dikFromScancode(int scancode) {
  switch (scancode) {
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_Q: return 0x10;
    case SDL_SCANCODE_W: return 0x11;
    case SDL_SCANCODE_E: return 0x12;
    case SDL_SCANCODE_R: return 0x13;
    case SDL_SCANCODE_T: return 0x14;
    case SDL_SCANCODE_Y: return 0x15;
    case SDL_SCANCODE_U: return 0x16;
    case SDL_SCANCODE_I: return 0x17;
    case SDL_SCANCODE_O: return 0x18;
    case SDL_SCANCODE_P: return 0x19;
    case SDL_SCANCODE_RETURN: return 0x1C;
    case SDL_SCANCODE_A: return 0x1E;
    case SDL_SCANCODE_S: return 0x1F;
    case SDL_SCANCODE_D: return 0x20;
    case SDL_SCANCODE_F: return 0x21;
    case SDL_SCANCODE_G: return 0x22;
    case SDL_SCANCODE_H: return 0x23;
    case SDL_SCANCODE_J: return 0x24;
    case SDL_SCANCODE_K: return 0x25;
    case SDL_SCANCODE_L: return 0x26;
    case SDL_SCANCODE_Z: return 0x2C;
    case SDL_SCANCODE_X: return 0x2D;
    case SDL_SCANCODE_C: return 0x2E;
    case SDL_SCANCODE_V: return 0x2F;
    case SDL_SCANCODE_B: return 0x30;
    case SDL_SCANCODE_N: return 0x31;
    case SDL_SCANCODE_M: return 0x32;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_F2: return 0x3C;
    case SDL_SCANCODE_F3: return 0x3D;
    case SDL_SCANCODE_PAUSE: return 0xC5;
    case SDL_SCANCODE_UP: return 0xC8;
    case SDL_SCANCODE_LEFT: return 0xCB;
    case SDL_SCANCODE_RIGHT: return 0xCD;
    case SDL_SCANCODE_DOWN: return 0xD0;
    default: return 0;
  }
}

void In_clearAll() {
  std::memset(keyState, 0, sizeof keyState);
  std::memset(keyDown, 0, sizeof keyDown);
  std::memset(buttonState, 0, sizeof buttonState);
  std::memset(buttonDown, 0, sizeof buttonDown);
  std::memset(scanChar, 0, sizeof scanChar);
  std::memset(scanPress, 0, sizeof scanPress);
  pressesQueued = 0;
  motionX = motionY = 0;
}

bool In_pumpEvents() {
  bool closed = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (Vid_takeEvent(e)) continue;
    switch (e.type) {
      case SDL_QUIT:
        closed = true;
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: closed = true; break;
          case SDL_WINDOWEVENT_EXPOSED: Vid_represent(); break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            // Nothing is held while another window has the keyboard.
            focused = false;
            In_clearAll();
            Pad_clear();
            break;
          case SDL_WINDOWEVENT_MINIMIZED: minimised = true; break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED: minimised = false; break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused = true;
            In_clearAll();
            Pad_sync();
            if (Vid_window()) SDL_SetRelativeMouseMode(SDL_TRUE);
            break;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        const uint8_t dik = In_dikFromScancode(e.key.keysym.scancode);
        if (dik) {
          keyState[dik] = down ? 0x80 : 0;
          if (down) keyDown[dik] = 0x80;
        }
        typingKey(e.key.keysym.scancode, e.key.keysym.sym, down);
        break;
      }
      case SDL_MOUSEMOTION:
        motionX += e.motion.xrel;
        motionY += e.motion.yrel;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : -1;
        if (b >= 0) In_injectButton(b, e.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
      case SDL_CONTROLLERAXISMOTION:
        Pad_event(&e);
        break;
      case SDL_AUDIODEVICEADDED:
      case SDL_AUDIODEVICEREMOVED:
        Snd_deviceEvent(e.type == SDL_AUDIODEVICEREMOVED, e.adevice.which, e.adevice.iscapture != 0);
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        Vid_deviceReset();
        break;
    }
  }
  return closed;
}

bool In_readKeys(uint8_t keys[256]) {
  if (!focused) {
    std::memset(keys, 0, 256);
    return true;
  }
  for (int i = 0; i < 256; i++) keys[i] = keyState[i] | keyDown[i];
  std::memset(keyDown, 0, sizeof keyDown);
  return true;
}

bool In_readTyping(InTyping* t) {
  std::memset(t, 0, sizeof *t);
  t->presses = typingPresses;
  if (!focused) return true;
  if (pressesQueued > 0) {
    t->freshChar = pressQueue[0].ch;
    t->freshPress = pressQueue[0].press;
    std::memmove(pressQueue, pressQueue + 1, (pressesQueued - 1) * sizeof pressQueue[0]);
    --pressesQueued;
  }
  for (int sc = 0; sc < SDL_NUM_SCANCODES; sc++)
    if (scanChar[sc] && scanPress[sc] > t->heldPress[scanChar[sc]])
      t->heldPress[scanChar[sc]] = scanPress[sc];
  return true;
}

bool In_readMouse(int32_t* dx, int32_t* dy, uint8_t buttons[4]) {
  if (!focused) {
    *dx = *dy = 0;
    std::memset(buttons, 0, 4);
    motionX = motionY = 0;
    return true;
  }
  *dx = motionX;
  *dy = motionY;
  motionX = motionY = 0;
  for (int i = 0; i < 4; i++) buttons[i] = buttonState[i] | buttonDown[i];
  std::memset(buttonDown, 0, sizeof buttonDown);
  return true;
}

bool In_openMouse() {
  if (!Vid_window()) return false;
  // Some video drivers have no relative mode; the game runs on with plain motion.
  SDL_SetRelativeMouseMode(SDL_TRUE);
  return true;
}

bool In_readPad(PadState* pad) {
  Pad_read(pad);
  if (!focused) *pad = PadState{};
  return true;
}

bool In_away() { return !focused || minimised; }

void In_close() {
  if (Vid_window()) SDL_SetRelativeMouseMode(SDL_FALSE);
  In_clearAll();
  focused = true;
  minimised = false;
}

void In_injectKey(uint8_t dik, bool down) {
  keyState[dik] = down ? 0x80 : 0;
  if (down) keyDown[dik] = 0x80;
  // A typing key types what it types on the US layout, which names the old codes.
  for (int sc = 0; sc < SDL_NUM_SCANCODES; sc++)
    if (In_dikFromScancode(sc) == dik) typingKey(sc, usSymbol(sc), down);
}
void In_injectMouse(int32_t dx, int32_t dy) {
  motionX += dx;
  motionY += dy;
}
void In_injectButton(int button, bool down) {
  if (button < 0 || button >= 4) return;
  buttonState[button] = down ? 0x80 : 0;
  if (down) buttonDown[button] = 0x80;
}
