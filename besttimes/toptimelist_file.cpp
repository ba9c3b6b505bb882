// toptimelist_file.cpp -- reading and saving "toptimelist.ttt" without ever hanging on it,
// following it somewhere it should not go, or losing the times it holds or another game wrote.
//
// The file is read only when it is a regular file, and never with a blocking open, so a
// FIFO or a device in its place cannot stop start-up. The save writes only into a regular
// file the player owns (a symbolic link is followed only to such a file), and never into a
// file that start-up found but could not read: the table in memory was never the player's.
//
// Two games may run in one folder. A save therefore takes the file's lock, reads the file as
// it is now and, when another game changed it since this one last read or wrote it, puts
// this game's new rows into that table by the rule of a finished game, so nothing another game
// wrote is dropped. A game that entered nothing writes nothing.
//
// An existing file is written in place: a link stays a link, hard links and permissions stay
// as they are, and whatever follows the first 140 bytes is kept. A file shorter than 140 bytes
// gets its room reserved before anything is written, and if the write or the sync fails the
// old bytes are put back, so a full disk leaves the file as it was. A new file appears only
// whole. Every failure is told to the player, never while the lock is held.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "besttimes/toptimelist.h"
#include "platform/file.h"
#include "platform/sys.h"

static const char* fileName = "toptimelist.ttt";

void TopTimeList_setFile(const char* path) { fileName = path ? path : "toptimelist.ttt"; }

// How long a save waits for another game's save to end.
enum { LOCK_WAIT_MS = 3000 };

// Why the file found at start-up could not be read; empty when it was read or missing.
static char unreadableWhy[128];
// The file as this game last read or wrote it (its first bytes), and the table that was then.
static uint8_t knownBytes[TOPTIME_FILE_BYTES];
static size_t knownSize = 0;
static TopTimeList knownTable;
// A problem with the file's place was told in this run.
static bool placeTold = false;

static void startTable(TopTimeList* table) {
  std::memset(table, 0, sizeof *table);
  for (int i = 0; i < TOPTIME_ROWS; ++i) table->times[i] = TOPTIME_EMPTY;
}

void TopTimeFile_reset() {
  unreadableWhy[0] = '\0';
  knownSize = 0;
  startTable(&knownTable);
  placeTold = false;
}

void TopTimeList_reset() {
  std::memset(topTimeList.names, 0, sizeof topTimeList.names);
  for (int i = 0; i < TOPTIME_ROWS; ++i) {
    topTimeList.times[i] = TOPTIME_EMPTY;
    topTimeList.checks[i] = 0;
    topTimeNew[i] = 0;
  }
  entryRow = 0;
  entryCursor = 0;
  lastTypeTime = 0.0;
  blinkStart = 0.0;
  TopTimeFile_reset();
}

// "Best times not saved: /where/toptimelist.ttt <why>" on standard error and in a box.
static void tellNotSaved(const char* why) {
  std::error_code error;
  const std::string dir = std::filesystem::current_path(error).string();
  char text[1400];
  const bool absolute = fileName[0] == '/';
  std::snprintf(text, sizeof text, "Best times not saved: %s%s%s %s", absolute ? "" : error ? "." : dir.c_str(),
                absolute ? "" : "/", fileName, why);
  Sys_message(text);
}

static void tellError(const char* what, int error) {
  char why[160];
  std::snprintf(why, sizeof why, "(%s: %s)", what, File_errorText(error));
  tellNotSaved(why);
}

// Something in the file's place keeps it from being saved: told at every save that has rows
// to save, and once in a run that has none.
static void tellPlace(const char* why, bool entered) {
  if (entered || !placeTold) tellNotSaved(why);
  placeTold = true;
}

static void markUnreadable(const char* why) {
  std::snprintf(unreadableWhy, sizeof unreadableWhy, "%s", why);
}

static void markUnreadableError(int error) {
  std::snprintf(unreadableWhy, sizeof unreadableWhy, "could not be read (%s) and was left as it was",
                File_errorText(error));
}

static const char* const notRegular = "is not a regular file and was left as it was";

int TopTimeList_load() {
  TopTimeFile_reset();
  FileInfo info;
  const int looked = File_look(fileName, &info);
  if (looked != 0) {
    // Missing, or a link to nothing: five empty rows. The save looks at the link again.
    if (looked != FILE_ERROR_MISSING) markUnreadableError(looked);
    return 1;
  }
  if (info.kind != FILE_KIND_REGULAR) {
    markUnreadable(notRegular);
    return 1;
  }
  // Never blocking, even if a FIFO took the file's place since the look above.
  FileHandle* file = nullptr;
  const int opened = File_open(fileName, 0, 1, &file);
  if (opened != 0) {
    if (opened != FILE_ERROR_MISSING) markUnreadableError(opened);
    return 1;
  }
  uint8_t bytes[TOPTIME_FILE_BYTES];
  size_t got = 0;
  int error = File_info(file, &info);
  if (error == 0 && info.kind != FILE_KIND_REGULAR) {
    markUnreadable(notRegular);
  } else if (error != 0 || (error = File_read(file, 0, bytes, sizeof bytes, &got)) != 0) {
    markUnreadableError(error);
  }
  File_close(file);
  if (unreadableWhy[0] != '\0') return 1;
  TopTimeList_loadBytes(bytes, got);
  std::memcpy(knownBytes, bytes, got);
  knownSize = got;
  knownTable = topTimeList;
  return 1;
}

// Rows entered since the table was last loaded or saved, or a name typed since.
static bool somethingNew() {
  for (int i = 0; i < TOPTIME_ROWS; ++i) {
    if (topTimeNew[i]) return true;
  }
  return std::memcmp(topTimeList.names, knownTable.names, sizeof knownTable.names) != 0 ||
         std::memcmp(topTimeList.times, knownTable.times, sizeof knownTable.times) != 0;
}

bool TopTimeList_unsaved() { return somethingNew(); }

// What merging the game's table into the file's gives.
struct Merged {
  TopTimeList table;
  int32_t entry;                 // the open name entry's row; TOPTIME_NO_ENTRY when it fell off
  uint8_t fresh[TOPTIME_ROWS];   // where this game's new rows went
};

// The table to save when the file now holds `size` bytes `current`: this game's table when
// nobody else wrote the file since, else the file's table with this game's new rows put in by
// the rule of a finished game (from the best down, so that ties keep the order they had). The
// open name entry and the marks of the new rows follow their rows.
static void merge(const uint8_t* current, size_t size, Merged* out) {
  TopTimeList* merged = &out->table;
  out->entry = entryRow;
  std::memcpy(out->fresh, topTimeNew, sizeof out->fresh);
  if (size == knownSize && std::memcmp(current, knownBytes, size) == 0) {
    *merged = topTimeList;
  } else {
    startTable(merged);
    TopTimeList_decode(merged, current, size);
    std::memset(out->fresh, 0, sizeof out->fresh);
    const bool following = entryRow >= 0 && entryRow < TOPTIME_ROWS && topTimeNew[entryRow];
    int32_t at = TOPTIME_NO_ENTRY;  // where the entry's row is in `merged`
    for (int i = 0; i < TOPTIME_ROWS; ++i) {
      if (!topTimeNew[i]) continue;
      const int r = TopTimeList_place(merged, topTimeList.times[i]);
      if (r == TOPTIME_ROWS) continue;
      TopTimeList_putRow(merged, r, topTimeList.times[i], topTimeList.names[i]);
      for (int j = TOPTIME_ROWS - 2; j >= r; --j) out->fresh[j + 1] = out->fresh[j];
      out->fresh[r] = 1;
      if (at != TOPTIME_NO_ENTRY && at >= r) at = at + 1 < TOPTIME_ROWS ? at + 1 : TOPTIME_NO_ENTRY;
      if (following && i == entryRow) at = r;
    }
    if (following) out->entry = at;
  }
  for (int i = 0; i < TOPTIME_ROWS; ++i) merged->checks[i] = TOPTIME_CHECK_KEY - (uint32_t)merged->times[i];
}

// The game's table becomes `m`; the open entry follows its row.
static void takeMerged(const Merged& m) {
  topTimeList = m.table;
  std::memcpy(topTimeNew, m.fresh, sizeof topTimeNew);
  if (m.entry != entryRow) {
    entryRow = m.entry;
    if (m.entry == TOPTIME_NO_ENTRY) entryCursor = TOPTIME_NO_ENTRY;
  }
}

// The file holds `bytes` (its first `size`) and the table `m` is what they say: all saved.
static void adopt(const Merged& m, const uint8_t* bytes, size_t size) {
  takeMerged(m);
  knownTable = m.table;
  std::memcpy(knownBytes, bytes, size);
  knownSize = size;
  std::memset(topTimeNew, 0, sizeof topTimeNew);
}

// Reads the file's first bytes as they are now, under its lock so that no save is halfway:
// 0, FILE_ERROR_MISSING when there is no file (size 0), else an error. Never blocks on a FIFO.
static int readNow(uint8_t bytes[TOPTIME_FILE_BYTES], size_t* size) {
  *size = 0;
  if (unreadableWhy[0] != '\0') return FILE_ERROR_EXISTS;
  FileHandle* file = nullptr;
  int error = File_open(fileName, 0, 1, &file);
  if (error != 0) return error;
  FileInfo info;
  if ((error = File_info(file, &info)) == 0 && info.kind != FILE_KIND_REGULAR) error = FILE_ERROR_EXISTS;
  if (error == 0) error = File_lock(file, LOCK_WAIT_MS);
  if (error == 0) error = File_read(file, 0, bytes, TOPTIME_FILE_BYTES, size);
  File_close(file);
  return error;
}

bool TopTimeList_stored(TopTimeList* table) {
  uint8_t bytes[TOPTIME_FILE_BYTES];
  size_t size = 0;
  if (readNow(bytes, &size) != 0) return false;
  startTable(table);
  TopTimeList_decode(table, bytes, size);
  return true;
}

void TopTimeList_refresh() {
  if (unreadableWhy[0] != '\0' || File_beginStore() != 0) return;
  uint8_t bytes[TOPTIME_FILE_BYTES];
  size_t size = 0;
  const int error = readNow(bytes, &size);
  File_endStore(0);
  if (error != 0 && error != FILE_ERROR_MISSING) return;
  if (size == knownSize && std::memcmp(bytes, knownBytes, size) == 0) return;  // as it was
  Merged m;
  merge(bytes, size, &m);
  takeMerged(m);
  // What the file holds is known now; this game's new rows are still to be saved.
  startTable(&knownTable);
  TopTimeList_decode(&knownTable, bytes, size);
  std::memcpy(knownBytes, bytes, size);
  knownSize = size;
}

// Saves into the existing regular file (or the file a link leads to). Returns 1 when saved,
// 0 after telling why not, -1 when the file went or was replaced meanwhile (look again).
static int saveInPlace(bool isLink) {
  FileHandle* file = nullptr;
  int error = File_open(fileName, 1, isLink, &file);
  if (error == FILE_ERROR_MISSING) return -1;
  if (error != 0) {
    tellError("open", error);
    return 0;
  }
  // The lock is held from the read to the end of the write: no other game saves in between.
  if ((error = File_lock(file, LOCK_WAIT_MS)) != 0) {
    File_close(file);
    tellError("lock", error);
    return 0;
  }
  FileInfo info;
  if (File_info(file, &info) != 0 || info.kind != FILE_KIND_REGULAR || !info.mine) {
    File_close(file);
    tellNotSaved("changed while it was being saved");
    return 0;
  }
  if (!File_isAt(file, fileName)) {
    File_close(file);
    return -1;
  }
  uint8_t current[TOPTIME_FILE_BYTES];
  size_t size = 0;
  if ((error = File_read(file, 0, current, sizeof current, &size)) != 0) {
    File_close(file);
    tellError("read", error);
    return 0;
  }
  Merged merged;
  merge(current, size, &merged);
  uint8_t bytes[TOPTIME_FILE_BYTES];
  TopTimeList_encode(&merged.table, bytes);
  if (size == TOPTIME_FILE_BYTES && std::memcmp(bytes, current, size) == 0) {
    File_close(file);  // the file holds this table already
    adopt(merged, current, size);
    return 1;
  }
  // Room first: if the disk is full, nothing has been written yet.
  const char* failed = nullptr;
  if (size < TOPTIME_FILE_BYTES && (error = File_reserve(file, TOPTIME_FILE_BYTES)) != 0) {
    failed = "write";
  } else if ((error = File_write(file, 0, bytes, sizeof bytes)) != 0) {
    failed = "write";
  } else if ((error = File_sync(file)) != 0) {
    failed = "fsync";
  }
  if (failed) {
    // Put back what was there, so that a failed save changes nothing.
    File_write(file, 0, current, size);
    if (size < TOPTIME_FILE_BYTES) File_truncate(file, info.size);
    File_sync(file);
    File_close(file);
    tellError(failed, error);
    return 0;
  }
  File_close(file);  // the table is on disk: what closing says changes nothing
  adopt(merged, bytes, sizeof bytes);
  return 1;
}

// A new file, made whole. Returns as saveInPlace (-1: a file appeared meanwhile).
static int saveNew() {
  Merged merged;
  const uint8_t none[1] = {};
  merge(none, 0, &merged);
  uint8_t bytes[TOPTIME_FILE_BYTES];
  TopTimeList_encode(&merged.table, bytes);
  const int error = File_create(fileName, bytes, sizeof bytes);
  if (error == FILE_ERROR_EXISTS) return -1;
  if (error != 0) {
    tellError("create", error);
    return 0;
  }
  adopt(merged, bytes, sizeof bytes);
  return 1;
}

// Looks at the file's place and, when rows were entered, saves there.
static void saveAt(bool entered) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    FileInfo info;
    const int error = File_look(fileName, &info);
    if (error == FILE_ERROR_MISSING && info.isLink) {
      // A link to nothing: its target is never created.
      tellPlace("links to a file that does not exist", entered);
      return;
    }
    if (error != 0 && error != FILE_ERROR_MISSING) {
      tellError("look up", error);
      return;
    }
    if (error == 0 && info.kind != FILE_KIND_REGULAR) {
      tellPlace(info.isLink ? "links to something that is not a regular file" : "is not a regular file",
                entered);
      return;
    }
    if (error == 0 && !info.mine) {
      tellPlace(info.isLink ? "links to a file of another user" : "belongs to another user", entered);
      return;
    }
    if (!entered) return;
    if ((error == 0 ? saveInPlace(info.isLink) : saveNew()) >= 0) return;
  }
  tellNotSaved("kept changing while it was being saved");
}

int TopTimeList_save() {
  const bool entered = somethingNew();
  if (unreadableWhy[0] != '\0') {
    tellPlace(unreadableWhy, entered);
    return 1;
  }
  // Other pages of the site wait meanwhile (in a browser), and their rows are read in.
  const int error = entered ? File_beginStore() : 0;
  if (error != 0) {
    tellError("lock", error);
    return 1;
  }
  File_removeStale(fileName);
  saveAt(entered);
  if (entered) File_endStore(1);
  return 1;
}
