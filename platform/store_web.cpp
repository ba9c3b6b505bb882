// store_web.cpp -- saved files go on to the site's storage (the page's pre.js does the writing)
#include "platform/file.h"

#include <emscripten.h>
#include <sys/stat.h>

// emscripten starts with every permission masked (umask 0777): a file the game makes would
// have no permissions at all, and on the next visit the game could not read it. The usual
// mask instead, before anything is made.
static const mode_t startMask = umask(022);

EM_JS(void, storeAfterSave, (), { Module['storeAfterSave'](); });

void File_afterSave() {
  (void)startMask;
  storeAfterSave();
}
