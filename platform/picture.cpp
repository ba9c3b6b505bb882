// picture.cpp -- PNG pictures through stb_image (Debian's libstb-dev), decoded in memory
#include "platform/picture.h"

#include "platform/res.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_FAILURE_USERMSG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

bool Picture_decodePng(const uint8_t* data, size_t size, Picture* out) {
  *out = Picture{};
  // stb_image takes the size as an int, hence the upper bound.
  if (!data || size == 0 || size > 0x7FFFFFFF) return false;
  int w = 0, h = 0, channels = 0;
  // Only the header is read first, so a picture over 1 << 24 = 16,777,216 pixels is refused before
  // decoding; the long long product cannot overflow.
  if (!stbi_info_from_memory(data, (int)size, &w, &h, &channels) || w <= 0 || h <= 0 ||
      (long long)w * h > (1LL << 24))
    return false;
  // Asking for 3 channels makes stb convert palette, grey and alpha pictures to plain RGB.
  stbi_uc* rgb = stbi_load_from_memory(data, (int)size, &w, &h, &channels, 3);
  if (!rgb) return false;
  out->width = w;
  out->height = h;
  out->pixels.resize((size_t)w * h);
  const stbi_uc* p = rgb;
  for (uint16_t& v : out->pixels) {
    // Keeps each channel's top bits: (255, 128, 0) gives 31 << 11 | 32 << 5 | 0 = 0xFC00.
    v = (uint16_t)(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
    p += 3;
  }
  stbi_image_free(rgb);
  return true;
}

bool Picture_load(const char* name, Picture* out) {
  *out = Picture{};
  const Resource* r = Res_find(name);
  // A missing resource gives false with *out left empty.
  return r && Picture_decodePng(r->data, r->size, out);
}
