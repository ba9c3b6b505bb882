// verify_main.cpp -- walzenritt-verify: a replay file checked and played again, told as lines
// of key=value for programs (a board server runs it in a process of its own per file)
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "replays/verify.h"

// Set by the signal handler. Its address goes to Verify_bytes as the flag for stopping a full
// re-run.
static volatile int stopRequested = 0;
static void onSignal(int) { stopRequested = 1; }

static void usage(std::FILE* to) {
  std::fputs(
      "Usage: walzenritt-verify [--inspect] FILE\n"
      "  Reads the replay FILE (- for standard input) and plays its game again without\n"
      "  window, sound or waiting; with --inspect only reads and checks the file.\n"
      "  Prints outcome, code, reason, name, time_hundredths, rules and format as key=value\n"
      "  lines. Exit code 0: verified (--inspect: a replay this build plays), 1: refused,\n"
      "  2: wrong use.\n",
      to);
}

int main(int argc, char** argv) {
  bool inspect = false;
  const char* path = nullptr;
  // "--inspect" may come anywhere. "--help" prints the usage to standard output and exits with 0.
  // The first argument that does not start with '-', or a lone "-", is the path. A second path, or
  // any other option, is wrong use: for example "a b" fails on "b" and exits with 2.
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--inspect") == 0) {
      inspect = true;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      usage(stdout);
      return 0;
    } else if (!path && (argv[i][0] != '-' || std::strcmp(argv[i], "-") == 0)) {
      path = argv[i];
    } else {
      usage(stderr);
      return 2;
    }
  }
  if (!path) {
    usage(stderr);
    return 2;
  }
  // Set only once the arguments are accepted. From here on SIGINT and SIGTERM set the flag instead
  // of their default action.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::vector<uint8_t> bytes;
  std::string why;
  Verdict v;
  // A file that cannot be read is reported as VERIFY_NOT_REPLAY, so the same key=value lines
  // follow in every case.
  if (!Verify_readFile(path, &bytes, &why)) {
    v.code = VERIFY_NOT_REPLAY;
    v.reason = "the file " + why;
  } else if (inspect) {
    // The return value is not used here, because v.code carries the outcome that the lines and the
    // exit code are based on.
    Verify_inspect(bytes.data(), bytes.size(), &v);
  } else {
    Verify_bytes(bytes.data(), bytes.size(), &v, &stopRequested);
  }
  const bool ok = v.code == VERIFY_OK;
  std::printf("outcome=%s\n", ok ? (inspect ? "ok" : "verified") : "refused");
  std::printf("code=%s\n", Verify_codeName(v.code));
  std::printf("reason=%s\n", Verify_printable(v.reason.c_str(), v.reason.size(), false).c_str());
  std::printf("name=%s\n", Verify_printable(v.header.name, REPLAY_NAME, true).c_str());
  std::printf("time_hundredths=%d\n", v.recorded);
  std::printf("rules=%u\n", (unsigned)v.header.rules);
  std::printf("format=%u\n", (unsigned)v.format);
  return ok ? 0 : 1;
}
