// shot_target.h -- what differs between targets in keeping a screenshot (shot_desktop.cpp,
// shot_web.cpp); where the pictures folder is (shot_posix.cpp, shot_win.cpp)
#pragma once
#include <cstdint>
#include <vector>

// One screenshot as it was taken: the RGB565 pixels, rows packed, and the local date and
// time of the key press ("2026-12-17_14-03-22").
struct ShotPicture {
  std::vector<uint16_t> pixels;
  int width, height;
  char stamp[32];
};

// Keeps the picture: a PNG file in the pictures folder, or a download in a browser. Runs on
// the writing thread where the target has one, else at once.
void ShotTarget_keep(const ShotPicture& picture);
