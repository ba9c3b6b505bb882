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
// Makes bytes the program made itself findable under a name the build did not embed (the
// browser's music). The bytes must outlive every Res_find; at most four such names, and an
// embedded name or one already added is refused (false).
bool Res_add(const char* name, const unsigned char* data, size_t size);
// Tells the system that the embedded bytes read so far are done with (once the game has
// decoded its pictures and sounds): their memory goes back, and a later Res_find's bytes
// are read in again. Only where the system allows it (Linux); elsewhere nothing happens.
void Res_releasePages();
