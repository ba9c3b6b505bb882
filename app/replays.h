// replays.h -- every game recorded; the replays of the best times watched, played, verified
// and exported
#pragma once
#include <cstdint>

#include "gfx/display.h"

// The main loop's part, after every pass (`before`: the state the pass began in): a game that
// begins is recorded, a finished game that entered the table keeps its tape until its row is
// saved.
void Replays_afterPass(int32_t before);
// Whether the player was away in this pass, as the live game's recording keeps it.
bool Replays_away(bool live);
// Saves the best times and, under the same lock, the replays of the rows this run entered;
// the replays of rows that left the table go.
void Replays_save();
// The run ends: a game still recording and the tapes not saved are let go.
void Replays_forget();

// The best-times screen outside a name entry: the keys 1 to 5 (a controller: X, then up and
// down, X or A) watch a row's replay. Drawing comes before the picture is shown, the input
// after the pass's poll.
void Replays_drawTable(Surface* target);
void Replays_tableInput();
// While a replay plays: "REPLAY" and the row's name over the picture.
void Replays_drawLabel(Surface* target);
// A replay plays now (watched, played from a file or verified).
bool Replays_watching();

// The command line: play a replay file in the window and quit; re-run it headless and tell
// whether it reaches its recorded time; copy a row's replay into a folder. Exit codes.
// A replay file read for playing (its reason told on standard error when it cannot be), and
// a tape played in the window at its own pace: false when it did not play as recorded.
struct Tape;
struct ReplayHeader;
bool Replays_loadFile(const char* path, Tape* tape, ReplayHeader* header);
bool Replays_watch(const Tape& tape, const char* name);
int Replays_verifyFile(const char* path);
int Replays_export(int row, const char* folder);
