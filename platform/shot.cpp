// shot.cpp -- screenshots: the shown picture copied in the frame, encoded and kept by a
// thread of its own, so that the game does not wait for the encoder or the disk
#include "platform/shot.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>

#include "platform/file.h"
#include "platform/shot_target.h"
#include "platform/vid.h"
#include "platform/vid_internal.h"

// stb_image_write (Debian's libstb-dev), built here, private to this file, writing to memory.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

// Pictures waiting for the writing thread; more presses than this while it is busy are told
// and dropped (each waiting picture holds about 1 MB).
enum { SHOTS_WAITING = 8 };

static SDL_mutex* lock = nullptr;
static SDL_cond* wake = nullptr;
static SDL_Thread* writer = nullptr;
static std::deque<ShotPicture*> waiting;
static bool ending = false;

static int SDLCALL writeShots(void*) {
  SDL_LockMutex(lock);
  for (;;) {
    while (waiting.empty() && !ending) SDL_CondWait(wake, lock);
    if (waiting.empty()) break;
    ShotPicture* picture = waiting.front();
    waiting.pop_front();
    SDL_UnlockMutex(lock);
    ShotTarget_keep(*picture);
    delete picture;
    SDL_LockMutex(lock);
  }
  SDL_UnlockMutex(lock);
  return 0;
}

// The writing thread, started with the first screenshot; false where a target has no
// threads (a browser page), which keeps its pictures at once.
static bool startWriter() {
  if (writer) return true;
  if (!lock) lock = SDL_CreateMutex();
  if (!wake) wake = SDL_CreateCond();
  if (!lock || !wake) return false;
  ending = false;
  writer = SDL_CreateThread(writeShots, "screenshots", nullptr);
  return writer != nullptr;
}

void Shot_take() {
  Surface* shown = Vid_shown();
  uint16_t* pixels = nullptr;
  int pitch = 0;
  if (!shown || Surface_lockPixels(shown, &pixels, &pitch) != VID_OK) return;
  ShotPicture* picture = new ShotPicture;
  picture->width = Surface_width(shown);
  picture->height = Surface_height(shown);
  picture->pixels.resize((size_t)picture->width * (size_t)picture->height);
  for (int y = 0; y < picture->height; y++)
    SDL_memcpy(&picture->pixels[(size_t)y * picture->width], (const uint8_t*)pixels + (size_t)y * pitch,
               (size_t)picture->width * 2);
  Surface_unlockPixels(shown);
  const time_t now = std::time(nullptr);
  SDL_strlcpy(picture->stamp, "unknown-date", sizeof picture->stamp);
  if (const struct tm* local = std::localtime(&now))
    std::strftime(picture->stamp, sizeof picture->stamp, "%Y-%m-%d_%H-%M-%S", local);

  if (!startWriter()) {
    ShotTarget_keep(*picture);
    delete picture;
    return;
  }
  SDL_LockMutex(lock);
  const bool full = waiting.size() >= SHOTS_WAITING;
  if (!full) waiting.push_back(picture);
  SDL_CondSignal(wake);
  SDL_UnlockMutex(lock);
  if (full) {
    std::fprintf(stderr, "Screenshot not saved: the ones before it are still being written\n");
    delete picture;
  }
}

void Shot_finish() {
  if (!writer) return;
  SDL_LockMutex(lock);
  ending = true;
  SDL_CondSignal(wake);
  SDL_UnlockMutex(lock);
  SDL_WaitThread(writer, nullptr);
  writer = nullptr;
  SDL_DestroyCond(wake);
  SDL_DestroyMutex(lock);
  wake = nullptr;
  lock = nullptr;
}

int Shot_writeNew(const char* folder, const char* stamp, const void* png, size_t size,
                  std::string* written) {
  // A folder written with backslashes (Windows) gets one before the name too.
  const char* separator = std::strchr(folder, '\\') && !std::strchr(folder, '/') ? "\\" : "/";
  int e = FILE_ERROR_EXISTS;
  for (int n = 1; n <= 999 && e == FILE_ERROR_EXISTS; n++) {
    char name[64];
    if (n == 1) SDL_snprintf(name, sizeof name, "walzenritt-%s.png", stamp);
    else SDL_snprintf(name, sizeof name, "walzenritt-%s-%d.png", stamp, n);
    *written = std::string(folder) + separator + name;
    e = File_create(written->c_str(), png, size);
  }
  return e;
}

static void append(void* context, void* data, int size) {
  auto* png = (std::vector<uint8_t>*)context;
  png->insert(png->end(), (const uint8_t*)data, (const uint8_t*)data + size);
}

bool Shot_encode(const uint16_t* pixels, int width, int height, int pitch, std::vector<uint8_t>* png) {
  if (!pixels || width <= 0 || height <= 0) return false;
  // SDL's own widening of 5 and 6 bits to 8, the one the picture gets on its way to the
  // screen, so that the file has the colours the player saw.
  std::vector<uint8_t> rgb((size_t)width * (size_t)height * 4);
  if (SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB565, pixels, pitch, SDL_PIXELFORMAT_RGBA32,
                        rgb.data(), width * 4) != 0)
    return false;
  // RGBA to RGB in place: the file has no alpha channel.
  for (size_t i = 0, n = (size_t)width * (size_t)height; i < n; i++) {
    rgb[i * 3] = rgb[i * 4];
    rgb[i * 3 + 1] = rgb[i * 4 + 1];
    rgb[i * 3 + 2] = rgb[i * 4 + 2];
  }
  png->clear();
  return stbi_write_png_to_func(append, png, width, height, 3, rgb.data(), width * 3) != 0 &&
         !png->empty();
}
