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
// Tells the system that the embedded bytes read so far are done with (once the game has
// decoded its pictures and sounds): their memory goes back, and a later Res_find's bytes
// are read in again. Only where the system allows it (Linux); elsewhere nothing happens.
void Res_releasePages();
