// Pictures with an alpha channel and their encoders: PNG for the desktop's icon theme,
// a 32-bit BMP with an alpha mask for the window icon that the game embeds, an ICO for
// the Windows executable.
#pragma once

#include <cstdint>
#include <vector>

struct RgbaImage {
    int w = 0;
    int h = 0;
    std::vector<uint8_t> px;  // r, g, b, a per pixel, row-major, top row first, not premultiplied
};

// 8-bit RGBA PNG; the image data is compressed (fixed-code deflate with back-references).
std::vector<uint8_t> encodePng(const RgbaImage& img);
// Bottom-up BMP, 32 bits per pixel with red, green, blue and alpha masks (108-byte header).
std::vector<uint8_t> encodeBmpRgba(const RgbaImage& img);
// Windows icon file holding each picture as a PNG entry (Windows Vista and later read them).
std::vector<uint8_t> encodeIco(const std::vector<RgbaImage>& sizes);
