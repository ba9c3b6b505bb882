// The main loop headless: states, transitions, pacing, window close, shutdown.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <vector>

#include "besttimes/toptimelist.h"
#include "app/game.h"
#include "game/world.h"
#include "game/clock.h"
#include "gfx/display.h"
#include "gfx/text.h"
#include "input/input.h"
#include "loop_harness.h"
#include "platform/pad.h"
#include "platform/snd.h"
#include "platform/vid.h"

namespace {

struct LoopFixture : ::testing::Test {
  harness::TempDir dir;
  void SetUp() override {
    harness::install();
    ASSERT_EQ(Game_open(nullptr), 1);
  }
  void TearDown() override {
    Game_close();
    harness::uninstall();
  }
  // Holds a key for one iteration, then lets it go.
  void tap(SDL_Scancode code) {
    harness::key(code, true);
    harness::iterate();
    harness::key(code, false);
    Game_handleMessages();
  }
};

TEST_F(LoopFixture, ReturnStartsAGameAndFramesArePacedAtFiftyMilliseconds) {
  harness::iterate();
  EXPECT_EQ(gameState, Title);
  tap(SDL_SCANCODE_RETURN);
  ASSERT_EQ(gameState, Playing);
  const double start = gameStartTick;
  for (int i = 0; i < 3; i++) {
    const uint32_t before = harness::now;
    harness::iterate();
    EXPECT_EQ(harness::now - before, 50u);
    EXPECT_DOUBLE_EQ(frameRate, 20.0);
  }
  EXPECT_EQ(gameState, Playing);
  EXPECT_DOUBLE_EQ(elapsedSeconds, (harness::now - 50 - start) / 1000.0);
}

TEST_F(LoopFixture, F2AndF3ActOnlyWhereTheStateTableAllows) {
  tap(SDL_SCANCODE_F3);  // the title does not look at F3
  EXPECT_EQ(gameState, Title);
  tap(SDL_SCANCODE_RETURN);
  tap(SDL_SCANCODE_F2);  // nor does play look at F2
  EXPECT_EQ(gameState, Playing);
  tap(SDL_SCANCODE_F3);
  EXPECT_EQ(gameState, BestTimes);
  EXPECT_EQ(entryCursor, 100);  // the forced time enters nothing

  const uint32_t before = harness::now;
  harness::iterate();
  EXPECT_EQ(harness::now - before, 40u);
  tap(SDL_SCANCODE_F3);
  tap(SDL_SCANCODE_RETURN);
  EXPECT_EQ(gameState, BestTimes);

  tap(SDL_SCANCODE_F2);
  EXPECT_EQ(gameState, Restart);
  harness::iterate();
  EXPECT_EQ(gameState, Playing);
  EXPECT_DOUBLE_EQ(gameStartTick, (double)harness::now);
  for (const Vehicle& car : liveWorld.cars) EXPECT_EQ(car.state, Driving);
}

TEST_F(LoopFixture, EscapeQuitsThroughShutdownWhichSavesTheTable) {
  topTimeList.times[0] = 4242;  // a row entered in this run, which the save must write
  tap(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(gameState, Quit);
  harness::key(SDL_SCANCODE_ESCAPE, true);
  harness::iterate();
  EXPECT_EQ(quitRequested, 1);
  Game_close();
  EXPECT_EQ(harness::slept, 7000u);
  EXPECT_EQ(harness::readAll("toptimelist.ttt").size(), 140u);
  // Start-up again so that the fixture's shutdown has something to release.
  ASSERT_EQ(Game_open(nullptr), 1);
}

// The game of this frame ends: no car drives any more.
void stopAllCars() {
  for (Vehicle& car : liveWorld.cars) car.state = Shot;
}

// The drawn frame's top 46 rows, where the clock is.
std::vector<uint16_t> clockPixels() {
  std::vector<uint16_t> v;
  uint16_t* pixels = nullptr;
  int pitch = 0;
  if (Surface_lockPixels(backBuffer, &pixels, &pitch) != 0) return v;
  for (int y = 0; y < 46; y++) {
    const uint16_t* row = pixels + y * (pitch / 2);
    v.insert(v.end(), row, row + 800);
  }
  Surface_unlockPixels(backBuffer);
  return v;
}

TEST_F(LoopFixture, ClockStopsAt9999SecondsAndAFinishedGameEntersThat) {
  tap(SDL_SCANCODE_RETURN);
  ASSERT_EQ(gameState, Playing);
  harness::now = (uint32_t)gameStartTick + 10000u * 1000u + 1234u;
  stopAllCars();
  harness::iterate();
  EXPECT_EQ(gameState, BestTimes);
  EXPECT_EQ(topTimeList.times[0], 999900);
  EXPECT_EQ(entryRow, 0);
  // The frame's clock reads 9999.00: writing that over it changes no pixel.
  const std::vector<uint16_t> shown = clockPixels();
  Text_bitmap("9999.00", 750, 0, 0, backBuffer);
  EXPECT_TRUE(clockPixels() == shown);
}

TEST_F(LoopFixture, EscapeInTheFrameTheLastCarStopsQuitsAndSavesTheNewRow) {
  tap(SDL_SCANCODE_RETURN);
  harness::now = (uint32_t)gameStartTick + 12500u;
  stopAllCars();
  harness::key(SDL_SCANCODE_ESCAPE, true);
  harness::iterate();
  EXPECT_EQ(gameState, Quit);
  harness::iterate();
  ASSERT_EQ(quitRequested, 1);
  Game_close();
  const std::string file = harness::readAll("toptimelist.ttt");
  ASSERT_EQ(file.size(), 140u);
  EXPECT_EQ(file.substr(0, 20), std::string(20, '\0'));  // the name was never typed
  TopTimeList_loadBytes((const uint8_t*)file.data(), file.size());
  EXPECT_EQ(topTimeList.times[0], 1250);  // believed: its check word matches
  EXPECT_EQ(topTimeList.times[1], TOPTIME_EMPTY);
  ASSERT_EQ(Game_open(nullptr), 1);
}

// Space held to fire as the last car goes types no spaces into the name; then "anna",
// each key tapped between two frames, 120 ms a key, keeps every letter.
TEST_F(LoopFixture, SpaceHeldAsTheGameEndsTypesNothingAndQuickTapsKeepEveryLetter) {
  tap(SDL_SCANCODE_RETURN);
  harness::key(SDL_SCANCODE_SPACE, true);
  harness::iterate();
  stopAllCars();
  harness::iterate();
  ASSERT_EQ(gameState, BestTimes);
  ASSERT_EQ(entryRow, 0);
  for (int i = 0; i < 20; i++) harness::iterate();  // 800 ms of Space held
  EXPECT_EQ(entryCursor, 0);
  harness::key(SDL_SCANCODE_SPACE, false);
  harness::iterate();
  for (SDL_Scancode k : {SDL_SCANCODE_A, SDL_SCANCODE_N, SDL_SCANCODE_N, SDL_SCANCODE_A}) {
    harness::key(k, true);
    harness::key(k, false);
    for (int i = 0; i < 3; i++) harness::iterate();
  }
  tap(SDL_SCANCODE_RETURN);
  harness::iterate();
  EXPECT_EQ(entryCursor, TOPTIME_ENTRY_LENGTH);
  EXPECT_EQ(std::string(topTimeList.names[0]), "ANNA ");
}

// The new row is on disk as soon as its entry closes: a game killed after that (SIGKILL,
// a crash, a power cut) keeps it.
TEST(SaveOnEntry, AGameKilledAfterTheEntryClosedKeepsTheRow) {
  harness::TempDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    harness::install();
    if (Game_open(nullptr) != 1) _exit(2);
    harness::key(SDL_SCANCODE_RETURN, true);
    harness::iterate();
    harness::key(SDL_SCANCODE_RETURN, false);
    harness::iterate();
    for (Vehicle& car : liveWorld.cars) car.state = Shot;
    harness::iterate();
    for (SDL_Scancode k : {SDL_SCANCODE_K, SDL_SCANCODE_I, SDL_SCANCODE_L, SDL_SCANCODE_RETURN}) {
      harness::key(k, true);
      harness::key(k, false);
      for (int i = 0; i < 3; i++) harness::iterate();
    }
    if (write(ready[1], "k", 1) != 1) _exit(3);
    for (;;) harness::iterate();  // plays on until killed
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  const std::string file = harness::readAll("toptimelist.ttt");
  ASSERT_EQ(file.size(), 140u);
  EXPECT_EQ(file.substr(0, 4), std::string("KIL ", 4));
}

void windowEvent(SDL_WindowEventID what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  SDL_PushEvent(&e);
}

// The middle of the screen, where the pause shows.
std::vector<uint16_t> middlePixels() {
  std::vector<uint16_t> v;
  uint16_t* pixels = nullptr;
  int pitch = 0;
  if (Surface_lockPixels(backBuffer, &pixels, &pitch) != 0) return v;
  for (int y = 270; y < 330; y++) {
    const uint16_t* row = pixels + y * (pitch / 2);
    v.insert(v.end(), row + 330, row + 470);
  }
  Surface_unlockPixels(backBuffer);
  return v;
}

// Away from the window (focus lost, minimised) and paused with P or the Pause key, the
// field stands still under "PAUSE", the clock does not count, and the time entered at the
// end leaves every paused span out.
TEST_F(LoopFixture, PausedSpansNeitherMoveTheGameNorCountOnTheClock) {
  tap(SDL_SCANCODE_RETURN);
  for (int i = 0; i < 10; i++) harness::iterate();
  const double before = elapsedSeconds;
  const auto check = [&](const char* what, auto pause, auto resume) {
    const double shown = elapsedSeconds;
    // Ages on the game's clock, which the pause holds.
    const uint32_t steerAge = Clock_now(&liveClock) - liveWorld.lastSteerTick, shotAge = Clock_now(&liveClock) - liveWorld.lastShotTick;
    const uint32_t stepAge = Clock_now(&liveClock) - liveWorld.explosion.modeTicks;
    pause();
    const std::vector<uint16_t> frozen = middlePixels();
    const Vehicle car0 = liveWorld.cars[0];
    for (int i = 0; i < 40; i++) harness::iterate();  // two seconds away
    EXPECT_EQ(elapsedSeconds, shown) << what;
    EXPECT_EQ(liveWorld.cars[0].x, car0.x) << what;
    EXPECT_EQ(liveWorld.cars[0].y, car0.y) << what;
    EXPECT_TRUE(middlePixels() == frozen) << what;
    Text_bitmap("PAUSE", 340, 277, 1, backBuffer);  // already there: changes nothing
    EXPECT_TRUE(middlePixels() == frozen) << what;
    resume();  // its pass plays
    EXPECT_DOUBLE_EQ(elapsedSeconds, shown + 0.05) << what;
    // The tank's steering tick, the gun's reload and the explosion's step stood still too.
    EXPECT_EQ(Clock_now(&liveClock) - liveWorld.lastShotTick, shotAge + 50) << what;
    // (Each steps when more than its period has passed at the pass's start, then the pass
    // waits its 50 ms.)
    EXPECT_EQ(Clock_now(&liveClock) - liveWorld.explosion.modeTicks, stepAge > 50 ? 50 : stepAge + 50) << what;
    EXPECT_EQ(Clock_now(&liveClock) - liveWorld.lastSteerTick, steerAge > 100 ? 50 : steerAge + 50) << what;
  };
  const auto event = [](SDL_WindowEventID what) {
    return [what] {
      windowEvent(what);
      harness::iterate();
    };
  };
  check("focus lost", event(SDL_WINDOWEVENT_FOCUS_LOST), event(SDL_WINDOWEVENT_FOCUS_GAINED));
  check("minimised", event(SDL_WINDOWEVENT_MINIMIZED), event(SDL_WINDOWEVENT_RESTORED));
  check("P", [this] { tap(SDL_SCANCODE_P); }, [this] { tap(SDL_SCANCODE_P); });
  check("Pause key", [this] { tap(SDL_SCANCODE_PAUSE); }, [this] { tap(SDL_SCANCODE_PAUSE); });
  // P pressed, then away and back: still paused until P again.
  tap(SDL_SCANCODE_P);
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  harness::iterate();
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  const double held = elapsedSeconds;
  for (int i = 0; i < 5; i++) harness::iterate();
  EXPECT_EQ(elapsedSeconds, held);
  tap(SDL_SCANCODE_P);
  harness::iterate();
  EXPECT_DOUBLE_EQ(elapsedSeconds, before + 6 * 0.05);

  stopAllCars();
  harness::iterate();
  ASSERT_EQ(gameState, BestTimes);
  EXPECT_EQ(topTimeList.times[0], (int32_t)(elapsedSeconds * 100.0 + 0.5));
  EXPECT_LT(elapsedSeconds, before + 0.5);
}

// The cars' random turns are seeded from the game's clock: the same game with a pause of
// any length in it leaves every car where it is without one.
TEST_F(LoopFixture, APauseOfAnyLengthLeavesTheCarsWhereTheyWouldBe) {
  const auto play = [this](int pausedPasses) {
    Game_close();
    harness::install();
    EXPECT_EQ(Game_open(nullptr), 1);
    tap(SDL_SCANCODE_RETURN);
    for (int i = 0; i < 10; i++) harness::iterate();
    if (pausedPasses > 0) {
      windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
      for (int i = 0; i < pausedPasses; i++) harness::iterate();
      windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    }
    for (int i = 0; i < 60; i++) harness::iterate();
    std::vector<int32_t> where;
    for (const Vehicle& car : liveWorld.cars) where.insert(where.end(), {car.x, car.y, car.direction});
    return where;
  };
  const std::vector<int32_t> unpaused = play(0);
  for (int passes : {1, 20, 21, 57}) EXPECT_EQ(play(passes), unpaused) << passes << " paused passes";
}

TEST_F(LoopFixture, EscapeQuitsFromThePause) {
  tap(SDL_SCANCODE_RETURN);
  tap(SDL_SCANCODE_P);
  harness::iterate();
  tap(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(gameState, Quit);
}

// A virtual controller plugged in after start-up plays a whole game: Start begins it, the
// D-pad and the left stick drive, A and the right trigger fire, the right stick aims, Start
// pauses; on the best-times screen up/down choose letters, A or right moves on, B
// deletes, Start finishes; Y starts a new game and Back quits. Unplugged, it is let go.
struct VirtualPad {
  int index = -1;
  SDL_Joystick* joystick = nullptr;
  VirtualPad() {
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = SDL_CONTROLLER_AXIS_MAX;
    d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    d.name = "virtual pad";
    index = SDL_JoystickAttachVirtualEx(&d);
    if (index >= 0) joystick = SDL_JoystickOpen(index);
  }
  ~VirtualPad() { unplug(); }
  void unplug() {
    if (joystick) SDL_JoystickClose(joystick);
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    joystick = nullptr;
    index = -1;
  }
  // Sets a button or an axis and runs one iteration of the loop.
  void button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
    harness::iterate();
  }
  void press(SDL_GameControllerButton b) {
    button(b, true);
    button(b, false);
  }
  void axis(SDL_GameControllerAxis a, int16_t value) {
    SDL_JoystickSetVirtualAxis(joystick, a, value);
    harness::iterate();
  }
};

TEST_F(LoopFixture, AVirtualControllerPlaysAWholeGame) {
  // The dummy video driver's window never has the keyboard focus, without which SDL drops
  // controller events.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
  VirtualPad pad;
  ASSERT_NE(pad.joystick, nullptr) << SDL_GetError();
  harness::iterate();
  ASSERT_EQ(Pad_count(), 1);

  pad.press(SDL_CONTROLLER_BUTTON_START);
  ASSERT_EQ(gameState, Playing);
  const Vehicle start = liveWorld.tank;
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  for (int i = 0; i < 5; i++) harness::iterate();
  pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
  EXPECT_TRUE(liveWorld.tank.x != start.x || liveWorld.tank.y != start.y);
  const int8_t heading = liveWorld.tank.direction;
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
  for (int i = 0; i < 5; i++) harness::iterate();
  pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  EXPECT_NE(liveWorld.tank.direction, heading);

  pad.press(SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(ShellList_count(liveWorld.shells), 1);
  for (int i = 0; i < 25; i++) harness::iterate();
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
  EXPECT_LT(harness::now - liveWorld.lastShotTick, 150u);  // fired again just now

  // The right stick straight down aims the turret at the south (sector 4 counted from east).
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, 32767);
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, 0);
  EXPECT_EQ(liveWorld.turretTarget, 4);
  pad.axis(SDL_CONTROLLER_AXIS_RIGHTY, 3000);  // inside the dead zone: no aim
  EXPECT_EQ(liveWorld.turretTarget, 4);

  pad.press(SDL_CONTROLLER_BUTTON_START);
  const double shown = elapsedSeconds;
  for (int i = 0; i < 10; i++) harness::iterate();
  EXPECT_EQ(elapsedSeconds, shown);
  pad.press(SDL_CONTROLLER_BUTTON_START);
  EXPECT_GT(elapsedSeconds, shown);

  stopAllCars();
  pad.button(SDL_CONTROLLER_BUTTON_A, true);  // still firing as the last car goes
  ASSERT_EQ(gameState, BestTimes);
  for (int i = 0; i < 10; i++) harness::iterate();
  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_EQ(entryCursor, 0);
  pad.press(SDL_CONTROLLER_BUTTON_DPAD_UP);
  pad.press(SDL_CONTROLLER_BUTTON_DPAD_UP);
  pad.press(SDL_CONTROLLER_BUTTON_A);  // B
  pad.press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  pad.press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);  // Z
  pad.press(SDL_CONTROLLER_BUTTON_DPAD_UP);
  pad.press(SDL_CONTROLLER_BUTTON_A);  // A
  pad.press(SDL_CONTROLLER_BUTTON_B);  // deletes it
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -30000);  // the stick held up: A, then B after 200 ms
  for (int i = 0; i < 6; i++) harness::iterate();
  pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  pad.press(SDL_CONTROLLER_BUTTON_START);  // takes the B shown and finishes
  EXPECT_EQ(entryCursor, TOPTIME_ENTRY_LENGTH);
  EXPECT_EQ(std::string(topTimeList.names[0]), "BZB");

  pad.press(SDL_CONTROLLER_BUTTON_Y);
  harness::iterate();
  EXPECT_EQ(gameState, Playing);
  pad.unplug();
  harness::iterate();
  EXPECT_EQ(Pad_count(), 0);
  VirtualPad again;  // plugged in anew: Back quits
  harness::iterate();
  ASSERT_EQ(Pad_count(), 1);
  again.press(SDL_CONTROLLER_BUTTON_BACK);
  EXPECT_EQ(gameState, Quit);
}

TEST_F(LoopFixture, ClosingTheWindowEndsTheLoopAfterThePassThatFollows) {
  tap(SDL_SCANCODE_RETURN);
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  const uint32_t before = harness::now;
  harness::iterate();
  EXPECT_EQ(quitRequested, 1);
  EXPECT_EQ(harness::now - before, 50u);  // the pass after the event still ran
  EXPECT_TRUE(harness::messages.empty());
}

TEST_F(LoopFixture, AltEnterOnTheTitleSwitchesTheWindowAndStartsNoGame) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_RETURN;
  e.key.keysym.mod = KMOD_RALT;
  SDL_PushEvent(&e);
  harness::iterate();
  harness::iterate();
  e.type = SDL_KEYUP;
  SDL_PushEvent(&e);
  harness::iterate();
  EXPECT_EQ(gameState, Title);
  EXPECT_FALSE(Vid_isFullscreen());
}

// A clock finer than the tick count: sleeps overrun by up to 0.9 ms, naps last 0.3 ms.
uint64_t fineNow;  // microseconds
std::vector<uint32_t> leftAtSleep;
uint32_t waitEnd;
uint32_t fineTicks() { return (uint32_t)(fineNow / 1000); }
void overrunningSleep(uint32_t ms) {
  leftAtSleep.push_back(waitEnd - fineTicks());
  fineNow += ms * 1000 + 100 + (fineNow * 7919) % 800;
}
void nap() { fineNow += 300; }

TEST(Pacing, FramesLastExactlyTheirTicksWhenSleepsOverrunAndSleepOnlyWhileTwoMsRemain) {
  Sys_setClock(fineTicks);
  Sys_setSleep(overrunningSleep);
  Sys_setNap(nap);
  fineNow = 5000123;
  for (uint32_t length : {50u, 40u}) {
    for (int frame = 0; frame < 200; frame++) {
      fineNow += 1000 + (frame * 3371) % 9000;  // the frame's own work
      const uint32_t t0 = fineTicks() - (frame % 5);
      waitEnd = t0 + length;
      leftAtSleep.clear();
      Game_waitSince(t0, length);
      ASSERT_EQ(fineTicks() - t0, length) << "frame " << frame;
      for (uint32_t left : leftAtSleep) EXPECT_GE(left, 2u);
    }
  }
  Sys_setClock(nullptr);
  Sys_setSleep(nullptr);
  Sys_setNap(nullptr);
}

TEST_F(LoopFixture, TheTitleWaitsBetweenPollsAndTheClockStartsAtTheReturn) {
  for (int i = 0; i < 3; i++) {
    const uint32_t before = harness::now;
    harness::iterate();
    EXPECT_EQ(harness::now - before, 5u);  // at most; an event ends the wait at once
  }
  harness::key(SDL_SCANCODE_RETURN, true);
  const uint32_t seen = harness::now;
  harness::iterate();
  EXPECT_EQ(gameState, Playing);
  EXPECT_EQ(gameStartTick, (double)seen);
  EXPECT_EQ(harness::now, seen);  // no nap once the game starts
}

// The end picture goes on answering the window; a key press, a click, a gamepad button or
// another close (SIGTERM comes as a quit event too) ends it early, anything else does not.
SDL_Event endPictureEvent;
void sleepThenEvent(uint32_t ms) {
  if (harness::slept < 2000 && harness::slept + ms >= 2000) SDL_PushEvent(&endPictureEvent);
  harness::sleep(ms);
}

TEST(EndPicture, AKeyAClickAButtonOrACloseEndsItEarlyOtherEventsDoNot) {
  struct Case {
    const char* what;
    Uint32 type;
    Uint8 windowEvent;
    Uint8 repeat;
    bool ends;
  } cases[] = {
      {"key press", SDL_KEYDOWN, 0, 0, true},
      {"mouse click", SDL_MOUSEBUTTONDOWN, 0, 0, true},
      {"gamepad button", SDL_CONTROLLERBUTTONDOWN, 0, 0, true},
      {"quit", SDL_QUIT, 0, 0, true},
      {"window close", SDL_WINDOWEVENT, SDL_WINDOWEVENT_CLOSE, 0, true},
      {"key release", SDL_KEYUP, 0, 0, false},
      {"held key repeating", SDL_KEYDOWN, 0, 1, false},
      {"mouse motion", SDL_MOUSEMOTION, 0, 0, false},
      {"exposed", SDL_WINDOWEVENT, SDL_WINDOWEVENT_EXPOSED, 0, false},
      {"focus lost", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST, 0, false},
  };
  for (const Case& c : cases) {
    harness::TempDir dir;
    harness::install();
    Sys_setSleep(sleepThenEvent);
    ASSERT_EQ(Game_open(nullptr), 1);
    topTimeList.times[0] = 4242;  // a row entered in this run, which the save must write
    endPictureEvent = SDL_Event{};
    endPictureEvent.type = c.type;
    if (c.type == SDL_WINDOWEVENT) endPictureEvent.window.event = c.windowEvent;
    if (c.type == SDL_KEYDOWN || c.type == SDL_KEYUP) {
      endPictureEvent.key.keysym.scancode = SDL_SCANCODE_SPACE;
      endPictureEvent.key.repeat = c.repeat;
    }
    Game_close();
    EXPECT_EQ(harness::slept, c.ends ? 2000u : 7000u) << c.what;
    EXPECT_EQ(harness::readAll("toptimelist.ttt").size(), 140u) << c.what;  // saved first
    EXPECT_EQ(primarySurface, nullptr) << c.what;                            // then released
    harness::uninstall();
  }
}

}  // namespace

// Start-up failures: no display, no sound device.
TEST(StartupFailure, NoDisplayShowsBothMessagesAndLeavesTheBestTimesFileAlone) {
  harness::TempDir dir;
  { std::ofstream("toptimelist.ttt", std::ios::binary) << "not a table"; }
  harness::install();
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  const int rc = WinMain(nullptr, nullptr, nullptr, 0);
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  EXPECT_EQ(rc, 1);
  ASSERT_EQ(harness::messages.size(), 2u);
  EXPECT_EQ(harness::messages[0], "DDraw Fehler: CreateEx()");
  EXPECT_EQ(harness::messages[1], "xxxDDraw_init() Fehler");
  EXPECT_EQ(harness::slept, 0u);  // nothing was shown: no end picture to wait for
  EXPECT_EQ(harness::readAll("toptimelist.ttt"), "not a table");
  harness::uninstall();
}

// Without a sound device the game starts and plays silently; no box is shown.
TEST(StartupFailure, NoSoundDevicePlaysSilently) {
  harness::TempDir dir;
  harness::install();
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ASSERT_EQ(Game_open(nullptr), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_TRUE(harness::messages.empty());
  EXPECT_FALSE(Snd_isOpen());
  harness::key(SDL_SCANCODE_RETURN, true);
  for (int i = 0; i < 20; i++) harness::iterate();
  EXPECT_EQ(gameState, Playing);
  EXPECT_GT(elapsedSeconds, 0.5);
  Game_close();
  harness::uninstall();
}

// The first picture the window presents is the title: the cleared page (blue) never shows
// while the game loads its sprites, sounds and best times.
namespace {
std::vector<uint16_t> firstPresented;
void keepFirst(Surface* shown) {
  if (!firstPresented.empty()) return;
  uint16_t* pixels;
  int pitch;
  ASSERT_EQ(Surface_lockPixels(shown, &pixels, &pitch), VID_OK);
  for (int y = 0; y < 600; y++)
    firstPresented.insert(firstPresented.end(), (uint16_t*)((uint8_t*)pixels + (size_t)y * pitch),
                          (uint16_t*)((uint8_t*)pixels + (size_t)y * pitch) + 800);
  Surface_unlockPixels(shown);
}
}  // namespace

TEST(Startup, TheFirstPresentedPictureIsTheTitle) {
  harness::TempDir dir;
  harness::install();
  firstPresented.clear();
  Vid_setPresentHook(keepFirst);
  ASSERT_EQ(Game_open(nullptr), 1);
  Vid_setPresentHook(nullptr);
  ASSERT_EQ(firstPresented.size(), 800u * 600u);
  uint16_t* title;
  int pitch;
  ASSERT_EQ(Surface_lockPixels(bmpStartup, &title, &pitch), VID_OK);
  int differ = 0;
  for (int y = 0; y < 600; y++)
    for (int x = 0; x < 800; x++)
      differ += firstPresented[(size_t)y * 800 + x] != ((uint16_t*)((uint8_t*)title + (size_t)y * pitch))[x];
  Surface_unlockPixels(bmpStartup);
  EXPECT_EQ(differ, 0);
  Game_close();
  harness::uninstall();
}
