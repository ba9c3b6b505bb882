// store_desktop.cpp -- on the desktop a saved file is on disk already
#include "platform/store.h"

void Store_afterSave() {}
