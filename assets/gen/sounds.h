// The game's sounds, synthesised.
#pragma once

#include "wave.h"

Sound makeTrackSound();      // tank tracks: rumbling, clanking loop, 2 x 11025 Hz, 5.6 s
Sound makeShotSound();       // cannon shot, 2 x 22050 Hz, 0.8 s
Sound makeTurretSound();     // turret motor whine loop, 2 x 44100 Hz, 0.8 s
Sound makeExplosionSound();  // car exploding, 2 x 22050 Hz, 1.6 s
Sound makeCrackleSound();    // metal crushed under the tracks, loop, 2 x 44100 Hz, 0.6 s
Sound makeHempSound();       // hemp field rustling flat, 2 x 22050 Hz, 2.6 s
Sound makeMusic();           // background music loop, mono 16000 Hz, 2424790 samples
