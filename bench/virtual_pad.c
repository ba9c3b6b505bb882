/* virtual_pad.c -- plugs a virtual game controller into a program that uses SDL, for
 * measuring the game with a controller attached where no real one (and no uinput) is:
 *   LD_PRELOAD=.../libwalzenritt_virtual_pad.so walzenritt
 * When the program brings up SDL's game controller subsystem, one virtual controller
 * (all axes and buttons, nothing pressed) is attached before the program looks for any. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>

static int attached = 0;

static void attach(Uint32 flags) {
  if (attached || !(flags & SDL_INIT_GAMECONTROLLER) || !SDL_WasInit(SDL_INIT_JOYSTICK)) return;
  SDL_VirtualJoystickDesc d;
  SDL_zero(d);
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  d.naxes = SDL_CONTROLLER_AXIS_MAX;
  d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  d.name = "virtual pad";
  attached = SDL_JoystickAttachVirtualEx(&d) >= 0;
  fprintf(stderr, attached ? "virtual_pad: a virtual controller is attached\n"
                           : "virtual_pad: no virtual controller: %s\n", SDL_GetError());
}

int SDL_InitSubSystem(Uint32 flags) {
  int (*real)(Uint32) = (int (*)(Uint32))dlsym(RTLD_NEXT, "SDL_InitSubSystem");
  const int rc = real(flags);
  if (rc == 0) attach(flags);
  return rc;
}

int SDL_Init(Uint32 flags) {
  int (*real)(Uint32) = (int (*)(Uint32))dlsym(RTLD_NEXT, "SDL_Init");
  const int rc = real(flags);
  if (rc == 0) attach(flags);
  return rc;
}
