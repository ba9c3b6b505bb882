// session.h -- the end of the session around the game: a closed terminal, a lost display
#pragma once

// A hang-up (the terminal closed) asks the program to quit the way SIGTERM does: through
// the window system's quit event, so that the loop ends and shutdown saves. Call after the
// event system is set up. Does nothing when SIGTERM is not caught or SIGHUP is ignored.
// A write to a closed pipe (standard error into a "| tee" that ended with the terminal)
// gives an error instead of ending the program.
void Session_quitOnHangup();

// When the connection to the X display breaks (the server went away, e.g. at logout), the
// program cannot go on: `hook` runs once, then the program ends with exit code 1. Message
// boxes are not tried any more from then on. Call after the display is set up; null removes
// the hook. Does nothing on other video drivers.
void Session_onDisplayLost(void (*hook)());

// Waits until the player asks for a game; false when the program should end. On a desktop
// the program is one game: true at once, then false. In a browser the page asks for a click
// or a key before every game, the first and each after the end picture.
bool Session_awaitPlayer();
