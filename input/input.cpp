// m->state.cpp -- the devices' raw events, latched, turned into the table of actions
#include "input/input.h"

#include <cstring>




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
    {DIK_G, ACT_GHOST},
};


static bool bound(const InputMemory* m, int position) {
  if (!m) return false;
  for (const auto& keys : m->bindings.keys)
    for (uint16_t k : keys)
      if (k && k == position) return true;
  return false;
}

int Input_positionOf(const InputMemory* m, uint8_t dik) {
  for (const auto& k : kKeys)
    if (k.dik == dik) return k.position;
  for (const auto& k : kOtherKeys)
    if (k.dik == dik && bound(m, k.position)) return k.position;
  return 0;
}

uint8_t Input_dikAt(const InputMemory* m, int position) {
  for (const auto& k : kKeys)
    if (k.position == position) return k.dik;
  for (const auto& k : kOtherKeys)
    if (k.position == position && bound(m, position)) return k.dik;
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
  const InputMemory* m = nullptr;  // the fixed keys are keys whatever is bound
  for (const auto& k : kFixedKeyActions)
    if (k.action < ACT_REPLAY_1 && Input_positionOf(m, k.dik) == position) return k.action;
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

void Input_setBindings(InputMemory* m, const InputBindings& b) {
  m->bindings = b;
  for (int a = 0; a < ACT_BOUND; a++) {
    if (m->bindings.pads[a] < -1 || m->bindings.pads[a] >= PADB_COUNT) m->bindings.pads[a] = -1;
    for (int j = 0; j < BOUND_KEYS; j++) {
      if (!Input_canRead(m->bindings.keys[a][j])) m->bindings.keys[a][j] = 0;
      m->boundDik[a][j] = 0;
    }
  }
  for (int a = 0; a < ACT_BOUND; a++)
    for (int j = 0; j < BOUND_KEYS; j++) m->boundDik[a][j] = Input_dikAt(m, m->bindings.keys[a][j]);
  m->bindingsReady = true;
}

const InputBindings& Input_bindings(const InputMemory* m) { return m->bindings; }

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

enum { TYPING_KEYS = INPUT_TYPING_KEYS, PRESS_QUEUE = INPUT_PRESS_QUEUE, REPEAT_MS = 200 };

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

// A key that types in the name entry: a letter, Space, Backspace (Return finishes it).
static bool typesInEntry(int position) {
  return (position >= letterKey('A') && position <= letterKey('Z')) || position == POS_SPACE ||
         position == POS_BACKSPACE;
}

static void typingKey(InputMemory* m, int position, int32_t symbol, bool down) {
  if (!down) {
    m->positionTypes[position] = 0;
    m->positionPress[position] = 0;
    return;
  }
  if (m->positionTypes[position]) return;  // the key's own repeat
  const uint8_t ch = typedBy(position, symbol);
  if (!ch) return;
  m->positionTypes[position] = ch;
  m->positionPress[position] = ++m->typingPresses;
  m->typingDown[typingIndex(ch)] = 1;
  if (m->pressesQueued < PRESS_QUEUE) m->pressQueue[m->pressesQueued++] = {ch, m->typingPresses};
}

static void keyEvent(InputMemory* m, const InEvent& e) {
  if (e.code <= 0 || e.code >= POS_COUNT) return;
  const bool isReturn = e.code == POS_RETURN || e.code == POS_KEYPAD_ENTER;
  if (isReturn && e.down && e.alt && !e.repeat) {
    m->returnSwallowed = true;
    if (!m->fromRecording) m->toggleRequested = true;
    return;
  }
  if (isReturn && m->returnSwallowed) {
    // The held Return of Alt+Enter repeats and goes up: not the game's. A fresh press is.
    if (e.down && e.repeat) return;
    m->returnSwallowed = false;
    if (!e.down) return;
  }
  const bool screenshot = Input_isScreenshotKey(m, e);
  if (e.down && !e.repeat && !screenshot) m->anyPress = true;
  const uint8_t dik = Input_dikAt(m, e.code);
  if (dik) {
    m->keyHeld[dik] = e.down ? 0x80 : 0;
    // The system's repeat of a held key is no new press (replays of the first formats
    // were played with it as one).
    if (e.down && (!e.repeat || m->repeatsPress)) m->keyDown[dik] = 0x80;
  }
  typingKey(m, e.code, e.symbol, e.down);
}

bool Input_isScreenshotKey(const InputMemory* m, const InEvent& e) {
  const uint8_t dik = e.type == IN_KEY ? Input_dikAt(m, e.code) : 0;
  bool screenshot = false;
  for (const auto& k : kFixedKeyActions) screenshot |= dik && k.dik == dik && k.action == ACT_SCREENSHOT;
  return screenshot;
}

static void padEvent(InputMemory* m, const InEvent& e) {
  if (e.type == IN_PAD_BUTTON && e.down) m->anyPress = true;
  if (e.slot < 0 || e.slot >= PAD_SLOTS) return;
  PadRaw& p = m->pads[e.slot];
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
  m->padDown |= controlsOf(p) & ~before;
}

// Lets go of every key and button. Presses a poll has seen stay for the name entry unless
// `dropPresses` (the focus went elsewhere: nothing of that time counts).
static void forgetHeld(InputMemory* m, bool dropPresses) {
  std::memset(m->keyHeld, 0, sizeof m->keyHeld);
  std::memset(m->keyDown, 0, sizeof m->keyDown);
  std::memset(m->buttonHeld, 0, sizeof m->buttonHeld);
  std::memset(m->buttonDown, 0, sizeof m->buttonDown);
  std::memset(m->positionTypes, 0, sizeof m->positionTypes);
  std::memset(m->positionPress, 0, sizeof m->positionPress);
  std::memset(m->typingDown, 0, sizeof m->typingDown);
  int kept = 0;
  for (int i = 0; i < m->pressesQueued && !dropPresses; i++)
    if (m->pressQueue[i].press <= m->pressesPolled) m->pressQueue[kept++] = m->pressQueue[i];
  m->pressesQueued = kept;
  m->padDown = 0;
  m->motionX = m->motionY = 0;
  m->returnSwallowed = false;
}

static void handle(InputMemory* m, const InEvent& e) {
  switch (e.type) {
    case IN_KEY: keyEvent(m, e); break;
    case IN_MOUSE_MOTION:
      m->motionX += e.dx;
      m->motionY += e.dy;
      break;
    case IN_MOUSE_BUTTON:
      Input_injectButton(m, e.code, e.down);
      if (e.down) m->anyPress = true;
      break;
    case IN_PAD_BUTTON:
    case IN_PAD_AXIS:
    case IN_PAD_GONE: padEvent(m, e); break;
    case IN_FOCUS:
      // Nothing is held while another window has the keyboard; when the focus comes back,
      // the controllers count with what they hold, pressing nothing.
      m->focused = e.down;
      forgetHeld(m, true);
      for (PadRaw& p : m->pads) p = PadRaw{};
      if (e.down && !m->fromRecording) m->padsRequested = true;
      break;
  }
}

void Input_handle(InputMemory* m, const InEvent& e) {
  if (e.type != IN_CLOSE) handle(m, e);
}

void Input_feed(InputMemory* m, const InEvent& e) {
  if (e.type == IN_CLOSE) return;
  m->fromRecording = true;
  handle(m, e);
  m->fromRecording = false;
}

void Input_feedPad(InputMemory* m, int slot, const PadRaw& raw) {
  if (slot >= 0 && slot < PAD_SLOTS) m->pads[slot] = raw;
}

bool Input_focused(const InputMemory* m) { return m->focused; }

// ---------------------------------------------------------------- the poll

// The keys' part of the table: held and pressed since the last poll, by action.
int Keyboard_read(InputMemory* m) {
  if (!m->keyboardDevice) {
    m->failure = "DInput Fehler KB: InvalidParam()";
    return 0;
  }
  if (!m->bindingsReady) Input_setBindings(m, m->bindings);
  auto held = [&](uint8_t dik) { return m->focused && ((m->keyHeld[dik] | m->keyDown[dik]) & 0x80) != 0; };
  auto read = [&](uint8_t dik, int action) {
    if (held(dik)) m->state.held[action] = 1;
    if (m->focused && m->keyDown[dik]) m->state.pressed[action] = 1;
  };
  for (const auto& k : kFixedKeyActions) read(k.dik, k.action);
  for (int a = 0; a < ACT_BOUND; a++)
    for (int j = 0; j < BOUND_KEYS; j++) {
      const uint8_t dik = m->boundDik[a][j];
      // While a name is typed, a key that types (a letter, Space, Backspace) types and does
      // nothing else.
      if (dik && !(m->typing && typesInEntry(m->bindings.keys[a][j]))) read(dik, a);
    }
  if (held(DIK_A) && held(DIK_D) && held(DIK_I)) m->state.held[ACT_FRAME_RATE] = 1;
  for (int i = 0; i < TYPING_KEYS; i++) {
    if (m->focused && m->typingDown[i]) m->state.held[ACT_TYPE_A + i] = m->state.pressed[ACT_TYPE_A + i] = 1;
  }
  for (int p = 0; p < POS_COUNT; p++)
    if (m->focused && m->positionTypes[p]) m->state.held[ACT_TYPE_A + typingIndex(m->positionTypes[p])] = 1;
  std::memset(m->keyDown, 0, sizeof m->keyDown);
  std::memset(m->typingDown, 0, sizeof m->typingDown);
  m->pressesPolled = m->typingPresses;
  return 1;
}

int Mouse_read(InputMemory* m) {
  if (!m->mouseDevice) return 0;
  if (m->focused) {
    m->state.mouseX += m->motionX;
    m->state.mouseY += m->motionY;
    for (int b = 0; b < 2; b++) {
      const Action a = b == 0 ? ACT_FIRE : ACT_AIM;
      if (m->buttonHeld[b] | m->buttonDown[b]) m->state.held[a] = 1;
      if (m->buttonDown[b]) m->state.pressed[a] = 1;
    }
  }
  m->motionX = m->motionY = 0;
  std::memset(m->buttonDown, 0, sizeof m->buttonDown);
  // Motion past an edge is lost, not stored.
  if (m->state.mouseX < 0) m->state.mouseX = 0;
  if (m->state.mouseX > 799) m->state.mouseX = 799;
  if (m->state.mouseY < 0) m->state.mouseY = 0;
  if (m->state.mouseY > 599) m->state.mouseY = 599;
  return 1;
}

static void readPads(InputMemory* m) {
  m->state.aimX = m->state.aimY = 0;
  if (!m->focused) {
    m->padDown = 0;
    return;
  }
  uint32_t held = m->padDown;
  for (const PadRaw& p : m->pads) {
    if (!p.connected) continue;
    held |= controlsOf(p);
    // The first controller whose right stick is pushed aims.
    const int x = p.axes[PADA_RIGHTX], y = p.axes[PADA_RIGHTY];
    if (!m->state.aimX && !m->state.aimY && x * x + y * y > STICK_DEAD_ZONE * STICK_DEAD_ZONE) {
      m->state.aimX = x;
      m->state.aimY = y;
    }
  }
  auto read = [&](uint32_t controls, int action) {
    if (held & controls) m->state.held[action] = 1;
    if (m->padDown & controls) m->state.pressed[action] = 1;
  };
  for (const auto& a : kFixedPadActions) read(a.controls, a.action);
  for (int a = 0; a < ACT_BOUND; a++)
    if (m->bindings.pads[a] >= 0) read(PAD_BUTTON(m->bindings.pads[a]), a);
  m->padDown = 0;
}

// The typing key held now, by the typing table's order: a later one wins.
static uint8_t typedHeld(const InputMemory* m) {
  static const uint8_t kOrder[] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                                   'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T',
                                   'U', 'V', 'W', 'X', 'Y', 'Z', ' ', TYPED_RETURN,
                                   TYPED_BACKSPACE};
  uint8_t typed = 0;
  for (uint8_t ch : kOrder)
    if (m->state.held[ACT_TYPE_A + typingIndex(ch)]) typed = ch;
  return typed;
}

int Input_update(InputMemory* m) {
  InputState next = m->state;
  std::memset(next.held, 0, sizeof next.held);
  std::memset(next.pressed, 0, sizeof next.pressed);
  InputState saved = m->state;
  m->state = next;
  if (!Keyboard_read(m) || !Mouse_read(m)) {
    // A failed poll leaves the table as it was.
    m->state = saved;
    return 0;
  }
  readPads(m);
  m->state.turnLeft = m->state.held[ACT_TURN_LEFT];
  m->state.turnRight = m->state.held[ACT_TURN_RIGHT];
  m->state.forward = m->state.held[ACT_FORWARD];
  m->state.backward = m->state.held[ACT_BACKWARD];
  m->state.fire = m->state.held[ACT_FIRE];
  m->state.aim = m->state.held[ACT_AIM];
  m->state.quit = m->state.held[ACT_QUIT];
  m->state.start = m->state.held[ACT_START];
  m->state.restart = m->state.held[ACT_RESTART];
  m->state.endRound = m->state.held[ACT_GIVE_UP];
  m->state.showFrameRate = m->state.held[ACT_FRAME_RATE];
  // The pause goes on or off with each press.
  m->state.pause = m->state.pressed[ACT_PAUSE];
  m->state.typedChar = typedHeld(m);
  return 1;
}

// ---------------------------------------------------------------- the name entry

void Input_beginEntry(InputMemory* m) {
  m->pressesBeforeEntry = m->pressesPolled;
  // Presses of the game before (Space for every shot) are no name's: they leave the queue,
  // which would otherwise be full and drop the first letters typed.
  int kept = 0;
  for (int i = 0; i < m->pressesQueued; i++)
    if (m->pressQueue[i].press > m->pressesBeforeEntry) m->pressQueue[kept++] = m->pressQueue[i];
  m->pressesQueued = kept;
  m->typedLast = 0;
  m->typedLastPress = 0;
  for (bool& armed : m->repeatArmed) armed = false;
}

uint8_t Input_typed(InputMemory* m, uint32_t now) {
  while (m->pressesQueued > 0 && m->pressQueue[0].press <= m->pressesPolled) {
    const auto next = m->pressQueue[0];
    std::memmove(m->pressQueue, m->pressQueue + 1, (size_t)(m->pressesQueued - 1) * sizeof m->pressQueue[0]);
    --m->pressesQueued;
    if (next.press <= m->pressesBeforeEntry) continue;  // held when the entry opened
    m->typedLast = next.ch;
    m->typedLastPress = next.press;
    m->typedLastTime = now;
    return next.ch;
  }
  if (!m->typedLastPress || !m->state.held[ACT_TYPE_A + typingIndex(m->typedLast)]) return 0;
  bool stillHeld = false;
  for (int p = 0; p < POS_COUNT; p++) stillHeld |= m->positionPress[p] == m->typedLastPress;
  if (!stillHeld || (uint32_t)(now - m->typedLastTime) <= REPEAT_MS) return 0;
  m->typedLastTime = now;
  return m->typedLast;
}

bool Input_repeats(InputMemory* m, Action a, uint32_t now) {
  if (m->state.pressed[a]) {
    m->repeatArmed[a] = true;
    m->repeatTime[a] = now;
    return true;
  }
  if (!m->state.held[a]) m->repeatArmed[a] = false;
  if (!m->repeatArmed[a] || (uint32_t)(now - m->repeatTime[a]) <= REPEAT_MS) return false;
  m->repeatTime[a] = now;
  return true;
}

// ---------------------------------------------------------------- a game's start, put back

void Input_getStart(const InputMemory* m, InputStart* start) {
  *start = InputStart{};
  for (int k = 0; k < 256; k++) {
    if (m->keyHeld[k]) start->keysHeld[k / 8] |= (uint8_t)(1u << (k % 8));
    if (m->keyDown[k]) start->keysDown[k / 8] |= (uint8_t)(1u << (k % 8));
  }
  for (int b = 0; b < 2; b++) {
    if (m->buttonHeld[b]) start->buttonsHeld |= (uint8_t)(1u << b);
    if (m->buttonDown[b]) start->buttonsDown |= (uint8_t)(1u << b);
  }
  for (int i = 0; i < PAD_SLOTS; i++) start->pads[i] = m->pads[i];
  start->padDown = m->padDown;
  start->motionX = m->motionX;
  start->motionY = m->motionY;
  start->mouseX = m->state.mouseX;
  start->mouseY = m->state.mouseY;
  start->returnSwallowed = m->returnSwallowed;
  start->focused = m->focused;
}

void Input_setStart(InputMemory* m, const InputStart& start) {
  Input_clearAll(m);
  m->pressesQueued = 0;
  m->typedLast = 0;
  m->typedLastPress = 0;
  for (bool& armed : m->repeatArmed) armed = false;
  for (int k = 0; k < 256; k++) {
    m->keyHeld[k] = (start.keysHeld[k / 8] >> (k % 8)) & 1 ? 0x80 : 0;
    m->keyDown[k] = (start.keysDown[k / 8] >> (k % 8)) & 1 ? 0x80 : 0;
  }
  for (int b = 0; b < 2; b++) {
    m->buttonHeld[b] = (start.buttonsHeld >> b) & 1 ? 0x80 : 0;
    m->buttonDown[b] = (start.buttonsDown >> b) & 1 ? 0x80 : 0;
  }
  for (int i = 0; i < PAD_SLOTS; i++) m->pads[i] = start.pads[i];
  m->padDown = start.padDown;
  m->motionX = start.motionX;
  m->motionY = start.motionY;
  m->state = InputState{};
  m->state.mouseX = start.mouseX;
  m->state.mouseY = start.mouseY;
  m->returnSwallowed = start.returnSwallowed;
  m->focused = start.focused;
}

// ---------------------------------------------------------------- tests and tools

void Input_injectKey(InputMemory* m, uint8_t dik, bool down) {
  const int position = Input_positionOf(m, dik);
  if (!position) return;
  InEvent e{};
  e.type = IN_KEY;
  e.code = position;
  e.down = down;
  // A US keyboard types the letter of the position.
  if (position >= letterKey('A') && position <= letterKey('Z'))
    e.symbol = 'a' + (position - letterKey('A'));
  handle(m, e);
}

void Input_injectMouse(InputMemory* m, int32_t dx, int32_t dy) {
  m->motionX += dx;
  m->motionY += dy;
}

void Input_injectButton(InputMemory* m, int button, bool down) {
  if (button < 0 || button >= 2) return;
  m->buttonHeld[button] = down ? 0x80 : 0;
  if (down) m->buttonDown[button] = 0x80;
}

void Input_clearAll(InputMemory* m) {
  forgetHeld(m, false);
  for (PadRaw& p : m->pads) p = PadRaw{};
}

