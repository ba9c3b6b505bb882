"""More than one process against one database: a worker killed in the middle of a
verification, a verifier that never finishes, the database restarted under load, two
fronts and two workers."""
import os
import signal
import stat
import tempfile
import threading
import time
import unittest

import boardlib as b


def wrapper(body):
    """A verifier that does `body` first, then runs the real one."""
    fd, path = tempfile.mkstemp(prefix="wzboard-verifier-", suffix=".sh")
    os.write(fd, ("#!/bin/sh\n%s\nexec %s \"$@\"\n" % (body, b.VERIFIER)).encode())
    os.close(fd)
    os.chmod(path, stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP | stat.S_IROTH | stat.S_IXOTH)
    return path


class Scale(unittest.TestCase):
    def setUp(self):
        self.games = b.recorded_games(3)
        self.cluster = b.Cluster()
        self.servers = []
        self.scripts = []

    def tearDown(self):
        for s in self.servers:
            s.stop(signal.SIGKILL)
        self.cluster.close()
        for path in self.scripts:
            os.remove(path)

    def start(self, *args, **kw):
        s = b.Server(self.cluster, "--upload-rate", "0", *args, **kw)
        self.servers.append(s)
        return s

    def test_worker_killed_mid_verification(self):
        front = self.start("--role", "front")
        slow = wrapper('[ "$1" = --inspect ] || sleep 5')
        self.scripts.append(slow)
        doomed = self.start("--role", "worker", "--lease", "2", verifier=slow)
        _, run = front.upload(self.games[0], b.player_key(600))
        deadline = time.time() + 20
        while self.cluster.psql("SELECT count(*) FROM jobs WHERE lease_until IS NOT NULL") != "1":
            self.assertLess(time.time(), deadline)
            time.sleep(0.05)
        doomed.stop(signal.SIGKILL)
        # Another worker takes the run once the lease has run out.
        self.start("--role", "worker", "--lease", "2")
        done = front.wait_decided(run["id"], 60)
        self.assertEqual(done["status"], "verified")
        self.assertEqual(self.cluster.psql("SELECT count(*) FROM board"), "1")

    def test_a_run_that_never_finishes_verifying_is_refused_after_three_attempts(self):
        crash = wrapper('[ "$1" = --inspect ] || kill -SEGV $$')
        self.scripts.append(crash)
        front = self.start("--role", "front")
        worker = self.start("--role", "worker", verifier=crash)
        _, run = front.upload(self.games[0], b.player_key(601))
        done = front.wait_decided(run["id"], 60)
        self.assertEqual((done["status"], done["reason"]), ("refused", "could not be verified"))
        self.assertEqual(worker.stop(), 0)

    def test_database_restarted_under_load(self):
        s = self.start("--workers", "2")
        answers, stop = [], threading.Event()

        def load(n):
            i = 0
            while not stop.is_set():
                i += 1
                game = b.with_name(self.games[i % 3], ("L%dX%d" % (n, i)).translate(str.maketrans("0123456789", "ABCDEFGHIJ")).encode())
                try:
                    status, _ = s.json("POST", "/api/v1/runs", game, key=b.player_key(700 + n))
                    answers.append(("upload", status, time.time()))
                    status, _ = s.json("GET", "/api/v1/board")
                    answers.append(("board", status, time.time()))
                except OSError as e:
                    answers.append(("error", str(e), time.time()))
                time.sleep(0.02)

        threads = [threading.Thread(target=load, args=(n,)) for n in range(3)]
        for t in threads:
            t.start()
        time.sleep(1.5)
        self.cluster.stop("fast")
        down = time.time()
        time.sleep(2)
        self.assertEqual(s.request("GET", "/healthz")[0], 503)
        self.cluster.start()
        up = time.time()
        time.sleep(3)
        stop.set()
        for t in threads:
            t.join()
        statuses = {}
        for kind, status, _ in answers:
            statuses.setdefault(kind, set()).add(status)
        self.assertEqual(statuses.get("error"), None, [a for a in answers if a[0] == "error"][:3])
        # Only 503 while the database was away; answers again after it came back.
        self.assertLessEqual(statuses["upload"], {202, 503, 200})
        self.assertLessEqual(statuses["board"], {200, 503})
        self.assertIn(503, statuses["board"])
        late = [a for a in answers if a[2] > up + 1.5]
        self.assertTrue(late and all(a[1] in (200, 202) for a in late), late[:5])
        self.assertEqual(s.request("GET", "/healthz")[0], 200)
        # Every run stored is decided: the workers found the database again.
        deadline = time.time() + 120
        while self.cluster.psql("SELECT count(*) FROM runs WHERE status = 'pending'") != "0":
            self.assertLess(time.time(), deadline)
            time.sleep(0.5)
        self.assertEqual(self.cluster.psql("SELECT count(*) FROM runs WHERE status <> 'verified'"), "0")

    def test_two_fronts_two_workers(self):
        fronts = [self.start("--role", "front"), self.start("--role", "front")]
        for _ in range(2):
            self.start("--role", "worker")
        files = [b.with_name(self.games[i % 3], ("P" + chr(65 + i // 26) + chr(65 + i % 26)).encode()) for i in range(40)]
        ids, lock = {}, threading.Lock()

        def send(n):
            for i in range(n, len(files), 4):
                # Each file goes to both fronts, by two players: one run, the first sender's.
                for f in (fronts[i % 2], fronts[(i + 1) % 2]):
                    status, answer = f.upload(files[i], b.player_key(800 + i))
                    self.assertIn(status, (200, 202))
                    with lock:
                        ids.setdefault(i, set()).add(answer["id"])
                fronts[0].upload(files[i], b.player_key(900 + i))

        threads = [threading.Thread(target=send, args=(n,)) for n in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(len(ids), 40)
        self.assertTrue(all(len(v) == 1 for v in ids.values()))
        for v in ids.values():
            self.assertEqual(fronts[1].wait_decided(next(iter(v)), 120)["status"], "verified")
        rows = fronts[0].json("GET", "/api/v1/board?limit=1000")[1]["rows"]
        self.assertEqual(len(rows), 40)
        self.assertEqual(len({r["id"] for r in rows}), 40)
        self.assertEqual(self.cluster.psql("SELECT count(*) FROM runs"), "40")
        self.assertEqual(self.cluster.psql("SELECT count(*) FROM jobs"), "0")


if __name__ == "__main__":
    unittest.main(verbosity=2)
