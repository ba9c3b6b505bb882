// verify.cpp -- walzenritt-verify in a child process: the file on its standard input (a
// memory file), limits on processor time and memory, killed when it overstays, its answer
// read from its standard output. A hostile file can end the child, never the server.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "server/board.h"

// Reads key=value lines: a line without = is skipped, a later key overwrites an earlier one, and a
// number Board_int refuses leaves its field as it was. True only when both outcome and code are
// non-empty.
bool Child_parse(const std::string& text, ChildVerdict* v) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    long number = -1;
    if (key == "outcome") v->outcome = value;
    else if (key == "code") v->code = value;
    else if (key == "reason") v->reason = value;
    else if (key == "name") v->name = value;
    else if (key == "time_hundredths" && Board_int(value, 0, 99999999, &number)) v->time = number;
    else if (key == "rules" && Board_int(value, 0, 65535, &number)) v->rules = number;
    else if (key == "format" && Board_int(value, 0, 65535, &number)) v->format = number;
  }
  return !v->outcome.empty() && !v->code.empty();
}

static double monotonic() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

ChildVerdict Child_verify(const BoardOptions& o, const std::string& bytes, bool inspect) {
  ChildVerdict v;
  // A memory file holds the whole input before the child starts, so the parent never has to write
  // to the child while it reads the child's output.
  const int input = memfd_create("replay", MFD_CLOEXEC);
  if (input < 0) return v;
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(input, bytes.data() + written, bytes.size() - written);
    if (n <= 0) {
      close(input);
      return v;
    }
    written += (size_t)n;
  }
  // The child's standard input shares this descriptor's offset, which the writes left at the end.
  lseek(input, 0, SEEK_SET);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(input);
    return v;
  }
  const char* argv[4] = {o.verifier.c_str(), inspect ? "--inspect" : "-", inspect ? "-" : nullptr, nullptr};
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Catches a server that died before prctl took effect, since the child then has a different
    // parent.
    if (getppid() != parent) _exit(127);
    // Past the soft limit the child gets SIGXCPU and one second later SIGKILL; either way it ends
    // by a signal and the verdict stays unfinished.
    rlimit cpu = {(rlim_t)o.cpuSeconds, (rlim_t)o.cpuSeconds + 1};
    setrlimit(RLIMIT_CPU, &cpu);
    if (o.memoryMegabytes > 0) {
      rlimit mem = {(rlim_t)o.memoryMegabytes << 20, (rlim_t)o.memoryMegabytes << 20};
      setrlimit(RLIMIT_AS, &mem);
    }
    rlimit core = {0, 0};
    setrlimit(RLIMIT_CORE, &core);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(input, 0);
    dup2(out[1], 1);
    if (devnull >= 0) dup2(devnull, 2);
    execv(argv[0], (char* const*)argv);
    _exit(127);
  }
  // The parent drops its copies so that the read below sees end of file once the child's side is
  // closed.
  close(input);
  close(out[1]);
  if (pid < 0) {
    close(out[0]);
    return v;
  }
  std::string text;
  const double deadline = monotonic() + o.wallSeconds;
  bool overstayed = false;
  for (;;) {
    const double left = deadline - monotonic();
    if (left <= 0) {
      overstayed = true;
      break;
    }
    pollfd p = {out[0], POLLIN, 0};
    // One millisecond more keeps a remainder under a millisecond from becoming a zero timeout and
    // a busy loop.
    const int ready = poll(&p, 1, (int)(left * 1000) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Output past 64 KiB is still read, so the child cannot block on a full pipe, but dropped; the
    // text may pass the cap by less than one buffer.
    if (text.size() < 65536) text.append(buffer, (size_t)n);
  }
  close(out[0]);
  if (overstayed) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A timeout or a death by signal leaves the verdict unfinished.
  if (overstayed || !WIFEXITED(status)) return v;
  v.exitCode = WEXITSTATUS(status);
  // Only exit codes 0 and 1 are answers; 127 from a failed exec, or any other code, leaves the
  // verdict unfinished.
  if (v.exitCode != 0 && v.exitCode != 1) return v;
  v.finished = Child_parse(text, &v);
  return v;
}
