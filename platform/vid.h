// vid.h -- the window, the presented picture and 16-bit RGB565 surfaces
#pragma once
#include <cstddef>
#include <cstdint>

struct Surface;  // a 16-bit RGB565 picture in memory

struct Rect {
  int32_t left, top, right, bottom;  // right and bottom exclusive
};

// Result codes of surface operations, in the spirit of the old COM codes: 0 is success.
enum : int32_t {
  VID_OK = 0,
  VID_FAIL = -1,
};

// --- device -----------------------------------------------------------
// Brings up the video subsystem (false: no display can be had).
bool Vid_initVideo();
// Creates the full-screen window titled "Walzenritt" with the program's icon and no system cursor.
bool Vid_createWindow();
// The renderer, presenting at the retrace where it can.
bool Vid_createRenderer(int width, int height);
// The streaming texture through which a surface is shown.
bool Vid_createTexture();
// Shows a surface (the whole picture) in the window. Remakes the texture first when the
// render device was reset. Returns false when nothing could be shown.
bool Vid_present(Surface* shown);
// Shows the last presented surface again (window exposed or resized, device reset).
void Vid_presentAgain();
// Where the 800 x 600 picture goes in a drawable of outW x outH pixels: the largest
// rectangle of its aspect, centred. Returns the largest whole multiple of the picture
// that fits the drawable (at least 1).
int Vid_fit(int outW, int outH, Rect* where);
// The whole multiple the picture is scaled to with nearest pixel before it is scaled
// linearly down to a fitted size of fittedW x fittedH: the smallest one that covers it.
int Vid_prescale(int fittedW, int fittedH);
// Where the window goes in a display's usable area (panels left out) when its frame
// adds frame.left, .top, .right and .bottom: the largest whole multiple of 800 x 600 (at
// least 1) whose outer size fits, the outer rectangle centred. Returns the inside.
Rect Vid_placeWindow(Rect usable, Rect frame);
// Alt+Enter: full screen on the desktop <-> a resizable window placed as above.
void Vid_toggleFullscreen();
// The window changed (moved, resized, framed): a window manager that tells the frame late
// has the window placed again for it, shortly after Alt+Enter.
void Vid_windowChanged();
bool Vid_isFullscreen();
// Benchmark hook: off presents with nearest pixel straight to the fitted size.
void Vid_setSharpScaling(bool on);
// How the picture fills the drawable. Sharp: nearest pixel to the whole multiple at or above
// the fitted size, then linear down to it. Whole: the largest whole multiple that fits, nearest
// pixel, black around it (below 800 x 600, as sharp). Smooth: linear from 800 x 600. Fast (no
// setting: what a slow renderer falls back to): nearest pixel straight to the fitted size, one
// step.
enum VidScaling { VID_SCALING_SHARP, VID_SCALING_WHOLE, VID_SCALING_SMOOTH, VID_SCALING_FAST };
void Vid_setScaling(int scaling);
int Vid_scaling();
// How long the presents since the last call took on the wall clock, in milliseconds (the
// retrace waited for included), and resets the sum.
double Vid_takePresentMs();
// For tests only: every present takes `ms` longer (also set by the environment variable
// WALZENRITT_TEST_PRESENT_DELAY_MS when the renderer is made). 0: none.
void Vid_setPresentDelay(uint32_t ms);
// Where the picture goes in a drawable of outW x outH under a scaling; returns the multiple
// it is first scaled to with nearest pixel (1: none).
int Vid_layout(int scaling, int outW, int outH, Rect* where);
// The window the game opens with (before Vid_createWindow): full screen, or a window of
// w x h points centred on the screen (a size larger than the screen's usable area, or 0 x 0,
// places it as Alt+Enter does).
void Vid_setStartWindow(bool fullscreen, int w, int h);
// The window when it was last shut down: full screen or not, and the size of the last window
// it was in that run (else the start's): false when no window was ever made.
bool Vid_lastWindow(bool* fullscreen, int* w, int* h);
// Marks the render device as reset (the old "surface lost"); the next present remakes the texture.
void Vid_deviceReset();
bool Vid_deviceWasReset();
void Vid_shutdown();
bool Vid_hasWindow();

// --- surfaces ---------------------------------------------------------
// A new surface of w x h pixels, or null (also when a test asked for failures).
Surface* Vid_allocSurface(int width, int height);
void Vid_freeSurface(Surface* s);
int Surface_width(const Surface* s);
int Surface_height(const Surface* s);
// Locks the whole surface: address of pixel (0, 0) and the pitch in bytes. 0 on success.
int32_t Surface_lockPixels(Surface* s, uint16_t** pixels, int* pitch);
void Surface_unlockPixels(Surface* s);
// The source colour key (one 16-bit value) used by keyed copies.
void Surface_setKeyValue(Surface* s, uint32_t key);
uint32_t Surface_keyValue(const Surface* s);
// Only the back buffer has a clip rectangle.
void Surface_setClipRect(Surface* s, const Rect* clip);
// Rectangle copy with the old rules (see vid.cpp). 0 on success.
int32_t Vid_copyRect(Surface* target, const Rect* targetRect, Surface* source,
                         const Rect* sourceRect, bool keyed);
// Fills the whole surface with one 16-bit value. 0 on success.
int32_t Surface_fillValue(Surface* s, uint16_t value);
// Decodes a BMP image in memory into a new surface (channels truncated to 5-6-5), or null.
Surface* Surface_fromBmp(const void* data, size_t size);
Surface* Surface_fromBmpFile(const char* path);
// A surface holding a copy of width x height 16-bit pixels (row-major, top row first).
Surface* Surface_fromPixels(const uint16_t* pixels, int width, int height);
// Writes the surface as a 24-bit BMP file (screenshots for the documentation). 0 on success.
int32_t Surface_saveBmp(Surface* s, const char* path);

// How many surfaces exist now (a restart must not leave any behind).
int Vid_liveSurfaces();
// Test hook: the next `after` surface creations succeed, then every one fails (-1: never fail).
void Vid_failSurfacesAfter(int after);
// Test hook: called with every surface presented, before it is shown (null: none).
void Vid_setPresentHook(void (*hook)(Surface* shown));
