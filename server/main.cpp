// main.cpp -- walzenritt-board: options, the migrations, then the front, the workers or both
// until SIGINT or SIGTERM.
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "server/board.h"

// Printed to stdout for --help, and to stderr with exit status 2 after bad arguments.
static const char* kUsage =
    "Usage: walzenritt-board [OPTIONS]\n"
    "  --role front|worker|both   serve HTTP, verify runs, or both (default both)\n"
    "  --workers N                verification workers in this process (default 1)\n"
    "  --threads N                HTTP threads (default 4)\n"
    "  --listen ADDRESS           default 127.0.0.1\n"
    "  --port N                   default 8080; 0 takes any free port\n"
    "  --database CONNINFO        libpq connection string (default: the PG* variables)\n"
    "  --verifier PATH            walzenritt-verify (default: beside this program)\n"
    "  --upload-rate N            uploads a minute from one address (default 30, 0 no limit)\n"
    "  --upload-burst N           (default 10)\n"
    "  --real-ip-header NAME      behind a proxy: the header with the client's address\n"
    "  --timeout SECONDS          for a request's head and body (default 10)\n"
    "  --board-cache MS           the board's answer is served again for this long (default 500)\n"
    "  --lease SECONDS            a claimed run's lease (default 30)\n"
    "  --poll MILLISECONDS        workers look for runs at least this often (default 2000)\n"
    "  --verify-cpu SECONDS       the verifier's processor time (default 10)\n"
    "  --verify-memory MB         its address space (default 512; 0 no limit)\n";

static bool number(const char* text, long lo, long hi, long* out) { return Board_int(text, lo, hi, out); }

// Every option but --help takes a value. An option without its value, an out-of-range value (such
// as --port 70000, which falls through to the final else) or an unknown option fails the whole
// parse. A repeated option keeps its last value. --verify-cpu also sets the clock limit to twice
// the processor time.
static bool parse(int argc, char** argv, BoardOptions* o) {
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--help") {
      std::printf("%s", kUsage);
      std::exit(0);
    }
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    long n = 0;
    if (a == "--role") {
      const std::string r = v;
      if (r != "front" && r != "worker" && r != "both") return false;
      o->front = r != "worker";
      o->worker = r != "front";
    } else if (a == "--workers" && number(v, 1, 256, &n)) o->workers = (int)n;
    else if (a == "--threads" && number(v, 1, 256, &n)) o->threads = (int)n;
    else if (a == "--listen") o->listen = v;
    else if (a == "--port" && number(v, 0, 65535, &n)) o->port = (int)n;
    else if (a == "--database") o->database = v;
    else if (a == "--verifier") o->verifier = v;
    else if (a == "--upload-rate" && number(v, 0, 1000000, &n)) o->uploadRate = (int)n;
    else if (a == "--upload-burst" && number(v, 1, 1000000, &n)) o->uploadBurst = (int)n;
    else if (a == "--real-ip-header") o->realIpHeader = v;
    else if (a == "--timeout" && number(v, 1, 3600, &n)) o->timeoutSeconds = (int)n;
    else if (a == "--board-cache" && number(v, 0, 60000, &n)) o->boardCacheMilliseconds = (int)n;
    else if (a == "--lease" && number(v, 1, 3600, &n)) o->leaseSeconds = (int)n;
    else if (a == "--poll" && number(v, 10, 600000, &n)) o->pollMilliseconds = (int)n;
    else if (a == "--verify-cpu" && number(v, 1, 3600, &n)) o->cpuSeconds = (int)n, o->wallSeconds = (int)n * 2;
    else if (a == "--verify-memory" && number(v, 0, 1 << 20, &n)) o->memoryMegabytes = n;
    else return false;
  }
  return true;
}

// The verifier beside this program, unless named.
static std::string besideMe(const char* name) {
  // /proc/self/exe gives this program's path, so /usr/local/bin/walzenritt-board yields
  // /usr/local/bin/walzenritt-verify. readlink writes no terminator, and reading at most sizeof-1
  // bytes leaves room for self[n]. On failure the bare name is returned, which access() then looks
  // up relative to the working directory.
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  self[n] = 0;
  std::string path = self;
  return path.substr(0, path.rfind('/') + 1) + name;
}

int main(int argc, char** argv) {
  BoardOptions o;
  if (!parse(argc, argv, &o)) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  if (o.verifier.empty()) o.verifier = besideMe("walzenritt-verify");
  // The verifier is checked here, so a wrong path fails before the database is touched or a port
  // is opened.
  if (access(o.verifier.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "walzenritt-board: cannot run the verifier %s (--verifier PATH)\n", o.verifier.c_str());
    return 2;
  }
  // SIGINT and SIGTERM are taken by one thread of ours; the others never see them.
  sigset_t stops;
  // The signals are blocked before any thread starts, so every later thread inherits the mask and
  // only sigwait receives them. SIGPIPE is ignored so writes to a closed socket or pipe return
  // errors instead of ending the process.
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // The first SIGINT or SIGTERM sets the flag. A later one stays pending with no thread waiting,
  // so it has no effect.
  std::thread([stops] {
    int sig = 0;
    sigwait(&stops, &sig);
    boardStopping = true;
  }).detach();

  Store store;
  store.conninfo = o.database;
  // The database may still be starting: try for a while.
  for (int tries = 0;; tries++) {
    try {
      Store_migrate(&store);
      break;
    } catch (const Unavailable&) {
      if (tries >= 60 || boardStopping) {
        std::fprintf(stderr, "walzenritt-board: cannot reach the database\n");
        return 1;
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "walzenritt-board: the database's schema could not be brought up to date: %s\n", e.what());
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }

  std::vector<std::thread> workers;
  if (o.worker) {
    // host[127] stays zero from the initializer, so a truncated host name is still terminated.
    // host:pid:index names each worker thread in jobs.worker, which the queue compares to tell
    // whose lease it is.
    char host[128] = "host";
    gethostname(host, sizeof host - 1);
    for (int i = 0; i < o.workers; i++) {
      const std::string name = std::string(host) + ":" + std::to_string(getpid()) + ":" + std::to_string(i);
      // `o` and `store` are captured by reference; both live in main until the workers are joined.
      workers.emplace_back([&o, &store, name] { Worker_run(o, &store, name); });
    }
  }
  int rc = 0;
  // The front runs on the main thread. When Http_serve returns, after a stop or a failure to
  // listen, the flag is set so the workers end as well. In worker-only mode, main waits at the
  // join until a signal arrives.
  if (o.front) {
    rc = Http_serve(o, &store) ? 0 : 1;
    boardStopping = true;
  } else {
    std::printf("walzenritt-board: %d workers verifying\n", o.workers);
    std::fflush(stdout);
  }
  for (std::thread& t : workers) t.join();
  return rc;
}
