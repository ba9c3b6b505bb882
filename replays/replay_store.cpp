// replay_store.cpp -- the replays of the best times, one file per row in toptimelist.replays/
//
// The best-times file stays 140 bytes, so a row finds its replay by name: the file's name
// starts with the row's time and name. Rows alike (the same time and name twice) take the
// files of their time and name in the order of the names.
//
// Every save that has something to write runs under a lock of the folder's own, held from
// before the table is written until the folder matches it: the game writes the replays of its
// rows, reads the table as the file holds it now (another game may have saved meanwhile) and
// removes every replay no row of that table claims. Two games saving at once take turns, so
// neither removes the other's replay; a game that entered nothing touches nothing.
//
// A replay that could not be written (another game held the lock too long, a write failed)
// is kept in memory and, where the folder takes it, as a pending copy "pending_NAME" beside
// the replays; the next save that holds the lock (of this game or any other) writes it, when
// its row is still in the file. Files are written as the table's new file is: whole under a
// temporary name, then named.
#include "replays/replay_store.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "besttimes/toptimelist.h"
#include "game/rules.h"
#include "platform/file.h"
#include "platform/sys.h"

const char* const REPLAY_FOLDER = "toptimelist.replays";
static const char* const kSuffix = ".wzr";
static const char* const kPending = "pending_";
enum { LOCK_WAIT_MS = 3000, HASH_DIGITS = 8, TIME_DIGITS = 7 };

// ---- names

static std::string escaped(const std::string& name) {
  std::string out;
  for (const char ch : name) {
    const uint8_t c = (uint8_t)ch;
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += (char)c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// The name as the row holds it: up to its first zero byte.
static std::string rowName(const char* name) { return std::string(name, strnlen(name, REPLAY_NAME)); }

// The name as a file name shows it: without the spaces and underscores the closed name entry
// leaves at its end.
static std::string shownName(const char* name) {
  std::string s = rowName(name);
  while (!s.empty() && (s.back() == ' ' || s.back() == '_')) s.pop_back();
  return s;
}

void ReplayStore_shownName(const char* name, char* out, size_t outSize) {
  std::snprintf(out, outSize, "%s", shownName(name).c_str());
}

static std::string timePrefix(int32_t hundredths) {
  char time[16];
  std::snprintf(time, sizeof time, "%0*d_", TIME_DIGITS, (int)hundredths);
  return time;
}

// "0004567_NAME_": the start of the names of the row's replay files.
static std::string rowPrefix(int32_t hundredths, const char* name) {
  return timePrefix(hundredths) + escaped(shownName(name)) + "_";
}

// The same as games before 1.2 named them: the whole name escaped ("BOT%20").
static std::string oldRowPrefix(int32_t hundredths, const char* name) {
  return timePrefix(hundredths) + escaped(rowName(name)) + "_";
}

void ReplayStore_fileName(int32_t hundredths, const char* name, uint32_t hash, char* out,
                          size_t outSize) {
  std::snprintf(out, outSize, "%s%08x%s", rowPrefix(hundredths, name).c_str(), hash, kSuffix);
}

static bool sameName(const char* a, const char* b) { return std::strncmp(a, b, REPLAY_NAME) == 0; }

static bool isHex(const std::string& s, size_t at, size_t n) {
  for (size_t i = at; i < at + n; i++)
    if (!std::isxdigit((unsigned char)s[i]) || std::isupper((unsigned char)s[i])) return false;
  return true;
}

// "0004567_NAME_0123abcd.wzr"
static bool isReplayName(const std::string& n) {
  const size_t suffix = std::strlen(kSuffix);
  if (n.size() < TIME_DIGITS + 2 + HASH_DIGITS + suffix) return false;
  if (n.compare(n.size() - suffix, suffix, kSuffix) != 0) return false;
  for (int i = 0; i < TIME_DIGITS; i++)
    if (!std::isdigit((unsigned char)n[i])) return false;
  const size_t hashAt = n.size() - suffix - HASH_DIGITS;
  return n[TIME_DIGITS] == '_' && n[hashAt - 1] == '_' && isHex(n, hashAt, HASH_DIGITS);
}

// A replay that waits to be written: "pending_" and a replay's name.
static bool isPendingName(const std::string& n) {
  const size_t p = std::strlen(kPending);
  return n.compare(0, p, kPending) == 0 && isReplayName(n.substr(p));
}

// A temporary file of a replay (or a pending copy) being written: the name, a dot and six
// letters or digits.
static bool isTempName(const std::string& n) {
  if (n.size() < 8 || n[n.size() - 7] != '.') return false;
  for (size_t i = n.size() - 6; i < n.size(); i++)
    if (!std::isalnum((unsigned char)n[i])) return false;
  const std::string base = n.substr(0, n.size() - 7);
  return isReplayName(base) || isPendingName(base);
}

static std::string inFolder(const std::string& name) { return std::string(REPLAY_FOLDER) + "/" + name; }

// ---- the folder

// What the folder holds of ours. Only regular files count as replays: anything else named
// like one (a FIFO, a folder) is neither read, nor claimed, nor removed.
struct Listing {
  std::vector<std::string> replays, temps, pendings;
};

static void collect(const char* name, void* context) {
  Listing* l = (Listing*)context;
  const bool replay = isReplayName(name), temp = !replay && isTempName(name),
             pendingCopy = !replay && !temp && isPendingName(name);
  if (!replay && !temp && !pendingCopy) return;
  FileInfo info;
  if (File_look(inFolder(name).c_str(), &info) != 0 || info.kind != FILE_KIND_REGULAR) return;
  (replay ? l->replays : temp ? l->temps : l->pendings).push_back(name);
}

static Listing listFolder() {
  Listing l;
  File_list(REPLAY_FOLDER, collect, &l);
  std::sort(l.replays.begin(), l.replays.end());
  std::sort(l.pendings.begin(), l.pendings.end());
  return l;
}

// Whether replay file `file` is named for the row (time, name): as this game names it, or as
// older games did.
static bool namedFor(const std::string& file, int32_t time, const char* name) {
  const size_t rest = HASH_DIGITS + std::strlen(kSuffix);
  for (const std::string& prefix : {rowPrefix(time, name), oldRowPrefix(time, name)}) {
    // The name must end where the prefix does: "BO_" is no prefix of "BOT_...".
    if (file.size() == prefix.size() + rest && file.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

// The file each row of the table claims ("" for none), from the sorted list of replays.
static void claimsOf(const TopTimeList& table, const std::vector<std::string>& replays,
                     std::string claims[TOPTIME_ROWS]) {
  std::vector<bool> taken(replays.size(), false);
  for (int r = 0; r < TOPTIME_ROWS; r++) {
    claims[r].clear();
    if (table.times[r] < 0 || table.times[r] >= TOPTIME_EMPTY) continue;
    for (size_t f = 0; f < replays.size(); f++) {
      if (taken[f] || !namedFor(replays[f], table.times[r], table.names[r])) continue;
      taken[f] = true;
      claims[r] = replays[f];
      break;
    }
  }
}

// Takes the folder's lock (its file "lock", made when missing). 0 when held.
static int lockFolder(FileHandle** lock) {
  *lock = nullptr;
  const std::string path = inFolder("lock");
  int e = File_create(path.c_str(), "", 0);
  if (e != 0 && e != FILE_ERROR_EXISTS) return e;
  if ((e = File_open(path.c_str(), 1, 0, lock)) != 0) return e;
  FileInfo info;
  if ((e = File_info(*lock, &info)) == 0 && (info.kind != FILE_KIND_REGULAR || !info.mine))
    e = FILE_ERROR_EXISTS;
  if (e == 0) e = File_lock(*lock, LOCK_WAIT_MS);
  if (e != 0) {
    File_close(*lock);
    *lock = nullptr;
  }
  return e;
}

static uint32_t contentHash(const std::vector<uint8_t>& bytes) {
  uint32_t h = 2166136261u;
  for (uint8_t b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

// ---- replays waiting to be written

// A replay whose row went into the file and that is not written yet: its bytes (made once, so
// that its name, which holds their hash, stays), its row, and the name of its pending copy in
// the folder ("" while there is none).
struct Unwritten {
  std::vector<uint8_t> bytes;
  std::string file;
  int32_t time;
  char name[TOPTIME_NAME];
  std::string copy;
};
static std::vector<Unwritten> unwritten;

static Unwritten unwrittenOf(std::vector<uint8_t> bytes, int32_t time, const char* name) {
  Unwritten u;
  u.bytes = std::move(bytes);
  u.time = time;
  std::memcpy(u.name, name, TOPTIME_NAME);
  char file[160];
  ReplayStore_fileName(time, name, contentHash(u.bytes), file, sizeof file);
  u.file = file;
  return u;
}

// The replay of a finished game whose row (time, name) was saved.
static Unwritten replayOf(const Tape& tape, const char* name) {
  ReplayHeader header{};
  std::snprintf(header.identity, sizeof header.identity, "%s", Replay_identity());
  header.rules = GAME_RULES_VERSION;
  std::memcpy(header.name, name, REPLAY_NAME);
  header.recordedAt = (int64_t)std::time(nullptr);
  std::vector<uint8_t> bytes;
  ReplayFile_encode(tape, header, &bytes);
  return unwrittenOf(std::move(bytes), tape.hundredths, name);
}

// "Replay not saved yet: WHERE (WHY); it is written at the next save[, kept in COPY meanwhile]".
static void tellNotYet(const Unwritten& u, const std::string& where, int error) {
  char text[700];
  std::snprintf(text, sizeof text, "Replay not saved yet: %s (%s); it is written at the next save%s%s",
                where.c_str(), File_errorText(error), u.copy.empty() ? "" : ", kept in ",
                u.copy.empty() ? "" : inFolder(u.copy).c_str());
  Sys_message(text);
}

// A pending copy of `u` in the folder, so that a game that ends before it can be written
// leaves it for the next one.
static void keepCopy(Unwritten* u) {
  if (!u->copy.empty()) return;
  const std::string copy = kPending + u->file;
  const std::string path = inFolder(copy);
  const int e = File_create(path.c_str(), u->bytes.data(), u->bytes.size());
  FileInfo info;
  if (e == 0 || (e == FILE_ERROR_EXISTS && File_look(path.c_str(), &info) == 0 && info.kind == FILE_KIND_REGULAR))
    u->copy = copy;
}

static bool readWhole(const char* path, std::vector<uint8_t>* bytes, char* why, size_t whySize);

// Pending copies in the folder that no replay of this game's list stands for (another game's,
// or this game's from an earlier run) join the list.
static void takeUpCopies(const std::vector<std::string>& copies) {
  for (const std::string& copy : copies) {
    if (std::any_of(unwritten.begin(), unwritten.end(), [&](const Unwritten& u) { return u.copy == copy; }))
      continue;
    std::vector<uint8_t> bytes;
    Tape tape;
    ReplayHeader header;
    char why[300];
    if (!readWhole(inFolder(copy).c_str(), &bytes, why, sizeof why)) continue;
    if (!ReplayFile_decode(bytes.data(), bytes.size(), &tape, &header, why, sizeof why)) {
      File_remove(inFolder(copy).c_str());  // a damaged copy is no replay
      continue;
    }
    Unwritten u = unwrittenOf(std::move(bytes), tape.hundredths, header.name);
    if (std::any_of(unwritten.begin(), unwritten.end(), [&](const Unwritten& w) { return w.file == u.file; }))
      continue;
    u.copy = copy;
    unwritten.push_back(std::move(u));
  }
}

// Under the folder's lock: writes every waiting replay whose row the file holds now and no
// replay claims yet, forgets those whose rows are gone, then removes every replay no row of
// the file claims and what a game stopped while writing left. Nothing is removed when the
// file cannot be read.
static void settle() {
  // The folder first: a pending copy appears only after its row was saved, so the table read
  // next has the row of every copy listed here (unless it has left the table since).
  Listing l = listFolder();
  TopTimeList table;
  if (!TopTimeList_stored(&table)) {
    for (Unwritten& u : unwritten) keepCopy(&u);
    return;
  }
  takeUpCopies(l.pendings);
  std::string claims[TOPTIME_ROWS];
  claimsOf(table, l.replays, claims);
  for (size_t i = 0; i < unwritten.size();) {
    Unwritten& u = unwritten[i];
    int r = 0;
    while (r < TOPTIME_ROWS &&
           (!claims[r].empty() || table.times[r] != u.time || !sameName(table.names[r], u.name)))
      r++;
    bool done = true;
    if (r < TOPTIME_ROWS) {
      const std::string path = inFolder(u.file);
      const int e = File_create(path.c_str(), u.bytes.data(), u.bytes.size());
      FileInfo info;
      if (e == 0 || (e == FILE_ERROR_EXISTS && File_look(path.c_str(), &info) == 0 &&
                     info.kind == FILE_KIND_REGULAR)) {
        claims[r] = u.file;  // written, or there already (its name holds the hash of its bytes)
      } else if (e == FILE_ERROR_EXISTS) {
        // Something else took the replay's very name: told, and the row goes without a replay.
        char text[400];
        std::snprintf(text, sizeof text, "Replay not saved: %s is there and is not a regular file",
                      path.c_str());
        Sys_message(text);
      } else {
        done = false;
        keepCopy(&u);
        tellNotYet(u, path, e);
      }
    }
    if (done) {
      if (!u.copy.empty()) File_remove(inFolder(u.copy).c_str());
      unwritten.erase(unwritten.begin() + (long)i);
    } else {
      i++;
    }
  }
  l = listFolder();
  claimsOf(table, l.replays, claims);
  for (const std::string& name : l.replays)
    if (std::find(claims, claims + TOPTIME_ROWS, name) == claims + TOPTIME_ROWS)
      File_remove(inFolder(name).c_str());
  for (const std::string& name : l.temps) File_remove(inFolder(name).c_str());
}

void ReplayStore_forget() { unwritten.clear(); }

void ReplayStore_save(std::vector<std::unique_ptr<Tape>>* pending) {
  // A game that entered nothing and has no replay waiting leaves the table and the folder alone.
  if (!TopTimeList_unsaved() && pending->empty() && unwritten.empty()) {
    TopTimeList_save();  // tells, once, what keeps the table from being saved
    return;
  }
  // The rows this save puts into the file, as they are now.
  struct Row {
    int32_t time;
    char name[TOPTIME_NAME];
  };
  std::vector<Row> fresh;
  for (int r = 0; r < TOPTIME_ROWS; r++) {
    if (!topTimeNew[r]) continue;
    Row row{topTimeList.times[r], {}};
    std::memcpy(row.name, topTimeList.names[r], TOPTIME_NAME);
    fresh.push_back(row);
  }
  // In a browser, the other pages wait until the folder is stored again (the table's own save
  // tells when they keep this one out).
  const bool stored = File_beginStore() == 0;
  // The folder is made only for a replay to write; one that exists is kept in step.
  FileInfo info;
  int folderError = FILE_ERROR_MISSING;
  if (!pending->empty() || !unwritten.empty() || File_look(REPLAY_FOLDER, &info) == 0)
    folderError = File_makeFolder(REPLAY_FOLDER);
  FileHandle* lock = nullptr;
  if (folderError == 0) folderError = lockFolder(&lock);

  TopTimeList_save();

  // Saved: no row is new any more. Each tape belongs to a row it entered; a tape whose row fell
  // off the table before it was saved goes.
  bool saved = true;
  for (int r = 0; r < TOPTIME_ROWS; r++) saved = saved && !topTimeNew[r];
  if (saved) {
    std::vector<bool> used(fresh.size(), false);
    for (const auto& tape : *pending) {
      for (size_t f = 0; f < fresh.size(); f++) {
        if (used[f] || fresh[f].time != tape->hundredths) continue;
        used[f] = true;
        unwritten.push_back(replayOf(*tape, fresh[f].name));
        break;
      }
    }
    pending->clear();
  }
  if (lock) {
    settle();
    File_close(lock);
  } else if (folderError != FILE_ERROR_MISSING || !unwritten.empty()) {
    const std::string where = folderError == FILE_ERROR_BUSY ? inFolder("lock") : std::string(REPLAY_FOLDER);
    for (Unwritten& u : unwritten) {
      if (folderError == FILE_ERROR_BUSY) keepCopy(&u);
      tellNotYet(u, where, folderError);
    }
  }
  if (stored) File_endStore(1);
}

// ---- reading

static bool readWhole(const char* path, std::vector<uint8_t>* bytes, char* why, size_t whySize) {
  FileHandle* file = nullptr;
  int e = File_open(path, 0, 1, &file);
  if (e != 0) {
    std::snprintf(why, whySize, "cannot be read (%s)", File_errorText(e));
    return false;
  }
  FileInfo info;
  e = File_info(file, &info);
  if (e == 0 && info.kind != FILE_KIND_REGULAR) {
    File_close(file);
    std::snprintf(why, whySize, "is not a regular file");
    return false;
  }
  if (e == 0 && (info.size < 0 || (uint64_t)info.size > REPLAY_FILE_MAX)) {
    File_close(file);
    std::snprintf(why, whySize, "is not a Walzenritt replay");
    return false;
  }
  size_t got = 0;
  if (e == 0) {
    bytes->resize((size_t)info.size + 1);  // one more: a file that grew shows as too long
    e = File_read(file, 0, bytes->data(), bytes->size(), &got);
    bytes->resize(got);
  }
  File_close(file);
  if (e != 0) {
    std::snprintf(why, whySize, "cannot be read (%s)", File_errorText(e));
    return false;
  }
  return true;
}

bool ReplayStore_readFile(const char* path, Tape* tape, ReplayHeader* header, char* why,
                          size_t whySize) {
  std::vector<uint8_t> bytes;
  if (!readWhole(path, &bytes, why, whySize)) return false;
  return ReplayFile_decode(bytes.data(), bytes.size(), tape, header, why, whySize);
}

// The path of row `row`'s replay, "" for none.
static std::string rowFile(int row) {
  if (row < 0 || row >= TOPTIME_ROWS) return "";
  std::string claims[TOPTIME_ROWS];
  claimsOf(topTimeList, listFolder().replays, claims);
  return claims[row].empty() ? "" : inFolder(claims[row]);
}

bool ReplayStore_load(int row, Tape* tape, ReplayHeader* header, char* why, size_t whySize) {
  why[0] = '\0';
  const std::string path = rowFile(row);
  if (path.empty()) return false;
  char reason[300];
  if (!ReplayStore_readFile(path.c_str(), tape, header, reason, sizeof reason)) {
    std::snprintf(why, whySize, "The replay %s %s.", path.c_str(), reason);
    return false;
  }
  if (tape->hundredths != topTimeList.times[row] || !sameName(header->name, topTimeList.names[row])) {
    std::snprintf(why, whySize, "The replay %s is not the one of row %d.", path.c_str(), row + 1);
    return false;
  }
  return true;
}

bool ReplayStore_export(int row, const char* folder, char* written, size_t writtenSize, char* why,
                        size_t whySize) {
  TopTimeList_load();
  const std::string path = rowFile(row);
  if (path.empty()) {
    std::snprintf(why, whySize, "row %d of the best times has no replay", row + 1);
    return false;
  }
  std::vector<uint8_t> bytes;
  char reason[300];
  Tape tape;
  ReplayHeader header;
  if (!readWhole(path.c_str(), &bytes, reason, sizeof reason) ||
      !ReplayFile_decode(bytes.data(), bytes.size(), &tape, &header, reason, sizeof reason)) {
    std::snprintf(why, whySize, "the replay %s %s", path.c_str(), reason);
    return false;
  }
  const time_t at = (time_t)header.recordedAt;
  char date[32] = "unknown-date";
  if (const struct tm* local = std::localtime(&at)) std::strftime(date, sizeof date, "%Y-%m-%d_%H-%M-%S", local);
  std::snprintf(written, writtenSize, "%s/walzenritt_%s_%d.%02ds_%s%s", folder, date,
                (int)(tape.hundredths / 100), (int)(tape.hundredths % 100),
                escaped(shownName(header.name)).c_str(), kSuffix);
  const int e = File_create(written, bytes.data(), bytes.size());
  if (e != 0) {
    std::snprintf(why, whySize, "%s not written (%s)", written,
                  e == FILE_ERROR_EXISTS ? "a file of that name is there" : File_errorText(e));
    return false;
  }
  return true;
}
