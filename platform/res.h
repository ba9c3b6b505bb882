// res.h -- named resources embedded into the executable at build time
#pragma once
#include <cstddef>

struct Resource {
  const char* name;
  const unsigned char* data;
  size_t size;
};

// The embedded resource of that name ("BMP_PANZER", "WAV_RAUPE", "IDI_ICON", ...), or null.
const Resource* Res_find(const char* name);
