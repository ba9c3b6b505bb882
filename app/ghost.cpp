// ghost.cpp -- the ghost beside the player's tank: its replay played pass for pass in a world of
// its own, drawn half transparent
#include "app/ghost.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "app/live.h"
#include "app/replays.h"
#include "game/world_draw.h"
#include "replays/replay_store.h"
#include "replays/verify.h"
#include "settings/settings.h"

// ---------------------------------------------------------------- the ghost as a value

void Ghost_start(Ghost* g, const Tape& tape) {
  Ghost_release(g);
  g->tape = tape;
  g->run.reset(new ReplayRun);
  ReplayRun_start(g->run.get(), g->tape);
  g->passesOfPlay = 0;
  g->ended = false;
}

void Ghost_release(Ghost* g) {
  if (g->run) ReplayRun_release(g->run.get());
  g->run.reset();
  g->ended = false;
  g->passesOfPlay = 0;
}

void Ghost_step(Ghost* g) {
  if (!g->run || g->ended) return;
  // Its paused passes are skipped: on to the next pass that played. A recording runs out after
  // passCount passes, so this ends.
  for (;;) {
    bool played = false;
    const RunStep step = ReplayRun_pass(g->run.get(), nullptr, &played);
    if (played) g->passesOfPlay++;
    if (step != RUN_ON) {
      g->ended = true;
      return;
    }
    if (played) return;
  }
}

const World* Ghost_world(const Ghost& g) { return g.run ? &g.run->world : nullptr; }

// Half of each channel of two 5-6-5 pixels, added: their average, a bit low at most.
static inline uint16_t half(uint16_t a, uint16_t b) {
  return (uint16_t)(((a & 0xF7DEu) >> 1) + ((b & 0xF7DEu) >> 1));
}

void Tank_drawGhost(const World& w, Surface* target) {
  Surface* hull = SpriteSet_frame(&hullSprites, w.tank.direction);
  Surface* turret = SpriteSet_frame(&turretSprites, w.turret.direction);
  if (!target || !hull || !turret) return;
  uint16_t *out = nullptr, *hullPixels = nullptr, *turretPixels = nullptr;
  int pitch = 0, hullPitch = 0, turretPitch = 0;
  if (Surface_lockPixels(target, &out, &pitch) != 0) return;
  const bool hullLocked = Surface_lockPixels(hull, &hullPixels, &hullPitch) == 0;
  const bool turretLocked = hullLocked && Surface_lockPixels(turret, &turretPixels, &turretPitch) == 0;
  if (out && hullPixels && turretPixels) {
    const uint16_t hullKey = (uint16_t)Surface_keyValue(hull);
    const uint16_t turretKey = (uint16_t)Surface_keyValue(turret);
    const int32_t tw = Surface_width(target), th = Surface_height(target);
    const int32_t fw = hullSprites.width, fh = hullSprites.height;
    for (int32_t r = 0; r < fh; r++) {
      const int32_t ty = w.tank.y + r;
      if (ty < 0 || ty >= th) continue;
      uint16_t* line = (uint16_t*)((uint8_t*)out + (ptrdiff_t)ty * pitch);
      const uint16_t* h = (const uint16_t*)((const uint8_t*)hullPixels + (ptrdiff_t)r * hullPitch);
      const uint16_t* t = (const uint16_t*)((const uint8_t*)turretPixels + (ptrdiff_t)r * turretPitch);
      for (int32_t c = 0; c < fw; c++) {
        const int32_t tx = w.tank.x + c;
        if (tx < 0 || tx >= tw) continue;
        // The turret over the hull, as the tank is drawn; then the whole once over the field.
        const uint16_t v = t[c] != turretKey ? t[c] : h[c];
        if (v == turretKey && h[c] == hullKey) continue;
        line[tx] = half(line[tx], v);
      }
    }
  }
  if (turretLocked) Surface_unlockPixels(turret);
  if (hullLocked) Surface_unlockPixels(hull);
  Surface_unlockPixels(target);
}

// ---------------------------------------------------------------- the live game's ghost

static int mode = GHOST_BEST;
static Ghost live;
// Not shown: the setting is off, or G hid it (for the rest of the run, or until G again). A
// ghost is ready all the same (row 1's when the setting is off), for G to show.
static bool hidden = false;

// The world's best run: read once, verified once (played again headless), kept for the run.
static struct {
  bool tried = false, ok = false;
  Tape tape;
} world;

static bool worldTape(Tape* out) {
  if (!world.tried) {
    world.tried = true;
    const char* path = "ghost_world.wzr";
    std::vector<uint8_t> bytes;
    std::string why;
    Verdict v;
    if (!Verify_readFile(path, &bytes, &why)) {
      std::fprintf(stderr, "Walzenritt: no world ghost (%s %s; the board's client keeps it); no ghost is shown.\n",
                   path, why.c_str());
    } else if (Verify_bytes(bytes.data(), bytes.size(), &v) != VERIFY_OK) {
      std::fprintf(stderr, "Walzenritt: no world ghost (%s does not verify: %s); no ghost is shown.\n",
                   path, v.reason.c_str());
    } else {
      world.ok = Verify_decode(bytes.data(), bytes.size(), &v, &world.tape);
    }
  }
  if (world.ok) *out = world.tape;
  return world.ok;
}

void LiveGhost_setMode(int setting) {
  mode = setting;
  hidden = setting == GHOST_OFF;
  world.tried = world.ok = false;
}

void LiveGhost_gameStarts() {
  Ghost_release(&live);
  Tape tape;
  ReplayHeader header;
  char why[300] = "";
  bool have = false;
  if (mode == GHOST_WORLD) have = worldTape(&tape);
  else have = ReplayStore_load(0, &tape, &header, why, sizeof why);
  if (have) Ghost_start(&live, tape);
}

// G counts unless the player bound it to an action of their own.
static bool gIsFree() {
  const int position = Input_positionOf(&liveInput, DIK_G);
  for (const auto& keys : liveInput.bindings.keys)
    for (uint16_t k : keys)
      if (k && k == position) return false;
  return true;
}

bool LiveGhost_afterPass(const InputState& in, bool played) {
  const bool toggled = in.pressed[ACT_GHOST] && gIsFree();
  if (toggled) hidden = !hidden;
  if (!played || !live.run) return toggled;
  Ghost_step(&live);
  if (!hidden) Replays_ghostShown();
  return toggled;
}

const World* LiveGhost_shown() { return hidden ? nullptr : Ghost_world(live); }

void LiveGhost_stop() { Ghost_release(&live); }
