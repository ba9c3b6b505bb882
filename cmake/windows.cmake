# Building for Windows (the toolchain cmake/mingw-w64.cmake): executables that need no DLL
# besides the system's, and SDL2 built static by tools/sdl2_build.sh windows.
enable_language(RC)
# The program's entry point is our own main(), not SDL2main's; M_PI from <cmath> in strict C++17.
add_compile_definitions(SDL_MAIN_HANDLED _USE_MATH_DEFINES)
add_link_options(-static -static-libgcc -static-libstdc++)

# The tests run under wine in a prefix of the build's own (made at its first use), quietly,
# without offering to download Mono or Gecko. Building runs nothing under wine.
if(WINE_PROGRAM)
  set(WALZENRITT_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEPREFIX=${WALZENRITT_WINEPREFIX}
    WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= ${WINE_PROGRAM})
endif()
