// session.h -- the end of the session around the game: a closed terminal, a lost display
#pragma once

// SIGTERM, SIGINT and SIGHUP (the terminal closed) ask the program to quit: the event pump
// reports a close, the loop ends, shutdown saves, and neither the end picture nor a box
// is shown (reasons go to standard error). A second signal, or one while a box is up,
// ends the program at once. A signal ignored when the program started stays ignored.
// A write to a closed pipe (standard error into a "| tee" that ended with the terminal)
// gives an error instead of ending the program. Call after the event system is set up.
// On Windows, Ctrl+C in the console the game was started from, closing that console, a
// log-off and a shut-down ask the same way.
void Session_catchSignals();
// The signal that asked the program to quit, 0 for none.
int Session_signalled();
// The event pump's question: a signal came that was not reported as a close yet.
bool Session_takeQuit();
// A message box is up (true) or gone (false): a signal meanwhile ends the program at once.
void Session_boxShowing(bool on);

// When the connection to the X display breaks (the server went away, e.g. at logout), the
// program cannot go on: `hook` runs once, then the program ends with exit code 1. Message
// boxes are not tried any more from then on. Call after the display is set up; null removes
// the hook. Does nothing on other video drivers. On Windows the end of the session (log-off,
// shut-down) runs `hook` the same way, as the system ends the program right after it.
void Session_onDisplayLost(void (*hook)());

// Waits until the player asks for a game; false when the program should end. On a desktop
// the program is one game: true at once, then false. In a browser the page asks for a click
// or a key before every game, the first and each after the end picture.
bool Session_awaitPlayer();
