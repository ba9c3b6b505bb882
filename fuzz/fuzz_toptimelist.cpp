// fuzz_toptimelist.cpp -- arbitrary best-times files through the real file: load, save and
// load again, a save with a failing step, the screen's name entry through the real input
// (keys pressed, held and let go, a controller), and drawing.
//
// Input: one byte that chooses the rows whose check word is made to match (so that odd
// believed times, negative or huge, reach the table and the screen), then the file itself.
// The file's bytes after its 140 also steer a failing save step and the frames of the screen.
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "besttimes/toptimelist.h"
#include "app/game.h"
#include "game/clock.h"
#include "input/devices.h"
#include "gfx/display.h"
#include "gfx/text.h"
#include "input/input.h"
#include "platform/file.h"
#include "platform/in.h"
#include "platform/pad.h"
#include "platform/sys.h"

static uint32_t fuzzNow = 0;
static uint32_t fuzzClock() { return fuzzNow; }

static Surface* target = nullptr;

// Every save must succeed, but for one made to fail on purpose.
static bool faultMade = false;
static int messages = 0;
static void message(const char* text) {
  if (!faultMade) {
    std::fprintf(stderr, "unexpected message: %s\n", text);
    std::abort();
  }
  ++messages;
}

// The file lives in a folder of the fuzzer's own (in memory where there is one), named by
// its whole path: the working directory stays the caller's, so relative corpus and
// artifact paths keep their meaning.
static char folder[] = "/dev/shm/walzenritt-fuzz-XXXXXX";
static char fallbackFolder[] = "/tmp/walzenritt-fuzz-XXXXXX";
static const char* made = nullptr;
static char path[128];

static void removeFolder() {
  if (!made) return;
  std::remove(path);
  File_removeStale(path);  // none older than a minute: leaves them; a named one goes below
  rmdir(made);
}

static void onInterrupt(int sig) {
  removeFolder();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

static void setUpOnce() {
  if (target) return;
  made = mkdtemp(folder);
  if (!made) made = mkdtemp(fallbackFolder);
  if (!made) std::abort();
  std::snprintf(path, sizeof path, "%s/toptimelist.ttt", made);
  TopTimeList_setFile(path);
  std::atexit(removeFolder);
  std::signal(SIGINT, onInterrupt);  // Ctrl+C leaves no folder behind
  std::signal(SIGTERM, onInterrupt);
  Sys_setMessageHook(message);
  Sys_setClock(fuzzClock);
  // The keys reach the entry through the real input, which belongs to a window.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  if (!Vid_initVideo() || !Vid_createWindow() || xxxDInput_init(&liveInput, nullptr) != 1) std::abort();
  target = Vid_allocSurface(800, 600);
  bmpTopTimeList = Vid_allocSurface(800, 600);
  bmpText = Vid_allocSurface(491, 231);
  if (!target || !bmpTopTimeList || !bmpText) std::abort();
  // A glyph sheet whose every pixel is drawn, so that any read of a glyph is a real copy.
  uint16_t* pixels = nullptr;
  int pitch = 0;
  if (Surface_lockPixels(bmpText, &pixels, &pitch) != 0) std::abort();
  for (int y = 0; y < 231; ++y) {
    for (int x = 0; x < 491; ++x) pixels[y * (pitch / 2) + x] = (uint16_t)(1 + x + y);
  }
  Surface_unlockPixels(bmpText);
  Surface_setColourKey(bmpText, 0x000000);
}

static std::vector<uint8_t> readBack() {
  std::vector<uint8_t> bytes;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) std::abort();
  int c;
  while ((c = std::fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
  std::fclose(f);
  return bytes;
}

static uint32_t little32(const uint8_t* p) {
  return p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t rawSize) {
  if (rawSize == 0) return 0;
  setUpOnce();
  const uint8_t chosen = raw[0];
  std::vector<uint8_t> file(raw + 1, raw + rawSize);
  const size_t size = file.size();
  // The chosen rows get the check word that their time (as far as the file holds it) needs.
  for (int i = 0; i < TOPTIME_ROWS; ++i) {
    if (!(chosen >> i & 1) || size < 124 + 4 * (size_t)i) continue;
    const uint32_t check = TOPTIME_CHECK_KEY - little32(&file[100 + 4 * i]);
    for (int k = 0; k < 4; ++k) file[120 + 4 * i + k] = (uint8_t)(check >> (8 * k));
  }
  std::remove(path);
  if (!file.empty()) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f || std::fwrite(file.data(), 1, size, f) != size || std::fclose(f) != 0) std::abort();
  }

  TopTimeList_reset();
  TopTimeList_load();
  // Every time left standing carries its matching check word; the others are the empty value.
  // A whole row chosen above is believed, whatever its time.
  for (int i = 0; i < TOPTIME_ROWS; ++i) {
    const bool valid = topTimeList.checks[i] + (uint32_t)topTimeList.times[i] == TOPTIME_CHECK_KEY;
    if (!valid && topTimeList.times[i] != TOPTIME_EMPTY) std::abort();
    if ((chosen >> i & 1) && size >= 124 + 4 * (size_t)i &&
        (uint32_t)topTimeList.times[i] != little32(&file[100 + 4 * i])) {
      std::abort();
    }
  }

  // A save with nothing entered leaves the file (or its absence) as it was.
  TopTimeList_save();
  std::FILE* untouched = std::fopen(path, "rb");
  if ((untouched != nullptr) != !file.empty()) std::abort();
  if (untouched) {
    std::fclose(untouched);
    if (readBack() != file) std::abort();
  }

  // Load, change a name, save, load: the same table, and the file keeps what follows its
  // 140 bytes.
  topTimeList.names[0][0] ^= 1;
  TopTimeList_save();
  const TopTimeList saved = topTimeList;
  const std::vector<uint8_t> written = readBack();
  if (written.size() != (size > TOPTIME_FILE_BYTES ? size : (size_t)TOPTIME_FILE_BYTES)) std::abort();
  uint8_t table[TOPTIME_FILE_BYTES];
  TopTimeList_toBytes(table);
  if (std::memcmp(written.data(), table, TOPTIME_FILE_BYTES) != 0) std::abort();
  if (size > TOPTIME_FILE_BYTES &&
      std::memcmp(written.data() + TOPTIME_FILE_BYTES, file.data() + TOPTIME_FILE_BYTES,
                  size - TOPTIME_FILE_BYTES) != 0) {
    std::abort();
  }
  TopTimeList_reset();
  TopTimeList_load();
  if (std::memcmp(&topTimeList, &saved, sizeof saved) != 0) std::abort();

  const uint8_t* data = file.data();
  size_t at = TOPTIME_FILE_BYTES;

  // A save with one step failing: the file holds its old bytes or the new table, never a
  // mix, and the failure is told.
  if (at + 2 <= size) {
    const int operation = data[at] % FILE_OP_COUNT, nth = 1 + data[at + 1] % 4;
    at += 2;
    const std::vector<uint8_t> before = readBack();
    topTimeList.names[1][0] ^= 2;
    uint8_t wanted[TOPTIME_FILE_BYTES];
    TopTimeList_toBytes(wanted);
    faultMade = true;
    messages = 0;
    File_setFault(operation, nth, 5 /* EIO */);
    TopTimeList_save();
    File_setFault(operation, 0, 0);
    faultMade = false;
    const std::vector<uint8_t> after = readBack();
    const bool old = after == before;
    const bool whole = after.size() == before.size() &&
                       std::memcmp(after.data(), wanted, TOPTIME_FILE_BYTES) == 0 &&
                       std::equal(after.begin() + TOPTIME_FILE_BYTES, after.end(),
                                  before.begin() + TOPTIME_FILE_BYTES);
    if (!old && !whole) std::abort();
    if (old && messages == 0) std::abort();
    TopTimeList_reset();
    TopTimeList_load();
  }

  // Then frames of the screen: the entry's row and cursor (also out of range), then per
  // frame a key or button pressed or let go and a tick step, through the real input.
  static const uint8_t kKeys[] = {DIK_A, DIK_B, DIK_Z, DIK_SPACE, DIK_BACK, DIK_RETURN, DIK_ESCAPE,
                                  DIK_F2};
  static const int kButtons[] = {PADB_A, PADB_B, PADB_START, PADB_DPAD_UP, PADB_DPAD_DOWN,
                                 PADB_DPAD_RIGHT};
  Input_clearAll(&liveInput);
  Input_update(&liveInput);
  if (at + 2 <= size) {
    entryRow = (int8_t)data[at];
    entryCursor = (int8_t)data[at + 1];
    at += 2;
  } else {
    entryRow = TOPTIME_NO_ENTRY;
    entryCursor = TOPTIME_NO_ENTRY;
  }
  int frames = 0;
  do {
    const uint8_t op = at < size ? data[at++] : 0;
    const bool down = op & 0x80;
    if ((op & 0x40) == 0) {
      Input_injectKey(&liveInput, kKeys[op % sizeof kKeys], down);
    } else {
      InEvent e{};
      e.type = (op & 0x20) ? IN_PAD_AXIS : IN_PAD_BUTTON;
      e.code = (op & 0x20) ? PADA_LEFTY : kButtons[op % (sizeof kButtons / sizeof kButtons[0])];
      e.value = down ? -32768 : 32767 * (op & 1);
      e.down = down;
      In_push(e);
    }
    Input_pump(&liveInput);
    Input_update(&liveInput);
    fuzzNow += at < size ? data[at++] * 4u : 40u;
    TopTimeList_show(target, &liveInput, Clock_now(&liveClock));
    for (int i = 0; i < TOPTIME_ROWS; ++i) {
      char name[TOPTIME_NAME + 1] = {};
      for (int k = 0; k < TOPTIME_NAME; ++k) name[k] = topTimeList.names[i][k];
      // The pen starts somewhere between well left of the surface and beyond 788.
      const int32_t x = (uint8_t)name[1] * 4 - 200;
      Text_pixel(x, 8 + 148 * i, 0, target, name);
    }
  } while (at < size && ++frames < 64);
  return 0;
}
