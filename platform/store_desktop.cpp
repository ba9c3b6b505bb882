// store_desktop.cpp -- on the desktop every game sees the same files, and File_lock keeps saves apart
#include "platform/file.h"

int File_beginStore() { return 0; }
void File_endStore(int) {}
