// rand.cpp -- a linear congruential generator: seed * 214013 + 2531011, bits 16..30 out
#include "game/rand.h"

void Rand_seed(uint32_t* state, uint32_t seed) { *state = seed; }

int32_t Rand_next(uint32_t* state) {
  *state = *state * 214013u + 2531011u;
  return (int32_t)((*state >> 16) & 0x7FFF);
}
