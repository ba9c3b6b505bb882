// rand.h -- the game's own seedable random numbers, the same on every machine
#pragma once
#include <cstdint>

// The generator's whole state is one number, kept by its world.
void Rand_seed(uint32_t* state, uint32_t seed);
// The next value, 0..32767, a fixed function of the seed and the number of draws since.
int32_t Rand_next(uint32_t* state);
