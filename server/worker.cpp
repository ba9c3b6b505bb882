// worker.cpp -- a worker: claims a run from the queue, plays it again in the verifier's child
// process, writes the verdict; woken by NOTIFY, polling besides; returns expired leases.
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "server/board.h"

Metrics boardMetrics;
std::atomic<bool> boardStopping{false};

namespace {
// pqxx hands notifications to a receiver object; ours only notes that one came.
struct Wake final : pqxx::notification_receiver {
  Wake(pqxx::connection& c) : pqxx::notification_receiver(c, "walzenritt_jobs") {}
  void operator()(const std::string&, int) override { woken = true; }
  bool woken = false;
};
}  // namespace

static double monotonic() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// Waits up to `ms` for a notification, in short steps so that a stop is seen at once.
static void waitForWork(pqxx::connection& c, Wake& wake, int ms) {
  wake.woken = false;
  const double until = monotonic() + ms / 1000.0;
  while (!boardStopping && !wake.woken && monotonic() < until) c.await_notification(0, 200000);
}

// One claimed run: verified, refused, or given back when the verifier did not finish.
static void verifyClaim(const BoardOptions& o, pqxx::connection& c, const Claim& claim, const std::string& name) {
  if (claim.attempts > o.attempts) {
    Store_finish(c, claim, name, false, "could not be verified");
    boardMetrics.refused++;
    return;
  }
  const double start = monotonic();
  const ChildVerdict v = Child_verify(o, claim.replay, false);
  boardMetrics.verifyMicros += (long)((monotonic() - start) * 1e6);
  boardMetrics.verifyCount++;
  if (!v.finished) {
    boardMetrics.failed++;
    std::fprintf(stderr, "walzenritt-board: %s: the verifier did not finish run %s (attempt %ld)\n", name.c_str(),
                 claim.runId.c_str(), claim.attempts);
    if (claim.attempts >= o.attempts) {
      Store_finish(c, claim, name, false, "could not be verified");
      boardMetrics.refused++;
    } else {
      Store_release(c, claim, name);
    }
    return;
  }
  const bool verified = v.exitCode == 0 && v.outcome == "verified";
  std::string reason = v.reason.empty() ? v.code : v.reason;
  if (Store_finish(c, claim, name, verified, reason)) (verified ? boardMetrics.verified : boardMetrics.refused)++;
}

void Worker_run(const BoardOptions& o, Store* store, const std::string& name) {
  double lastReap = 0;
  while (!boardStopping) {
    std::unique_ptr<pqxx::connection> c;
    try {
      c = Store_connect(store);
      Wake wake(*c);
      while (!boardStopping) {
        if (monotonic() - lastReap > o.leaseSeconds / 2.0) {
          lastReap = monotonic();
          const long back = Store_reap(*c);
          if (back) std::fprintf(stderr, "walzenritt-board: %s: %ld expired leases back in the queue\n", name.c_str(), back);
        }
        Claim claim;
        if (Store_claim(*c, name, o.leaseSeconds, &claim)) {
          verifyClaim(o, *c, claim, name);
          c->get_notifs();
          continue;
        }
        waitForWork(*c, wake, o.pollMilliseconds);
      }
    } catch (const std::exception& e) {
      if (!boardStopping) std::fprintf(stderr, "walzenritt-board: %s: %s\n", name.c_str(), e.what());
    } catch (const Unavailable&) {
      if (!boardStopping) std::fprintf(stderr, "walzenritt-board: %s: the database is unavailable\n", name.c_str());
    }
    // The database went away: try again shortly.
    for (int i = 0; i < 10 && !boardStopping; i++) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}
