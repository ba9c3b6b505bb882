// store_web.cpp -- saved files go on to the site's storage (the page's pre.js does the writing)
#include "platform/store.h"

#include <emscripten.h>

EM_JS(void, storeAfterSave, (), { Module['storeAfterSave'](); });

void Store_afterSave() { storeAfterSave(); }
