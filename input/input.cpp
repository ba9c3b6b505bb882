// input.cpp -- keyboard and mouse, read as levels once per pass
#include "input/input.h"

#include <cstring>

#include "platform/in.h"
#include "platform/sys.h"

InputState input;

static uint8_t keys[256];
static int32_t leftButton, rightButton;
// The devices, as far as the game can see them.
static bool inputObject = false, keyboardDevice = false, mouseDevice = false;

int xxxDInput_init(void*) {
  inputObject = true;
  // Both devices belong to the game's window; without one there is nothing to read.
  if (!Vid_hasWindow()) {
    Sys_message("DInput Fehler KB: CreateDeviceEx()");
    return 0;
  }
  keyboardDevice = true;
  if (!In_openMouse()) {
    Sys_message("DInput Fehler M: CreateDeviceEx()");
    return 0;
  }
  mouseDevice = true;
  Pad_open();  // no controller support is no failure: the keyboard and mouse play
  return 1;
}

int Keyboard_read() {
  if (!keyboardDevice || !In_readKeys(keys)) {
    Sys_message("DInput Fehler KB: InvalidParam()");
    return 0;
  }
  return 1;
}

int Mouse_read() {
  if (!mouseDevice) return 0;
  int32_t dx, dy;
  uint8_t buttons[4];
  if (!In_readMouse(&dx, &dy, buttons)) return 0;
  input.mouseX += dx;
  input.mouseY += dy;
  leftButton = (buttons[0] & 0x80) ? 1 : 0;
  rightButton = (buttons[1] & 0x80) ? 1 : 0;
  // Motion past an edge is lost, not stored.
  if (input.mouseX < 0) input.mouseX = 0;
  if (input.mouseX > 799) input.mouseX = 799;
  if (input.mouseY < 0) input.mouseY = 0;
  if (input.mouseY > 599) input.mouseY = 599;
  return 1;
}

static int32_t held(uint8_t dik) { return (keys[dik] & 0x80) ? 1 : 0; }

// Typed characters: a press not read yet comes first, oldest first, so that no press is
// lost; otherwise the held typing keys in this order, a later held key winning. Letters
// follow the keyboard layout's labels; the other controls stay on key positions.
static const uint8_t kTypedOrder[] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                                      'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T',
                                      'U', 'V', 'W', 'X', 'Y', 'Z', ' ', 1,   2};

static void readTyped() {
  InTyping t;
  In_readTyping(&t);
  input.typingPresses = t.presses;
  if (t.freshChar) {
    input.typedChar = t.freshChar;
    input.typedPress = t.freshPress;
    input.typedFresh = 1;
    return;
  }
  input.typedChar = 0;
  input.typedPress = 0;
  input.typedFresh = 0;
  for (uint8_t ch : kTypedOrder)
    if (t.heldPress[ch]) {
      input.typedChar = ch;
      input.typedPress = t.heldPress[ch];
    }
}

// A game controller plays beside the keyboard and mouse: D-pad or left stick as the
// arrows, A or the right trigger as Space, Back as Escape, Start as Return (and, in
// play, as the pause), Y as F2; the right stick aims as the right mouse button does.
static void readPad() {
  PadState pad;
  In_readPad(&pad);
  const uint32_t h = pad.held;
  if (h & PAD_LEFT) input.turnLeft = 1;
  if (h & PAD_RIGHT) input.turnRight = 1;
  if (h & PAD_UP) input.forward = 1;
  if (h & PAD_DOWN) input.backward = 1;
  if (h & PAD_FIRE) input.fire = 1;
  if (h & PAD_BACK) input.quit = 1;
  if (h & PAD_START) input.start = 1;
  if (h & PAD_Y) input.restart = 1;
  if (pad.pressed & PAD_START) input.pause = 1;
  input.padHeld = h;
  input.padPressed = pad.pressed;
  input.aimX = pad.aimX;
  input.aimY = pad.aimY;
}

int Input_update() {
  if (!Keyboard_read()) return 0;
  if (!Mouse_read()) return 0;
  input.turnLeft = held(DIK_LEFT);
  input.turnRight = held(DIK_RIGHT);
  input.forward = held(DIK_UP);
  input.backward = held(DIK_DOWN);
  input.fire = held(DIK_SPACE) || leftButton ? 1 : 0;
  input.aim = rightButton;
  input.quit = held(DIK_ESCAPE);
  input.start = held(DIK_RETURN);
  input.restart = held(DIK_F2);
  input.endRound = held(DIK_F3);
  // The pause goes on or off with each press: a key counts when it was up at the last update.
  static int32_t pauseWasHeld, pWasHeld;
  input.pause = (held(DIK_PAUSE) && !pauseWasHeld) || (held(DIK_P) && !pWasHeld) ? 1 : 0;
  pauseWasHeld = held(DIK_PAUSE);
  pWasHeld = held(DIK_P);
  input.showFrameRate = held(DIK_A) && held(DIK_D) && held(DIK_I) ? 1 : 0;
  readTyped();
  readPad();
  return 1;
}

int MousePointer_draw(Surface* target) {
  // A 20 x 20 square of the 21 x 21 picture, its pixel (10, 10) on the pointer.
  const Rect dst{input.mouseX - 10, input.mouseY - 10, input.mouseX + 10, input.mouseY + 10};
  const Rect src{0, 0, 20, 20};
  return Surface_blit(target, &dst, bmpMauszeiger, &src, 1) == 0 ? 1 : 0;
}

void Input_release() {
  if (!inputObject) return;
  if (keyboardDevice) keyboardDevice = false;
  Pad_close();
  if (mouseDevice) {
    In_close();
    mouseDevice = false;
  }
  std::memset(keys, 0, sizeof keys);
  inputObject = false;
}
