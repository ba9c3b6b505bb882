// The full-screen pictures: title, best-times background and end picture, 800 x 600.
#pragma once

#include "image.h"

Image makeTitleScreen();
Image makeBestTimesScreen();
Image makeEndScreen();
