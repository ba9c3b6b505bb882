// input.h -- keyboard, mouse and controllers turned into one table of actions per pass
#pragma once
#include <cstdint>

#include "platform/in.h"
#include "platform/pad.h"

// Old keyboard codes, the names of the key positions the game reads (a US keyboard's).
enum : uint8_t {
  DIK_ESCAPE = 0x01, DIK_1 = 0x02, DIK_2 = 0x03, DIK_3 = 0x04, DIK_4 = 0x05, DIK_5 = 0x06, DIK_BACK = 0x0E, DIK_Q = 0x10, DIK_W = 0x11, DIK_E = 0x12, DIK_R = 0x13,
  DIK_T = 0x14, DIK_Y = 0x15, DIK_U = 0x16, DIK_I = 0x17, DIK_O = 0x18, DIK_P = 0x19,
  DIK_RETURN = 0x1C, DIK_A = 0x1E, DIK_S = 0x1F, DIK_D = 0x20, DIK_F = 0x21, DIK_G = 0x22,
  DIK_H = 0x23, DIK_J = 0x24, DIK_K = 0x25, DIK_L = 0x26, DIK_Z = 0x2C, DIK_X = 0x2D,
  DIK_C = 0x2E, DIK_V = 0x2F, DIK_B = 0x30, DIK_N = 0x31, DIK_M = 0x32, DIK_SPACE = 0x39,
  DIK_F2 = 0x3C, DIK_F3 = 0x3D, DIK_PAUSE = 0xC5, DIK_UP = 0xC8, DIK_LEFT = 0xCB, DIK_RIGHT = 0xCD,
  DIK_DOWN = 0xD0,
  DIK_F12 = 0x58,
};

// What the player can do, from the keyboard, the mouse and the controllers together.
enum Action : uint8_t {
  ACT_FORWARD, ACT_BACKWARD, ACT_TURN_LEFT, ACT_TURN_RIGHT, ACT_FIRE, ACT_AIM,
  ACT_PAUSE, ACT_START, ACT_QUIT, ACT_RESTART, ACT_GIVE_UP, ACT_FRAME_RATE,
  ACT_MUTE,  // M: the music off or on again (in play)
  // A controller's name entry: the letter under the cursor up or down, take it and move
  // on, delete the last, finish.
  ACT_LETTER_UP, ACT_LETTER_DOWN, ACT_LETTER_NEXT, ACT_LETTER_DELETE, ACT_LETTER_DONE,
  // The best-times screen: the keys 1 to 5 watch that row's replay; a controller's X picks
  // a row to watch (up and down choose it).
  ACT_REPLAY_1, ACT_REPLAY_2, ACT_REPLAY_3, ACT_REPLAY_4, ACT_REPLAY_5, ACT_REPLAY_PICK,
  // The typing keys, by what they type: A to Z, the space, Return, Backspace.
  ACT_TYPE_A, ACT_TYPE_Z = ACT_TYPE_A + 25, ACT_TYPE_SPACE, ACT_TYPE_RETURN, ACT_TYPE_BACKSPACE,
  // A screenshot of the picture on screen, on every screen; nothing else in the game.
  ACT_SCREENSHOT,
  // G: the ghost (the tank of a recorded game, half transparent) shown or hidden, in play.
  ACT_GHOST,
  ACT_WORLD,  // W, a controller's left shoulder: the world board's table (best-times screen)
  ACT_COUNT
};

// The actions before ACT_FRAME_RATE take keys and a controller button of the player's
// choosing (the settings file); every other key keeps its meaning. Escape quits, Return starts
// and M mutes whatever is bound, and so do a controller's Back and Start; a binding of quit or
// start adds a key to those. The typing keys still type in the name entry, the mouse's buttons
// fire and aim, a controller's left stick drives, its right trigger fires, its right stick aims.
enum { ACT_BOUND = ACT_FRAME_RATE, BOUND_KEYS = 2 };
struct InputBindings {
  uint16_t keys[ACT_BOUND][BOUND_KEYS];  // key positions (USB HID usages) of each action, 0: none
  int8_t pads[ACT_BOUND];                // the controller button (PADB_*), -1: none
};
// The game's own: the arrows, Space, P and Pause, F2, F3; the D-pad, A, Start, Y.
InputBindings Input_defaultBindings();
// Takes a table of bindings (a replay takes its recording's). A key the game cannot read
// (one without an old key code) is left out.
struct InputMemory;
void Input_setBindings(InputMemory* m, const InputBindings& bindings);
const InputBindings& Input_bindings(const InputMemory* m);
// The action a key position or a controller button does whatever is bound (Escape, Return,
// M; Back, Start), else -1.
int Input_fixedKeyAction(int position);
int Input_fixedPadAction(int button);
// A key position the game can read when bound (it has an old key code).
bool Input_canRead(int position);
// The controller controls pressed since the last pass, as the first replays kept them (the
// D-pad and the left stick together), in the bits the input holds now.
uint32_t Input_padBitsOfFirstReplays(uint32_t old);

// The characters of the typing keys: capitals, the space, and two codes.
enum : uint8_t { TYPED_RETURN = 1, TYPED_BACKSPACE = 2 };

struct InputState {
  // The table: held now or pressed since the last pass (a quick tap between two passes
  // is not lost), and went down since the last pass.
  uint8_t held[ACT_COUNT];
  uint8_t pressed[ACT_COUNT];
  // The flags the game reads, taken from the table.
  int32_t turnLeft, turnRight, forward, backward;
  int32_t fire, aim;
  int32_t quit, start, restart, endRound, showFrameRate;
  int32_t pause;      // the Pause key, P or a controller's Start went down since the last pass
  uint8_t typedChar;  // the typing key held now: 0 none, TYPED_*, 'A'..'Z', ' '
  int32_t mouseX, mouseY;
  int32_t aimX, aimY;  // a controller's right stick when pushed, else 0, 0
};

// Everything the input remembers between two passes, as the events left it: keys and
// buttons held and pressed since the last poll, the controllers, mouse motion not read yet,
// the typing keys' presses, the bindings, and the table of the last poll (`state`). The live
// game owns one; a replay watched, verified or raced as a ghost owns its own.
enum { INPUT_POSITIONS = 512, INPUT_TYPING_KEYS = 29, INPUT_PRESS_QUEUE = 16 };
struct InputMemory {
  InputState state{};
  bool inputObject = false, keyboardDevice = false, mouseDevice = false;
  const char* failure = nullptr;  // why the last poll failed, for the devices to tell
  InputBindings bindings = Input_defaultBindings();
  uint8_t boundDik[ACT_BOUND][BOUND_KEYS]{};
  bool bindingsReady = false;
  // Levels as the events left them, and what went down since the last poll: a key pressed
  // and released between two polls still counts as held for the poll after it.
  uint8_t keyHeld[256]{}, keyDown[256]{};
  uint8_t buttonHeld[2]{}, buttonDown[2]{};
  PadRaw pads[PAD_SLOTS]{};
  uint32_t padDown = 0;  // controls that went down on any controller since the last poll
  int32_t motionX = 0, motionY = 0;
  bool returnSwallowed = false;  // the Return of Alt+Enter is held; its up goes too
  bool anyPress = false;
  bool focused = true;  // the window has the keyboard, as the last focus event told
  // Events from a recording change nothing outside the input; the devices' own ask the
  // devices for what follows from them: Alt+Enter switches the window, the focus coming back
  // reads the controllers.
  bool fromRecording = false;
  bool toggleRequested = false, padsRequested = false;
  // The system's repeat of a held key counts as a press (replays of formats 1 and 2).
  bool repeatsPress = false;
  // A name is being typed: keys that type do nothing else.
  bool typing = false;
  // The typing keys: what each key held types (fixed when it went down) and the number of
  // its press; the presses since, oldest first, for the name entry.
  uint8_t positionTypes[INPUT_POSITIONS]{};
  uint32_t positionPress[INPUT_POSITIONS]{};
  uint32_t typingPresses = 0;       // presses of typing keys so far
  uint32_t pressesPolled = 0;       // ... up to the last poll
  uint32_t pressesBeforeEntry = 0;  // ... up to the poll before the entry opened
  uint8_t typingDown[INPUT_TYPING_KEYS]{};
  struct {
    uint8_t ch;
    uint32_t press;
  } pressQueue[INPUT_PRESS_QUEUE]{};
  int pressesQueued = 0;
  uint8_t typedLast = 0;  // the character taken last, its press and when
  uint32_t typedLastPress = 0, typedLastTime = 0;
  // The repeat of an action: armed by a press in the entry, the time it last counted.
  bool repeatArmed[ACT_COUNT]{};
  uint32_t repeatTime[ACT_COUNT]{};
  // Who sees the devices' events as they are handed on (a recording), with its context.
  void (*eventTap)(void* context, const InEvent&) = nullptr;
  void (*padTap)(void* context, int slot, const PadRaw&) = nullptr;
  void* tapContext = nullptr;
};

int Keyboard_read(InputMemory* m);
int Mouse_read(InputMemory* m);
// The poll: the table of the last pass (`m->state`) from what the events left. 0 when the
// devices are not open (then `m->failure` says so) and the table stays as it was.
int Input_update(InputMemory* m);

// One event taken by the input, as the devices hand it on (Input_pump in input/devices.h
// calls it and then does what it asks of the devices).
void Input_handle(InputMemory* m, const InEvent& e);
// An event of the screenshot key: it counts as no other key (no "any key" that ends a
// picture or a replay being watched).
bool Input_isScreenshotKey(const InputMemory* m, const InEvent& e);

// The name entry opens: every key and button held now counts only once it is pressed again.
void Input_beginEntry(InputMemory* m);
// The character the name entry takes in this pass at game time `now`: the oldest press
// of a typing key seen by the last poll and not taken yet, else the last one taken, held
// on, once more than 200 ms have passed since it was taken; 0 for none.
uint8_t Input_typed(InputMemory* m, uint32_t now);
// An action pressed in this pass, or held on since such a press with more than 200 ms
// since it last counted: the repeat of a controller's letter choice.
bool Input_repeats(InputMemory* m, Action a, uint32_t now);

// A recorded event or controller state taken as the devices' own (a replay); nothing outside
// the input changes (no switch of the window, no controller read).
void Input_feed(InputMemory* m, const InEvent& e);
void Input_feedPad(InputMemory* m, int slot, const PadRaw& raw);
// The window has the keyboard, as the focus events handed on tell.
bool Input_focused(const InputMemory* m);

// What the input holds between two passes that a game goes on from: keys and buttons held
// and pressed since the last pass, the controllers, mouse motion not yet read, the pointer
// and the focus. A replay starts its game from it.
struct InputStart {
  uint8_t keysHeld[32], keysDown[32];  // a bit per old key code
  uint8_t buttonsHeld, buttonsDown;    // bit 0 the left button, bit 1 the right
  PadRaw pads[PAD_SLOTS];
  uint32_t padDown;
  int32_t motionX, motionY, mouseX, mouseY;
  bool returnSwallowed, focused;
};
void Input_getStart(const InputMemory* m, InputStart* start);
// Puts the input into that state, nothing typed or pressed besides.
void Input_setStart(InputMemory* m, const InputStart& start);

// Tests and tools press keys by their old codes, as a US keyboard types them, move the
// mouse and press its buttons; Input_clearAll lets go of everything.
void Input_injectKey(InputMemory* m, uint8_t dik, bool down);
void Input_injectMouse(InputMemory* m, int32_t dx, int32_t dy);
void Input_injectButton(InputMemory* m, int button, bool down);
void Input_clearAll(InputMemory* m);
// The key position (USB HID usage) of an old key code, 0 for none, and back: the game's own
// keys and those bound to an action now.
int Input_positionOf(const InputMemory* m, uint8_t dik);
uint8_t Input_dikAt(const InputMemory* m, int position);
