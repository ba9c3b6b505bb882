// test_worlds.cpp -- a world is a value: a game beside another one, or in a thread of its
// own, plays pass for pass as it plays alone
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "game/world.h"
#include "game_fixture.h"

namespace {

// Each game's tick count: two per thread, so that two games on one thread keep apart.
thread_local uint32_t tickCount[2];
template <int K>
uint32_t Ticks() {
  return tickCount[K];
}

// The scripted player: drives, turns now and then, fires and aims. Script 0 hunts the cars
// at the bottom; script 1 circles the other way with a controller's stick.
InputState Scripted(int script, int pass) {
  InputState in{};
  if (script == 0) {
    in.forward = pass < 60 || pass >= 80;
    in.backward = pass >= 60 && pass < 80;
    in.turnRight = (pass >= 10 && pass < 14) || (pass >= 100 && pass < 106);
    in.turnLeft = pass >= 150 && pass < 156;
    in.fire = pass % 3 == 0;
    in.aim = pass >= 40 && pass < 120;
    in.mouseX = 400;
    in.mouseY = 560;
  } else {
    in.forward = 1;
    in.turnLeft = pass % 30 < 4;
    in.fire = pass % 5 == 0;
    in.aimX = pass % 40 < 20 ? 100 : -30;
    in.aimY = 60;
  }
  return in;
}

// 64-bit FNV-1a of some bytes, continuing from h.
uint64_t Fold(uint64_t h, const void* data, size_t size) {
  const uint8_t* p = (const uint8_t*)data;
  for (size_t i = 0; i < size; i++) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

// What a game showed and asked for, pass by pass, and how it ended.
struct Trace {
  std::vector<uint64_t> hashes;  // World_hash after each pass
  std::vector<uint64_t> sounds;  // the sounds each pass asked for
  uint64_t end = 0;  // the whole end state: hash, canvases, what was shown, the time
  int shot = 0, hemp = 0;
  uint32_t flattened = 0;  // the cars that were flattened at some pass (a bit each)
};

enum { PASSES = 200, STEP_MS = 50 };

struct Game {
  World w;
  GameClock clock;
  int script, k;
  Trace trace;

  Game(int script_, int k_, uint32_t start) : script(script_), k(k_) {
    tickCount[k] = start;
    clock.ticks = k ? Ticks<1> : Ticks<0>;
    World_init(&w);
    World_restart(&w, Clock_now(&clock));
  }
  ~Game() { World_release(&w); }

  void Pass(int n) {
    tickCount[k] += STEP_MS;
    SfxCalls sounds;
    World_pass(&w, Scripted(script, n), &clock, &sounds);
    trace.hashes.push_back(World_hash(w));
    uint64_t s = Fold(1469598103934665603ull, &sounds.count, sizeof sounds.count);
    for (int i = 0; i < sounds.count; i++) {
      const SfxCall& c = sounds.calls[i];
      const int32_t fields[5] = {c.sound, c.loop, c.pan, c.volume, c.on};
      s = Fold(s, fields, sizeof fields);
    }
    trace.sounds.push_back(s);
    for (int i = 0; i < CAR_COUNT; i++)
      if (w.cars[i].state == Flattened) trace.flattened |= 1u << i;
  }

  void End() {
    uint64_t h = World_hash(w);
    h = Fold(h, w.flatCanvas, sizeof w.flatCanvas);
    h = Fold(h, w.carStateShown, sizeof w.carStateShown);
    const int32_t shown[2] = {w.hempShown, w.explosionShown};
    h = Fold(h, shown, sizeof shown);
    h = Fold(h, &w.elapsedSeconds, sizeof w.elapsedSeconds);
    h = Fold(h, &w.randState, sizeof w.randState);
    trace.end = h;
    for (const Vehicle& car : w.cars) trace.shot += car.state == Shot;
    trace.hemp = w.hempFlattened;
  }
};

const uint32_t kStart[2] = {1000000, 77777};

Trace PlayAlone(int script) {
  Game g(script, 0, kStart[script]);
  for (int n = 0; n < PASSES; n++) g.Pass(n);
  g.End();
  return g.trace;
}

void ExpectSame(const Trace& a, const Trace& b) {
  ASSERT_EQ(a.hashes.size(), b.hashes.size());
  for (size_t n = 0; n < a.hashes.size(); n++) {
    ASSERT_EQ(a.hashes[n], b.hashes[n]) << "pass " << n;
    ASSERT_EQ(a.sounds[n], b.sounds[n]) << "pass " << n;
  }
  EXPECT_EQ(a.end, b.end);
}

TEST(Worlds, TheScriptedGamesPlayTheRulesThatMatter) {
  const Trace a = PlayAlone(0), b = PlayAlone(1);
  // Script 0 shoots cars, runs cars over (and shoots them flat) and flattens the hemp field:
  // every rule that keeps state beyond a pass takes part.
  EXPECT_GE(a.shot, 2);
  EXPECT_NE(a.flattened, 0u);
  EXPECT_EQ(a.hemp, 1);
  // The games differ from each other and change pass by pass.
  EXPECT_NE(a.end, b.end);
  EXPECT_NE(a.hashes[10], a.hashes[11]);
  // The same game played again is the same game.
  ExpectSame(a, PlayAlone(0));
}

TEST(Worlds, ASecondWorldBesideTheFirstChangesNothingInIt) {
  const Trace a = PlayAlone(0), b = PlayAlone(1);
  Game first(0, 0, kStart[0]), second(1, 1, kStart[1]);
  for (int n = 0; n < PASSES; n++) {
    first.Pass(n);
    second.Pass(n);
    if (n % 7 == 3) second.Pass(PASSES + n);  // the other game sometimes plays two passes
  }
  first.End();
  ExpectSame(first.trace, a);
  // And the other way round: the second game alone is what it was beside the first.
  Game again(1, 1, kStart[1]);
  for (int n = 0; n < PASSES; n++) {
    again.Pass(n);
    if (n % 7 == 3) again.Pass(PASSES + n);
  }
  again.End();
  second.End();
  ExpectSame(second.trace, again.trace);
  EXPECT_NE(b.end, second.trace.end);  // its extra passes made it another game
}

TEST(Worlds, FourWorldsInFourThreadsEndAsEachAlone) {
  const Trace alone[2] = {PlayAlone(0), PlayAlone(1)};
  enum { THREADS = 4 };
  std::vector<Trace> traces(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; t++)
    threads.emplace_back([&traces, t] { traces[t] = PlayAlone(t % 2); });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < THREADS; t++) {
    SCOPED_TRACE(t);
    ExpectSame(traces[t], alone[t % 2]);
  }
}

// ---- one world's start, pass and new game, on the test's frames

struct WorldsPass : GameTest {};

TEST_F(WorldsPass, APassShowsTheCarsAsTheirDriveLeftThemAndCountsTheTime) {
  for (int f = 0; f < 16; f++) FillFrame(&frames.car, f, 0, 0, 90, 60, BLACK);
  ParkCarsExcept(0);  // car 0 at (50, 500), heading up
  for (int i = 1; i < CAR_COUNT; i++) w.carStateShown[i] = Shot;
  w.tank.x = -1000;  // far from everything; no hull pixel is solid
  w.gameStartTick = now - 1500;
  // A shell just below the car's path: it hits in this pass, after the drive.
  Shell* s = new Shell{};
  s->x = 95;
  s->y = 575;
  s->dy = -30;
  ASSERT_EQ(ShellList_push(&w.shells, s), SHELLS_DONE);
  World_pass(&w, input, &clock, &sounds);
  EXPECT_EQ(w.cars[0].state, Shot);
  EXPECT_EQ(w.carStateShown[0], Driving);  // this pass's picture still shows it driving ...
  EXPECT_EQ(w.explosionShown, 0);          // ... under the explosion's first step
  EXPECT_EQ(w.explosion.direction, 1);     // which moved on after it was shown
  EXPECT_DOUBLE_EQ(w.elapsedSeconds, 1.5);
  EXPECT_TRUE(World_finished(w));
  now += 50;
  World_pass(&w, input, &clock, &sounds);
  EXPECT_EQ(w.carStateShown[0], Shot);
  EXPECT_EQ(w.explosionShown, 1);
  EXPECT_DOUBLE_EQ(w.elapsedSeconds, 1.55);
  w.gameStartTick = 0;
  now = 0xFFFFFFF0u;  // a game far longer than any: the clock stops at 9999 s
  World_pass(&w, input, &clock, &sounds);
  EXPECT_DOUBLE_EQ(w.elapsedSeconds, 9999.0);
}

TEST_F(WorldsPass, ANewGameStartsTheFieldAfreshButKeepsTheTimers) {
  frames.blankCanvas[0] = 0x1234;  // told apart from a canvas left white
  Canvas(3, 0, 0) = 0x4444;
  Canvas(3, 1, 0) = 0x4444;
  w.cars[3].state = Flattened;
  w.cars[4].state = Shot;
  w.carStateShown[3] = Flattened;
  w.tank.x = 400;
  w.turretTarget = 7;
  w.lastSteerTick = 111;
  w.lastShotTick = 222;
  w.hempFlattened = w.hempShown = 1;
  Explosion_start(&w, 300, 200, &sounds);
  Shell_fire(&w, 400, 300, 0);
  const Vehicle explosion = w.explosion;
  World_restart(&w, 4321.0);
  EXPECT_EQ(w.gameStartTick, 4321.0);
  EXPECT_EQ(w.tank.x, 100);
  EXPECT_EQ(w.turretTarget, 0);
  EXPECT_EQ(w.lastSteerTick, 111u);
  EXPECT_EQ(w.lastShotTick, 222u);
  for (int i = 0; i < CAR_COUNT; i++) {
    EXPECT_EQ(w.cars[i].state, Driving) << i;
    EXPECT_EQ(w.carStateShown[i], Driving) << i;
    EXPECT_EQ(Canvas(i, 0, 0), 0x1234) << i;
    EXPECT_EQ(Canvas(i, 1, 0), WHITE) << i;
  }
  EXPECT_EQ(w.hempFlattened, 0);
  EXPECT_EQ(w.hempShown, 0);
  EXPECT_EQ(w.explosion.direction, 16);  // done ...
  EXPECT_EQ(w.explosion.x, explosion.x);  // ... where it last was
  EXPECT_EQ(w.explosion.sprites, &frames.explosion);
  ASSERT_NE(w.shells, nullptr);
  EXPECT_EQ(w.shells->shell, nullptr);
  // A world made anew on the same frames is the restarted one.
  World fresh;
  World_init(&fresh, &frames);
  World_restart(&fresh, 4321.0);
  fresh.lastSteerTick = 111;
  fresh.lastShotTick = 222;
  fresh.explosion.x = explosion.x;
  fresh.explosion.y = explosion.y;
  fresh.explosion.modeTicks = explosion.modeTicks;
  EXPECT_EQ(World_hash(fresh), World_hash(w));
  World_release(&fresh);
}

}  // namespace
