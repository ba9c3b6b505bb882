// input.cpp -- the devices' raw events, latched, turned into the table of actions
#include "input/input.h"

#include <cstring>

#include "platform/in.h"
#include "platform/pad.h"
#include "platform/shot.h"
#include "platform/sys.h"
#include "platform/vid.h"

InputState input;

// The devices, as far as the game can see them.
static bool inputObject = false, keyboardDevice = false, mouseDevice = false;

// ---------------------------------------------------------------- the key table

// A letter key's position (USB HID usage): A is 4, Z is 29.
static constexpr int letterKey(char c) { return 4 + (c - 'A'); }
enum { POS_RETURN = 40, POS_ESCAPE = 41, POS_BACKSPACE = 42, POS_SPACE = 44, POS_F2 = 59,
       POS_F3 = 60, POS_PAUSE = 72, POS_RIGHT = 79, POS_LEFT = 80, POS_DOWN = 81, POS_UP = 82,
       POS_KEYPAD_ENTER = 88, POS_DIGIT_1 = 30, POS_COUNT = 512 };
enum { POS_F12 = 69 };

// Every key the game reads: its old code and its place on the keyboard. The keypad's
// arrows and Enter are no keys of the game.
static const struct {
  uint8_t dik;
  uint16_t position;
} kKeys[] = {
    {DIK_ESCAPE, POS_ESCAPE}, {DIK_BACK, POS_BACKSPACE}, {DIK_RETURN, POS_RETURN},
    {DIK_SPACE, POS_SPACE},   {DIK_F2, POS_F2},          {DIK_F3, POS_F3},
    {DIK_PAUSE, POS_PAUSE},   {DIK_UP, POS_UP},          {DIK_LEFT, POS_LEFT},
    {DIK_RIGHT, POS_RIGHT},   {DIK_DOWN, POS_DOWN},
    {DIK_Q, letterKey('Q')},  {DIK_W, letterKey('W')},   {DIK_E, letterKey('E')},
    {DIK_R, letterKey('R')},  {DIK_T, letterKey('T')},   {DIK_Y, letterKey('Y')},
    {DIK_U, letterKey('U')},  {DIK_I, letterKey('I')},   {DIK_O, letterKey('O')},
    {DIK_P, letterKey('P')},  {DIK_A, letterKey('A')},   {DIK_S, letterKey('S')},
    {DIK_D, letterKey('D')},  {DIK_F, letterKey('F')},   {DIK_G, letterKey('G')},
    {DIK_H, letterKey('H')},  {DIK_J, letterKey('J')},   {DIK_K, letterKey('K')},
    {DIK_L, letterKey('L')},  {DIK_Z, letterKey('Z')},   {DIK_X, letterKey('X')},
    {DIK_C, letterKey('C')},  {DIK_V, letterKey('V')},   {DIK_B, letterKey('B')},
    {DIK_N, letterKey('N')},  {DIK_M, letterKey('M')},
    {DIK_1, POS_DIGIT_1},     {DIK_2, POS_DIGIT_1 + 1},  {DIK_3, POS_DIGIT_1 + 2},
    {DIK_4, POS_DIGIT_1 + 3}, {DIK_5, POS_DIGIT_1 + 4},
    {DIK_F12, POS_F12},
};

// The other keys a player may bind an action to, by their old codes: digits, punctuation,
// F-keys, modifiers, the keypad and the keys above the arrows. They are keys of the game only
// while bound.
static const struct {
  uint8_t dik;
  uint16_t position;
} kOtherKeys[] = {
    {0x07, 35}, {0x08, 36}, {0x09, 37}, {0x0A, 38}, {0x0B, 39},               // 6 to 9, 0
    {0x0C, 45}, {0x0D, 46}, {0x0F, 43}, {0x1A, 47}, {0x1B, 48}, {0x27, 51},   // - = Tab [ ] ;
    {0x28, 52}, {0x29, 53}, {0x2B, 49}, {0x33, 54}, {0x34, 55}, {0x35, 56},   // ' ` \ , . /
    {0x56, 100}, {0x3A, 57},                                                  // <> Caps Lock
    {0x1D, 224}, {0x2A, 225}, {0x38, 226}, {0xDB, 227},                       // left Ctrl Shift Alt GUI
    {0x9D, 228}, {0x36, 229}, {0xB8, 230}, {0xDC, 231}, {0xDD, 101},          // right ..., Menu
    {0x3B, 58}, {0x3E, 61}, {0x3F, 62}, {0x40, 63}, {0x41, 64}, {0x42, 65},   // F1, F4 to F8
    {0x43, 66}, {0x44, 67}, {0x57, 68},                                       // F9 to F11
    {0xB7, 70}, {0x46, 71}, {0xD2, 73}, {0xC7, 74}, {0xC9, 75}, {0xD3, 76},   // PrtSc ... Delete
    {0xCF, 77}, {0xD1, 78}, {0x45, 83},                                       // End PgDn NumLock
    {0xB5, 84}, {0x37, 85}, {0x4A, 86}, {0x4E, 87}, {0x9C, 88},               // keypad / * - + Enter
    {0x4F, 89}, {0x50, 90}, {0x51, 91}, {0x4B, 92}, {0x4C, 93}, {0x4D, 94},   // keypad 1 to 6
    {0x47, 95}, {0x48, 96}, {0x49, 97}, {0x52, 98}, {0x53, 99},               // keypad 7 to 9 0 .
};

// What keys do whatever is bound; they stay on their positions whatever the layout.
static const struct {
  uint8_t dik;
  Action action;
} kFixedKeyActions[] = {
    {DIK_RETURN, ACT_START}, {DIK_ESCAPE, ACT_QUIT}, {DIK_M, ACT_MUTE},
    {DIK_1, ACT_REPLAY_1}, {DIK_2, ACT_REPLAY_2}, {DIK_3, ACT_REPLAY_3},
    {DIK_4, ACT_REPLAY_4}, {DIK_5, ACT_REPLAY_5},
    {DIK_F12, ACT_SCREENSHOT}, {DIK_W, ACT_WORLD},
};

// The bindings in force, and the old key codes of their keys.
static InputBindings bindings = Input_defaultBindings();
static uint8_t boundDik[ACT_BOUND][BOUND_KEYS];
static bool bindingsReady = false;

static bool bound(int position) {
  for (const auto& keys : bindings.keys)
    for (uint16_t k : keys)
      if (k && k == position) return true;
  return false;
}

int Input_positionOf(uint8_t dik) {
  for (const auto& k : kKeys)
    if (k.dik == dik) return k.position;
  for (const auto& k : kOtherKeys)
    if (k.dik == dik && bound(k.position)) return k.position;
  return 0;
}

uint8_t Input_dikAt(int position) {
  for (const auto& k : kKeys)
    if (k.position == position) return k.dik;
  for (const auto& k : kOtherKeys)
    if (k.position == position && bound(position)) return k.dik;
  return 0;
}

bool Input_canRead(int position) {
  for (const auto& k : kKeys)
    if (k.position == position) return true;
  for (const auto& k : kOtherKeys)
    if (k.position == position) return true;
  return false;
}

int Input_fixedKeyAction(int position) {
  for (const auto& k : kFixedKeyActions)
    if (k.action < ACT_REPLAY_1 && Input_positionOf(k.dik) == position) return k.action;
  return -1;
}

InputBindings Input_defaultBindings() {
  InputBindings b{};
  static const struct {
    Action action;
    uint16_t key1, key2;
    int8_t pad;
  } kDefaults[] = {
      {ACT_FORWARD, POS_UP, 0, PADB_DPAD_UP},        {ACT_BACKWARD, POS_DOWN, 0, PADB_DPAD_DOWN},
      {ACT_TURN_LEFT, POS_LEFT, 0, PADB_DPAD_LEFT},  {ACT_TURN_RIGHT, POS_RIGHT, 0, PADB_DPAD_RIGHT},
      {ACT_FIRE, POS_SPACE, 0, PADB_A},              {ACT_AIM, 0, 0, -1},
      {ACT_PAUSE, letterKey('P'), POS_PAUSE, PADB_START}, {ACT_START, 0, 0, -1},
      {ACT_QUIT, 0, 0, -1},                          {ACT_RESTART, POS_F2, 0, PADB_Y},
      {ACT_GIVE_UP, POS_F3, 0, -1},
  };
  for (const auto& d : kDefaults) {
    b.keys[d.action][0] = d.key1;
    b.keys[d.action][1] = d.key2;
    b.pads[d.action] = d.pad;
  }
  return b;
}

void Input_setBindings(const InputBindings& b) {
  bindings = b;
  for (int a = 0; a < ACT_BOUND; a++) {
    if (bindings.pads[a] < -1 || bindings.pads[a] >= PADB_COUNT) bindings.pads[a] = -1;
    for (int j = 0; j < BOUND_KEYS; j++) {
      if (!Input_canRead(bindings.keys[a][j])) bindings.keys[a][j] = 0;
      boundDik[a][j] = 0;
    }
  }
  for (int a = 0; a < ACT_BOUND; a++)
    for (int j = 0; j < BOUND_KEYS; j++) boundDik[a][j] = Input_dikAt(bindings.keys[a][j]);
  bindingsReady = true;
}

const InputBindings& Input_bindings() { return bindings; }

// ---------------------------------------------------------------- the controllers

// A controller's controls as the game sees them: a bit per button (1 << PADB_*), the left
// stick's four directions and the right trigger.
#define PAD_BUTTON(b) (1u << (b))
enum : uint32_t {
  STICK_UP = 1u << 16, STICK_DOWN = 1u << 17, STICK_LEFT = 1u << 18, STICK_RIGHT = 1u << 19,
  TRIGGER = 1u << 20,
};
// A stick counts as pushed past a quarter of its way; a trigger past an eighth.
enum { STICK_DEAD_ZONE = 8192, TRIGGER_DEAD_ZONE = 4096 };

// A controller plays beside the keyboard and mouse: Back as Escape, Start as Return; the left
// stick drives, the right trigger fires and the right stick aims, as the right mouse button
// does; the name entry's controls. The buttons bound to actions come on top of these.
static const struct {
  uint32_t controls;
  Action action;
} kFixedPadActions[] = {
    {STICK_UP, ACT_FORWARD},
    {STICK_DOWN, ACT_BACKWARD},
    {STICK_LEFT, ACT_TURN_LEFT},
    {STICK_RIGHT, ACT_TURN_RIGHT},
    {TRIGGER, ACT_FIRE},
    {PAD_BUTTON(PADB_BACK), ACT_QUIT},
    {PAD_BUTTON(PADB_START), ACT_START},
    {PAD_BUTTON(PADB_DPAD_UP) | STICK_UP, ACT_LETTER_UP},
    {PAD_BUTTON(PADB_DPAD_DOWN) | STICK_DOWN, ACT_LETTER_DOWN},
    {PAD_BUTTON(PADB_A) | PAD_BUTTON(PADB_DPAD_RIGHT) | STICK_RIGHT, ACT_LETTER_NEXT},
    {PAD_BUTTON(PADB_B), ACT_LETTER_DELETE},
    {PAD_BUTTON(PADB_START), ACT_LETTER_DONE},
    {PAD_BUTTON(PADB_X), ACT_REPLAY_PICK},
    {PAD_BUTTON(PADB_LEFTSHOULDER), ACT_WORLD},
};

int Input_fixedPadAction(int button) {
  if (button == PADB_BACK) return ACT_QUIT;
  if (button == PADB_START) return ACT_START;
  return -1;
}

uint32_t Input_padBitsOfFirstReplays(uint32_t old) {
  // Their bits: up, down, left, right (D-pad or stick), A, B, Y, Start, Back, fire (A or the
  // trigger), X. A direction is the D-pad's, which does all that either did.
  static const uint32_t kNow[] = {
      PAD_BUTTON(PADB_DPAD_UP), PAD_BUTTON(PADB_DPAD_DOWN), PAD_BUTTON(PADB_DPAD_LEFT),
      PAD_BUTTON(PADB_DPAD_RIGHT), PAD_BUTTON(PADB_A), PAD_BUTTON(PADB_B), PAD_BUTTON(PADB_Y),
      PAD_BUTTON(PADB_START), PAD_BUTTON(PADB_BACK), TRIGGER, PAD_BUTTON(PADB_X),
  };
  uint32_t bits = 0;
  for (int i = 0; i < (int)(sizeof kNow / sizeof kNow[0]); i++)
    if (old & (1u << i)) bits |= kNow[i];
  // Fire with A was A itself.
  if ((old & (1u << 4)) && (old & (1u << 9))) bits &= ~TRIGGER;
  return bits;
}

static uint32_t controlsOf(const PadRaw& p) {
  uint32_t bits = p.buttons & ((1u << PADB_COUNT) - 1);
  if (p.axes[PADA_LEFTX] < -STICK_DEAD_ZONE) bits |= STICK_LEFT;
  if (p.axes[PADA_LEFTX] > STICK_DEAD_ZONE) bits |= STICK_RIGHT;
  if (p.axes[PADA_LEFTY] < -STICK_DEAD_ZONE) bits |= STICK_UP;
  if (p.axes[PADA_LEFTY] > STICK_DEAD_ZONE) bits |= STICK_DOWN;
  if (p.axes[PADA_TRIGGERRIGHT] > TRIGGER_DEAD_ZONE) bits |= TRIGGER;
  return bits;
}

// ---------------------------------------------------------------- what the devices hold

// Levels as the events left them, and what went down since the last poll: a key pressed
// and released between two polls still counts as held for the poll after it.
static uint8_t keyHeld[256], keyDown[256];
static uint8_t buttonHeld[2], buttonDown[2];
static PadRaw pads[PAD_SLOTS];
static uint32_t padDown;  // controls that went down on any controller since the last poll
static int32_t motionX, motionY;
static bool returnSwallowed = false;  // the Return of Alt+Enter is held; its up goes too
static bool anyPress = false;
static bool focused = true;  // the window has the keyboard, as the last focus event told

// What sees the devices' events as they are handed on (a recording), and whether the events
// come from a recording (then they change nothing outside the input: no window switch, no
// controller read).
static void (*eventTap)(const InEvent&) = nullptr;
static void (*padTap)(int slot, const PadRaw&) = nullptr;
static bool fromRecording = false;

// The typing keys: what each key held types (fixed when it went down) and the number of
// its press; the presses since, oldest first, for the name entry.
enum { TYPING_KEYS = 29, PRESS_QUEUE = 16, REPEAT_MS = 200 };
static uint8_t positionTypes[POS_COUNT];
static uint32_t positionPress[POS_COUNT];
static uint32_t typingPresses;       // presses of typing keys so far
static uint32_t pressesPolled;       // ... up to the last poll
static uint32_t pressesBeforeEntry;  // ... up to the poll before the entry opened
static uint8_t typingDown[TYPING_KEYS];
static struct {
  uint8_t ch;
  uint32_t press;
} pressQueue[PRESS_QUEUE];
static int pressesQueued;
static uint8_t typedLast;  // the character taken last, its press and when
static uint32_t typedLastPress, typedLastTime;

// The repeat of an action: armed by a press in the entry, the time it last counted.
static bool repeatArmed[ACT_COUNT];
static uint32_t repeatTime[ACT_COUNT];

static int typingIndex(uint8_t ch) {
  if (ch >= 'A' && ch <= 'Z') return ch - 'A';
  if (ch == ' ') return 26;
  if (ch == TYPED_RETURN) return 27;
  if (ch == TYPED_BACKSPACE) return 28;
  return -1;
}

// What a key types: a Latin letter of the layout as a capital, else, on a letter key of a
// layout without Latin letters, the letter of its position; Space, Return and Backspace
// by position. 0 for every other key (digits, umlauts, the keypad's Enter).
static uint8_t typedBy(int position, int32_t symbol) {
  if (position == POS_SPACE) return ' ';
  if (position == POS_RETURN) return TYPED_RETURN;
  if (position == POS_BACKSPACE) return TYPED_BACKSPACE;
  if (symbol >= 'a' && symbol <= 'z') return (uint8_t)('A' + (symbol - 'a'));
  if (symbol >= 'A' && symbol <= 'Z') return (uint8_t)symbol;
  const bool letterPosition = position >= letterKey('A') && position <= letterKey('Z');
  if (letterPosition && symbol > 0x7F) return (uint8_t)('A' + (position - letterKey('A')));
  return 0;
}

static void typingKey(int position, int32_t symbol, bool down) {
  if (!down) {
    positionTypes[position] = 0;
    positionPress[position] = 0;
    return;
  }
  if (positionTypes[position]) return;  // the key's own repeat
  const uint8_t ch = typedBy(position, symbol);
  if (!ch) return;
  positionTypes[position] = ch;
  positionPress[position] = ++typingPresses;
  typingDown[typingIndex(ch)] = 1;
  if (pressesQueued < PRESS_QUEUE) pressQueue[pressesQueued++] = {ch, typingPresses};
}

static void keyEvent(const InEvent& e) {
  if (e.code <= 0 || e.code >= POS_COUNT) return;
  const bool isReturn = e.code == POS_RETURN || e.code == POS_KEYPAD_ENTER;
  if (isReturn && e.down && e.alt && !e.repeat) {
    returnSwallowed = true;
    if (!fromRecording) Vid_toggleFullscreen();
    return;
  }
  if (isReturn && returnSwallowed) {
    // The held Return of Alt+Enter repeats and goes up: not the game's. A fresh press is.
    if (e.down && e.repeat) return;
    returnSwallowed = false;
    if (!e.down) return;
  }
  const bool screenshot = Input_screenshotKey(e);
  if (e.down && !e.repeat && !screenshot) anyPress = true;
  const uint8_t dik = Input_dikAt(e.code);
  if (dik) {
    keyHeld[dik] = e.down ? 0x80 : 0;
    if (e.down) keyDown[dik] = 0x80;
  }
  typingKey(e.code, e.symbol, e.down);
}

bool Input_screenshotKey(const InEvent& e) {
  const uint8_t dik = e.type == IN_KEY ? Input_dikAt(e.code) : 0;
  bool screenshot = false;
  for (const auto& k : kFixedKeyActions) screenshot |= dik && k.dik == dik && k.action == ACT_SCREENSHOT;
  if (screenshot && e.down && !e.repeat && !fromRecording) Shot_take();
  return screenshot;
}

static void padEvent(const InEvent& e) {
  if (e.type == IN_PAD_BUTTON && e.down) anyPress = true;
  if (e.slot < 0 || e.slot >= PAD_SLOTS) return;
  PadRaw& p = pads[e.slot];
  const uint32_t before = controlsOf(p);
  if (e.type == IN_PAD_GONE) {
    p = PadRaw{};
    return;
  }
  p.connected = true;
  if (e.type == IN_PAD_AXIS) {
    if (e.code >= 0 && e.code < PADA_COUNT) p.axes[e.code] = (int16_t)e.value;
  } else if (e.code >= 0 && e.code < PADB_COUNT) {
    if (e.down) p.buttons |= 1u << e.code;
    else p.buttons &= ~(1u << e.code);
  }
  padDown |= controlsOf(p) & ~before;
}

// Lets go of every key and button. Presses a poll has seen stay for the name entry unless
// `dropPresses` (the focus went elsewhere: nothing of that time counts).
static void forgetHeld(bool dropPresses) {
  std::memset(keyHeld, 0, sizeof keyHeld);
  std::memset(keyDown, 0, sizeof keyDown);
  std::memset(buttonHeld, 0, sizeof buttonHeld);
  std::memset(buttonDown, 0, sizeof buttonDown);
  std::memset(positionTypes, 0, sizeof positionTypes);
  std::memset(positionPress, 0, sizeof positionPress);
  std::memset(typingDown, 0, sizeof typingDown);
  int kept = 0;
  for (int i = 0; i < pressesQueued && !dropPresses; i++)
    if (pressQueue[i].press <= pressesPolled) pressQueue[kept++] = pressQueue[i];
  pressesQueued = kept;
  padDown = 0;
  motionX = motionY = 0;
  returnSwallowed = false;
}

static void handle(const InEvent& e) {
  switch (e.type) {
    case IN_KEY: keyEvent(e); break;
    case IN_MOUSE_MOTION:
      motionX += e.dx;
      motionY += e.dy;
      break;
    case IN_MOUSE_BUTTON:
      Input_injectButton(e.code, e.down);
      if (e.down) anyPress = true;
      break;
    case IN_PAD_BUTTON:
    case IN_PAD_AXIS:
    case IN_PAD_GONE: padEvent(e); break;
    case IN_FOCUS:
      // Nothing is held while another window has the keyboard; when the focus comes back,
      // the controllers count with what they hold, pressing nothing.
      focused = e.down;
      forgetHeld(true);
      for (int i = 0; i < PAD_SLOTS; i++) {
        pads[i] = PadRaw{};
        if (e.down && !fromRecording) Pad_raw(i, &pads[i]);
      }
      break;
  }
}

bool Input_pump() {
  bool closed = false;
  InEvent e;
  while (In_poll(&e)) {
    if (e.type == IN_CLOSE) {
      closed = true;
      continue;
    }
    handle(e);
    if (eventTap) eventTap(e);
    // What the controllers held as the focus came back is part of what was handed on.
    if (padTap && e.type == IN_FOCUS && e.down)
      for (int i = 0; i < PAD_SLOTS; i++) padTap(i, pads[i]);
  }
  return closed;
}

void Input_setTap(void (*event)(const InEvent&), void (*pad)(int slot, const PadRaw&)) {
  eventTap = event;
  padTap = pad;
}

void Input_feed(const InEvent& e) {
  if (e.type == IN_CLOSE) return;
  fromRecording = true;
  handle(e);
  fromRecording = false;
}

void Input_feedPad(int slot, const PadRaw& raw) {
  if (slot >= 0 && slot < PAD_SLOTS) pads[slot] = raw;
}

bool Input_focused() { return focused; }

bool Input_anyPress() {
  const bool any = anyPress;
  anyPress = false;
  return any;
}

// ---------------------------------------------------------------- the poll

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

// The keys' part of the table: held and pressed since the last poll, by action.
int Keyboard_read() {
  if (!keyboardDevice) {
    Sys_message("DInput Fehler KB: InvalidParam()");
    return 0;
  }
  if (!bindingsReady) Input_setBindings(bindings);
  auto held = [&](uint8_t dik) { return focused && ((keyHeld[dik] | keyDown[dik]) & 0x80) != 0; };
  auto read = [&](uint8_t dik, int action) {
    if (held(dik)) input.held[action] = 1;
    if (focused && keyDown[dik]) input.pressed[action] = 1;
  };
  for (const auto& k : kFixedKeyActions) read(k.dik, k.action);
  for (int a = 0; a < ACT_BOUND; a++)
    for (uint8_t dik : boundDik[a])
      if (dik) read(dik, a);
  if (held(DIK_A) && held(DIK_D) && held(DIK_I)) input.held[ACT_FRAME_RATE] = 1;
  for (int i = 0; i < TYPING_KEYS; i++) {
    if (focused && typingDown[i]) input.held[ACT_TYPE_A + i] = input.pressed[ACT_TYPE_A + i] = 1;
  }
  for (int p = 0; p < POS_COUNT; p++)
    if (focused && positionTypes[p]) input.held[ACT_TYPE_A + typingIndex(positionTypes[p])] = 1;
  std::memset(keyDown, 0, sizeof keyDown);
  std::memset(typingDown, 0, sizeof typingDown);
  pressesPolled = typingPresses;
  return 1;
}

int Mouse_read() {
  if (!mouseDevice) return 0;
  if (focused) {
    input.mouseX += motionX;
    input.mouseY += motionY;
    for (int b = 0; b < 2; b++) {
      const Action a = b == 0 ? ACT_FIRE : ACT_AIM;
      if (buttonHeld[b] | buttonDown[b]) input.held[a] = 1;
      if (buttonDown[b]) input.pressed[a] = 1;
    }
  }
  motionX = motionY = 0;
  std::memset(buttonDown, 0, sizeof buttonDown);
  // Motion past an edge is lost, not stored.
  if (input.mouseX < 0) input.mouseX = 0;
  if (input.mouseX > 799) input.mouseX = 799;
  if (input.mouseY < 0) input.mouseY = 0;
  if (input.mouseY > 599) input.mouseY = 599;
  return 1;
}

static void readPads() {
  input.aimX = input.aimY = 0;
  if (!focused) {
    padDown = 0;
    return;
  }
  uint32_t held = padDown;
  for (const PadRaw& p : pads) {
    if (!p.connected) continue;
    held |= controlsOf(p);
    // The first controller whose right stick is pushed aims.
    const int x = p.axes[PADA_RIGHTX], y = p.axes[PADA_RIGHTY];
    if (!input.aimX && !input.aimY && x * x + y * y > STICK_DEAD_ZONE * STICK_DEAD_ZONE) {
      input.aimX = x;
      input.aimY = y;
    }
  }
  auto read = [&](uint32_t controls, int action) {
    if (held & controls) input.held[action] = 1;
    if (padDown & controls) input.pressed[action] = 1;
  };
  for (const auto& a : kFixedPadActions) read(a.controls, a.action);
  for (int a = 0; a < ACT_BOUND; a++)
    if (bindings.pads[a] >= 0) read(PAD_BUTTON(bindings.pads[a]), a);
  padDown = 0;
}

// The typing key held now, by the typing table's order: a later one wins.
static uint8_t typedHeld() {
  static const uint8_t kOrder[] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                                   'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T',
                                   'U', 'V', 'W', 'X', 'Y', 'Z', ' ', TYPED_RETURN,
                                   TYPED_BACKSPACE};
  uint8_t typed = 0;
  for (uint8_t ch : kOrder)
    if (input.held[ACT_TYPE_A + typingIndex(ch)]) typed = ch;
  return typed;
}

int Input_update() {
  InputState next = input;
  std::memset(next.held, 0, sizeof next.held);
  std::memset(next.pressed, 0, sizeof next.pressed);
  InputState saved = input;
  input = next;
  if (!Keyboard_read() || !Mouse_read()) {
    // A failed poll leaves the table as it was.
    input = saved;
    return 0;
  }
  readPads();
  input.turnLeft = input.held[ACT_TURN_LEFT];
  input.turnRight = input.held[ACT_TURN_RIGHT];
  input.forward = input.held[ACT_FORWARD];
  input.backward = input.held[ACT_BACKWARD];
  input.fire = input.held[ACT_FIRE];
  input.aim = input.held[ACT_AIM];
  input.quit = input.held[ACT_QUIT];
  input.start = input.held[ACT_START];
  input.restart = input.held[ACT_RESTART];
  input.endRound = input.held[ACT_GIVE_UP];
  input.showFrameRate = input.held[ACT_FRAME_RATE];
  // The pause goes on or off with each press.
  input.pause = input.pressed[ACT_PAUSE];
  input.typedChar = typedHeld();
  return 1;
}

// ---------------------------------------------------------------- the name entry

void Input_beginEntry() {
  pressesBeforeEntry = pressesPolled;
  // Presses of the game before (Space for every shot) are no name's: they leave the queue,
  // which would otherwise be full and drop the first letters typed.
  int kept = 0;
  for (int i = 0; i < pressesQueued; i++)
    if (pressQueue[i].press > pressesBeforeEntry) pressQueue[kept++] = pressQueue[i];
  pressesQueued = kept;
  typedLast = 0;
  typedLastPress = 0;
  for (bool& armed : repeatArmed) armed = false;
}

uint8_t Input_typed(uint32_t now) {
  while (pressesQueued > 0 && pressQueue[0].press <= pressesPolled) {
    const auto next = pressQueue[0];
    std::memmove(pressQueue, pressQueue + 1, (size_t)(pressesQueued - 1) * sizeof pressQueue[0]);
    --pressesQueued;
    if (next.press <= pressesBeforeEntry) continue;  // held when the entry opened
    typedLast = next.ch;
    typedLastPress = next.press;
    typedLastTime = now;
    return next.ch;
  }
  if (!typedLastPress || !input.held[ACT_TYPE_A + typingIndex(typedLast)]) return 0;
  bool stillHeld = false;
  for (int p = 0; p < POS_COUNT; p++) stillHeld |= positionPress[p] == typedLastPress;
  if (!stillHeld || (uint32_t)(now - typedLastTime) <= REPEAT_MS) return 0;
  typedLastTime = now;
  return typedLast;
}

bool Input_repeats(Action a, uint32_t now) {
  if (input.pressed[a]) {
    repeatArmed[a] = true;
    repeatTime[a] = now;
    return true;
  }
  if (!input.held[a]) repeatArmed[a] = false;
  if (!repeatArmed[a] || (uint32_t)(now - repeatTime[a]) <= REPEAT_MS) return false;
  repeatTime[a] = now;
  return true;
}

// ---------------------------------------------------------------- a game's start, put back

void Input_getStart(InputStart* start) {
  *start = InputStart{};
  for (int k = 0; k < 256; k++) {
    if (keyHeld[k]) start->keysHeld[k / 8] |= (uint8_t)(1u << (k % 8));
    if (keyDown[k]) start->keysDown[k / 8] |= (uint8_t)(1u << (k % 8));
  }
  for (int b = 0; b < 2; b++) {
    if (buttonHeld[b]) start->buttonsHeld |= (uint8_t)(1u << b);
    if (buttonDown[b]) start->buttonsDown |= (uint8_t)(1u << b);
  }
  for (int i = 0; i < PAD_SLOTS; i++) start->pads[i] = pads[i];
  start->padDown = padDown;
  start->motionX = motionX;
  start->motionY = motionY;
  start->mouseX = input.mouseX;
  start->mouseY = input.mouseY;
  start->returnSwallowed = returnSwallowed;
  start->focused = focused;
}

void Input_setStart(const InputStart& start) {
  Input_clearAll();
  pressesQueued = 0;
  typedLast = 0;
  typedLastPress = 0;
  for (bool& armed : repeatArmed) armed = false;
  for (int k = 0; k < 256; k++) {
    keyHeld[k] = (start.keysHeld[k / 8] >> (k % 8)) & 1 ? 0x80 : 0;
    keyDown[k] = (start.keysDown[k / 8] >> (k % 8)) & 1 ? 0x80 : 0;
  }
  for (int b = 0; b < 2; b++) {
    buttonHeld[b] = (start.buttonsHeld >> b) & 1 ? 0x80 : 0;
    buttonDown[b] = (start.buttonsDown >> b) & 1 ? 0x80 : 0;
  }
  for (int i = 0; i < PAD_SLOTS; i++) pads[i] = start.pads[i];
  padDown = start.padDown;
  motionX = start.motionX;
  motionY = start.motionY;
  input = InputState{};
  input.mouseX = start.mouseX;
  input.mouseY = start.mouseY;
  returnSwallowed = start.returnSwallowed;
  focused = start.focused;
}

// Every part of the input's memory, named once.
#define INPUT_MEMORY(X)                                                                         \
  X(keyHeld) X(keyDown) X(buttonHeld) X(buttonDown) X(pads) X(padDown) X(motionX) X(motionY)   \
  X(returnSwallowed) X(anyPress) X(focused) X(positionTypes) X(positionPress) X(typingPresses) \
  X(pressesPolled) X(pressesBeforeEntry) X(typingDown) X(pressQueue) X(pressesQueued)          \
  X(typedLast) X(typedLastPress) X(typedLastTime) X(repeatArmed) X(repeatTime) X(input)         \
  X(bindings) X(boundDik)

struct InputMemory {
#define FIELD(name) decltype(::name) saved_##name;
  INPUT_MEMORY(FIELD)
#undef FIELD
};

InputMemory* Input_remember() {
  InputMemory* m = new InputMemory;
#define SAVE(name) std::memcpy(&m->saved_##name, &name, sizeof name);
  INPUT_MEMORY(SAVE)
#undef SAVE
  return m;
}

void Input_putBack(InputMemory* m) {
  if (!m) return;
#define LOAD(name) std::memcpy(&name, &m->saved_##name, sizeof name);
  INPUT_MEMORY(LOAD)
#undef LOAD
  delete m;
}

// ---------------------------------------------------------------- tests and tools

void Input_injectKey(uint8_t dik, bool down) {
  const int position = Input_positionOf(dik);
  if (!position) return;
  InEvent e{};
  e.type = IN_KEY;
  e.code = position;
  e.down = down;
  // A US keyboard types the letter of the position.
  if (position >= letterKey('A') && position <= letterKey('Z'))
    e.symbol = 'a' + (position - letterKey('A'));
  handle(e);
}

void Input_injectMouse(int32_t dx, int32_t dy) {
  motionX += dx;
  motionY += dy;
}

void Input_injectButton(int button, bool down) {
  if (button < 0 || button >= 2) return;
  buttonHeld[button] = down ? 0x80 : 0;
  if (down) buttonDown[button] = 0x80;
}

void Input_clearAll() {
  forgetHeld(false);
  for (PadRaw& p : pads) p = PadRaw{};
}

int MousePointer_draw(Surface* target) {
  // A 20 x 20 square of the 21 x 21 picture, its pixel (10, 10) on the pointer.
  const Rect dst{input.mouseX - 10, input.mouseY - 10, input.mouseX + 10, input.mouseY + 10};
  const Rect src{0, 0, 20, 20};
  return Surface_blit(target, &dst, bmpMauszeiger, &src, 1) == 0 ? 1 : 0;
}

void Input_release() {
  if (!inputObject) return;
  keyboardDevice = false;
  Pad_close();
  if (mouseDevice) {
    In_close();
    mouseDevice = false;
  }
  Input_clearAll();
  focused = true;
  typingPresses = pressesPolled = pressesBeforeEntry = 0;
  typedLast = 0;
  typedLastPress = 0;
  anyPress = false;
  inputObject = false;
}
