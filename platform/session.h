// session.h -- the end of the session around the game: a closed terminal, a lost display
#pragma once

// A hang-up (the terminal closed) asks the program to quit the way SIGTERM does: through
// the window system's quit event, so that the loop ends and shutdown saves. Call after the
// event system is set up. Does nothing when SIGTERM is not caught or SIGHUP is ignored.
// A write to a closed pipe (standard error into a "| tee" that ended with the terminal)
// gives an error instead of ending the program. On Windows, Ctrl+C in the console the game
// was started from quits the same way.
void Session_quitOnHangup();

// When the connection to the X display breaks (the server went away, e.g. at logout), the
// program cannot go on: `hook` runs once, then the program ends with exit code 1. Message
// boxes are not tried any more from then on. Call after the display is set up; null removes
// the hook. Does nothing on other video drivers. On Windows the end of the session (log-off,
// shut-down) and a closed console window run `hook` the same way, as the system ends the
// program right after them.
void Session_onDisplayLost(void (*hook)());
