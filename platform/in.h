// in.h -- window events, the keyboard state in old key codes, the mouse
#pragma once
#include <cstdint>

#include "platform/pad.h"

// Handles every waiting window event; returns true when the window was closed.
// Keys and mouse motion are collected here for the next reads.
bool In_pumpEvents();

// 256 bytes, one per old keyboard code (DIK_*), 0x80 when held now or pressed since the
// last read (a quick tap between two reads is not lost). False when no keyboard.
bool In_readKeys(uint8_t keys[256]);
// The typing keys read by what the keyboard layout prints on them. Characters: 'A'..'Z',
// ' ', 1 for Return, 2 for Backspace. Every press of a typing key gets the next number.
struct InTyping {
  uint8_t freshChar;        // the oldest press not read yet (0 none); each is read once
  uint32_t freshPress;      // its number
  uint32_t heldPress[128];  // by character: the number of the press holding it, 0 when up
  uint32_t presses;         // presses of typing keys so far
};
bool In_readTyping(InTyping* t);
// Motion since the last read (in game pixels) and buttons 0 (left) and 1 (right), 0x80
// when held now or pressed since the last read.
bool In_readMouse(int32_t* dx, int32_t* dy, uint8_t buttons[4]);
// Relative mouse mode on (when the driver has it). Returns false only when no window exists.
bool In_openMouse();
// Every game controller together (nothing while the window lacks the focus).
bool In_readPad(PadState* pad);
// The player is away: the window lacks the keyboard focus or is minimised.
bool In_away();
void In_close();

// The old keyboard code for an SDL scancode, 0 for none.
uint8_t In_dikFromScancode(int scancode);

// Press or release a key by its old code, move the mouse, press or release a button, as
// the events do (tests use them directly).
void In_injectKey(uint8_t dik, bool down);
void In_injectMouse(int32_t dx, int32_t dy);
void In_injectButton(int button, bool down);
void In_clearAll();
