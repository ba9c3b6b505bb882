// shells.cpp -- shells in flight: the list, firing, flight with hits, drawing
#include "game/shells.h"

#include <cstddef>
#include <new>

#include "game/cars.h"
#include "game/direction.h"
#include "game/explosion.h"

ShellList shells = nullptr;

// Test hook: how many more allocations may succeed (-1: all of them).
static int allocationsLeft = -1;

void ShellList_failAllocationsAfter(int after) { allocationsLeft = after; }

static bool Shell_mayAllocate() {
  if (allocationsLeft < 0) return true;
  if (allocationsLeft == 0) return false;
  allocationsLeft--;
  return true;
}

static ShellNode* ShellNode_new(Shell* shell) {
  if (!Shell_mayAllocate()) return nullptr;
  return new (std::nothrow) ShellNode{shell, nullptr};
}

int ShellList_create(ShellList* list) {
  *list = ShellNode_new(nullptr);
  return *list ? SHELLS_DONE : SHELLS_NO_MEMORY;
}

int ShellList_push(ShellList* list, Shell* shell) {
  if (*list && !(*list)->shell) {
    (*list)->shell = shell;
    (*list)->next = nullptr;
    return SHELLS_DONE;
  }
  // With no list at all (its creation failed) the shell becomes a list of its own.
  ShellNode* node = ShellNode_new(shell);
  if (!node) return SHELLS_NO_MEMORY;
  node->next = *list;
  *list = node;
  return SHELLS_DONE;
}

int ShellList_remove(ShellList* list, int position) {
  ShellNode* first = *list;
  if (!first || !first->shell || position < 0) return SHELLS_NOT_FOUND;
  ShellNode* previous = nullptr;
  ShellNode* node = first;
  for (int i = 0; i < position; i++) {
    previous = node;
    node = node->next;
    if (!node) return SHELLS_NOT_FOUND;
  }
  delete node->shell;
  if (!previous && !node->next) {
    // The only shell: the list keeps its first node, now empty.
    node->shell = nullptr;
    return SHELLS_DONE;
  }
  if (previous) {
    previous->next = node->next;
  } else {
    *list = node->next;
  }
  delete node;
  return SHELLS_DONE;
}

int ShellList_count(ShellList list) {
  int n = 0;
  for (ShellNode* node = list; node; node = node->next) n++;
  return n;
}

void ShellList_free(ShellList* list) {
  ShellNode* node = *list;
  while (node) {
    ShellNode* next = node->next;
    delete node->shell;
    delete node;
    node = next;
  }
  *list = nullptr;
}

int Shell_fire(int32_t x, int32_t y, int32_t direction) {
  // Without memory for the shell or its node the shot is simply lost.
  if (!Shell_mayAllocate()) return 1;
  Shell* shell = new (std::nothrow) Shell{};
  if (!shell) return 1;
  Direction_step((int8_t)direction, 30, &shell->dx, &shell->dy);
  shell->x = x + 2 * shell->dx;
  shell->y = y + 2 * shell->dy;
  if (ShellList_push(&shells, shell) != SHELLS_DONE) delete shell;
  return 1;
}

// Three sub-steps; at each the shell hits the first car (not yet shot) under its point.
static void Shell_fly(Shell* s) {
  for (int step = 0; step < 3; step++) {
    s->x += s->dx / 3;
    s->y += s->dy / 3;
    for (int k = 0; k < CAR_COUNT; k++) {
      if (cars[k].state == Shot) continue;
      if (Vehicle_coversPoint(s->x, s->y, &cars[k])) {
        Explosion_start(cars[k].x + 45, cars[k].y + 30);
        s->x = -100;  // parked off the field: it hits nothing more and leaves the list
        cars[k].state = Shot;
      }
    }
  }
}

int Shells_update() {
  int position = 0;
  ShellNode* node = shells;
  while (node && node->shell) {
    Shell* s = node->shell;
    node = node->next;  // move on first, so removing s does not disturb the walk
    position++;
    Shell_fly(s);
    if (s->x >= 5 && s->x <= 795 && s->y >= 5 && s->y <= 580) continue;
    position--;
    if (ShellList_count(shells) <= 1) {
      ShellList_free(&shells);
      ShellList_create(&shells);
      return 1;
    }
    ShellList_remove(&shells, position);
  }
  return 1;
}

int Shells_draw(Surface* target) {
  if (!shells || !shells->shell) return 0;
  for (ShellNode* node = shells; node; node = node->next) {
    if (node->shell) Shell_drawDot(node->shell->x, node->shell->y, target);
  }
  return 1;
}

int Shell_drawDot(int32_t x, int32_t y, Surface* target) {
  if (!target) return 1;
  uint16_t* pixels = nullptr;
  int pitch = 0;
  if (Surface_lockPixels(target, &pixels, &pitch) != 0) return 1;
  if (!pixels) {
    Surface_unlockPixels(target);
    return 1;
  }
  uint8_t* bytes = (uint8_t*)pixels;
  const int32_t width = Surface_width(target), height = Surface_height(target);
  // A 5 x 5 square without its corners, centred on (x, y).
  for (int32_t r = y - 2; r <= y + 2; r++) {
    const int32_t half = (r == y - 2 || r == y + 2) ? 1 : 2;
    for (int32_t c = x - half; c <= x + half; c++) {
      if (c < 0 || r < 0 || c >= width || r >= height) continue;  // never outside the surface
      *(uint16_t*)(bytes + (ptrdiff_t)r * pitch + 2 * c) = 0;
    }
  }
  Surface_unlockPixels(target);
  return 1;
}
