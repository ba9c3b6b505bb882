// vid.cpp -- window, renderer and RGB565 surfaces over SDL
//
// The copy rules are the old ones the game was written against: a source rectangle
// must lie inside its surface or nothing is drawn; the back buffer (the one surface
// with a clip rectangle) clips the destination, any other surface refuses a
// destination outside it; a keyed copy leaves out exactly the source's key value.
#include "platform/vid.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/res.h"
#include "platform/vid_internal.h"

struct Surface {
  SDL_Surface* sdl;  // RGB565
  bool hasKey;
  uint32_t key;
  bool hasClip;
  Rect clip;
};

static SDL_Window* window = nullptr;
static SDL_Renderer* renderer = nullptr;
static SDL_Texture* texture = nullptr;  // the picture, 1:1, streamed from the shown surface
static SDL_Texture* sharp = nullptr;    // the picture at a whole multiple (nearest pixel)
static SDL_Texture* flat = nullptr;     // the picture, 1:1, in the format of `sharp`
static int sharpScale = 0;              // the multiple `sharp` was made for
static int logicalW = 800, logicalH = 600;
static bool deviceReset = false;
static bool sharpScaling = true;
static int scaling = VID_SCALING_SHARP;
static bool softwareRenderer = false;  // SDL's own: it scales between formats slowly
// How long the presents since the last Vid_takePresentMs took, on the wall clock (counter
// units), and the test's delay added to every present.
static Uint64 presentCounts = 0;
static uint32_t presentDelayMs = 0;
// The window to open with, and the one the game was in last (for the next start).
static bool startFullscreen = true;
static int startW = 0, startH = 0;
static bool lastKnown = false, lastFullscreen = true;
static int windowedW = 0, windowedH = 0;  // the last window's size in points
static Surface* lastShown = nullptr;
static int failAfter = -1;
static void (*presentHook)(Surface*) = nullptr;
static int liveSurfaces = 0;

// Where the picture went last: the window's drawable size, the fitted rectangle, the
// window's own size (points), and what is left over of scaled mouse motion.
static int outputW = 0, outputH = 0, windowW = 0, windowH = 0;
static SDL_Rect fitted{0, 0, 800, 600};
static int wholeScale = 1;  // the multiple the picture is first scaled to (nearest pixel)
// The window's frame when it was last placed, and until when a new frame places it again.
static Rect placedFrame{0, 0, 0, 0};
static Uint32 placeUntil = 0;
static float motionScaleX = 1.0f, motionScaleY = 1.0f;
static float motionRestX = 0.0f, motionRestY = 0.0f;

SDL_Window* Vid_window() { return window; }
SDL_Renderer* Vid_renderer() { return renderer; }
bool Vid_hasWindow() { return window != nullptr; }
Surface* Vid_shown() { return lastShown; }

bool Vid_initVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // With no display at all SDL falls back to drawing into memory; a game nobody can see
  // is no display. Those drivers count only when asked for by name (the tests do).
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const bool invisible = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
  if (invisible && !(asked && SDL_strcasecmp(asked, driver) == 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  return true;
}

static void setIcon() {
  const Resource* icon = Res_find("IDI_ICON");
  if (!icon) return;
  SDL_Surface* s = SDL_LoadBMP_RW(SDL_RWFromConstMem(icon->data, (int)icon->size), 1);
  if (!s) return;
  // The 64 pixel picture of the installed icon set, with its alpha channel.
  SDL_SetWindowIcon(window, s);
  SDL_FreeSurface(s);
}

int Vid_prescale(int fittedW, int fittedH) {
  const int kw = (fittedW + 799) / 800, kh = (fittedH + 599) / 600;
  const int k = std::max(kw, kh);
  return k < 1 ? 1 : k;
}

int Vid_fit(int outW, int outH, Rect* where) {
  int w = outW, h = outH;
  if (w <= 0 || h <= 0) w = 800, h = 600;
  // Aspect kept: the full width or the full height, whichever fits; the rest is bars.
  int fw = w, fh = (int)((int64_t)w * 600 / 800);
  if (fh > h) {
    fh = h;
    fw = (int)((int64_t)h * 800 / 600);
  }
  const int x = (w - fw) / 2, y = (h - fh) / 2;
  if (where) *where = Rect{x, y, x + fw, y + fh};
  const int scale = std::min(w / 800, h / 600);
  return scale < 1 ? 1 : scale;
}

Rect Vid_placeWindow(Rect usable, Rect frame) {
  const int uw = usable.right - usable.left, uh = usable.bottom - usable.top;
  const int fw = frame.left + frame.right, fh = frame.top + frame.bottom;
  int k = 1;
  while (800 * (k + 1) + fw <= uw && 600 * (k + 1) + fh <= uh) k++;
  const int w = 800 * k, h = 600 * k;
  // The outer rectangle centred; where even that of 1 does not fit, its frame stays on.
  const int x = usable.left + std::max(0, (uw - w - fw) / 2) + frame.left;
  const int y = usable.top + std::max(0, (uh - h - fh) / 2) + frame.top;
  return Rect{x, y, x + w, y + h};
}

// The window of the size the player gave it last (in this run, or the run before), where
// that still fits, else of the largest whole multiple of the picture whose outer size, frame
// included, fits the display's usable area (without panels); centred in it.
static Rect windowPlace() {
  SDL_Rect u{0, 0, 800, 600};
  int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
  if (display < 0) display = 0;
  if (SDL_GetDisplayUsableBounds(display, &u) != 0) SDL_GetDisplayBounds(display, &u);
  Rect frame{0, 0, 0, 0};
  if (!window || SDL_GetWindowBordersSize(window, &frame.top, &frame.left, &frame.bottom,
                                          &frame.right) != 0)
    frame = Rect{0, 0, 0, 0};
  placedFrame = frame;
  const int fw = frame.left + frame.right, fh = frame.top + frame.bottom;
  if (windowedW >= 400 && windowedH >= 300 && windowedW + fw <= u.w && windowedH + fh <= u.h) {
    const int x = u.x + (u.w - windowedW - fw) / 2 + frame.left;
    const int y = u.y + (u.h - windowedH - fh) / 2 + frame.top;
    return Rect{x, y, x + windowedW, y + windowedH};
  }
  return Vid_placeWindow(Rect{u.x, u.y, u.x + u.w, u.y + u.h}, frame);
}

void Vid_setStartWindow(bool fullscreen, int w, int h) {
  startFullscreen = fullscreen;
  startW = w;
  startH = h;
}

bool Vid_lastWindow(bool* fullscreen, int* w, int* h) {
  *fullscreen = lastFullscreen;
  *w = windowedW;
  *h = windowedH;
  return lastKnown;
}

static void placeWindow() {
  const Rect r = windowPlace();
  SDL_SetWindowSize(window, r.right - r.left, r.bottom - r.top);
  SDL_SetWindowPosition(window, r.left, r.top);
}

bool Vid_createWindow() {
  if (window) return true;
  // Asked for at the desktop's size: a desktop without a window manager never makes the
  // window full screen by itself, and then it should still cover the screen. What the
  // picture is fitted to is the drawable size the renderer reports, not this.
  SDL_DisplayMode desktop{};
  int w = 800, h = 600;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
    w = desktop.w;
    h = desktop.h;
  }
#ifdef __EMSCRIPTEN__
  // In a browser the canvas keeps the picture's own 800 x 600 pixels, put there as they are
  // (Vid_targetPresent), and the page scales it. SDL's renderer is the software one, which
  // draws only where there is no page (the game's tools under node): WebGL without a GPU
  // costs more than a whole frame.
  w = 800;
  h = 600;
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
#endif
  uint32_t flags = Vid_targetWindowFlags();
  // A window as the game was left in last time, if it fits the screen's usable area.
  SDL_Rect usable{0, 0, w, h};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{0, 0, w, h};
  const bool windowed = !startFullscreen && (flags & SDL_WINDOW_FULLSCREEN_DESKTOP);
  const bool sized = startW >= 400 && startH >= 300 && startW <= usable.w && startH <= usable.h;
  if (windowed) {
    flags &= ~(uint32_t)SDL_WINDOW_FULLSCREEN_DESKTOP;
    w = sized ? startW : 800;
    h = sized ? startH : 600;
  }
  windowedW = startW;
  windowedH = startH;
  window = SDL_CreateWindow("Walzenritt", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                            flags);
  if (!window) return false;
  lastKnown = true;
  setIcon();
  SDL_SetWindowMinimumSize(window, 400, 300);
  if (windowed && !sized) placeWindow();
  SDL_ShowCursor(SDL_DISABLE);
  return true;
}

static void scaleMotion(SDL_MouseMotionEvent& m);

// Mouse motion arrives in window points; the game reads it in its own pixels.
static int SDLCALL motionWatch(void*, SDL_Event* e) {
  if (e->type == SDL_MOUSEMOTION && window && e->motion.windowID == SDL_GetWindowID(window))
    scaleMotion(e->motion);
  return 1;
}

bool Vid_createRenderer(int width, int height) {
  if (!window) return false;
  // The retrace where the renderer offers it (SDL_RENDER_VSYNC=0 still turns it off).
  renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) return false;
  SDL_RendererInfo info{};
  softwareRenderer = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  // For tests only: every present takes this many milliseconds longer (a slow renderer).
  if (const char* delay = SDL_getenv("WALZENRITT_TEST_PRESENT_DELAY_MS"))
    presentDelayMs = (uint32_t)SDL_strtoul(delay, nullptr, 10) % 1000;
  logicalW = width;
  logicalH = height;
  outputW = outputH = 0;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  // Black until the first picture: a new window may show anything before its first present.
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  SDL_AddEventWatch(motionWatch, nullptr);
  return true;
}

static void dropSharp() {
  if (sharp) SDL_DestroyTexture(sharp);
  if (flat) SDL_DestroyTexture(flat);
  sharp = flat = nullptr;
  sharpScale = 0;
}

bool Vid_createTexture() {
  if (!renderer) return false;
  if (texture) SDL_DestroyTexture(texture);
  dropSharp();
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                              logicalW, logicalH);
  if (texture) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  return texture != nullptr;
}

void Vid_deviceReset() { deviceReset = true; }
bool Vid_deviceWasReset() { return deviceReset; }
void Vid_setSharpScaling(bool on) { sharpScaling = on; }
int Vid_scaling() { return scaling; }
void Vid_setPresentDelay(uint32_t ms) { presentDelayMs = ms; }
double Vid_takePresentMs() {
  const double ms = 1000.0 * (double)presentCounts / (double)SDL_GetPerformanceFrequency();
  presentCounts = 0;
  return ms;
}
void Vid_setScaling(int s) {
  const int was = scaling;
  scaling = s >= VID_SCALING_SHARP && s <= VID_SCALING_FAST ? s : VID_SCALING_SHARP;
  // The one-step scaling is for a renderer that cannot keep the pace: it does not wait for
  // the retrace either (up to 17 ms a frame at 60 Hz, of the 50 a frame has). Leaving it,
  // the retrace is waited for again, unless SDL_RENDER_VSYNC=0 turned it off.
  if (renderer && (scaling == VID_SCALING_FAST) != (was == VID_SCALING_FAST)) {
    const char* vsync = SDL_getenv("SDL_RENDER_VSYNC");
    const bool off = vsync && SDL_strcmp(vsync, "0") == 0;
    SDL_RenderSetVSync(renderer, scaling == VID_SCALING_FAST || off ? 0 : 1);
  }
  outputW = outputH = 0;  // laid out again at the next present
}

int Vid_layout(int mode, int outW, int outH, Rect* where) {
  const int k = Vid_fit(outW, outH, where);
  if (mode == VID_SCALING_SMOOTH || mode == VID_SCALING_FAST) return 1;
  if (mode == VID_SCALING_WHOLE && outW >= 800 && outH >= 600) {
    const int x = (outW - 800 * k) / 2, y = (outH - 600 * k) / 2;
    *where = Rect{x, y, x + 800 * k, y + 600 * k};
    return k;
  }
  return Vid_prescale(where->right - where->left, where->bottom - where->top);
}

// Asks the renderer for the real drawable size (it changes with full screen, window,
// resizing and the output's pixel density) and fits the picture to it.
static void layout() {
  int w = 0, h = 0, ww = 0, wh = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
    w = logicalW;
    h = logicalH;
  }
  SDL_GetWindowSize(window, &ww, &wh);
  if (w == outputW && h == outputH && ww == windowW && wh == windowH) return;
  outputW = w;
  outputH = h;
  windowW = ww > 0 ? ww : w;
  windowH = wh > 0 ? wh : h;
  Rect r;
  wholeScale = Vid_layout(scaling, w, h, &r);
  fitted = SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
  // One game pixel of motion is as many window points as the picture is wide there.
  motionScaleX = (float)logicalW * (float)w / ((float)fitted.w * (float)windowW);
  motionScaleY = (float)logicalH * (float)h / ((float)fitted.h * (float)windowH);
  motionRestX = motionRestY = 0.0f;
}

static void scaleMotion(SDL_MouseMotionEvent& m) {
  if (motionScaleX == 1.0f && motionScaleY == 1.0f) return;
  // Fractions are kept for the next event, so slow motion is not lost.
  const float x = motionRestX + (float)m.xrel * motionScaleX;
  const float y = motionRestY + (float)m.yrel * motionScaleY;
  m.xrel = (Sint32)x;
  m.yrel = (Sint32)y;
  motionRestX = x - (float)m.xrel;
  motionRestY = y - (float)m.yrel;
}

// The 32-bit format the picture is scaled in: the window's own where it has 32 bits a
// pixel, so that the software renderer scales without converting pixel by pixel.
static Uint32 scalingFormat() {
  const Uint32 format = SDL_GetWindowPixelFormat(window);
  if (SDL_BYTESPERPIXEL(format) != 4 || SDL_PIXELTYPE(format) != SDL_PIXELTYPE_PACKED32 ||
      format == SDL_PIXELFORMAT_ARGB2101010)
    return SDL_PIXELFORMAT_ARGB8888;
  return format;
}

// `flat` (the picture 1:1) and `sharp` (at the multiple k, unless k is 1) made for k.
static bool makeTargets(int k) {
  if (flat && sharpScale == k) return true;
  dropSharp();
  const Uint32 format = scalingFormat();
  flat = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, logicalW, logicalH);
  if (k > 1)
    sharp = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, logicalW * k,
                              logicalH * k);
  if (!flat || (k > 1 && !sharp)) {
    dropSharp();
    return false;
  }
  // Copied, never blended: a format with alpha would otherwise blend by default.
  SDL_SetTextureBlendMode(flat, SDL_BLENDMODE_NONE);
  SDL_SetTextureScaleMode(flat, SDL_ScaleModeNearest);
  if (sharp) {
    SDL_SetTextureBlendMode(sharp, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(sharp, SDL_ScaleModeLinear);
  }
  sharpScale = k;
  return true;
}

// The picture in one step, nearest pixel straight to the fitted size: what a slow renderer
// falls back to. Measured under Xvfb at 1920 x 1080 with Mesa's software OpenGL, it costs a
// quarter of the sharp present. SDL's software renderer converts pixel by pixel when it
// scales between formats, so there the picture goes 1:1 into the 32-bit format first and is
// scaled from that.
static void drawFast() {
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  if (softwareRenderer && SDL_RenderTargetSupported(renderer) && makeTargets(1)) {
    SDL_SetRenderTarget(renderer, flat);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetTextureScaleMode(flat, SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer, flat, nullptr, &fitted);
    return;
  }
  SDL_RenderCopy(renderer, texture, nullptr, &fitted);
}

// The picture onto the window: nearest pixel to the whole multiple at or above the fitted
// size, then linear down to it. Every game pixel gets the same width and an edge between
// two of them is at most one screen pixel soft; an exact multiple is pure nearest.
static void drawPicture() {
  const int k = wholeScale;
  const bool exact = fitted.w == logicalW * k && fitted.h == logicalH * k;
  const bool smooth = scaling == VID_SCALING_SMOOTH;
  SDL_SetRenderTarget(renderer, nullptr);
  SDL_RenderClear(renderer);
  if (scaling == VID_SCALING_FAST) return drawFast();
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  if (!sharpScaling || !SDL_RenderTargetSupported(renderer) || !makeTargets(exact ? 1 : k)) {
    if (smooth) SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    SDL_RenderCopy(renderer, texture, nullptr, &fitted);
    return;
  }
  // 5-6-5 into the 32-bit format 1:1 first: scaling between equal formats is the fast one.
  SDL_SetRenderTarget(renderer, flat);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_Texture* whole = flat;
  SDL_SetTextureScaleMode(flat, SDL_ScaleModeNearest);
  if (sharp) {
    SDL_SetRenderTarget(renderer, sharp);
    SDL_RenderCopy(renderer, flat, nullptr, nullptr);
    whole = sharp;
  } else if (!exact || smooth) {
    // Smooth, or a window smaller than the picture.
    SDL_SetTextureScaleMode(flat, SDL_ScaleModeLinear);
  }
  SDL_SetRenderTarget(renderer, nullptr);
  SDL_RenderCopy(renderer, whole, nullptr, &fitted);
}

bool Vid_present(Surface* shown) {
  if (!renderer || !shown) return false;
  if (deviceReset || !texture) {
    // The render device lost its textures: make ours again, then go on.
    if (!Vid_createTexture()) return false;
    deviceReset = false;
  }
  lastShown = shown;
  if (presentHook) presentHook(shown);
  const Uint64 began = SDL_GetPerformanceCounter();
#ifdef __EMSCRIPTEN__
  // The page's own canvas, scaled by the page: nothing for the renderer to do.
  if (Vid_targetPresent(shown->sdl)) {
    presentCounts += SDL_GetPerformanceCounter() - began;
    return true;
  }
#endif
  SDL_UpdateTexture(texture, nullptr, shown->sdl->pixels, shown->sdl->pitch);
  layout();
  drawPicture();
  SDL_RenderPresent(renderer);
  if (presentDelayMs) SDL_Delay(presentDelayMs);
  presentCounts += SDL_GetPerformanceCounter() - began;
  return true;
}

void Vid_presentAgain() {
  if (lastShown) Vid_present(lastShown);
}

bool Vid_isFullscreen() {
  return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

void Vid_toggleFullscreen() {
  if (!window || Vid_targetToggleFullscreen()) return;
  if (Vid_isFullscreen()) {
    SDL_SetWindowFullscreen(window, 0);
    SDL_PumpEvents();  // the frame the window manager gives the window, where it has told it
    placeWindow();
    // A window manager may tell the frame later: the window is placed again when it does.
    placeUntil = SDL_GetTicks() + 2000;
  } else {
    placeUntil = 0;
    SDL_GetWindowSize(window, &windowedW, &windowedH);
    // Without a window manager nobody makes the window bigger: ask for the desktop.
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) == 0) {
      SDL_SetWindowPosition(window, bounds.x, bounds.y);
      SDL_SetWindowSize(window, bounds.w, bounds.h);
    }
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  // The pointer stays captured the same way in either.
  if (SDL_GetRelativeMouseMode()) SDL_SetRelativeMouseMode(SDL_TRUE);
  Vid_presentAgain();
}

void Vid_windowChanged() {
  // The frame the window manager told after the window was placed: placed again for it.
  if (!placeUntil || SDL_TICKS_PASSED(SDL_GetTicks(), placeUntil) || Vid_isFullscreen()) return;
  Rect f{0, 0, 0, 0};
  if (SDL_GetWindowBordersSize(window, &f.top, &f.left, &f.bottom, &f.right) == 0 &&
      (f.left != placedFrame.left || f.top != placedFrame.top || f.right != placedFrame.right ||
       f.bottom != placedFrame.bottom))
    placeWindow();
}

void Vid_shutdown() {
  lastShown = nullptr;
  if (window) {
    lastFullscreen = Vid_isFullscreen();
    if (!lastFullscreen) SDL_GetWindowSize(window, &windowedW, &windowedH);
  }
  SDL_DelEventWatch(motionWatch, nullptr);
  dropSharp();
  if (texture) SDL_DestroyTexture(texture);
  texture = nullptr;
  if (renderer) SDL_DestroyRenderer(renderer);
  renderer = nullptr;
  if (window) SDL_DestroyWindow(window);
  window = nullptr;
  deviceReset = false;
  placeUntil = 0;
  outputW = outputH = windowW = windowH = 0;
  wholeScale = 1;
  motionScaleX = motionScaleY = 1.0f;
  motionRestX = motionRestY = 0.0f;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// --- surfaces -------------------------------------------------------------

void Vid_failSurfacesAfter(int after) { failAfter = after; }
void Vid_setPresentHook(void (*hook)(Surface* shown)) { presentHook = hook; }

Surface* Vid_allocSurface(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  if (failAfter == 0) return nullptr;
  if (failAfter > 0) failAfter--;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 16, SDL_PIXELFORMAT_RGB565);
  if (!s) return nullptr;
  Surface* surface = new Surface{};
  surface->sdl = s;
  liveSurfaces++;
  return surface;
}

void Vid_freeSurface(Surface* s) {
  if (!s) return;
  if (lastShown == s) lastShown = nullptr;
  SDL_FreeSurface(s->sdl);
  delete s;
  liveSurfaces--;
}

int Vid_liveSurfaces() { return liveSurfaces; }

int Surface_width(const Surface* s) { return s ? s->sdl->w : 0; }
int Surface_height(const Surface* s) { return s ? s->sdl->h : 0; }

int32_t Surface_lockPixels(Surface* s, uint16_t** pixels, int* pitch) {
  if (!s || SDL_LockSurface(s->sdl) != 0) return VID_FAIL;
  *pixels = (uint16_t*)s->sdl->pixels;
  *pitch = s->sdl->pitch;
  return VID_OK;
}

void Surface_unlockPixels(Surface* s) {
  if (s) SDL_UnlockSurface(s->sdl);
}

void Surface_setKeyValue(Surface* s, uint32_t key) {
  if (!s) return;
  s->hasKey = true;
  s->key = key;
  SDL_SetColorKey(s->sdl, SDL_FALSE, 0);
}

uint32_t Surface_keyValue(const Surface* s) { return s && s->hasKey ? s->key : 0; }

void Surface_setClipRect(Surface* s, const Rect* clip) {
  if (!s) return;
  s->hasClip = clip != nullptr;
  if (clip) s->clip = *clip;
}

static bool inside(const Rect& r, int w, int h) {
  return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.left < r.right &&
         r.top < r.bottom;
}

// Nearest-pixel stretch for the rare copy whose rectangles differ in size.
static void stretchCopy(Surface* target, const Rect& dst, const Rect& clipped, Surface* source,
                        const Rect& src, bool keyed) {
  const int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  const int sw = src.right - src.left, sh = src.bottom - src.top;
  const uint8_t* sp = (const uint8_t*)source->sdl->pixels;
  uint8_t* tp = (uint8_t*)target->sdl->pixels;
  const uint16_t key = (uint16_t)source->key;
  for (int y = clipped.top; y < clipped.bottom; y++) {
    const int sy = src.top + (int)((int64_t)(y - dst.top) * sh / dh);
    const uint16_t* srow = (const uint16_t*)(sp + (size_t)sy * source->sdl->pitch);
    uint16_t* trow = (uint16_t*)(tp + (size_t)y * target->sdl->pitch);
    for (int x = clipped.left; x < clipped.right; x++) {
      const int sx = src.left + (int)((int64_t)(x - dst.left) * sw / dw);
      const uint16_t v = srow[sx];
      if (keyed && source->hasKey && v == key) continue;
      trow[x] = v;
    }
  }
}

int32_t Vid_copyRect(Surface* target, const Rect* targetRect, Surface* source,
                         const Rect* sourceRect, bool keyed) {
  if (!target || !source) return VID_FAIL;
  const Rect src = sourceRect ? *sourceRect : Rect{0, 0, source->sdl->w, source->sdl->h};
  const Rect dst = targetRect ? *targetRect : Rect{0, 0, target->sdl->w, target->sdl->h};
  if (!inside(src, source->sdl->w, source->sdl->h)) return VID_FAIL;
  if (dst.left >= dst.right || dst.top >= dst.bottom) return VID_FAIL;

  Rect clipped = dst;
  if (target->hasClip) {
    const Rect bounds{std::max(0, target->clip.left), std::max(0, target->clip.top),
                      std::min(target->sdl->w, target->clip.right),
                      std::min(target->sdl->h, target->clip.bottom)};
    clipped.left = std::max(dst.left, bounds.left);
    clipped.top = std::max(dst.top, bounds.top);
    clipped.right = std::min(dst.right, bounds.right);
    clipped.bottom = std::min(dst.bottom, bounds.bottom);
    if (clipped.left >= clipped.right || clipped.top >= clipped.bottom) return VID_OK;
  } else if (!inside(dst, target->sdl->w, target->sdl->h)) {
    return VID_FAIL;
  }

  const int dw = dst.right - dst.left, dh = dst.bottom - dst.top;
  if (dw != src.right - src.left || dh != src.bottom - src.top) {
    stretchCopy(target, dst, clipped, source, src, keyed);
    return VID_OK;
  }

  // Same size: row by row, the key left out where asked. SDL's own copies write past the
  // caches (streaming stores), and the page they fill is read again at once.
  const bool wantKey = keyed && source->hasKey;
  const int sx = src.left + (clipped.left - dst.left), sy = src.top + (clipped.top - dst.top);
  const int w = clipped.right - clipped.left;
  const int spitch = source->sdl->pitch, tpitch = target->sdl->pitch;
  const uint8_t* sp = (const uint8_t*)source->sdl->pixels + (size_t)sy * spitch + 2 * (size_t)sx;
  uint8_t* tp = (uint8_t*)target->sdl->pixels + (size_t)clipped.top * tpitch + 2 * (size_t)clipped.left;
  // A key above 0xFFFF equals no 16-bit value: nothing is left out.
  const bool leaveKey = wantKey && source->key <= 0xFFFF;
  const uint16_t key = (uint16_t)source->key;
  for (int y = clipped.top; y < clipped.bottom; y++, sp += spitch, tp += tpitch) {
    if (!leaveKey) {
      std::memmove(tp, sp, 2 * (size_t)w);
      continue;
    }
    // Every pixel written, the target's own where the source has the key: one pass the
    // compiler turns into vector blends.
    const uint16_t* in = (const uint16_t*)sp;
    uint16_t* out = (uint16_t*)tp;
    for (int x = 0; x < w; x++) {
      const uint16_t v = in[x];
      out[x] = v == key ? out[x] : v;
    }
  }
  return VID_OK;
}

int32_t Surface_fillValue(Surface* s, uint16_t value) {
  if (!s) return VID_FAIL;
  // A plain loop: SDL's fill writes past the caches, and the page is drawn over at once.
  uint8_t* row = (uint8_t*)s->sdl->pixels;
  for (int y = 0; y < s->sdl->h; y++, row += s->sdl->pitch)
    std::fill_n((uint16_t*)row, s->sdl->w, value);
  return VID_OK;
}

// 24-bit colours become 5-6-5 by keeping the top bits of each channel.
static Surface* fromSdl(SDL_Surface* loaded) {
  if (!loaded) return nullptr;
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(loaded);
  if (!rgb) return nullptr;
  Surface* s = Vid_allocSurface(rgb->w, rgb->h);
  if (s) {
    SDL_LockSurface(rgb);
    for (int y = 0; y < rgb->h; y++) {
      const uint32_t* in = (const uint32_t*)((const uint8_t*)rgb->pixels + (size_t)y * rgb->pitch);
      uint16_t* out = (uint16_t*)((uint8_t*)s->sdl->pixels + (size_t)y * s->sdl->pitch);
      for (int x = 0; x < rgb->w; x++) {
        const uint32_t p = in[x];
        const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        out[x] = (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
      }
    }
    SDL_UnlockSurface(rgb);
  }
  SDL_FreeSurface(rgb);
  return s;
}

Surface* Surface_fromBmp(const void* data, size_t size) {
  if (!data || size == 0 || size > 0x7FFFFFFF) return nullptr;
  return fromSdl(SDL_LoadBMP_RW(SDL_RWFromConstMem(data, (int)size), 1));
}

Surface* Surface_fromPixels(const uint16_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return nullptr;
  Surface* s = Vid_allocSurface(width, height);
  if (!s) return nullptr;
  for (int y = 0; y < height; y++)
    std::memcpy((uint8_t*)s->sdl->pixels + (size_t)y * s->sdl->pitch, pixels + (size_t)y * width,
                sizeof(uint16_t) * (size_t)width);
  return s;
}

Surface* Surface_fromBmpFile(const char* path) {
  if (!path) return nullptr;
  return fromSdl(SDL_LoadBMP(path));
}

int32_t Surface_saveBmp(Surface* s, const char* path) {
  if (!s || !path) return VID_FAIL;
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s->sdl, SDL_PIXELFORMAT_RGB24, 0);
  if (!rgb) return VID_FAIL;
  const int rc = SDL_SaveBMP(rgb, path);
  SDL_FreeSurface(rgb);
  return rc == 0 ? VID_OK : VID_FAIL;
}
