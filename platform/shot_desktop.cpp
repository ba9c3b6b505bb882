// shot_desktop.cpp -- a screenshot on a desktop: a PNG file in the pictures folder
#include <cstdio>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/shot.h"
#include "platform/shot_target.h"

// Encodes, finds the folder, then writes; any failure prints one line on standard error and
// returns, so the game goes on.
void ShotTarget_keep(const ShotPicture& picture) {
  std::vector<uint8_t> png;
  // The pitch is width * 2 because the RGB565 pixels take two bytes each and rows are packed: 800
  // wide gives 1600 bytes a row.
  if (!Shot_encode(picture.pixels.data(), picture.width, picture.height, picture.width * 2, &png)) {
    std::fprintf(stderr, "Screenshot not saved: the PNG could not be made\n");
    return;
  }
  const std::string folder = Shot_folder();
  if (folder.empty()) {
    std::fprintf(stderr, "Screenshot not saved: no folder for it (neither a pictures folder nor a data folder)\n");
    return;
  }
  std::string written;
  const int e = Shot_writeNew(folder.c_str(), picture.stamp, png.data(), png.size(), &written);
  // A nonzero result is a File_* error code, told as text by File_errorText.
  if (e != 0)
    std::fprintf(stderr, "Screenshot not saved: %s (%s)\n", written.c_str(), File_errorText(e));
  else
    std::fprintf(stderr, "Screenshot saved: %s\n", written.c_str());
}
