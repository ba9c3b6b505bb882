// replay_store.cpp -- the replays of the best times, one file per row in toptimelist.replays/
//
// The best-times file stays 140 bytes, so a row finds its replay by name: the file's name
// starts with the row's time and name. Rows alike (the same time and name twice) take the
// files of their time and name in the order of the names. Every save of the table runs under
// a lock of the folder's own, held from before the table is written until the folder matches
// it: a game writes the replays of the rows it saved, then removes every replay no row of the
// file claims. Two games saving at once take turns, so neither removes the other's replay.
// Files are written as the table's new file is: whole under a temporary name, then named.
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
enum { LOCK_WAIT_MS = 3000, HASH_DIGITS = 8, TIME_DIGITS = 7 };

// ---- names

static std::string escapedName(const char* name) {
  std::string out;
  for (int i = 0; i < REPLAY_NAME && name[i]; i++) {
    const uint8_t c = (uint8_t)name[i];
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

static std::string rowPrefix(int32_t hundredths, const char* name) {
  char time[16];
  std::snprintf(time, sizeof time, "%0*d_", TIME_DIGITS, (int)hundredths);
  return time + escapedName(name) + "_";
}

void ReplayStore_fileName(int32_t hundredths, const char* name, uint32_t hash, char* out,
                          size_t outSize) {
  std::snprintf(out, outSize, "%s%08x%s", rowPrefix(hundredths, name).c_str(), hash, kSuffix);
}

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

// A temporary file of a replay being written: the name, a dot and six letters or digits.
static bool isTempName(const std::string& n) {
  if (n.size() < 8 || n[n.size() - 7] != '.') return false;
  for (size_t i = n.size() - 6; i < n.size(); i++)
    if (!std::isalnum((unsigned char)n[i])) return false;
  return isReplayName(n.substr(0, n.size() - 7));
}

static std::string inFolder(const std::string& name) { return std::string(REPLAY_FOLDER) + "/" + name; }

// ---- the folder

struct Listing {
  std::vector<std::string> replays, temps;
};

static void collect(const char* name, void* context) {
  Listing* l = (Listing*)context;
  if (isReplayName(name)) l->replays.push_back(name);
  else if (isTempName(name)) l->temps.push_back(name);
}

static Listing listFolder() {
  Listing l;
  File_list(REPLAY_FOLDER, collect, &l);
  std::sort(l.replays.begin(), l.replays.end());
  return l;
}

// The file each row of the table claims ("" for none), from the sorted list of replays.
static void claimsOf(const TopTimeList& table, const std::vector<std::string>& replays,
                     std::string claims[TOPTIME_ROWS]) {
  std::vector<bool> taken(replays.size(), false);
  for (int r = 0; r < TOPTIME_ROWS; r++) {
    claims[r].clear();
    if (table.times[r] < 0 || table.times[r] >= TOPTIME_EMPTY) continue;
    const std::string prefix = rowPrefix(table.times[r], table.names[r]);
    for (size_t f = 0; f < replays.size(); f++) {
      if (taken[f] || replays[f].compare(0, prefix.size(), prefix) != 0) continue;
      // The name must end where the prefix does: "BO_" is no prefix of "BOT_...".
      if (replays[f].size() != prefix.size() + HASH_DIGITS + std::strlen(kSuffix)) continue;
      taken[f] = true;
      claims[r] = replays[f];
      break;
    }
  }
}

static void tell(const char* what, int error) {
  char text[400];
  std::snprintf(text, sizeof text, "Replay not saved: %s (%s)", what, File_errorText(error));
  Sys_message(text);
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

// Writes a tape as the replay of the row (time, name). False after telling why not.
static bool writeReplay(const Tape& tape, const char* name) {
  ReplayHeader header{};
  std::snprintf(header.identity, sizeof header.identity, "%s", Replay_identity());
  header.rules = GAME_RULES_VERSION;
  std::memcpy(header.name, name, REPLAY_NAME);
  header.recordedAt = (int64_t)std::time(nullptr);
  std::vector<uint8_t> bytes;
  ReplayFile_encode(tape, header, &bytes);
  char file[128];
  ReplayStore_fileName(tape.hundredths, name, contentHash(bytes), file, sizeof file);
  const std::string path = inFolder(file);
  const int e = File_create(path.c_str(), bytes.data(), bytes.size());
  if (e != 0 && e != FILE_ERROR_EXISTS) {
    tell(path.c_str(), e);
    return false;
  }
  return true;
}

void ReplayStore_save(std::vector<std::unique_ptr<Tape>>* pending) {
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
  // The folder is made only for a replay to write; one that exists is kept in step.
  FileInfo info;
  int folderError = 0;
  if (!pending->empty() || File_look(REPLAY_FOLDER, &info) == 0) folderError = File_makeFolder(REPLAY_FOLDER);
  else folderError = FILE_ERROR_MISSING;
  FileHandle* lock = nullptr;
  if (folderError == 0) folderError = lockFolder(&lock);
  if (folderError != 0 && folderError != FILE_ERROR_MISSING && !pending->empty())
    tell(REPLAY_FOLDER, folderError);

  TopTimeList_save();

  bool saved = true;  // the save leaves no row new when the file holds the table
  for (int r = 0; r < TOPTIME_ROWS; r++) saved = saved && !topTimeNew[r];
  if (lock && saved) {
    // Each tape goes to a row it entered that no replay claims yet.
    std::string claims[TOPTIME_ROWS];
    claimsOf(topTimeList, listFolder().replays, claims);
    bool given[TOPTIME_ROWS] = {};
    for (const auto& tape : *pending) {
      for (const Row& f : fresh) {
        if (f.time != tape->hundredths) continue;
        int r = 0;
        while (r < TOPTIME_ROWS && (given[r] || !claims[r].empty() || topTimeList.times[r] != f.time ||
                                    std::memcmp(topTimeList.names[r], f.name, TOPTIME_NAME) != 0))
          r++;
        if (r == TOPTIME_ROWS) continue;
        given[r] = true;
        writeReplay(*tape, topTimeList.names[r]);
        break;
      }
    }
    // Every replay no row claims goes, and what a game stopped while writing left.
    const Listing l = listFolder();
    claimsOf(topTimeList, l.replays, claims);
    for (const std::string& name : l.replays)
      if (std::find(claims, claims + TOPTIME_ROWS, name) == claims + TOPTIME_ROWS)
        File_remove(inFolder(name).c_str());
    for (const std::string& name : l.temps) File_remove(inFolder(name).c_str());
    File_afterSave();
  }
  // A tape whose row is in the file (with its replay, or none could be written) or fell off
  // the table is done; only a save that did not happen keeps them for the next one.
  if (saved) pending->clear();
  if (lock) File_close(lock);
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
  if (tape->hundredths != topTimeList.times[row] ||
      std::memcmp(header->name, topTimeList.names[row], REPLAY_NAME) != 0) {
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
                escapedName(header.name).c_str(), kSuffix);
  const int e = File_create(written, bytes.data(), bytes.size());
  if (e != 0) {
    std::snprintf(why, whySize, "%s not written (%s)", written,
                  e == FILE_ERROR_EXISTS ? "a file of that name is there" : File_errorText(e));
    return false;
  }
  return true;
}
