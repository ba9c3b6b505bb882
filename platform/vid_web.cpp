// vid_web.cpp -- the window in a browser: the page's canvas of the picture's own 800 x 600
// pixels, which the page scales to fit; full screen is the page's too (its button, F11, and
// Alt+Enter through the game)
#include <SDL.h>
#include <emscripten.h>

#include <vector>

#include "platform/vid_internal.h"

uint32_t Vid_targetWindowFlags() {
  // The canvas keeps the picture's 800 x 600 pixels whatever the page's size: the page
  // scales it (platform/web/index.html), which costs the browser little also without a GPU.
  return 0;
}

EM_JS(void, toggleFullscreen, (), {
  if (Module['toggleFullscreen']) Module['toggleFullscreen']();
});

bool Vid_targetToggleFullscreen() {
  toggleFullscreen();
  return true;
}

// The pixels put into the canvas's 2D context (the page made it, opaque) as they are: the
// browser's compositor scales the canvas to the page, nearest pixel (the page's CSS). Cheap
// also without a GPU, where WebGL is drawn by the processor. 0 where there is no page
// (the game's tools under node): SDL's renderer draws then.
EM_JS(int, pageCanvas, (), {
  var canvas = Module['canvas'];
  return canvas && canvas.getContext && canvas.getContext('2d') ? 1 : 0;
});

// The picture's ImageData stays over the same memory from frame to frame (made again only
// when the memory grew, or the picture moved), so that a frame makes no garbage.
EM_JS(void, putPicture, (const uint8_t* rgba, int width, int height), {
  var canvas = Module['canvas'];
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  var put = Module['walzenrittPicture'];
  if (!put || put.buffer !== HEAPU8.buffer || put.at !== rgba || put.image.width !== width ||
      put.image.height !== height) {
    put = Module['walzenrittPicture'] = {
      buffer: HEAPU8.buffer, at: rgba, context: canvas.getContext('2d'),
      image: new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height)
    };
  }
  put.context.putImageData(put.image, 0, 0);
});

bool Vid_targetPresent(SDL_Surface* picture) {
  static std::vector<uint32_t> rgba;
  if (!pageCanvas()) return false;
  rgba.resize((size_t)picture->w * (size_t)picture->h);
  // The same conversion as the screenshot's: the page shows what F12 saves.
  if (SDL_ConvertPixels(picture->w, picture->h, picture->format->format, picture->pixels,
                        picture->pitch, SDL_PIXELFORMAT_RGBA32, rgba.data(), picture->w * 4) != 0)
    return false;
  putPicture((const uint8_t*)rgba.data(), picture->w, picture->h);
  return true;
}
