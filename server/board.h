// board.h -- the world board server: options, the checks of names and keys, the verifier's
// child process, the database (runs, queue, board) and the two roles (front, worker)
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <pqxx/pqxx>

struct BoardOptions {
  bool front = true, worker = true;
  int workers = 1;           // verification threads of this process
  int threads = 4;           // HTTP threads
  std::string listen = "127.0.0.1";
  int port = 8080;           // 0: any free port (printed at start)
  std::string database;      // libpq connection string; empty: the PG* variables
  std::string verifier;      // the walzenritt-verify executable
  int uploadRate = 30;       // uploads a minute from one address (0: no limit)
  int uploadBurst = 10;
  int timeoutSeconds = 10;   // a request's head and body must arrive within this
  int leaseSeconds = 30;     // a claimed run goes back to the queue after this
  int pollMilliseconds = 2000;
  int attempts = 3;          // claims before a run is refused as "could not be verified"
  int cpuSeconds = 10;       // the verifier's processor time
  int wallSeconds = 20;      // and its time on the clock
  long memoryMegabytes = 512;  // its address space (0: no limit, for sanitizer builds)
  std::string realIpHeader;  // behind a proxy: the header holding the client's address
  int boardCacheMilliseconds = 500;  // a board answer is served again for this long
};

enum { BOARD_BODY_MAX = 65536, BOARD_NAME_MAX = 15, BOARD_AROUND = 2 };

// --- util.cpp: plain checks and encodings
// A name as the verifier prints it: A-Z and space only, at most 15.
bool Board_nameOk(const std::string& name);
// A player key: 64 lowercase hex digits.
bool Board_keyOk(const std::string& key);
std::string Board_sha256(const std::string& bytes);  // 32 raw bytes
std::string Board_hex(const std::string& raw);
std::string Board_runId(const std::string& file);     // first 24 hex digits of the SHA-256
bool Board_runIdOk(const std::string& id);
std::string Board_json(const std::string& text);      // a quoted JSON string
// The value of `key` in a query string ("a=1&b=2"), percent-decoded; false when absent.
bool Board_query(const std::string& query, const std::string& key, std::string* value);
// Integer in [lo, hi] from decimal text; false otherwise.
bool Board_int(const std::string& text, long lo, long hi, long* value);

// A token bucket per client address.
struct RateLimit {
  double perSecond = 0.5, burst = 10;
  std::mutex lock;
  std::map<std::string, std::pair<double, double>> buckets;  // address -> tokens, last time
};
// 0 when allowed; else the whole seconds to wait.
int RateLimit_take(RateLimit* limit, const std::string& address, double now);

// --- verify.cpp: walzenritt-verify in a child process with limits
struct ChildVerdict {
  bool finished = false;  // the child ended by itself with exit 0 or 1 and said all
  int exitCode = -1;
  std::string outcome, code, reason, name;
  long time = -1, rules = -1, format = -1;
};
// Parses the verifier's key=value lines into `v` (outcome and code required).
bool Child_parse(const std::string& text, ChildVerdict* v);
// Runs the verifier on the bytes (standard input), --inspect or a full play.
ChildVerdict Child_verify(const BoardOptions& o, const std::string& bytes, bool inspect);

// --- store.cpp: the database
struct Unavailable {};  // thrown when the database cannot be reached
struct Store {
  std::string conninfo;
  std::mutex lock;
  std::vector<std::unique_ptr<pqxx::connection>> idle;
};
std::unique_ptr<pqxx::connection> Store_connect(Store* s);  // throws Unavailable
// Applies the numbered migrations not applied yet, under an advisory lock.
void Store_migrate(Store* s);

struct NewRun {
  std::string id, sha256, keyHash, name, replay;
  long rules = 0, format = 0, time = 0;
};
// Stores the run and queues it. True for a new run; false when the file was there (then
// `status` tells the stored run's status).
bool Store_addRun(Store* s, const NewRun& run, std::string* status);
// The stored run's status, or empty when there is none.
std::string Store_runStatus(Store* s, const std::string& sha256);
// The run as JSON, or empty when there is none.
std::string Store_runJson(Store* s, const std::string& id);
bool Store_replay(Store* s, const std::string& id, std::string* bytes);
std::string Store_boardJson(Store* s, long rules, long limit, const std::string* keyHash);
void Store_deletePlayer(Store* s, const std::string& keyHash);
long Store_queueLength(Store* s);
bool Store_healthy(Store* s);

// The queue, for the workers.
struct Claim {
  std::string runId, replay;
  long attempts = 0;
};
bool Store_claim(pqxx::connection& c, const std::string& worker, int leaseSeconds, Claim* claim);
// Writes the verdict and the board in one transaction (when the lease is still ours).
bool Store_finish(pqxx::connection& c, const Claim& claim, const std::string& worker,
                  bool verified, const std::string& reason);
// Gives the run back to the queue after an attempt that did not finish.
void Store_release(pqxx::connection& c, const Claim& claim, const std::string& worker);
// Returns expired leases to the queue; the number returned.
long Store_reap(pqxx::connection& c);

// --- worker.cpp and http.cpp: the roles
struct Metrics {
  std::mutex lock;
  std::map<std::pair<std::string, int>, long> requests;  // route, status -> count
  std::atomic<long> verified{0}, refused{0}, failed{0};
  std::atomic<long> verifyMicros{0}, verifyCount{0};
};
extern Metrics boardMetrics;
extern std::atomic<bool> boardStopping;

// Runs one worker until boardStopping; `name` tells it in the queue.
void Worker_run(const BoardOptions& o, Store* store, const std::string& name);
// Serves HTTP until boardStopping; prints the address once listening. False on failure.
bool Http_serve(const BoardOptions& o, Store* store);

// Embedded files (generated from server/migrations and server/page.html).
struct EmbeddedFile {
  const char* name;
  const char* text;
};
extern const EmbeddedFile boardMigrations[];
extern const int boardMigrationCount;
extern const char* boardPage;
