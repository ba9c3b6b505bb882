// The input table: flags, the typed character's order, the name entry's typing, the mouse.
#include <SDL.h>
#include <gtest/gtest.h>

#include <initializer_list>

#include "input/input.h"
#include "app/game.h"
#include "game/clock.h"
#include "input/devices.h"
#include "platform/in.h"
#include "platform/vid.h"

namespace {

// The devices need the game's window; the dummy video driver gives one.
struct InputFixture : ::testing::Test {
  static void SetUpTestSuite() {
    ASSERT_TRUE(Vid_initVideo());
    ASSERT_TRUE(Vid_createWindow());
    ASSERT_EQ(xxxDInput_init(&liveInput, nullptr), 1);
  }
  static void TearDownTestSuite() {
    Input_release(&liveInput);
    Vid_shutdown();
  }
  void SetUp() override {
    Input_clearAll(&liveInput);
    input = InputState{};
  }
  // Holds the keys, pressed in this order, and reads past their presses (one a read).
  void hold(std::initializer_list<uint8_t> keys) {
    Input_clearAll(&liveInput);
    for (uint8_t k : keys) Input_injectKey(&liveInput, k, true);
    for (size_t i = 0; i <= keys.size(); i++) ASSERT_EQ(Input_update(&liveInput), 1);
  }
};

TEST_F(InputFixture, HeldTypingKeysTypeTheLastInTestOrder) {
  const struct {
    std::initializer_list<uint8_t> keys;
    uint8_t typed;
  } cases[] = {
      {{}, 0},
      {{DIK_A, DIK_B}, 'B'},
      {{DIK_Z, DIK_SPACE}, ' '},
      {{DIK_RETURN, DIK_Q}, 1},
      {{DIK_BACK, DIK_RETURN}, 2},
      {{DIK_A, DIK_D, DIK_I}, 'I'},
      {{DIK_F2}, 0},
  };
  for (const auto& c : cases) {
    hold(c.keys);
    EXPECT_EQ(input.typedChar, c.typed);
  }
}

TEST_F(InputFixture, FlagsFollowTheirKeysAndButtons) {
  hold({DIK_A, DIK_D, DIK_I});
  EXPECT_EQ(input.showFrameRate, 1);
  hold({DIK_A, DIK_D});
  EXPECT_EQ(input.showFrameRate, 0);
  hold({DIK_SPACE});
  EXPECT_EQ(input.fire, 1);
  EXPECT_EQ(input.typedChar, ' ');
  hold({DIK_LEFT, DIK_RIGHT, DIK_UP, DIK_DOWN, DIK_ESCAPE, DIK_RETURN, DIK_F2, DIK_F3});
  EXPECT_EQ(input.turnLeft + input.turnRight + input.forward + input.backward, 4);
  EXPECT_EQ(input.quit + input.start + input.restart + input.endRound, 4);
  EXPECT_EQ(input.fire + input.aim, 0);

  Input_clearAll(&liveInput);
  Input_injectButton(&liveInput, 0, true);
  Input_injectButton(&liveInput, 1, true);
  Input_update(&liveInput);
  EXPECT_EQ(input.fire, 1);
  EXPECT_EQ(input.aim, 1);
  // The keypad's Enter is no key of the game.
  EXPECT_EQ(Input_dikAt(&liveInput, SDL_SCANCODE_KP_ENTER), 0);
}

// Every key the game reads, pressed on the keyboard, shows under its old key code and no
// other; the keypad's Enter and arrows are no keys of the game.
TEST_F(InputFixture, EveryKeyOfTheKeyboardArrivesUnderItsOldCode) {
  const struct {
    SDL_Scancode key;
    uint8_t code;
  } cases[] = {
      {SDL_SCANCODE_ESCAPE, DIK_ESCAPE}, {SDL_SCANCODE_BACKSPACE, DIK_BACK},
      {SDL_SCANCODE_Q, DIK_Q},           {SDL_SCANCODE_W, DIK_W},
      {SDL_SCANCODE_E, DIK_E},           {SDL_SCANCODE_R, DIK_R},
      {SDL_SCANCODE_T, DIK_T},           {SDL_SCANCODE_Y, DIK_Y},
      {SDL_SCANCODE_U, DIK_U},           {SDL_SCANCODE_I, DIK_I},
      {SDL_SCANCODE_O, DIK_O},           {SDL_SCANCODE_P, DIK_P},
      {SDL_SCANCODE_RETURN, DIK_RETURN}, {SDL_SCANCODE_A, DIK_A},
      {SDL_SCANCODE_S, DIK_S},           {SDL_SCANCODE_D, DIK_D},
      {SDL_SCANCODE_F, DIK_F},           {SDL_SCANCODE_G, DIK_G},
      {SDL_SCANCODE_H, DIK_H},           {SDL_SCANCODE_J, DIK_J},
      {SDL_SCANCODE_K, DIK_K},           {SDL_SCANCODE_L, DIK_L},
      {SDL_SCANCODE_Z, DIK_Z},           {SDL_SCANCODE_X, DIK_X},
      {SDL_SCANCODE_C, DIK_C},           {SDL_SCANCODE_V, DIK_V},
      {SDL_SCANCODE_B, DIK_B},           {SDL_SCANCODE_N, DIK_N},
      {SDL_SCANCODE_M, DIK_M},           {SDL_SCANCODE_SPACE, DIK_SPACE},
      {SDL_SCANCODE_F2, DIK_F2},         {SDL_SCANCODE_F3, DIK_F3},
      {SDL_SCANCODE_UP, DIK_UP},         {SDL_SCANCODE_LEFT, DIK_LEFT},
      {SDL_SCANCODE_RIGHT, DIK_RIGHT},   {SDL_SCANCODE_DOWN, DIK_DOWN},
      {SDL_SCANCODE_F12, DIK_F12},
      {SDL_SCANCODE_KP_ENTER, 0},        {SDL_SCANCODE_KP_8, 0},
      {SDL_SCANCODE_KP_4, 0},            {SDL_SCANCODE_KP_6, 0},
      {SDL_SCANCODE_KP_2, 0},
  };
  auto send = [](SDL_Scancode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    Input_pump(&liveInput);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.key));
    EXPECT_EQ(Input_dikAt(&liveInput, c.key), c.code);
    if (c.code) {
      EXPECT_EQ(Input_positionOf(&liveInput, c.code), c.key);
    }
  }
  // Through the real events: an arrow drives, and is let go.
  send(SDL_SCANCODE_UP, true);
  ASSERT_EQ(Input_update(&liveInput), 1);
  EXPECT_EQ(input.forward, 1);
  send(SDL_SCANCODE_UP, false);
  Input_update(&liveInput);  // a press seen once may still count for the poll after its release
  ASSERT_EQ(Input_update(&liveInput), 1);
  EXPECT_EQ(input.forward, 0);
}

// A key or button pressed and released between two reads counts as held for the read
// after it, and only for that one; a key still held stays held.
TEST_F(InputFixture, APressBetweenTwoReadsIsHeldForOneRead) {
  auto push = [](Uint32 type, SDL_Scancode key, Uint8 button) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.scancode = key;
    } else {
      e.button.button = button;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  };
  push(SDL_KEYDOWN, SDL_SCANCODE_RETURN, 0);
  push(SDL_KEYUP, SDL_SCANCODE_RETURN, 0);
  push(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, 0);  // stays down
  push(SDL_MOUSEBUTTONDOWN, SDL_SCANCODE_UNKNOWN, SDL_BUTTON_LEFT);
  push(SDL_MOUSEBUTTONUP, SDL_SCANCODE_UNKNOWN, SDL_BUTTON_LEFT);
  Input_pump(&liveInput);
  ASSERT_EQ(Input_update(&liveInput), 1);
  EXPECT_EQ(input.start, 1);
  EXPECT_EQ(input.typedChar, 1);
  EXPECT_EQ(input.quit, 1);
  EXPECT_EQ(input.fire, 1);
  Input_pump(&liveInput);
  ASSERT_EQ(Input_update(&liveInput), 1);
  EXPECT_EQ(input.start, 0);
  EXPECT_EQ(input.typedChar, 0);
  EXPECT_EQ(input.quit, 1);
  EXPECT_EQ(input.fire, 0);
}

// The name entry takes every press of a typing key in turn, oldest first, one a pass; a
// letter is what the layout prints on the key, while the key's position stays its old code
// (on a German keyboard the key in the US Z's place types Y and still reads as DIK_Z). On a
// layout without Latin letters a letter key types the letter of its position, so that every
// player can enter a name; keys that type no letter (an umlaut's own key) type nothing.
TEST_F(InputFixture, TypedLettersFollowTheLayoutAndEveryPressIsTakenInTurn) {
  auto send = [](SDL_Scancode key, SDL_Keycode sym, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key;
    e.key.keysym.sym = sym;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  };
  ASSERT_EQ(Input_update(&liveInput), 1);
  Input_beginEntry(&liveInput);
  send(SDL_SCANCODE_Z, SDLK_y, true);
  send(SDL_SCANCODE_Z, SDLK_y, false);
  send(SDL_SCANCODE_Y, SDLK_z, true);  // stays down
  send(SDL_SCANCODE_SEMICOLON, SDLK_m, true);
  send(SDL_SCANCODE_SEMICOLON, SDLK_m, false);
  send(SDL_SCANCODE_APOSTROPHE, 0xE4 /* a-umlaut */, true);
  send(SDL_SCANCODE_F, 0x0430 /* Cyrillic a */, true);
  send(SDL_SCANCODE_F, 0x0430, false);
  send(SDL_SCANCODE_Q, 0x03C2 /* Greek final sigma */, true);
  send(SDL_SCANCODE_Q, 0x03C2, false);
  Input_pump(&liveInput);
  ASSERT_EQ(Input_update(&liveInput), 1);
  EXPECT_EQ(input.typedChar, 'Z');  // held now
  const struct {
    uint32_t now;
    uint8_t typed;
  } passes[] = {{1000, 'Y'}, {1040, 'Z'}, {1080, 'M'}, {1120, 'F'}, {1160, 'Q'},
                // Z is still held, but only the key taken last repeats.
                {1400, 0}};
  for (const auto& p : passes) EXPECT_EQ(Input_typed(&liveInput, p.now), p.typed) << p.now;
  EXPECT_EQ(input.held[ACT_TYPE_A + ('Z' - 'A')], 1);
  EXPECT_EQ(input.held[ACT_TYPE_A + ('Y' - 'A')], 1);  // let go, but pressed since the last poll
}

TEST_F(InputFixture, PointerIsClampedAndMotionPastAnEdgeIsLost) {
  Input_injectMouse(&liveInput, -500, -500);
  Input_update(&liveInput);
  EXPECT_EQ(input.mouseX, 0);
  EXPECT_EQ(input.mouseY, 0);
  Input_injectMouse(&liveInput, 5, 7);
  Input_update(&liveInput);
  EXPECT_EQ(input.mouseX, 5);
  EXPECT_EQ(input.mouseY, 7);
  Input_injectMouse(&liveInput, 5000, 5000);
  Input_update(&liveInput);
  EXPECT_EQ(input.mouseX, 799);
  EXPECT_EQ(input.mouseY, 599);
  Input_injectMouse(&liveInput, -1, -1);
  Input_update(&liveInput);
  EXPECT_EQ(input.mouseX, 798);
  EXPECT_EQ(input.mouseY, 598);
}

}  // namespace

// Bindings replace an action's keys and button: the old ones do nothing more, the new ones
// (also keys the game's own table lacks) do the action; Escape, Return and M, a controller's
// Back and Start, the stick and the trigger keep their meaning.
TEST_F(InputFixture, BoundKeysAndButtonsReplaceTheGamesOwn) {
  InputBindings b = Input_defaultBindings();
  b.keys[ACT_FIRE][0] = SDL_SCANCODE_LCTRL;
  b.keys[ACT_FORWARD][0] = SDL_SCANCODE_KP_8;
  b.keys[ACT_PAUSE][0] = b.keys[ACT_PAUSE][1] = 0;
  b.keys[ACT_QUIT][0] = SDL_SCANCODE_Q;
  b.pads[ACT_FIRE] = PADB_LEFTSHOULDER;
  Input_setBindings(&liveInput, b);
  auto keyHeld = [](SDL_Scancode key, Action a) {
    Input_clearAll(&liveInput);
    InEvent e{};
    e.type = IN_KEY;
    e.code = key;
    e.down = true;
    Input_feed(&liveInput, e);
    Input_update(&liveInput);
    return input.held[a] && input.pressed[a];
  };
  const struct {
    SDL_Scancode key;
    Action action;
    bool does;
  } keys[] = {
      {SDL_SCANCODE_LCTRL, ACT_FIRE, true},  {SDL_SCANCODE_SPACE, ACT_FIRE, false},
      {SDL_SCANCODE_KP_8, ACT_FORWARD, true}, {SDL_SCANCODE_UP, ACT_FORWARD, false},
      {SDL_SCANCODE_P, ACT_PAUSE, false},    {SDL_SCANCODE_PAUSE, ACT_PAUSE, false},
      {SDL_SCANCODE_Q, ACT_QUIT, true},      {SDL_SCANCODE_ESCAPE, ACT_QUIT, true},
      {SDL_SCANCODE_RETURN, ACT_START, true}, {SDL_SCANCODE_M, ACT_MUTE, true},
      {SDL_SCANCODE_DOWN, ACT_BACKWARD, true},
  };
  for (const auto& k : keys) EXPECT_EQ(keyHeld(k.key, k.action), k.does) << SDL_GetScancodeName(k.key);
  // Space still types in the name entry.
  EXPECT_EQ(input.typedChar, 0);
  keyHeld(SDL_SCANCODE_SPACE, ACT_FIRE);
  EXPECT_EQ(input.typedChar, ' ');
  EXPECT_NE(Input_dikAt(&liveInput, SDL_SCANCODE_KP_8), 0);
  EXPECT_EQ(Input_dikAt(&liveInput, SDL_SCANCODE_KP_4), 0);  // bound to nothing: no key of the game

  auto padHeld = [](int button, int axis, Action a) {
    Input_clearAll(&liveInput);
    InEvent e{};
    e.slot = 0;
    if (button >= 0) {
      e.type = IN_PAD_BUTTON;
      e.code = button;
      e.down = true;
    } else {
      e.type = IN_PAD_AXIS;
      e.code = axis;
      e.value = 30000;
    }
    Input_feed(&liveInput, e);
    Input_update(&liveInput);
    return input.held[a] != 0;
  };
  EXPECT_TRUE(padHeld(PADB_LEFTSHOULDER, 0, ACT_FIRE));
  EXPECT_FALSE(padHeld(PADB_A, 0, ACT_FIRE));
  EXPECT_TRUE(padHeld(PADB_A, 0, ACT_LETTER_NEXT));  // the name entry's controls stay
  EXPECT_TRUE(padHeld(-1, PADA_TRIGGERRIGHT, ACT_FIRE));
  EXPECT_TRUE(padHeld(PADB_BACK, 0, ACT_QUIT));
  EXPECT_TRUE(padHeld(PADB_DPAD_UP, 0, ACT_FORWARD));
  EXPECT_TRUE(padHeld(-1, PADA_LEFTY, ACT_BACKWARD));
  Input_setBindings(&liveInput, Input_defaultBindings());
  EXPECT_TRUE(keyHeld(SDL_SCANCODE_SPACE, ACT_FIRE));
  EXPECT_EQ(Input_dikAt(&liveInput, SDL_SCANCODE_KP_8), 0);
}

// The input as a value of its own, without devices: what the events mean.
namespace {
InEvent keyAt(int position, bool down, bool repeat, int32_t symbol = 0) {
  InEvent e{};
  e.type = IN_KEY;
  e.code = position;
  e.down = down;
  e.repeat = repeat;
  e.symbol = symbol;
  return e;
}
}  // namespace

// A held key that the system repeats is one press: P held for two seconds pauses once (the
// replays of the first formats were played with each repeat as a press, and still are).
TEST(InputValue, ASystemRepeatOfAHeldKeyIsNoNewPress) {
  for (const bool repeatsPress : {false, true}) {
    InputMemory m;
    m.keyboardDevice = m.mouseDevice = true;
    m.repeatsPress = repeatsPress;
    const int p = Input_positionOf(&m, DIK_P);
    int presses = 0;
    Input_handle(&m, keyAt(p, true, false, 'p'));
    for (int pass = 0; pass < 40; pass++) {
      if (pass > 0) Input_handle(&m, keyAt(p, true, true, 'p'));  // 25 repeats a second
      ASSERT_EQ(Input_update(&m), 1);
      presses += m.state.pause;
      EXPECT_EQ(m.state.held[ACT_PAUSE], 1);
    }
    EXPECT_EQ(presses, repeatsPress ? 40 : 1) << repeatsPress;
  }
}

// While a name is typed, a letter bound to quit or to a new game types and does nothing else;
// outside the entry it is the action's key again, and a key that types nothing (F3) keeps
// its action in the entry too.
TEST(InputValue, WhileANameIsTypedABoundLetterTypesAndDoesNothingElse) {
  InputMemory m;
  m.keyboardDevice = m.mouseDevice = true;
  InputBindings b = Input_defaultBindings();
  b.keys[ACT_QUIT][0] = Input_positionOf(&m, DIK_Q);
  b.keys[ACT_RESTART][0] = Input_positionOf(&m, DIK_R);
  Input_setBindings(&m, b);
  const struct {
    uint8_t dik;
    char symbol;
    bool typing;
    int quit, restart, endRound;
  } cases[] = {
      {DIK_Q, 'q', true, 0, 0, 0},  {DIK_R, 'r', true, 0, 0, 0},
      {DIK_Q, 'q', false, 1, 0, 0}, {DIK_R, 'r', false, 0, 1, 0},
      {DIK_F3, 0, true, 0, 0, 1},
  };
  for (const auto& c : cases) {
    Input_clearAll(&m);
    m.typing = c.typing;
    const int position = Input_positionOf(&m, c.dik);
    Input_handle(&m, keyAt(position, true, false, c.symbol));
    ASSERT_EQ(Input_update(&m), 1);
    EXPECT_EQ(m.state.quit, c.quit) << (int)c.dik << c.typing;
    EXPECT_EQ(m.state.restart, c.restart) << (int)c.dik << c.typing;
    EXPECT_EQ(m.state.endRound, c.endRound) << (int)c.dik << c.typing;
    if (c.symbol) {
      EXPECT_EQ(m.state.typedChar, c.symbol - 'a' + 'A');
    }
    Input_handle(&m, keyAt(position, false, false, c.symbol));
  }
}
