// display.h -- the screen, its two pages and the surface services every drawing file uses
#pragma once
#include <cstdint>

#include "platform/vid.h"

extern Surface* primarySurface;  // the shown page
extern Surface* backBuffer;      // the drawn page, clipped to the screen

// The asset pictures, loaded at start-up in this order.
extern Surface* bmpStartup;       // BMP_STARTUP, title picture
extern Surface* bmpPanzer;        // BMP_PANZER, hull sheet
extern Surface* bmpPanzerTurm;    // BMP_PANZERTURM, turret sheet
extern Surface* bmpGras;          // BMP_GRAS, grass tile
extern Surface* bmpExplosion;     // BMP_EXPLOSION, explosion sheet
extern Surface* bmpMauszeiger;    // BMP_MAUSZEIGER, pointer (white key)
extern Surface* bmpText;          // BMP_TEXT, glyph sheet (black key)
extern Surface* bmpAuto;          // BMP_AUTO, police-car sheet
extern Surface* bmpPlatt;         // BMP_PLATT, flattened-car sheet
extern Surface* bmpTopTimeList;   // BMP_TOPTIMELIST, best-times background
extern Surface* bmpKrater;        // BMP_KRATER, crater (white key)
extern Surface* bmpEnd;           // BMP_END, end picture
extern Surface* bmpHanf;          // BMP_HANF, standing hemp field (white key)
extern Surface* bmpHanfPlatt;     // BMP_HANF_PLATT, flattened hemp field (white key)

enum : uint32_t { CLR_INVALID = 0xFFFFFFFFu };
enum : int32_t { E_FAIL = (int32_t)0x80004005 };

int xxxDDraw_init(int bitsPerPixel);
int Display_setClipList(const Rect* rectangles, int count);
int Display_flip();
// Headless (after start-up): no copy, fill or flip draws anything and every one succeeds, so
// the game plays as it does on screen without the cost of its pictures (a replay verified
// without a window; nothing the game decides reads a picture drawn in play).
void Display_setHeadless(bool on);
int Puffer_leeren(Surface* surface, uint32_t colour);  // fills with colour AND 0xFF
void Display_release();

// A new surface holding the named embedded bitmap, or else the bitmap file at that path; null if neither.
Surface* Bitmap_load(const char* name, int width, int height);
// Draws a decoded bitmap onto the whole surface (stretching if sizes differ).
int32_t Surface_copyBitmap(Surface* surface, Surface* bitmap, int x, int y, int width, int height);
// The surface's pixel value for a COLORREF (red in the low byte), or CLR_INVALID.
uint32_t Surface_colourMatch(Surface* surface, uint32_t rgb);
int32_t Surface_setColourKey(Surface* surface, uint32_t rgb);
// Copy of sourceRect of source onto targetRect of target; keyed leaves out the source's key.
int32_t Surface_blit(Surface* target, const Rect* targetRect, Surface* source,
                     const Rect* sourceRect, int keyed);
// An off-screen surface in the display's format (the frame sets make theirs with it).
Surface* Surface_create(int width, int height);
// Releases one surface before the display goes (a car canvas replaced at a restart).
void Surface_release(Surface* surface);
