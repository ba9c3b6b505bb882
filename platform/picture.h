// picture.h -- the embedded pictures, decoded once into the display's 16-bit colours
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A picture in the values the display stores: 5-6-5, the top bits of each channel.
struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint16_t> pixels;  // row-major, top row first
};

// Decodes a PNG (palette, grey or RGB, with or without alpha; alpha is ignored) into
// *out. False, with *out empty, for anything else, a damaged file or a picture over
// 16 million pixels.
bool Picture_decodePng(const uint8_t* data, size_t size, Picture* out);
// The embedded picture of that name ("BMP_PANZER", ...) decoded, or false.
bool Picture_load(const char* name, Picture* out);
