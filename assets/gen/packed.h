// The pictures as the game embeds them: PNG files holding exactly the display's 16-bit
// colours (5-6-5, the top bits of each channel), compressed as far as zlib goes.
#pragma once

#include <cstdint>
#include <vector>

#include "image.h"

// The picture with each channel cut to the bits the display keeps (red and blue 5, green 6),
// as the game reduces every picture it loads.
Image reducedToDisplay(const Image& img);
// A PNG of reducedToDisplay(img): a palette where the picture has at most 256 colours,
// 8-bit RGB otherwise; each row filtered by the usual smallest-sum rule, zlib at level 9.
std::vector<uint8_t> encodePackedPng(const Image& img);
