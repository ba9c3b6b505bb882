// store_desktop.cpp -- on the desktop a saved file is on disk already
#include "platform/file.h"

void File_afterSave() {}
