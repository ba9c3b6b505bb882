// res.cpp -- the table of resources that the build embedded
#include "platform/res.h"

#include <cstring>

struct ResourceEntry {
  const char* name;
  const unsigned char* data;
  const unsigned long long* size;
};

#include "resources_table.inc"

const Resource* Res_find(const char* name) {
  static Resource found[sizeof kResources / sizeof kResources[0]];
  if (!name) return nullptr;
  for (size_t i = 0; i < sizeof kResources / sizeof kResources[0]; i++) {
    if (kResources[i].name && std::strcmp(kResources[i].name, name) == 0) {
      found[i] = Resource{kResources[i].name, kResources[i].data, (size_t)*kResources[i].size};
      return &found[i];
    }
  }
  return nullptr;
}
