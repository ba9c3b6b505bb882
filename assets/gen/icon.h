// The program's icon: the tank seen from above on a round patch of the game's meadow.
#pragma once

#include "png.h"

// The icon drawn for a square of `size` pixels (16 to 256); transparent around the patch.
// 16 and 32 are pixel art made for their size; the larger ones are rendered from the
// tank's model.
RgbaImage makeIcon(int size);
