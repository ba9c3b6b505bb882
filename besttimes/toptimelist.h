// toptimelist.h -- the five best times, their file and the name entry
#pragma once
#include <cstdint>

#include "gfx/display.h"

enum { TOPTIME_ROWS = 5, TOPTIME_NAME = 20, TOPTIME_EMPTY = 999999 };

struct TopTimeList {
  char names[TOPTIME_ROWS][TOPTIME_NAME];
  int32_t times[TOPTIME_ROWS];  // hundredths of a second
  uint32_t checks[TOPTIME_ROWS];
};

extern TopTimeList topTimeList;
extern int32_t entryRow;     // row being named, 100 for none
extern int32_t entryCursor;  // next character's place; 15 finished, 100 none
extern double lastTypeTime;
extern double blinkStart;

int TopTimeList_load();
int TopTimeList_save();
int TopTimeList_insert();
int TopTimeList_show(Surface* target);
