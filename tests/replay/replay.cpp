// replay.cpp -- the bot, the recorder and the player of whole games
#include "replay.h"
#include "app/game.h"
#include "game/clock.h"
#include "input/devices.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "app/game.h"
#include "besttimes/toptimelist.h"
#include "game/world.h"
#include "input/input.h"
#include "platform/in.h"
#include "platform/sys.h"

namespace replay {

// The fake clock that Sys_setClock reads. Only sleepFor moves it forward, so a game takes no wall
// time and every run sees the same times.
static uint32_t now;
// A running hash of the battlefield over every pass begun in play. fold mixes it in one byte at a
// time with the FNV-1a offset basis and prime.
static uint64_t traceHash;
static int typed;  // steps of the name entry done
static std::vector<uint8_t> heldKeys;  // what stepThroughDevices holds
static uint8_t heldButtons;
// Sleeping only advances the clock: a wait of 20 returns at once, with clockNow 20 higher.
static void sleepFor(uint32_t ms) { now += ms; }
static uint32_t clockNow() { return now; }
static void quietMessage(const char* text) { std::fprintf(stderr, "message: %s\n", text); }

bool start() {
  // Dummy video and audio drivers and a software renderer let the game open with no display or
  // sound device.
  SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  SDL_setenv("SDL_RENDER_DRIVER", "software", 1);
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
  // All shared state is reset here, so a second start in the same process begins from the same
  // clock, hash, name-entry step and held input as the first.
  now = 1000000;
  traceHash = 1469598103934665603ull;
  typed = 0;
  heldKeys.clear();
  heldButtons = 0;
  Sys_setClock(clockNow);
  Sys_setSleep(sleepFor);
  Sys_setMessageHook(quietMessage);
  // Only a result of 1 from Game_open counts as started.
  return Game_open(nullptr) == 1;
}

// Game_close runs while the fake clock and sleep are still installed, so its waits pass at once.
// The hooks are cleared only afterwards.
void stop() {
  Game_close();
  Sys_setClock(nullptr);
  Sys_setSleep(nullptr);
  Sys_setMessageHook(nullptr);
}

void step(const PassInput& in) {
  // The whole input table is rebuilt each pass. Nothing stays held unless this PassInput lists it
  // again.
  Input_clearAll(&liveInput);
  for (uint8_t k : in.keys) Input_injectKey(&liveInput, k, true);
  Input_injectButton(&liveInput, 0, in.buttons & 1);
  Input_injectButton(&liveInput, 1, (in.buttons & 2) != 0);
  Input_injectMouse(&liveInput, in.dx, in.dy);
  Game_handleMessages();
  // The state is read before Game_pass. The pass on which play ends is still traced, and the pass
  // that first enters play is not.
  const bool playing = gameState == Playing;
  Game_pass();
  if (playing) traceFrame();
}

// Maps the bot's key to the one a player presses. It is set by playThroughDevices for one game and
// cleared after it.
static uint8_t (*keyOf)(uint8_t dik) = nullptr;

static void pushKey(uint8_t dik, bool down) {
  if (keyOf) dik = keyOf(dik);
  InEvent e{};
  e.type = IN_KEY;
  e.code = Input_positionOf(&liveInput, dik);
  e.down = down;
  // Codes 4 to 29 carry the letters in order: code 4 gives 'a' and code 29 gives 'z'. Other keys
  // carry no symbol.
  if (e.code >= 4 && e.code <= 29) e.symbol = 'a' + (e.code - 4);  // a US layout's letters
  In_push(e);
}

void stepThroughDevices(const PassInput& in) {
  auto holds = [](const std::vector<uint8_t>& keys, uint8_t k) {
    return std::find(keys.begin(), keys.end(), k) != keys.end();
  };
  // Releases go out before presses, and only changes are sent. A key held over two passes gives a
  // single down event.
  for (uint8_t k : heldKeys)
    if (!holds(in.keys, k)) pushKey(k, false);
  for (uint8_t k : in.keys)
    if (!holds(heldKeys, k)) pushKey(k, true);
  heldKeys = in.keys;
  for (int b = 0; b < 2; b++) {
    // Only buttons whose bit changed since the last pass raise an event. With heldButtons 2 and
    // buttons 3 the XOR is 1, so button 0 goes down and button 1 sends nothing.
    if (!(((heldButtons ^ in.buttons) >> b) & 1)) continue;
    InEvent e{};
    e.type = IN_MOUSE_BUTTON;
    e.code = b;
    e.down = (in.buttons >> b) & 1;
    In_push(e);
  }
  heldButtons = in.buttons;
  if (in.dx || in.dy) {
    InEvent e{};
    e.type = IN_MOUSE_MOTION;
    e.dx = in.dx;
    e.dy = in.dy;
    In_push(e);
  }
  Game_handleMessages();
  const bool playing = gameState == Playing;
  Game_pass();
  if (playing) traceFrame();
}

void playThroughDevices(const Plan& plan) {
  std::vector<uint8_t> script;
  for (char c : plan.name) {
    // Each character other than a space is taken as a capital A to Z at key position 4 plus its
    // offset, so 'B' is position 5. The 0 after each key is a pass with nothing held, so the next
    // letter arrives as a fresh press.
    script.push_back(c == ' ' ? (uint8_t)DIK_SPACE : Input_dikAt(&liveInput, 4 + (c - 'A')));
    script.push_back(0);
  }
  script.push_back(DIK_RETURN);
  script.push_back(0);
  script.insert(script.end(), plan.after.begin(), plan.after.end());
  keyOf = plan.keyOf;
  size_t next = 0;
  int idle = 0, playPass = 0;
  // The loop ends after 200000 passes, on a quit request, or after 10 passes on the best-times or
  // quit screen once the script is used up.
  for (int pass = 0; pass < 200000 && !quitRequested && idle < 10; pass++) {
    PassInput in;
    if (gameState == BestTimes || gameState == Quit) {
      const uint8_t k = next < script.size() ? script[next++] : 0;
      if (k) in.keys.push_back(k);
      // The pass that hands on the last scripted key already counts as idle.
      if (next == script.size()) idle++;
    } else if (gameState == Playing) {
      // The pause spans pausePasses + 2 play passes. With pauseAt 100 and pausePasses 40, P is
      // held on pass 100, released over 101 to 140, pressed again on 141, and the bot resumes on
      // 142.
      const bool pausing = plan.pauseAt >= 0 && playPass >= plan.pauseAt &&
                           playPass < plan.pauseAt + plan.pausePasses + 2;
      if (pausing) {
        // P down, held while paused, up, down again to go on.
        const int k = playPass - plan.pauseAt;
        if (k == 0 || k == plan.pausePasses + 1) in.keys.push_back(DIK_P);
      } else if (playPass >= plan.idlePasses) {
        in = botInput();
      }
      // playPass counts only passes begun in play, so idlePasses and pauseAt are measured in play
      // alone; before idlePasses the input stays empty.
      playPass++;
    } else {
      in = botInput();
    }
    stepThroughDevices(in);
    // each receives the count after this pass and runs only if the game is still in play after the
    // step.
    if (plan.each && gameState == Playing) plan.each(playPass);
  }
  keyOf = nullptr;
}

// Hashes the eight bytes of v, lowest first. Negative values sign-extend, so -1 folds eight bytes
// of 0xFF.
static void fold(int64_t v) {
  for (int i = 0; i < 8; i++) {
    traceHash ^= (uint64_t)(v >> (8 * i)) & 0xFF;
    traceHash *= 1099511628211ull;
  }
}

static void foldVehicle(const Vehicle& v) {
  fold(v.x), fold(v.y), fold(v.dx), fold(v.dy), fold(v.state), fold(v.direction);
  fold(v.mode), fold(v.turn), fold(v.modeTicks);
}

// The order of these folds is part of the hash: reordering them changes the trace line of every
// summary.
void traceFrame() {
  for (const Vehicle& car : liveWorld.cars) foldVehicle(car);
  foldVehicle(liveWorld.tank);
  fold(liveWorld.turret.direction);
  fold(liveWorld.turretTarget);
  fold(liveWorld.hempFlattened);
  fold(liveWorld.explosion.x), fold(liveWorld.explosion.y), fold(liveWorld.explosion.direction);
  for (ShellNode* n = liveWorld.shells; n; n = n->next)
    if (n->shell) fold(n->shell->x), fold(n->shell->y);
  fold(input.mouseX), fold(input.mouseY);
}

// The heading of the step table closest to a screen vector.
static int headingTo(double dx, double dy) {
  // dy is divided by 0.7 before the angle is taken, which widens vertical offsets. The angle is
  // then brought into 0 to 360 degrees.
  double a = std::atan2(dy / 0.7, dx) * 180.0 / M_PI;
  if (a < 0) a += 360.0;
  // There are sixteen headings 22.5 degrees apart, rounded to the nearest. For example, dx 0 and
  // dy 7 give atan2(10, 0) = 90 degrees, which is heading 4. An angle of 350 degrees rounds to 16
  // and wraps to 0.
  return (int)std::lround(a / 22.5) % 16;
}

PassInput botInput() {
  PassInput in;
  if (gameState == Title) {
    in.keys.push_back(DIK_RETURN);
    return in;
  }
  if (gameState == BestTimes) {
    // Type B, O, T, then Return, then leave.
    static const uint8_t script[] = {DIK_B, 0, DIK_O, 0, DIK_T, 0, DIK_RETURN, 0, DIK_ESCAPE};
    // typed persists across calls, so each pass on the best-times screen hands on the next entry.
    // A 0 entry holds nothing, releasing the letter. After the script, Escape is held.
    if (typed < (int)sizeof script) {
      if (script[typed]) in.keys.push_back(script[typed]);
      typed++;
    } else {
      in.keys.push_back(DIK_ESCAPE);
    }
    return in;
  }
  if (gameState != Playing) {
    in.keys.push_back(DIK_ESCAPE);
    return in;
  }
  // The nearest driving car.
  const int cx = liveWorld.tank.x + 90, cy = liveWorld.tank.y + 70;
  // The squared distance between the tank's point (x+90, y+70) and each driving car's point (x+45,
  // y+30) picks the nearest car. With no driving car the input stays empty.
  int best = -1;
  double bestD = 1e18;
  for (int i = 0; i < CAR_COUNT; i++) {
    if (liveWorld.cars[i].state != Driving) continue;
    const double ddx = liveWorld.cars[i].x + 45 - cx, ddy = liveWorld.cars[i].y + 30 - cy;
    const double d = ddx * ddx + ddy * ddy;
    if (d < bestD) bestD = d, best = i;
  }
  if (best < 0) return in;
  // The aim point leads the car by two of its steps.
  const int tx = liveWorld.cars[best].x + 45 + liveWorld.cars[best].dx * 2, ty = liveWorld.cars[best].y + 30 + liveWorld.cars[best].dy * 2;
  // First roll over the middle of the hemp field, then hunt.
  const bool toHemp = !liveWorld.hempFlattened;
  // The hull heads for (400, 300) until the hemp field is flattened, then for the car. The mouse
  // always aims at the car.
  const int gx = toHemp ? 400 : tx, gy = toHemp ? 300 : ty;
  // The aim point is clamped to 0..799 and 0..599. The mouse then moves by the difference from its
  // current place.
  int mx = tx < 0 ? 0 : tx > 799 ? 799 : tx;
  int my = ty < 0 ? 0 : ty > 599 ? 599 : ty;
  in.dx = mx - input.mouseX;
  in.dy = my - input.mouseY;
  in.buttons = 2;  // aim
  // Bit 1 is held on every pass. Bit 0 fires only once the turret direction equals its target.
  if (liveWorld.turret.direction == liveWorld.turretTarget) in.buttons |= 1;
  // Drive at it, turning the hull the shorter way.
  const int want = headingTo(gx - cx, gy - cy);
  // diff is in 0..15: below 8 holds right, 8 and above holds left. With want 3 and turn 14, diff
  // is 5, so right is held and up is not.
  const int diff = (want - liveWorld.tank.turn + 16) % 16;
  if (diff != 0) in.keys.push_back(diff < 8 ? DIK_RIGHT : DIK_LEFT);
  // Up is held only when diff is 0, 1, 2, 14 or 15, that is, within two steps either way.
  if (diff <= 2 || diff >= 14) in.keys.push_back(DIK_UP);
  return in;
}

std::string summary() {
  std::ostringstream s;
  s << "state " << gameState << " quit " << quitRequested << "\n";
  for (int r = 0; r < TOPTIME_ROWS; r++) {
    char name[TOPTIME_NAME + 1] = {};
    // Copies up to TOPTIME_NAME characters or until a zero. The buffer is one longer and
    // zero-filled, so even a full-width name is terminated.
    for (int k = 0; k < TOPTIME_NAME && topTimeList.names[r][k]; k++) name[k] = topTimeList.names[r][k];
    s << "row " << r << " time " << topTimeList.times[r] << " name '" << name << "'\n";
  }
  s << "entry " << entryRow << " " << entryCursor << "\n";
  for (int i = 0; i < CAR_COUNT; i++) {
    const Vehicle& c = liveWorld.cars[i];
    s << "car " << i << " state " << c.state << " at " << c.x << "," << c.y << " dir " << c.direction
      << " mode " << c.mode << " turn " << c.turn << " ticks " << c.modeTicks << "\n";
  }
  s << "tank at " << liveWorld.tank.x << "," << liveWorld.tank.y << " dir " << liveWorld.tank.direction << " turn " << liveWorld.tank.turn
    << " turret " << liveWorld.turret.direction << " target " << (int)liveWorld.turretTarget << "\n";
  int count = 0;
  for (ShellNode* n = liveWorld.shells; n; n = n->next)
    if (n->shell) {
      s << "shell at " << n->shell->x << "," << n->shell->y << " step " << n->shell->dx << ","
        << n->shell->dy << "\n";
      count++;
    }
  s << "shells " << count << "\n";
  s << "hemp " << liveWorld.hempFlattened << "\n";
  s << "explosion at " << liveWorld.explosion.x << "," << liveWorld.explosion.y << " frame " << liveWorld.explosion.direction << "\n";
  char hash[32];
  std::snprintf(hash, sizeof hash, "%016llx", (unsigned long long)traceHash);
  s << "trace " << hash << "\n";
  return s.str();
}

std::string format(const std::vector<PassInput>& passes) {
  std::ostringstream s;
  s << "# walzenritt input recording: per pass the held key codes (hex), mouse buttons, motion\n";
  for (const PassInput& p : passes) {
    s << "keys";
    for (uint8_t k : p.keys) {
      char b[8];
      // Each key is written as two lowercase hex digits. Keys {0xc8, 0x39} with buttons 3 and
      // motion -4, 2 become "keys c8 39 ; 3 -4 2".
      std::snprintf(b, sizeof b, " %02x", k);
      s << b;
    }
    s << " ; " << (int)p.buttons << " " << p.dx << " " << p.dy << "\n";
  }
  return s.str();
}

bool parse(const std::string& text, std::vector<PassInput>* passes) {
  std::istringstream in(text);
  std::string line;
  passes->clear();
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream l(line);
    std::string word;
    l >> word;
    if (word != "keys") return false;
    PassInput p;
    while (l >> word && word != ";") p.keys.push_back((uint8_t)std::strtoul(word.c_str(), nullptr, 16));
    int buttons = 0;
    // A missing or non-numeric buttons or motion value fails the whole parse. passes then keeps
    // the lines read before it.
    if (!(l >> buttons >> p.dx >> p.dy)) return false;
    p.buttons = (uint8_t)buttons;
    passes->push_back(p);
  }
  return true;
}

bool recordGame(std::vector<PassInput>* passes, int maxPasses) {
  passes->clear();
  // Each input is chosen from the state before the step it drives and stored before it is played.
  // Replaying the list therefore feeds the same inputs in the same order.
  for (int pass = 0; pass < maxPasses && !quitRequested; pass++) {
    const PassInput in = botInput();
    passes->push_back(in);
    step(in);
  }
  return quitRequested != 0;
}

bool playGame(const std::vector<PassInput>& passes) {
  for (const PassInput& in : passes) {
    // A quit before the input is used up is a mismatch, and so is input that ends without a quit.
    if (quitRequested) return false;
    step(in);
  }
  return quitRequested != 0;
}

}  // namespace replay
