// res.cpp -- the table of resources that the build embedded
#include "platform/res.h"

#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

struct ResourceEntry {
  const char* name;
  const unsigned char* data;
  const unsigned long long* size;
};

#include "resources_table.inc"

static Resource added[4];
static size_t addedCount = 0;

const Resource* Res_find(const char* name) {
  static Resource found[sizeof kResources / sizeof kResources[0]];
  if (!name) return nullptr;
  for (size_t i = 0; i < sizeof kResources / sizeof kResources[0]; i++) {
    if (kResources[i].name && std::strcmp(kResources[i].name, name) == 0) {
      found[i] = Resource{kResources[i].name, kResources[i].data, (size_t)*kResources[i].size};
      return &found[i];
    }
  }
  for (size_t i = 0; i < addedCount; i++)
    if (std::strcmp(added[i].name, name) == 0) return &added[i];
  return nullptr;
}

bool Res_add(const char* name, const unsigned char* data, size_t size) {
  if (!name || !data || size == 0 || Res_find(name) || addedCount == sizeof added / sizeof added[0])
    return false;
  added[addedCount++] = Resource{name, data, size};
  return true;
}

void Res_releasePages() {
#if defined(__linux__)
  // The embedded bytes are read-only pages of the executable's file: dropped, they cost no
  // memory, and a later read (the title's demo) brings them back from the file.
  const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
  for (const ResourceEntry& e : kResources) {
    if (!e.data) continue;
    const uintptr_t from = ((uintptr_t)e.data + page - 1) & ~(page - 1);
    const uintptr_t to = ((uintptr_t)e.data + (uintptr_t)*e.size) & ~(page - 1);
    if (to > from) madvise((void*)from, to - from, MADV_DONTNEED);
  }
#endif
}
