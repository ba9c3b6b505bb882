"""The board's figures on loopback (a private cluster, the release server, the real
verifier): verified runs per second per worker, upload-to-listed time at half that load,
board reads per second with 1,000 players (wrk), and the server's memory.

    python3 server/bench/board_bench.py [BUILD_DIR]     (sh tools/board_bench.sh builds first)

Bounded: a few hundred uploads and 10 s of reads; stops by itself."""
import os
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
if len(sys.argv) > 1:
    os.environ["BUILD_DIR"] = os.path.abspath(sys.argv[1])
import boardlib as b  # noqa: E402


def rss(pid):
    got = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(("VmRSS", "VmHWM")):
                k, v = line.split(":")
                got[k] = int(v.split()[0]) // 1024
    return got


def names(n, prefix):
    for i in range(n):
        yield (prefix + "".join(chr(65 + (i // 26 ** k) % 26) for k in range(3))).encode()


def throughput(cluster, games, workers, count):
    """Runs queued at once, then the time until the last is verified."""
    s = b.Server(cluster, "--upload-rate", "0", "--workers", str(workers))
    files = [b.with_name(games[i % len(games)], nm) for i, nm in enumerate(names(count, "T" + chr(64 + workers)))]
    cpu0 = os.times()
    start = time.time()
    ids = [s.upload(f, b.player_key(5000 + i))[1]["id"] for i, f in enumerate(files)]
    for rid in ids:
        s.wait_decided(rid, 600)
    wall = time.time() - start
    s.stop()
    # The server's processor time and its verifiers' (counted once the server has ended).
    cpu = os.times()
    child_cpu = (cpu.children_user - cpu0.children_user) + (cpu.children_system - cpu0.children_system)
    return count / wall, wall, child_cpu


def latency(cluster, games, rate, count):
    """Uploads at `rate` a second; each one's time until it is verified (listed)."""
    s = b.Server(cluster, "--upload-rate", "0", "--workers", "1", "--poll", "2000")
    files = [b.with_name(games[i % len(games)], nm) for i, nm in enumerate(names(count, "L"))]
    times, lock = [], threading.Lock()

    def follow(rid, sent):
        while True:
            status, run = s.json("GET", "/api/v1/runs/" + rid)
            if run["status"] != "pending":
                with lock:
                    times.append(time.time() - sent)
                return
            time.sleep(0.01)

    threads = []
    start = time.time()
    for i, f in enumerate(files):
        wait = start + i / rate - time.time()
        if wait > 0:
            time.sleep(wait)
        sent = time.time()
        rid = s.upload(f, b.player_key(7000 + i))[1]["id"]
        t = threading.Thread(target=follow, args=(rid, sent))
        t.start()
        threads.append(t)
    for t in threads:
        t.join()
    s.stop()
    times.sort()
    return statistics.median(times), times[int(0.95 * (len(times) - 1))]


def wrk(url, seconds):
    out = subprocess.run(["wrk", "-t2", "-c32", "-d%ds" % seconds, url], capture_output=True, text=True,
                         check=True).stdout
    rate = float([line for line in out.splitlines() if line.startswith("Requests/sec")][0].split()[1])
    latency = [line for line in out.splitlines() if line.strip().startswith("Latency")][0].split()[1]
    return rate, latency


def board_reads(cluster, seconds=10):
    """1,000 players on the board, then wrk on GET /api/v1/board (the top 100), with the
    front's half-second cache of board answers and without it."""
    s = b.Server(cluster, "--workers", "1", "--threads", str(os.cpu_count() or 2), "--board-cache", "500")
    cluster.psql("""
        WITH p AS (INSERT INTO players (key_hash) SELECT sha256(('bench' || i)::bytea) FROM generate_series(1, 1000) i
                   RETURNING id),
        r AS (INSERT INTO runs (id, sha256, player_id, rules, format, name, time_hundredths, status, verified_at, replay)
              SELECT substr(encode(sha256(('run' || id)::bytea), 'hex'), 1, 24), sha256(('run' || id)::bytea), id, 1, 2,
                     'BENCH', 800 + (id * 37) % 5000, 'verified', now() - id * interval '1 second', '\\x00'::bytea FROM p
              RETURNING rules, player_id, id, time_hundredths, verified_at)
        INSERT INTO board (rules, player_id, run_id, time_hundredths, verified_at) SELECT * FROM r;
    """)
    cluster.psql("ANALYZE")  # as autovacuum would after such an insert
    listed = cluster.psql("SELECT count(*) FROM board")
    rest = rss(s.proc.pid)
    cached = wrk(s.url + "api/v1/board", seconds)
    loaded = rss(s.proc.pid)
    s.stop()
    s = b.Server(cluster, "--workers", "1", "--threads", str(os.cpu_count() or 2), "--board-cache", "0")
    uncached = wrk(s.url + "api/v1/board", seconds)
    loaded2 = rss(s.proc.pid)
    s.stop()
    return int(listed), cached, uncached, rest, max(loaded["VmHWM"], loaded2["VmHWM"])


def main():
    games = b.recorded_games(3)
    cluster = b.Cluster()
    try:
        cores = os.cpu_count() or 1
        one, wall1, cpu1 = throughput(cluster, games, 1, 40)
        many, wallN, cpuN = throughput(cluster, games, cores, 40)
        per_run_cpu = cpu1 / 40
        median, p95 = latency(cluster, games, one / 2, 40)
        listed, cached, uncached, rest, loaded = board_reads(cluster)
        print("| What | Figure |")
        print("|---|---|")
        print("| Verified runs a second, 1 worker | %.1f (processor time per run, upload and verification: %.2f s) |"
              % (one, per_run_cpu))
        print("| Verified runs a second, %d workers on %d cores | %.1f |" % (cores, cores, many))
        print("| Upload to listed at %.1f uploads/s (half of 1 worker's rate) | median %.2f s, 95th percentile %.2f s |"
              % (one / 2, median, p95))
        print("| Board reads a second (top 100 of %d players; wrk, 2 threads, 32 connections) | %.0f (mean latency %s); "
              "without the front's 0.5 s cache %.0f (mean latency %s) |" % (listed, cached[0], cached[1], uncached[0], uncached[1]))
        print("| Server memory (without the verifier's child processes) | "
              "%d MB at rest, %d MB at most under load |" % (rest["VmRSS"], loaded))
    finally:
        cluster.close()


if __name__ == "__main__":
    main()
