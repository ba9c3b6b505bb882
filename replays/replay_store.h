// replay_store.h -- the replays of the best times, one file per row beside the best-times file
#pragma once
#include <cstddef>
#include <memory>
#include <vector>

#include "replays/replay_file.h"

// The folder beside "toptimelist.ttt" that holds the rows' replays.
extern const char* const REPLAY_FOLDER;

// Saves the best times (TopTimeList_save) and, under a lock every game takes for it, writes
// the replay of every row this save put into the file (a tape of `pending` with the row's
// time), then removes every replay that no row of the file as it is now claims. Tapes whose
// rows were saved or fell off the table leave `pending`; those of rows not saved stay. A
// replay that cannot be written now (another game holds the lock, a write fails) is kept, in
// memory and as a pending copy in the folder, and written by the next save; why is told with
// Sys_message. The table is saved all the same. A game that entered nothing and has no replay
// waiting touches neither the table nor the folder.
void ReplayStore_save(std::vector<std::unique_ptr<Tape>>* pending);
// The game ends: replays still waiting are left to their pending copies.
void ReplayStore_forget();
// The replay of row `row` (0-4) of the table as it stands. False with `why` empty when the
// row has none, with the reason when its file cannot be played.
bool ReplayStore_load(int row, Tape* tape, ReplayHeader* header, char* why, size_t whySize);
// Reads a replay file: false with the reason in `why`.
bool ReplayStore_readFile(const char* path, Tape* tape, ReplayHeader* header, char* why,
                          size_t whySize);
// Copies row `row`'s replay into `folder`, named by the date and hour it was recorded, its
// time and name; the path written goes to `written`.
bool ReplayStore_export(int row, const char* folder, char* written, size_t writtenSize, char* why,
                        size_t whySize);
// The file name a row's replay takes: its time, its name without the spaces and underscores
// the name entry leaves at its end (letters and digits as they are, anything else as %XX) and
// the replay's own hash, so that rows alike keep files apart. A row also finds its replay
// under the name older games gave it (the whole name escaped: "BOT%20").
void ReplayStore_fileName(int32_t hundredths, const char* name, uint32_t hash, char* out,
                          size_t outSize);
// A row's name (up to REPLAY_NAME bytes) as shown outside the table and in file names: without
// the spaces and underscores the closed name entry leaves at its end.
void ReplayStore_shownName(const char* name, char* out, size_t outSize);
