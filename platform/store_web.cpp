// store_web.cpp -- the site's storage, shared by every page of the site (the page's pre.js does
// the waiting, the reading and the writing)
#include <emscripten.h>
#include <sys/stat.h>

#include "platform/file.h"

// emscripten starts with every permission masked (umask 0777): a file the game makes would
// have no permissions at all, and on the next visit the game could not read it. The usual
// mask instead, before anything is made.
static const mode_t startMask = umask(022);

// 0 once this page holds the site's lock and has read the stored files; FILE_ERROR_BUSY when
// another page held the lock for 3 s.
EM_ASYNC_JS(int, storeBegin, (), { return await Module['storeBegin'](); });
EM_ASYNC_JS(void, storeEnd, (int wrote), { await Module['storeEnd'](wrote); });

static int depth = 0;        // pairs open
static bool written = false;  // a pair inside wrote

int File_beginStore() {
  (void)startMask;
  if (depth > 0) {
    ++depth;
    return 0;
  }
  const int error = storeBegin();
  if (error != 0) return error;
  depth = 1;
  written = false;
  return 0;
}

void File_endStore(int wrote) {
  if (depth == 0) return;  // its begin failed
  written = written || wrote;
  if (--depth == 0) storeEnd(written ? 1 : 0);
}
