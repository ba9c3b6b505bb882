// input.h -- keyboard and mouse, polled once per pass into InputState
#pragma once
#include <cstdint>

#include "gfx/display.h"
#include "platform/pad.h"  // the PAD_* bits of padHeld and padPressed

// Old keyboard codes that the game reads.
enum : uint8_t {
  DIK_ESCAPE = 0x01, DIK_BACK = 0x0E, DIK_Q = 0x10, DIK_W = 0x11, DIK_E = 0x12, DIK_R = 0x13,
  DIK_T = 0x14, DIK_Y = 0x15, DIK_U = 0x16, DIK_I = 0x17, DIK_O = 0x18, DIK_P = 0x19,
  DIK_RETURN = 0x1C, DIK_A = 0x1E, DIK_S = 0x1F, DIK_D = 0x20, DIK_F = 0x21, DIK_G = 0x22,
  DIK_H = 0x23, DIK_J = 0x24, DIK_K = 0x25, DIK_L = 0x26, DIK_Z = 0x2C, DIK_X = 0x2D,
  DIK_C = 0x2E, DIK_V = 0x2F, DIK_B = 0x30, DIK_N = 0x31, DIK_M = 0x32, DIK_SPACE = 0x39,
  DIK_F2 = 0x3C, DIK_F3 = 0x3D, DIK_PAUSE = 0xC5, DIK_UP = 0xC8, DIK_LEFT = 0xCB, DIK_RIGHT = 0xCD,
  DIK_DOWN = 0xD0,
};

struct InputState {
  int32_t turnLeft, turnRight, forward, backward;
  int32_t fire, aim;
  int32_t quit, start, restart, endRound, showFrameRate;
  int32_t pause;  // the Pause key or P went down since the last update
  uint8_t typedChar;  // 0 none, 1 Return, 2 Backspace, 'A'..'Z', ' '
  int32_t typedFresh;     // typedChar's key went down since the last update
  uint32_t typedPress;    // the number of the key press behind typedChar (0 none)
  uint32_t typingPresses; // presses of typing keys so far
  int32_t mouseX, mouseY;
  uint32_t padHeld, padPressed;  // the game controllers' PAD_* bits (platform/pad.h)
  int32_t aimX, aimY;            // a controller's right stick when pushed, else 0, 0
};

extern InputState input;

int xxxDInput_init(void* instance);
int Keyboard_read();
int Mouse_read();
int Input_update();
int MousePointer_draw(Surface* target);
void Input_release();
