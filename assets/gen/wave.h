// WAVE files: unsigned 8-bit PCM in the chunk layouts the game's sounds use.
#pragma once

#include <cstdint>
#include <vector>

enum class WaveLayout {
    Plain,            // 16-byte "fmt " followed directly by "data"
    Fact,             // 18-byte "fmt " (cbSize 0), "fact", "data"
    FactWithTrailer,  // as Fact, then "smpl", "cue ", two "LIST" and "muma" after the data
    ExtendedFact,     // 50-byte "fmt " (cbSize 32 and 32 extra bytes), "fact", "data"
};

struct Sound {
    int channels = 1;
    int rate = 22050;
    std::vector<std::vector<float>> channel;  // one buffer per channel, samples in -1..1
};

Sound makeSound(int channels, int rate, int frames);
// Interleaves and turns -1..1 into unsigned 8-bit (silence 128).
std::vector<uint8_t> toUnsigned8(const Sound& s);
std::vector<uint8_t> encodeWave(const Sound& s, WaveLayout layout);
