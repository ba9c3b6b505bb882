// shells.h -- shells in flight: the list, firing, flight with hits, drawing
#pragma once
#include <cstdint>

#include "game/vehicle.h"

typedef Vehicle Shell;  // only x, y, dx, dy are used

struct ShellNode {
  Shell* shell;  // null in the empty list's one node
  ShellNode* next;
};
typedef ShellNode* ShellList;

extern ShellList shells;

// Result codes of the list operations.
enum { SHELLS_DONE = 0, SHELLS_NO_MEMORY = 1, SHELLS_NOT_FOUND = 2 };

int ShellList_create(ShellList* list);
int ShellList_push(ShellList* list, Shell* shell);
int ShellList_remove(ShellList* list, int position);
int ShellList_count(ShellList list);
void ShellList_free(ShellList* list);

int Shell_fire(int32_t x, int32_t y, int32_t direction);
int Shells_update();
int Shells_draw(Surface* target);
int Shell_drawDot(int32_t x, int32_t y, Surface* target);

// Test hook: the next `after` allocations of shells and list nodes succeed, then every one
// fails (-1: none fails).
void ShellList_failAllocationsAfter(int after);
