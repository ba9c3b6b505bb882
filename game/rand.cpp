// rand.cpp -- a linear congruential generator: seed * 214013 + 2531011, bits 16..30 out
#include "game/rand.h"

static uint32_t randState = 1;

void Rand_seed(uint32_t seed) { randState = seed; }

int32_t Rand_next() {
  randState = randState * 214013u + 2531011u;
  return (int32_t)((randState >> 16) & 0x7FFF);
}
