// The program's icon: the tank seen from above on a round patch of the game's meadow.
#pragma once

#include "png.h"

// The icon drawn for a square of `size` pixels (16 to 256); transparent around the patch.
RgbaImage makeIcon(int size);
