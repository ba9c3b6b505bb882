// display.cpp -- the screen: window, two pages, the clip rectangle, flips and surface services
#include "gfx/display.h"

#include <cstdio>

#include "platform/picture.h"
#include "platform/res.h"
#include "platform/sys.h"

Surface* primarySurface = nullptr;
Surface* backBuffer = nullptr;

Surface* bmpStartup = nullptr;
Surface* bmpPanzer = nullptr;
Surface* bmpPanzerTurm = nullptr;
Surface* bmpGras = nullptr;
Surface* bmpExplosion = nullptr;
Surface* bmpMauszeiger = nullptr;
Surface* bmpText = nullptr;
Surface* bmpAuto = nullptr;
Surface* bmpPlatt = nullptr;
Surface* bmpTopTimeList = nullptr;
Surface* bmpKrater = nullptr;
Surface* bmpEnd = nullptr;
Surface* bmpHanf = nullptr;
Surface* bmpHanfPlatt = nullptr;

// The old stack's objects, as far as the game can see them.
static bool ddrawObject = false;  // video subsystem up
// Every surface made while the display is up belongs to it and goes with it.
enum { MAX_OWNED = 512 };
static Surface* owned[MAX_OWNED];
static int ownedCount = 0;

static void own(Surface* s) {
  if (!s) return;
  if (ownedCount < MAX_OWNED) {
    owned[ownedCount++] = s;
    return;
  }
  // Compact: drop entries already released (restarts replace the car canvases).
  int j = 0;
  for (int i = 0; i < ownedCount; i++)
    if (owned[i]) owned[j++] = owned[i];
  ownedCount = j;
  if (ownedCount < MAX_OWNED) owned[ownedCount++] = s;
}

static void disown(Surface* s) {
  for (int i = 0; i < ownedCount; i++)
    if (owned[i] == s) owned[i] = nullptr;
}


Surface* Surface_create(int width, int height) {
  Surface* s = Vid_allocSurface(width, height);
  own(s);
  return s;
}

void Surface_release(Surface* surface) {
  if (!surface) return;
  disown(surface);
  Vid_freeSurface(surface);
}

// The asset table: name, where it goes, its colour key (or none).
struct AssetEntry {
  const char* name;
  Surface** slot;
  bool keyed;
  uint32_t key;
};

static const AssetEntry kAssets[] = {
    {"BMP_STARTUP", &bmpStartup, false, 0},
    {"BMP_PANZER", &bmpPanzer, false, 0},
    {"BMP_PANZERTURM", &bmpPanzerTurm, false, 0},
    {"BMP_GRAS", &bmpGras, false, 0},
    {"BMP_EXPLOSION", &bmpExplosion, false, 0},
    {"BMP_MAUSZEIGER", &bmpMauszeiger, true, 0xFFFFFF},
    {"BMP_TEXT", &bmpText, true, 0x000000},
    {"BMP_AUTO", &bmpAuto, false, 0},
    {"BMP_PLATT", &bmpPlatt, false, 0},
    {"BMP_TOPTIMELIST", &bmpTopTimeList, false, 0},
    {"BMP_KRATER", &bmpKrater, true, 0xFFFFFF},
    {"BMP_END", &bmpEnd, false, 0},
    {"BMP_HANF", &bmpHanf, true, 0xFFFFFF},
    {"BMP_HANF_PLATT", &bmpHanfPlatt, true, 0xFFFFFF},
};

int xxxDDraw_init(int bitsPerPixel) {
  if (bitsPerPixel != 16) {
    Sys_message("DDraw Fehler: SetDisplayMode()");
    return 0;
  }
  if (!Vid_initVideo()) {
    Sys_message("DDraw Fehler: CreateEx()");
    return 0;
  }
  ddrawObject = true;
  if (!Vid_createWindow()) {
    Sys_message("DDraw Fehler: CooperativeLevel()");
    return 0;
  }
  if (!Vid_createRenderer(800, 600)) {
    Sys_message("DDraw Fehler: SetDisplayMode()");
    return 0;
  }
  primarySurface = Vid_allocSurface(800, 600);
  if (!primarySurface || !Vid_createTexture()) {
    Sys_message("DDraw Fehler: CreateSurf()");
    return 0;
  }
  backBuffer = Vid_allocSurface(800, 600);
  if (!backBuffer) {
    Sys_message("DDraw Fehler: AttachedSurf()");
    return 0;
  }
  const Rect screen{0, 0, 800, 600};
  if (Display_setClipList(&screen, 1) != 1) return 0;
  // Both pages cleared, the shown one not presented: nothing shows before the title (the
  // window stays black while the game loads), not even the cleared page for a moment.
  if (Surface_fillValue(primarySurface, 0xFF) != VID_OK) {
    Sys_message("DDraw Fehler: Puffer_leeren()");
    return 0;
  }
  Puffer_leeren(backBuffer, 0xFF);
  for (const AssetEntry& a : kAssets) {
    *a.slot = Bitmap_load(a.name, 0, 0);
    if (a.keyed) Surface_setColourKey(*a.slot, a.key);
  }
  return 1;
}

int Display_setClipList(const Rect* rectangles, int count) {
  if (!backBuffer || !rectangles || count < 1) {
    Sys_message("NO");
    return 0;
  }
  // One clip rectangle is all the game uses: the screen.
  Surface_setClipRect(backBuffer, &rectangles[0]);
  return 1;
}

// Headless: nothing is drawn or shown from now on (a replay verified without a window).
static bool shown = true;
void Display_setHeadless(bool on) { shown = !on; }

int Display_flip() {
  if (!primarySurface || !backBuffer || !shown) return 1;
  // The drawn page becomes the shown one; the next frame is drawn over it in full.
  Vid_copyRect(primarySurface, nullptr, backBuffer, nullptr, false);
  Vid_present(primarySurface);
  return 1;
}

int Puffer_leeren(Surface* surface, uint32_t colour) {
  if (!shown) return 1;
  if (Surface_fillValue(surface, (uint16_t)(colour & 0xFF)) != VID_OK) {
    Sys_message("DDraw Fehler: Puffer_leeren()");
    return 0;
  }
  if (surface == primarySurface) Vid_present(primarySurface);
  return 1;
}

void Display_release() {
  if (!ddrawObject) return;
  if (primarySurface) {
    Vid_freeSurface(primarySurface);
    Vid_freeSurface(backBuffer);
    primarySurface = nullptr;
    backBuffer = nullptr;
  }
  for (int i = 0; i < ownedCount; i++) Vid_freeSurface(owned[i]);
  ownedCount = 0;
  for (const AssetEntry& a : kAssets) *a.slot = nullptr;
  Vid_shutdown();
  ddrawObject = false;
}

Surface* Bitmap_load(const char* name, int width, int height) {
  Surface* bitmap = nullptr;
  Picture picture;
  if (Picture_load(name, &picture))
    bitmap = Surface_fromPixels(picture.pixels.data(), picture.width, picture.height);
  if (!bitmap) bitmap = Surface_fromBmpFile(name);
  if (!bitmap) return nullptr;
  const int w = width > 0 ? width : Surface_width(bitmap);
  const int h = height > 0 ? height : Surface_height(bitmap);
  Surface* surface = Surface_create(w, h);
  if (surface) Surface_copyBitmap(surface, bitmap, 0, 0, 0, 0);
  Vid_freeSurface(bitmap);
  return surface;
}

int32_t Surface_copyBitmap(Surface* surface, Surface* bitmap, int x, int y, int width, int height) {
  if (!surface || !bitmap) return E_FAIL;
  if (width == 0) width = Surface_width(bitmap);
  if (height == 0) height = Surface_height(bitmap);
  const Rect src{x, y, x + width, y + height};
  const Rect dst{0, 0, Surface_width(surface), Surface_height(surface)};
  return Vid_copyRect(surface, &dst, bitmap, &src, false);
}

uint32_t Surface_colourMatch(Surface* surface, uint32_t rgb) {
  if (rgb == CLR_INVALID) return CLR_INVALID;
  uint16_t* pixels;
  int pitch;
  if (Surface_lockPixels(surface, &pixels, &pitch) != VID_OK) return CLR_INVALID;
  // What the display stores for this colour: the top bits of each channel.
  const uint32_t r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  const uint32_t value = ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
  Surface_unlockPixels(surface);
  return value;
}

int32_t Surface_setColourKey(Surface* surface, uint32_t rgb) {
  if (!surface) return E_FAIL;
  Surface_setKeyValue(surface, Surface_colourMatch(surface, rgb));
  return 0;
}

int32_t Surface_blit(Surface* target, const Rect* targetRect, Surface* source,
                     const Rect* sourceRect, int keyed) {
  if (!shown) return 0;
  const int32_t result = Vid_copyRect(target, targetRect, source, sourceRect, keyed != 0);
  // The shown page is on screen at once (title and end pictures).
  if (result == VID_OK && target == primarySurface) Vid_present(primarySurface);
  return result;
}
