// toptimelist.h -- the five best times, their file and the name entry
#pragma once
#include <cstddef>
#include <cstdint>

#include "gfx/display.h"

enum { TOPTIME_ROWS = 5, TOPTIME_NAME = 20, TOPTIME_EMPTY = 999999 };
enum { TOPTIME_FILE_BYTES = 140 };  // names, times, check words; little-endian
enum { TOPTIME_ENTRY_LENGTH = 15, TOPTIME_NO_ENTRY = 100 };

// A row's time is believed when its check word plus its time is this (32-bit wrap-around).
constexpr uint32_t TOPTIME_CHECK_KEY = 0x5A17C3E9u;

struct TopTimeList {
  char names[TOPTIME_ROWS][TOPTIME_NAME];
  int32_t times[TOPTIME_ROWS];  // hundredths of a second
  uint32_t checks[TOPTIME_ROWS];
};

extern TopTimeList topTimeList;
extern int32_t entryRow;     // row being named, 100 for none
extern int32_t entryCursor;  // next character's place; 15 finished, 100 none
// Rows entered in this run and not yet saved (1), moved along with their rows.
extern uint8_t topTimeNew[TOPTIME_ROWS];
extern double lastTypeTime;
extern double blinkStart;

// Reads "toptimelist.ttt" from the working directory. Missing or unreadable (also when it
// is no regular file: a FIFO or a device is never opened for reading), the table keeps its
// start values; a file that exists but could not be read is then never written.
int TopTimeList_load();
// Takes up to 140 bytes of the file's contents into the table, as a read of the file
// would, then drops every time whose check word does not match.
void TopTimeList_loadBytes(const uint8_t* bytes, size_t size);
// The 140 bytes of the file for the table as it stands (check words included).
void TopTimeList_toBytes(uint8_t bytes[TOPTIME_FILE_BYTES]);
// The same two for any table.
void TopTimeList_decode(TopTimeList* table, const uint8_t* bytes, size_t size);
void TopTimeList_encode(const TopTimeList* table, uint8_t bytes[TOPTIME_FILE_BYTES]);
// The row a finished game of `time` takes: the first with a greater time (a tie goes below);
// TOPTIME_ROWS when it beats none.
int TopTimeList_place(const TopTimeList* table, int32_t time);
// Puts `time` and the first 15 bytes of `name` into `row`, the rows below moving down one
// (time and the first 15 bytes of the name; the last row is dropped).
void TopTimeList_putRow(TopTimeList* table, int row, int32_t time, const char* name);
// Program-start values: names empty, times 999999, check words 0; entry fields and
// timestamps 0; nothing known about the file.
void TopTimeList_reset();
// Saves the rows entered since the last save (or the load): under the file's lock, into the
// file as it is now, by the rule of a finished game, so another game's rows stay. Writes
// only into a regular file the player owns (a symbolic link is followed only to such a file,
// never to create its target), keeping the bytes after the first 140, and nothing when
// nothing was entered. Afterwards the table is what the file holds. May be called any number
// of times; a save that does not happen is told with Sys_message.
int TopTimeList_save();
// Rows entered (or a name typed) since the last save or load: something a save would write.
bool TopTimeList_unsaved();
// The table the file holds now, read under its lock (another game's save is never seen
// halfway). False when there is no file or it cannot be read: nothing is known.
bool TopTimeList_stored(TopTimeList* table);
// The table as the file holds it now, with this game's unsaved rows put in by the rule of a
// finished game (the open name entry follows its row): a game shows what another game saved
// meanwhile. Writes nothing; nothing changes when the file is as this game last saw it.
void TopTimeList_refresh();
// Where the table lives: "toptimelist.ttt" in the working directory unless a tool (the
// fuzzer) names another path; null goes back to that.
void TopTimeList_setFile(const char* path);
// Forgets what the last load found in the file's place (part of TopTimeList_reset).
void TopTimeFile_reset();
// Enters a finished game of `elapsedSeconds` (the loop's clock; 999999 for a game given
// up, which beats no row) and opens the new row's name entry. (The main loop polls the input
// and stops the tank's sounds just before.)
int TopTimeList_insert(double elapsedSeconds);
// The best-times screen at game time `now`, the name entry typed from the live input.
struct InputMemory;
int TopTimeList_show(Surface* target, InputMemory* input, uint32_t now);
