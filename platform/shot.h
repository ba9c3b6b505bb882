// shot.h -- screenshots: the shown 800 x 600 picture kept as a PNG, written outside the frame
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Copies the picture on screen now (a copy of its pixels, nothing more in the frame) and has
// it written as a PNG named by date and time: into the player's pictures folder on a desktop,
// offered as a download in a browser. A failure is one line on standard error; the game goes
// on either way. Nothing happens while no picture has been shown (a run without a window).
void Shot_take();
// Waits until every screenshot taken so far is written (the program's end, tests).
void Shot_finish();

// The folder screenshots go to: the pictures folder the desktop names (XDG_PICTURES_DIR, from
// the environment or user-dirs.dirs; Windows' Pictures), else ~/Pictures, else the game's data
// folder, made when missing. Empty when there is none (no home folder).
std::string Shot_folder();
// Writes `png` as a new file "walzenritt-STAMP.png" in `folder`, or "-2", "-3", ... after the
// stamp while the name is taken: a file that is there is never replaced, and a failed write
// leaves no file. 0 when done (`written` is the file's path), else the File_* error code.
int Shot_writeNew(const char* folder, const char* stamp, const void* png, size_t size,
                  std::string* written);
// The PNG of a w x h RGB565 picture (`pitch` bytes a row), its colours widened as the picture
// is shown on the screen. False when it cannot be made.
bool Shot_encode(const uint16_t* pixels, int width, int height, int pitch, std::vector<uint8_t>* png);
