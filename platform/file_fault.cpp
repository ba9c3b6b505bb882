// file_fault.cpp -- the file device's test seam: the nth call of an operation fails
#include "platform/file_fault.h"

#include "platform/file.h"

static int faultCountdown[FILE_OP_COUNT];
static int faultError[FILE_OP_COUNT];

void File_setFault(int operation, int nth, int error) {
  if (operation < 0 || operation >= FILE_OP_COUNT) return;
  faultCountdown[operation] = nth;
  faultError[operation] = error;
}

int File_injected(int operation) {
  if (faultCountdown[operation] > 0 && --faultCountdown[operation] == 0) return faultError[operation];
  return 0;
}
