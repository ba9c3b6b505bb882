// board.cpp -- the world board from the game's side: the outbox, the player key, the world's
// table on the best-times screen and the command line's board options
//
// A finished game whose time entered the best times goes, once its name entry closed, into
// the outbox (a folder in the data folder) as its replay file, written whole and then named.
// One file at a time is sent from there; it leaves only when the board took it or refused it
// for good. Its name keeps how often it failed and when to try again, so a restart goes on
// where the last run stopped.
#include "app/board.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "app/game.h"
#include "besttimes/toptimelist.h"
#include "game/rules.h"
#include "gfx/text.h"
#include "input/input.h"
#include "platform/file.h"
#include "platform/net.h"
#include "replays/replay_file.h"
#include "replays/replay_store.h"

using nlohmann::json;

// Timeouts and waits in milliseconds (_MS) or seconds (_S): upload and read limits, the retry
// waits Board_judge uses, how often the outbox is listed again, how long a shown world table
// counts as fresh, and how long a run's verdict is awaited.
enum : uint32_t {
  SEND_TIMEOUT_MS = 20000, READ_TIMEOUT_MS = 10000,
  FIRST_WAIT_S = 30, LONGEST_WAIT_S = 3600, LONGEST_RETRY_AFTER_S = 86400,
  RELIST_MS = 60000, VIEW_FRESH_MS = 10000, RANK_GIVE_UP_MS = 120000,
};
static const char* const kOutbox = "outbox";

// The network's waits run on the real clock, whatever clock the game's passes are given.
static uint32_t netNow() {
  using namespace std::chrono;
  // Truncated to 32 bits, so it wraps; every comparison against it takes the unsigned or signed
  // difference of two values rather than comparing them directly.
  return (uint32_t)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
static const char* const kKeyFile = "board.key";
static const char* const kSentFile = "board.sent";

// ------------------------------------------------------------------ the outbox's rules

BoardJudgement Board_judge(int status, bool hasId, uint32_t retryAfter, int attempts) {
  // A 200 or 202 counts as sent only when the body also carried a usable run id; without one it
  // falls through to a retry.
  if ((status == 200 || status == 202) && hasId) return {BOARD_SENT, 0};
  if (status == 400 || status == 409 || status == 413 || status == 422) return {BOARD_REFUSED, 0};
  uint32_t wait = FIRST_WAIT_S;
  // The wait doubles once per earlier failed try, and the loop stops once it reaches the hour, so
  // a large count cannot overflow. Example: attempts 0 gives 30 s, 2 gives 120 s, and 7 stops at
  // 3840 s, which the next line cuts to 3600.
  for (int i = 0; i < attempts && wait < LONGEST_WAIT_S; i++) wait *= 2;
  wait = std::min<uint32_t>(wait, LONGEST_WAIT_S);
  // Only 429 and 503 honour Retry-After, and only when it is longer than the computed wait.
  // Example: a 429 with Retry-After 600 on the first try waits 600 s instead of 30 s; a
  // Retry-After of 100000 is cut to 86400.
  if ((status == 429 || status == 503) && retryAfter > wait)
    wait = std::min<uint32_t>(retryAfter, LONGEST_RETRY_AFTER_S);
  return {BOARD_RETRY, wait};
}

// Example: stem "abc", 2 attempts and nextTry 500 give "abc~2~500.wzr", which Outbox_parseName
// reads back to the same fields.
std::string Outbox_fileName(const OutboxEntry& e) {
  return e.stem + "~" + std::to_string(e.attempts) + "~" + std::to_string(e.nextTry) + ".wzr";
}

static bool digits(const std::string& s) {
  // At most 18 digits, so std::stoll in Outbox_parseName cannot go out of range; an empty string
  // is rejected.
  return !s.empty() && s.size() <= 18 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The two '~' are found from the right. Because the stem may hold only letters, digits, '-' and
// '_', a stem containing '~' never parses. Names that do not parse are left out of the queue, not
// deleted.
bool Outbox_parseName(const std::string& name, OutboxEntry* e) {
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".wzr") != 0) return false;
  const std::string base = name.substr(0, name.size() - 4);
  const size_t b = base.rfind('~');
  // b == 0 means nothing comes before the last '~'. a == 0 means the stem would be empty.
  if (b == std::string::npos || b == 0) return false;
  const size_t a = base.rfind('~', b - 1);
  if (a == std::string::npos || a == 0) return false;
  const std::string stem = base.substr(0, a), tries = base.substr(a + 1, b - a - 1), next = base.substr(b + 1);
  // The attempt count is held to six digits so std::stoi fits it into an int.
  if (!digits(tries) || !digits(next) || tries.size() > 6) return false;
  for (char c : stem)
    if (!std::isalnum((unsigned char)c) && c != '-' && c != '_') return false;
  e->stem = stem;
  e->attempts = std::stoi(tries);
  e->nextTry = std::stoll(next);
  return true;
}

// ------------------------------------------------------------------ state

static std::string boardUrl;
// True only when submitting was asked for and a board address is known.
static bool submitOn = false;
static std::string folder;  // the data folder, "" until asked for
static std::string key;     // the player key, "" until read or made

// A file is erased from this list while it is being sent, and put back under its new name if it
// must be retried.
static std::vector<OutboxEntry> queue;  // the outbox as last listed
// False forces the next sendNext to list the outbox folder again.
static bool listed = false;
static uint32_t listedAt = 0;
// Nonzero while an upload is in flight. `sending` is the entry being uploaded, already taken out
// of `queue`.
static NetId sendId = 0;
static OutboxEntry sending;
// Only answers for this stem change `note`. Answers for older runs in the outbox change it only
// when they are refused.
static std::string currentStem;  // the run whose entry closed last in this game
static std::string note;         // one line under the local table about it, "" none
// Compared by signed difference with netNow(), so the 32-bit wrap does not block sending.
static uint32_t keyRetryAt = 0;  // the key could not be made: not before this tick

static NetId rankId = 0;
static std::string rankRun;  // the run whose verdict is awaited, "" none
// rankAt is when the next verdict request may start. rankWait is the delay after that, doubling
// from 500 ms to 8000 ms. rankSince is when waiting began, used for the two-minute limit.
static uint32_t rankAt = 0, rankWait = 0, rankSince = 0;

struct WorldRow {
  int rank = 0;
  std::string name, id;
  int32_t hundredths = 0;
};
enum ViewState { VIEW_NONE, VIEW_LOADING, VIEW_SHOWN, VIEW_FAILED };
// True while the best-times screen shows the world's table instead of the local one.
static bool worldView = false;
static int viewState = VIEW_NONE;
static NetId viewId = 0;
// `top` holds the board's first rows. `around` holds the rows near the player that the board
// returned.
static std::vector<WorldRow> top, around;
static std::string viewWhy, viewTime;
static uint32_t viewAt = 0;

void Board_configure(const std::string& url, bool submit) {
  // Trailing slashes are stripped so that api() joins paths starting with "/" with exactly one
  // slash.
  boardUrl = url.empty() ? Net_pageBoard() : url;  // a browser's page may name one
  while (!boardUrl.empty() && boardUrl.back() == '/') boardUrl.pop_back();
  submitOn = submit && !boardUrl.empty();
  // The board may have changed, so the outbox is listed again before the next send.
  listed = false;
}

static std::string api(const std::string& path) { return boardUrl + path; }

// A change of the board's files: in a browser the site's storage is taken before it and
// written after it (other pages of the site save too); a desktop has nothing to do.
struct StoreChange {
  // The destructor writes the store back only if taking it succeeded (0). Everything done between
  // construction and the end of the enclosing scope falls inside the change.
  bool held = File_beginStore() == 0;
  ~StoreChange() {
    if (held) File_endStore(1);
  }
};

// Caches the data folder once it is known. While it is empty, each call asks again, but the reason
// is printed only the first time.
static bool haveFolder() {
  if (!folder.empty()) return true;
  std::string why;
  folder = Net_dataFolder(&why);
  static bool told = false;
  if (folder.empty() && !told) std::fprintf(stderr, "Walzenritt: world board: no data folder: %s\n", why.c_str());
  told = told || folder.empty();
  return !folder.empty();
}

static std::string inData(const std::string& name) { return folder + "/" + name; }
static std::string inOutbox(const std::string& name) { return folder + "/" + kOutbox + "/" + name; }

// Reads the whole file. Returns false when it cannot be opened or a read error occurs; an empty
// file gives true with no bytes.
static bool readFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Exactly 64 lowercase hex digits; uppercase letters make a key invalid.
static bool validKey(const std::string& k) {
  return k.size() == 64 && std::all_of(k.begin(), k.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The key as kept, or a new one when `make` (256 bits from the system, 64 hex digits).
static bool loadKey(bool make) {
  // A key already in memory is reused without reading the file again.
  if (!key.empty()) return true;
  if (!haveFolder()) return false;
  std::string text;
  // An existing key file is never replaced, even when `make` is set. A damaged one stops sending
  // rather than giving the player a second identity.
  if (readFile(inData(kKeyFile), &text)) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!validKey(text)) {
      static bool told = false;
      if (!told)
        std::fprintf(stderr, "Walzenritt: world board: the player key %s is damaged; nothing is sent\n",
                     inData(kKeyFile).c_str());
      told = true;
      return false;
    }
    key = text;
    Net_tellPage(key);
    return true;
  }
  if (!make) return false;
  uint8_t bits[32];
  if (!Net_random(bits, sizeof bits)) {
    std::fprintf(stderr, "Walzenritt: world board: no random numbers from the system\n");
    return false;
  }
  char hex[65];
  for (int i = 0; i < 32; i++) std::snprintf(hex + 2 * i, 3, "%02x", bits[i]);
  // The random bytes are cleared from the stack once they are turned into hex.
  std::memset(bits, 0, sizeof bits);
  std::string why;
  StoreChange change;
  // The key is written through Net_writePrivate, not a plain stream.
  if (!Net_writePrivate(inData(kKeyFile), std::string(hex, 64) + "\n", &why)) {
    std::fprintf(stderr, "Walzenritt: world board: the player key is not kept (%s)\n", why.c_str());
    return false;
  }
  // The key is held in memory only after it was kept on disk, so no upload uses a key that a
  // restart would lose.
  key.assign(hex, 64);
  Net_tellPage(key);
  return true;
}

// The ids of the runs this player sent, to find their own row on the board.
static std::vector<std::string> sentRuns() {
  // One run id per line; empty lines are skipped. A missing file gives an empty list.
  std::vector<std::string> ids;
  std::ifstream in(inData(kSentFile));
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) ids.push_back(line);
  return ids;
}

static void rememberSent(const std::string& id) {
  const std::vector<std::string> ids = sentRuns();
  // An id already listed is not appended a second time.
  if (std::find(ids.begin(), ids.end(), id) != ids.end()) return;
  StoreChange change;
  std::ofstream(inData(kSentFile), std::ios::app) << id << "\n";
}

// Text the bitmap font draws: capitals, digits, punctuation; at most `most` characters.
static std::string drawable(const std::string& s, size_t most) {
  std::string out;
  for (char c : s) {
    if (out.size() >= most) break;
    // Lowercase letters are raised to capitals first. Anything outside 0x20..0x5F then becomes
    // '?'. Example: "ab{" gives "AB?".
    c = (char)std::toupper((unsigned char)c);
    out += (c >= 0x20 && c < 0x60) ? c : '?';
  }
  return out;
}

static std::string answerWhy(const NetAnswer& a) {
  // Status 0 means no HTTP answer arrived, so the network error text is used.
  if (a.status == 0) return a.error.empty() ? "no answer" : a.error;
  // Parsing without exceptions yields a discarded value on bad JSON, which is not an object, so
  // the HTTP status is reported instead.
  const json j = json::parse(a.body, nullptr, false);
  if (j.is_object() && j.contains("reason") && j["reason"].is_string()) return j["reason"].get<std::string>();
  if (j.is_object() && j.contains("error") && j["error"].is_string()) return j["error"].get<std::string>();
  return "HTTP " + std::to_string(a.status);
}

static std::string runId(const NetAnswer& a) {
  const json j = json::parse(a.body, nullptr, false);
  if (!j.is_object() || !j.contains("id") || !j["id"].is_string()) return "";
  const std::string id = j["id"].get<std::string>();
  const bool plain = !id.empty() && id.size() <= 64 &&
                     std::all_of(id.begin(), id.end(), [](char c) { return std::isalnum((unsigned char)c); });
  // Ids that are not 1 to 64 letters or digits count as no id. Board_judge then treats the answer
  // as a retry, and the id never reaches a URL or the sent-runs file.
  return plain ? id : "";
}

// ------------------------------------------------------------------ the outbox

static void listOutbox() {
  queue.clear();
  // Marked listed even without a data folder, so the next attempt waits RELIST_MS like any other
  // listing.
  listed = true;
  listedAt = netNow();
  if (!haveFolder()) return;
  File_list((folder + "/" + kOutbox).c_str(),
            [](const char* name, void*) {
              OutboxEntry e;
              if (Outbox_parseName(name, &e)) queue.push_back(e);
            },
            nullptr);
}

void Board_entryClosed(int row) {
  // `row` must be a best-times row. Nothing is queued when submitting is off or there is no data
  // folder.
  if (!submitOn || row < 0 || row >= TOPTIME_ROWS || !haveFolder()) return;
  Tape tape;
  ReplayHeader header;
  char why[300];
  if (!ReplayStore_load(row, &tape, &header, why, sizeof why)) return;
  std::vector<uint8_t> bytes;
  ReplayFile_encode(tape, header, &bytes);
  StoreChange change;
  const int made = File_makeFolder((folder + "/" + kOutbox).c_str());
  // The four random bytes keep stems distinct when two runs close within the same second.
  uint8_t salt[4] = {0, 0, 0, 0};
  Net_random(salt, sizeof salt);
  char stem[64];
  std::snprintf(stem, sizeof stem, "%lld-%02x%02x%02x%02x", (long long)std::time(nullptr), salt[0], salt[1],
                salt[2], salt[3]);
  OutboxEntry e;
  e.stem = stem;
  const std::string path = inOutbox(Outbox_fileName(e));
  // When the folder could not be made, its error is reported and no file is created.
  const int written = made ? made : File_create(path.c_str(), bytes.data(), bytes.size());
  if (written) {
    note = "WORLD: NOT SENT (" + drawable(File_errorText(written), 40) + ")";
    std::fprintf(stderr, "Walzenritt: world board: the run is not put into %s (%s)\n", path.c_str(),
                 File_errorText(written));
    return;
  }
  // The new entry has 0 attempts and nextTry 0, so it is due at once and can be sent in the next
  // pass without waiting for a relisting.
  currentStem = stem;
  note = "WORLD ...";
  queue.push_back(e);
}

static void renameEntry(const OutboxEntry& from, const OutboxEntry& to) {
  StoreChange change;
  // The rename carries the new attempt count and next-try time in the file name, so a restarted
  // game resumes the same schedule.
  std::rename(inOutbox(Outbox_fileName(from)).c_str(), inOutbox(Outbox_fileName(to)).c_str());
}

static void startRank(const std::string& id) {
  rankRun = id;
  rankId = 0;
  // The first verdict request may start at once; later ones follow rankWait.
  rankSince = rankAt = netNow();
  // Start delay for pollRank's backoff: 500, 1000, 2000, 4000, then 8000 ms between requests.
  rankWait = 500;
}

// The upload of one replay file with the player's key.
static NetRequest runUpload(const std::string& bytes) {
  NetRequest r;
  r.method = NET_POST;
  r.url = api("/api/v1/runs");
  r.bearer = key;
  r.body.assign(bytes.begin(), bytes.end());
  r.timeoutMs = SEND_TIMEOUT_MS;
  return r;
}

// Starts at most one upload: the due entry with the earliest nextTry. nextTry is compared with
// Unix seconds, and the outbox is listed again every 60 s to pick up files other games added or
// removed.
static void sendNext() {
  const int64_t now = (int64_t)std::time(nullptr);
  if (!listed || (uint32_t)(netNow() - listedAt) > RELIST_MS) listOutbox();
  auto due = queue.end();
  for (auto it = queue.begin(); it != queue.end(); ++it)
    if (it->nextTry <= now && (due == queue.end() || it->nextTry < due->nextTry)) due = it;
  if (due == queue.end()) return;
  // After a failure to make the key, nothing is tried again until RELIST_MS has passed.
  if ((int32_t)(keyRetryAt - netNow()) > 0) return;
  if (!loadKey(true)) {
    keyRetryAt = netNow() + RELIST_MS;
    return;
  }
  std::string bytes;
  if (!readFile(inOutbox(Outbox_fileName(*due)), &bytes)) {
    queue.erase(due);  // gone (another game sent it) or unreadable: the next listing tells
    return;
  }
  const NetRequest r = runUpload(bytes);
  std::string why;
  sending = *due;
  // The entry is removed from the queue before the request starts, so it cannot be chosen a second
  // time while in flight.
  queue.erase(due);
  sendId = Net_start(r, &why);
  if (!sendId) {
    std::fprintf(stderr, "Walzenritt: world board: %s\n", why.c_str());
    OutboxEntry later = sending;
    later.attempts++;
    // A request that could not even start counts as a failed try with no answer. The wait uses the
    // count before this failure: a first failure waits 30 s.
    later.nextTry = now + Board_judge(0, false, 0, sending.attempts).waitSeconds;
    renameEntry(sending, later);
    queue.push_back(later);
  }
}

static void sendAnswered(const NetAnswer& a) {
  const std::string id = runId(a);
  // Example: a 503 without Retry-After on an entry that failed once gives a 60 s wait; the file is
  // renamed with 2 attempts.
  const BoardJudgement j = Board_judge(a.status, !id.empty(), a.retryAfter, sending.attempts);
  const bool current = sending.stem == currentStem;
  if (j.verdict == BOARD_RETRY) {
    OutboxEntry later = sending;
    later.attempts++;
    later.nextTry = (int64_t)std::time(nullptr) + j.waitSeconds;
    renameEntry(sending, later);
    queue.push_back(later);
    if (current) note = "WORLD: " + drawable(answerWhy(a), 30) + " - KEPT, SENT LATER";
    return;
  }
  {
    StoreChange change;
    // Both sent and refused runs leave the outbox; only retries are kept.
    File_remove(inOutbox(Outbox_fileName(sending)).c_str());
  }
  // A refusal replaces the note even when the refused run is not the current one.
  if (j.verdict == BOARD_REFUSED) {
    const std::string why = answerWhy(a);
    std::fprintf(stderr, "Walzenritt: world board: a run was refused: %s\n", why.c_str());
    note = "WORLD: REFUSED (" + drawable(why, 44) + ")";
    return;
  }
  // The id is remembered so ownRow can find the player's row on the board later.
  rememberSent(id);
  if (current) {
    note = "WORLD: VERIFYING ...";
    startRank(id);
  }
}

// ------------------------------------------------------------------ the run's verdict

static void pollRank() {
  if (rankRun.empty()) return;
  NetAnswer a;
  if (rankId) {
    if (!Net_poll(rankId, &a)) return;
    rankId = 0;
    const json j = json::parse(a.body, nullptr, false);
    const std::string status = j.is_object() && j.value("status", json()).is_string() ? j["status"].get<std::string>() : "";
    if (a.status == 200 && status == "verified") {
      const json rank = j.value("rank", json());
      // Example: {"status":"verified","rank":17} gives "WORLD RANK 17". A verified run without an
      // integer rank gives "WORLD: VERIFIED".
      note = rank.is_number_integer() ? "WORLD RANK " + std::to_string(rank.get<long>()) : "WORLD: VERIFIED";
      rankRun.clear();
      return;
    }
    if (a.status == 200 && status == "refused") {
      const json reason = j.value("reason", json());
      note = "WORLD: REFUSED (" + drawable(reason.is_string() ? reason.get<std::string>() : "", 44) + ")";
      rankRun.clear();
      return;
    }
    if ((uint32_t)(netNow() - rankSince) > RANK_GIVE_UP_MS) {
      note = "WORLD: SENT, NOT VERIFIED YET";
      rankRun.clear();
      return;
    }
    rankAt = netNow() + rankWait;
    // The delay doubles after each unfinished answer, up to 8000 ms.
    rankWait = std::min<uint32_t>(rankWait * 2, 8000);
    return;
  }
  if ((int32_t)(netNow() - rankAt) < 0) return;
  NetRequest r;
  r.url = api("/api/v1/runs/" + rankRun);
  r.timeoutMs = READ_TIMEOUT_MS;
  std::string why;
  rankId = Net_start(r, &why);
  // If the request cannot start, the wait for a verdict ends and the note stays as it was.
  if (!rankId) rankRun.clear();
}

// ------------------------------------------------------------------ the world's table

static bool readRows(const json& list, std::vector<WorldRow>* rows) {
  // One row without an integer rank or time rejects the whole list. Name and id are optional and
  // default to empty.
  rows->clear();
  if (!list.is_array()) return false;
  for (const json& r : list) {
    if (!r.is_object() || !r.value("rank", json()).is_number_integer() ||
        !r.value("time_hundredths", json()).is_number_integer())
      return false;
    WorldRow row;
    row.rank = r["rank"].get<int>();
    row.hundredths = r["time_hundredths"].get<int32_t>();
    if (r.value("name", json()).is_string()) row.name = r["name"].get<std::string>();
    if (r.value("id", json()).is_string()) row.id = r["id"].get<std::string>();
    rows->push_back(row);
  }
  return true;
}

// The board's answer as text: "" when it is read, else why not.
static std::string takeBoard(const NetAnswer& a) {
  if (a.status == 0) return a.error.empty() ? "no answer" : a.error;
  if (a.status != 200) return answerWhy(a);
  const json j = json::parse(a.body, nullptr, false);
  if (!j.is_object() || !readRows(j.value("rows", json()), &top)) return "the answer is no board";
  if (!readRows(j.value("around", json::array()), &around)) around.clear();
  return "";
}

static NetId startBoard() {
  NetRequest r;
  char path[96];
  // The rules version in the query asks only for times played under these rules.
  std::snprintf(path, sizeof path, "/api/v1/board?rules=%d&limit=10&around=me", (int)GAME_RULES_VERSION);
  r.url = api(path);
  // The key is sent only if one is already kept; looking at the board never makes a key.
  if (loadKey(false)) r.bearer = key;
  r.timeoutMs = READ_TIMEOUT_MS;
  std::string why;
  const NetId id = Net_start(r, &why);
  if (!id) viewWhy = why;
  return id;
}

static void pollView() {
  NetAnswer a;
  if (!viewId || !Net_poll(viewId, &a)) return;
  viewId = 0;
  viewWhy = takeBoard(a);
  viewState = viewWhy.empty() ? VIEW_SHOWN : VIEW_FAILED;
  viewAt = netNow();
  const std::time_t now = std::time(nullptr);
  char hhmm[16] = "";
  // The local time of loading, as HH:MM. It stays empty when localtime fails.
  if (const std::tm* t = std::localtime(&now)) std::strftime(hhmm, sizeof hhmm, "%H:%M", t);
  viewTime = hhmm;
}

static bool entryOpen() {
  // The name entry counts as open while both its row and its cursor are in range.
  return entryRow >= 0 && entryRow < TOPTIME_ROWS && entryCursor >= 0 && entryCursor < TOPTIME_ENTRY_LENGTH;
}

void Board_tableInput() {
  // Ignored during name entry, so the W key can be typed into the name.
  if (entryOpen() || !input.pressed[ACT_WORLD]) return;
  worldView = !worldView;
  if (!worldView) return;
  if (boardUrl.empty()) {
    viewState = VIEW_FAILED;
    viewWhy = "no board is set (board = URL in the settings)";
    return;
  }
  // A load already in flight, or a table shown less than 10 s ago, is not requested again.
  if (viewId || (viewState == VIEW_SHOWN && (uint32_t)(netNow() - viewAt) < VIEW_FRESH_MS)) return;
  viewId = startBoard();
  viewState = viewId ? VIEW_LOADING : VIEW_FAILED;
}

void Board_pass() {
  if (boardUrl.empty()) return;
  // A verdict told under the best times is told once: the next game to start takes it away.
  static int32_t lastState = Title;
  // The note is kept while a verdict is still awaited, so the rank can still appear.
  if (gameState == Playing && lastState != Playing && rankRun.empty()) note.clear();
  lastState = gameState;
  NetAnswer a;
  // The send's answer is handled before pollRank, so a just-accepted run starts its verdict
  // request in the same pass.
  if (sendId && Net_poll(sendId, &a)) {
    sendId = 0;
    sendAnswered(a);
  }
  pollRank();
  pollView();
  // A new upload starts only when none is in flight.
  if (!sendId && submitOn) sendNext();
}

// The bitmap font at half size (12 x 23 a character).
static void smallText(const std::string& text, int32_t x, int32_t y, Surface* target) {
  enum { W = 24, H = 46 };
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t c = (uint8_t)text[i];
    if (c < 0x20 || c >= 0x70) continue;
    const Rect source = {W * (c % 16), H * (c / 16 - 2), W * (c % 16) + W, H * (c / 16 - 2) + H};
    const int32_t at = x + W / 2 * (int32_t)i;
    const Rect dest = {at, y, at + W / 2, y + H / 2};
    Surface_blit(target, &dest, bmpText, &source, 1);
  }
}

static void rightText(const std::string& text, int32_t right, int32_t y, Surface* target) {
  // Each character takes 12 pixels. Example: "W: LOCAL" (8 characters) ending at 770 starts at
  // 674.
  smallText(text, right - 12 * (int32_t)text.size(), y, target);
}

static std::string seconds(int32_t hundredths) {
  char t[32];
  // Example: 1234 hundredths gives "12.34 SEK".
  std::snprintf(t, sizeof t, "%d.%02d SEK", hundredths / 100, hundredths % 100);
  return t;
}

static void drawRow(const WorldRow& row, int32_t y, bool mine, Surface* target) {
  if (mine) smallText(">", 14, y, target);
  smallText(std::to_string(row.rank) + ".", 30, y, target);
  smallText(drawable(row.name, 15), 100, y, target);
  rightText(seconds(row.hundredths), 744, y, target);
}

// Which row of `rows` is the player's: one of the runs they sent, else the middle of `around`.
static const WorldRow* ownRow() {
  const std::vector<std::string> mine = sentRuns();
  for (const WorldRow& r : around)
    if (std::find(mine.begin(), mine.end(), r.id) != mine.end()) return &r;
  if (around.empty()) return nullptr;
  // Up to two rows above the player's: from the third rank on there are two.
  if (around.front().rank >= 2) return around.size() > 2 ? &around[2] : nullptr;
  return around.size() == 1 ? &around[0] : nullptr;
}

static void drawWorld(Surface* target) {
  // The local table's background is drawn first, so the world's rows sit in the same frame.
  const Rect screen = {0, 0, 800, 600};
  Surface_blit(target, &screen, bmpTopTimeList, &screen, 0);
  if (viewState == VIEW_LOADING) {
    Text_bitmap("WORLD ...", 300, 290, 1, target);
    return;
  }
  if (viewState != VIEW_SHOWN) {
    Text_bitmap("WORLD", 340, 250, 1, target);
    smallText(drawable(viewWhy, 62), 30, 320, target);
    return;
  }
  smallText("WORLD " + viewTime, 340, 164, target);
  if (top.empty()) smallText("NO VERIFIED TIMES YET", 30, 300, target);
  const WorldRow* own = ownRow();
  bool ownShown = false;
  for (size_t i = 0; i < top.size() && i < 10; i++) {
    // The player's row is matched by rank, so a top-ten row with the same rank is marked with '>'.
    const bool mine = own && top[i].rank == own->rank;
    ownShown |= mine;
    drawRow(top[i], 203 + 23 * (int32_t)i, mine, target);
  }
  // A row outside the first ten is drawn alone below them, at the height the local note uses.
  if (own && !ownShown) drawRow(*own, 448, true, target);
}

const std::string& Board_note() { return note; }

void Board_drawTable(Surface* target) {
  // An open name entry always brings back the local table.
  if (entryOpen()) {
    worldView = false;
    return;
  }
  if (worldView) drawWorld(target);
  else if (!note.empty()) smallText(note, 30, 448, target);
  // The key, beside the screen's own lines, when there is a board to show.
  if (!boardUrl.empty()) rightText(worldView ? "W: LOCAL" : "W: WORLD", 770, 566, target);
}

// ------------------------------------------------------------------ the command line

static bool needBoard() {
  if (!boardUrl.empty()) return true;
  std::fprintf(stderr, "walzenritt: no world board is set (a line \"board = URL\" in the settings file)\n");
  return false;
}

int Board_submitFile(const char* path) {
  // Exit codes: 2 when no board is set, 1 for any failure or a verdict other than sent, 0 when the
  // board took the run. Net_wait blocks until the answer arrives.
  if (!needBoard()) return 2;
  std::string bytes;
  if (!readFile(path, &bytes)) {
    std::fprintf(stderr, "walzenritt: cannot read %s\n", path);
    return 1;
  }
  if (!loadKey(true)) return 1;
  const NetRequest r = runUpload(bytes);
  std::string why;
  const NetId id = Net_start(r, &why);
  if (!id) {
    std::fprintf(stderr, "walzenritt: %s\n", why.c_str());
    return 1;
  }
  const NetAnswer a = Net_wait(id);
  if (a.status == 0) {
    std::printf("no answer: %s\n", a.error.c_str());
    return 1;
  }
  std::printf("%d %s\n", a.status, a.body.c_str());
  if (a.sent) std::printf("(%llu bytes sent)\n", (unsigned long long)a.sent);
  const std::string run = runId(a);
  // Judged with 0 attempts and no Retry-After, only to tell sent from not sent.
  if (Board_judge(a.status, !run.empty(), 0, 0).verdict != BOARD_SENT) return 1;
  if (haveFolder()) rememberSent(run);
  return 0;
}

int Board_print() {
  if (!needBoard()) return 2;
  const NetId id = startBoard();
  if (!id) {
    std::fprintf(stderr, "walzenritt: %s\n", viewWhy.c_str());
    return 1;
  }
  // A failed read leaves `top` unprinted; the reason is printed instead.
  const std::string why = takeBoard(Net_wait(id));
  if (!why.empty()) {
    std::printf("no board: %s\n", why.c_str());
    return 1;
  }
  std::printf("%-5s %-15s %10s\n", "rank", "name", "seconds");
  for (const WorldRow& r : top)
    std::printf("%-5d %-15s %7d.%02d\n", r.rank, r.name.c_str(), r.hundredths / 100, r.hundredths % 100);
  if (const WorldRow* own = ownRow())
    std::printf("you:\n%-5d %-15s %7d.%02d\n", own->rank, own->name.c_str(), own->hundredths / 100,
                own->hundredths % 100);
  else
    std::printf("you: no verified time on the board\n");
  return 0;
}

int Board_forget() {
  if (!needBoard()) return 2;
  // Without a kept key, nothing is deleted and the exit is 0.
  if (!loadKey(false)) {
    std::printf("no player key: the board holds nothing of yours\n");
    return 0;
  }
  NetRequest r;
  r.method = NET_DELETE;
  r.url = api("/api/v1/players/me");
  r.bearer = key;
  r.timeoutMs = SEND_TIMEOUT_MS;
  std::string why;
  const NetId id = Net_start(r, &why);
  const NetAnswer a = id ? Net_wait(id) : NetAnswer();
  // The local files are removed only after the board confirmed the deletion with 200 or 204.
  if (a.status != 204 && a.status != 200) {
    std::printf("not deleted: %s\n", id ? answerWhy(a).c_str() : why.c_str());
    return 1;
  }
  // The runs not sent yet would make the player again: they go with the key.
  StoreChange change;
  // The outbox is listed fresh here, since the command line never ran sendNext.
  listOutbox();
  for (const OutboxEntry& e : queue) File_remove(inOutbox(Outbox_fileName(e)).c_str());
  File_remove(inData(kSentFile).c_str());
  const int e = File_remove(inData(kKeyFile).c_str());
  key.clear();
  std::printf("deleted: the board holds none of your runs; the player key %s is %s\n",
              inData(kKeyFile).c_str(), e ? "NOT removed" : "removed");
  // Exit 1 when the key file could not be removed, even though the board deleted the runs.
  return e ? 1 : 0;
}
