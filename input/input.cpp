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

// The typing keys in the order they are tested; a later held key wins.
static const struct {
  uint8_t dik;
  uint8_t ch;
} kTyped[] = {
    {DIK_A, 'A'}, {DIK_B, 'B'}, {DIK_C, 'C'}, {DIK_D, 'D'}, {DIK_E, 'E'}, {DIK_F, 'F'},
    {DIK_G, 'G'}, {DIK_H, 'H'}, {DIK_I, 'I'}, {DIK_J, 'J'}, {DIK_K, 'K'}, {DIK_L, 'L'},
    {DIK_M, 'M'}, {DIK_N, 'N'}, {DIK_O, 'O'}, {DIK_P, 'P'}, {DIK_Q, 'Q'}, {DIK_R, 'R'},
    {DIK_S, 'S'}, {DIK_T, 'T'}, {DIK_U, 'U'}, {DIK_V, 'V'}, {DIK_W, 'W'}, {DIK_X, 'X'},
    {DIK_Y, 'Y'}, {DIK_Z, 'Z'}, {DIK_SPACE, ' '}, {DIK_RETURN, 1}, {DIK_BACK, 2},
};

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
  input.showFrameRate = held(DIK_A) && held(DIK_D) && held(DIK_I) ? 1 : 0;
  input.typedChar = 0;
  for (const auto& t : kTyped)
    if (held(t.dik)) input.typedChar = t.ch;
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
  if (mouseDevice) {
    In_close();
    mouseDevice = false;
  }
  std::memset(keys, 0, sizeof keys);
  inputObject = false;
}
