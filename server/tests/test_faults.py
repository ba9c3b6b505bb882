"""Bad input gets a clear answer and loses nothing: damaged, cut, foreign, oversized,
other-rules, too-fast, unfinished and never-ending replays; names with SQL and control
bytes; slow bodies; malformed HTTP; a bounded fuzz run of the upload path."""
import os
import random
import socket
import struct
import time
import unittest

import boardlib as b


def halved_clock(data):
    """The same input with every clock reading's advance halved: a game whose clock runs
    behind its passes (what a slowed-down recording looks like)."""
    head, passes, _ = b.passes_of(data)
    out = []
    for p in passes:
        at = 1
        n, at = b._number(p, at)
        if not n:
            out.append(p)
            continue
        first, at = b._number(p, at)
        moved, at = b._number(p, at)
        pairs = []
        for _ in range(moved):
            gap, at = b._number(p, at)
            step, at = b._number(p, at)
            pairs.append((gap, max(1, step // 2)))
        body = p[:1] + b._enc(n) + b._enc(first // 2) + b._enc(moved)
        body += b"".join(b._enc(g) + b._enc(s) for g, s in pairs)
        out.append(body + p[at:])
    return b.with_passes(data, out)


def raw(server, data, wait=5.0):
    """Sends bytes on a connection of its own; what comes back until the server closes."""
    s = socket.create_connection((server.host, server.port), timeout=wait)
    s.sendall(data)
    got = b""
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            got += chunk
    except socket.timeout:
        pass
    s.close()
    return got


class Faults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.games = b.recorded_games(2)
        cls.cluster = b.Cluster()
        cls.server = b.Server(cls.cluster, "--upload-rate", "0", "--timeout", "2", "--workers", "2")

    @classmethod
    def tearDownClass(cls):
        rc = cls.server.stop()
        cls.cluster.close()
        assert rc == 0, "the server did not stop cleanly: %s\n%s" % (rc, cls.server.errors())

    def alive(self):
        self.assertEqual(self.server.request("GET", "/healthz")[0], 200)

    def test_files_refused_at_upload(self):
        game = self.games[0]
        flipped = bytearray(game)
        flipped[len(game) // 2] ^= 0x40
        cases = [
            ("damaged", bytes(flipped), 400, "damaged"),
            ("cut short", game[:len(game) - 100], 400, "damaged"),
            ("cut in the header", game[:40], 400, "damaged"),
            ("foreign", b"\x89PNG\r\n\x1a\n" + os.urandom(3000), 400, "not-replay"),
            ("empty", b"", 400, "not-replay"),
            ("other rules", b.with_rules(game, 7), 409, "other-rules"),
            ("oversized", game + b"\0" * 70000, 413, "too-large"),
        ]
        for label, body, want, code in cases:
            with self.subTest(label):
                status, answer = self.server.upload(body, b.player_key(500))
                self.assertEqual((status, answer["error"]), (want, code), answer)
                self.assertTrue(answer["reason"])
                self.assertNotIn("\n", answer["reason"])
        self.alive()

    def test_files_refused_after_play(self):
        game = self.games[0]
        head, passes, _ = b.passes_of(game)
        # A long game that never finishes: a bot game after 10,000 passes of waiting (the
        # project's test file, near the upload limit), cut before its end.
        with open(os.path.join(b.ROOT, "tests", "data", "bot_idle_10000.wzr"), "rb") as f:
            long_game = f.read()
        long_head, long_passes, _ = b.passes_of(long_game)
        never = b.with_passes(long_game, long_passes[:-120])
        self.assertLess(len(never), 65536)
        body = bytearray(game[:-8])
        at = b.name_offset(game) + 20
        body[at:at + 4] = struct.pack("<i", 455)  # a better time than the game reaches
        cases = [
            ("unfinished", b.with_passes(game, passes[:len(passes) // 2]), "unfinished|still running"),
            ("never ending", never, "unfinished|still running|too long"),
            ("other time", b.resealed(bytes(body)), "another time|differs|otherwise"),
            ("too fast", halved_clock(game), "faster than the game.s pace"),
        ]
        for label, data, why in cases:
            with self.subTest(label):
                status, answer = self.server.upload(b.with_name(data, b"FAULT"), b.player_key(501))
                if status == 422:  # found out by reading the file: refused at once
                    self.assertIn(answer["error"], ("unfinished", "too-fast", "differs"))
                    self.assertRegex(answer["reason"], why)
                    continue
                self.assertEqual(status, 202, answer)
                run = self.server.wait_decided(answer["id"], 120)
                self.assertEqual(run["status"], "refused", run)
                self.assertRegex(run["reason"], why)
                self.assertIsNone(run["rank"])
        board = self.server.json("GET", "/api/v1/board?limit=1000")[1]
        self.assertFalse([r for r in board["rows"] if r["name"] == "FAULT"])

    def test_names(self):
        game = self.games[1]
        key = b.player_key(502)
        refused = [
            b"'; DROP TABLE runs;--",
            b"ROBERT'); DELETE",
            b"A\x1b[31mRED",
            b"TAB\tNAME",
            b"lower",
            b"\xc3\x84RGER",
            b"BACK\\SLASH",
            b"SIXTEEN LETTERSX",
            b"%s%n%x",
        ]
        for name in refused:
            with self.subTest(name=name):
                status, answer = self.server.upload(b.with_name(game, name), key)
                self.assertEqual((status, answer["error"]), (422, "bad-name"), answer)
        accepted = [(b"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"), (b"ANNA_", "ANNA"), (b"ANNA   ", "ANNA"),
                    (b"  SPACED OUT", "  SPACED OUT"), (b"", ""),
                    (b"NUL\x00AFTER", "NUL")]  # the name ends at its first zero byte, as the game reads it
        for name, shown in accepted:
            with self.subTest(name=name):
                status, answer = self.server.upload(b.with_name(game, name), key)
                self.assertEqual(status, 202, answer)
                self.assertEqual(self.server.wait_decided(answer["id"])["name"], shown)
        self.assertEqual(self.cluster.psql("SELECT count(*) > 0 FROM runs"), "t")
        self.server.request("DELETE", "/api/v1/players/me", key=key)

    def test_slow_and_malformed_requests(self):
        s = self.server
        # A body that never arrives whole: the connection is cut after the timeout (2 s here),
        # while other requests are answered meanwhile.
        started = time.time()
        slow = socket.create_connection((s.host, s.port))
        slow.sendall(b"POST /api/v1/runs HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " +
                     b.player_key(503).encode() + b"\r\nContent-Length: 1000\r\n\r\n" + b"x" * 10)
        self.alive()
        slow.settimeout(10)
        rest = b""
        try:
            while True:
                chunk = slow.recv(1000)
                if not chunk:
                    break
                rest += chunk
        except (ConnectionResetError, socket.timeout):
            pass
        self.assertLess(time.time() - started, 8)
        self.assertNotIn(b"202", rest)
        # A head sent a byte at a time never finishes either.
        trickle = socket.create_connection((s.host, s.port))
        trickle.settimeout(10)
        cut = False
        for byte in b"GET /api/v1/board HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"y" * 100:
            try:
                trickle.send(bytes([byte]))
            except (BrokenPipeError, ConnectionResetError):
                cut = True
                break
            time.sleep(0.05)
        if not cut:
            try:
                cut = trickle.recv(100) == b""
            except ConnectionResetError:
                cut = True
        self.assertTrue(cut)
        cases = [
            b"HELLO\r\n\r\n",
            b"GET / HTTP/9.9\r\n\r\n",
            b"GET /healthz HTTP/1.1\r\nHost: x\r\nBad Header\r\n\r\n",
            b"POST /api/v1/runs HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n",
            b"POST /api/v1/runs HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello",
            b"POST /api/v1/runs HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
            b"GET /healthz HTTP/1.1\r\nHost: x\r\nX-Big: " + b"h" * 20000 + b"\r\n\r\n",
            b"\x00\x01\x02\x03" * 100,
        ]
        for data in cases:
            with self.subTest(data=data[:40]):
                answer = raw(s, data)
                if answer:
                    self.assertRegex(answer.split(b"\r\n")[0], rb"^HTTP/1\.[01] (400|413|431|505)")
        # A chunked upload beyond 64 KiB.
        chunks = b"".join(b"%x\r\n%s\r\n" % (8192, b"z" * 8192) for _ in range(10)) + b"0\r\n\r\n"
        answer = raw(s, b"POST /api/v1/runs HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nAuthorization: Bearer "
                     + b.player_key(503).encode() + b"\r\n\r\n" + chunks)
        self.assertTrue(answer.startswith(b"HTTP/1.1 413"), answer[:100])
        self.alive()

    def test_fuzz_upload(self):
        """10,000 bodies: random bytes, and the real file with bytes changed, cut, grown, or
        changed and sealed again (so that the check passes and the reading goes deeper)."""
        rng = random.Random(int(os.environ.get("FUZZ_SEED", "20261217")))
        game = b.with_name(self.games[0], b"FUZZ")
        key = b.player_key(504)
        seen = {}
        import http.client
        conn = http.client.HTTPConnection(self.server.host, self.server.port, timeout=30)
        for i in range(int(os.environ.get("FUZZ_COUNT", "10000"))):
            kind = i % 5
            if kind == 0:
                body = bytes(rng.getrandbits(8) for _ in range(rng.randrange(0, 300)))
            elif kind == 4 and i % 10 == 4:
                body = b"WZREPLAY" + bytes(rng.getrandbits(8) for _ in range(rng.randrange(0, 400)))
            else:
                body = bytearray(game[:-8])
                for _ in range(rng.randrange(1, 4)):
                    at = rng.randrange(len(body))
                    body[at] = rng.getrandbits(8)
                if kind == 2:
                    body = body[:rng.randrange(len(body))]
                if kind == 3:
                    body += bytes(rng.getrandbits(8) for _ in range(rng.randrange(1, 50)))
                body = b.resealed(bytes(body)) if kind != 1 else bytes(body) + game[-8:]
            conn.request("POST", "/api/v1/runs", body=body,
                         headers={"Authorization": "Bearer " + key, "Content-Type": "application/octet-stream"})
            r = conn.getresponse()
            r.read()
            seen[r.status] = seen.get(r.status, 0) + 1
            self.assertIn(r.status, (200, 202, 400, 409, 422), "body %d: %s" % (i, body[:64].hex()))
        conn.close()
        print("fuzz answers:", seen)
        self.alive()
        # Everything queued was decided, none listed with a broken name, the queue empties.
        deadline = time.time() + 300
        while self.cluster.psql("SELECT count(*) FROM jobs") != "0" and time.time() < deadline:
            time.sleep(1)
        self.assertEqual(self.cluster.psql("SELECT count(*) FROM jobs"), "0")
        self.server.request("DELETE", "/api/v1/players/me", key=key)


if __name__ == "__main__":
    unittest.main(verbosity=2)
