// shot_web.cpp -- a screenshot in a browser page: the browser encodes the PNG (off the
// page's main work) and offers it as a download
#include <emscripten.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/shot.h"
#include "platform/shot_target.h"

// The RGBA pixels into a canvas, its PNG as a file to download, named `name`.
EM_JS(void, shot_download, (const uint8_t* rgba, int width, int height, const char* name), {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
  canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(pixels), width, height), 0, 0);
  const fileName = UTF8ToString(name);
  canvas.toBlob((blob) => {
    if (!blob) {
      console.error('Screenshot not saved: the browser made no PNG');
      return;
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = fileName;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }, 'image/png');
});

void ShotTarget_keep(const ShotPicture& picture) {
  std::vector<uint8_t> rgba((size_t)picture.width * (size_t)picture.height * 4);
  if (SDL_ConvertPixels(picture.width, picture.height, SDL_PIXELFORMAT_RGB565, picture.pixels.data(),
                        picture.width * 2, SDL_PIXELFORMAT_RGBA32, rgba.data(), picture.width * 4) != 0)
    return;
  const std::string name = std::string("walzenritt-") + picture.stamp + ".png";
  shot_download(rgba.data(), picture.width, picture.height, name.c_str());
}

// A page has no folder of its own: the browser puts downloads where its user chose.
std::string Shot_folder() { return ""; }
