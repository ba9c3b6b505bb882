// Explosion, crater, hemp field, meadow tile and mouse pointer.
#pragma once

#include "image.h"

// 800 x 600 on black: 17 frames of 150 x 100, frame n at (150 (n % 4), 100 (n / 4)) for
// n < 16 and frame 16 at (600, 300). The fireball grows, bursts and fades to smoke;
// frame 16 stays black.
Image makeExplosionSheet();
Image makeCrater();            // 90 x 60 on white
Image makeHempField(bool flattened);  // 150 x 150 on white
Image makeGrassTile();         // 200 x 100, repeats without a seam
// The meadow of the full-screen pictures: the grass tile repeated.
Image makeMeadow(int w, int h);
Image makePointer();           // 21 x 21 crosshair on white
