// shells.cpp -- shells in flight: the list, firing, flight with hits, drawing
#include <cstddef>
#include <new>

#include "game/direction.h"
#include "game/world.h"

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

int Shell_fire(World* w, int32_t x, int32_t y, int32_t direction) {
  // Without memory for the shell or its node the shot is simply lost.
  if (!Shell_mayAllocate()) return 1;
  Shell* shell = new (std::nothrow) Shell{};
  if (!shell) return 1;
  Direction_step((int8_t)direction, 30, &shell->dx, &shell->dy);
  shell->x = x + 2 * shell->dx;
  shell->y = y + 2 * shell->dy;
  if (ShellList_push(&w->shells, shell) != SHELLS_DONE) delete shell;
  return 1;
}

// Three sub-steps; at each the shell hits the first car (not yet shot) under its point.
static void Shell_fly(World* w, Shell* s, SfxCalls* sounds) {
  for (int step = 0; step < 3; step++) {
    s->x += s->dx / 3;
    s->y += s->dy / 3;
    for (int k = 0; k < CAR_COUNT; k++) {
      Vehicle& car = w->cars[k];
      if (car.state == Shot) continue;
      if (Vehicle_coversPoint(s->x, s->y, &car)) {
        Explosion_start(w, car.x + 45, car.y + 30, sounds);
        s->x = -100;  // parked off the field: it hits nothing more and leaves the list
        car.state = Shot;
      }
    }
  }
}

int Shells_update(World* w, SfxCalls* sounds) {
  ShellList& shells = w->shells;
  int position = 0;
  ShellNode* node = shells;
  while (node && node->shell) {
    Shell* s = node->shell;
    node = node->next;  // move on first, so removing s does not disturb the walk
    position++;
    Shell_fly(w, s, sounds);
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

