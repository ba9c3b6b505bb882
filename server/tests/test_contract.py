"""The board's contract over HTTP (docs/board-api.md), against a real PostgreSQL, the real
server and the real verifier, with games the bot played."""
import hashlib
import os
import time
import unittest

import boardlib as b


class Contract(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.games = b.recorded_games(3)  # three different finished games
        cls.cluster = b.Cluster()
        cls.server = b.Server(cls.cluster, "--upload-rate", "0")

    @classmethod
    def tearDownClass(cls):
        rc = cls.server.stop()
        cls.cluster.close()
        assert rc == 0, "the server did not stop cleanly: %s\n%s" % (rc, cls.server.errors())

    def test_upload_verify_list_download_delete(self):
        s, game = self.server, b.with_name(self.games[0], b"ANNA")
        anna, bert = b.player_key(101), b.player_key(102)
        status, run = s.upload(game, anna)
        self.assertEqual((status, run["status"]), (202, "pending"))
        self.assertEqual(run["id"], hashlib.sha256(game).hexdigest()[:24])
        # The same file again, by anyone: the same run, still the first sender's.
        self.assertEqual(s.upload(game, bert), (200, {"id": run["id"], "status": run["status"]}))
        done = s.wait_decided(run["id"])
        self.assertEqual((done["status"], done["name"], done["reason"]), ("verified", "ANNA", None))
        self.assertEqual(done["time_hundredths"], 860)
        self.assertRegex(done["verified_at"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")
        self.assertEqual(s.upload(game, bert)[1]["status"], "verified")

        status, board = s.json("GET", "/api/v1/board?limit=1000")
        listed = [r for r in board["rows"] if r["id"] == run["id"]]
        self.assertEqual(len(listed), 1)
        self.assertEqual((listed[0]["name"], listed[0]["rank"]), ("ANNA", done["rank"]))

        status, headers, data = s.request("GET", "/api/v1/runs/%s/replay" % run["id"])
        self.assertEqual((status, data), (200, game))
        self.assertIn('filename="walzenritt-%s.wzr"' % run["id"], headers["Content-Disposition"])

        status, headers, page = s.request("GET", "/")
        self.assertEqual(status, 200)
        self.assertIn(b"the world board", page)

        # Bert never uploaded: deleting him removes nothing of Anna's.
        self.assertEqual(s.request("DELETE", "/api/v1/players/me", key=bert)[0], 204)
        self.assertEqual(s.json("GET", "/api/v1/runs/" + run["id"])[0], 200)
        self.assertEqual(s.request("DELETE", "/api/v1/players/me", key=anna)[0], 204)
        self.assertEqual(s.json("GET", "/api/v1/runs/" + run["id"])[0], 404)
        self.assertEqual(s.request("GET", "/api/v1/runs/%s/replay" % run["id"])[0], 404)
        board = s.json("GET", "/api/v1/board?limit=1000")[1]
        self.assertFalse([r for r in board["rows"] if r["id"] == run["id"]])
        # Sent again later, it is a new run.
        self.assertEqual(s.upload(game, bert)[0], 202)
        s.wait_decided(run["id"])
        s.request("DELETE", "/api/v1/players/me", key=bert)

    def test_ranking_ties_best_run_and_around(self):
        s = self.server
        fast, slow = sorted(self.games, key=len)[0], None
        times = {}
        for g in self.games:
            _, r = s.upload(b.with_name(g, b"PROBE"), b.player_key(200))
            times[g] = s.wait_decided(r["id"])["time_hundredths"]
        s.request("DELETE", "/api/v1/players/me", key=b.player_key(200))
        order = sorted(self.games, key=lambda g: times[g])
        fast, middle, slow = order
        keys = [b.player_key(210 + i) for i in range(4)]
        # Player 0 sends a slow game, then a fast one: the fast one is listed.
        r0 = s.wait_decided(s.upload(b.with_name(slow, b"CARL"), keys[0])[1]["id"])
        r1 = s.wait_decided(s.upload(b.with_name(fast, b"CARL"), keys[0])[1]["id"])
        # then a middle one: the fast one stays.
        r2 = s.wait_decided(s.upload(b.with_name(middle, b"CARL"), keys[0])[1]["id"])
        # Players 1 and 2 tie with the fast time: the earlier verification is above.
        t1 = s.wait_decided(s.upload(b.with_name(fast, b"DORA"), keys[1])[1]["id"])
        t2 = s.wait_decided(s.upload(b.with_name(fast, b"EMIL"), keys[2])[1]["id"])
        r3 = s.wait_decided(s.upload(b.with_name(slow, b"FRED"), keys[3])[1]["id"])
        self.assertTrue(all(r["status"] == "verified" for r in (r0, r1, r2, t1, t2, r3)))
        # Runs that are not their player's best have no rank (asked again: r0 had one).
        self.assertEqual([s.json("GET", "/api/v1/runs/" + r["id"])[1]["rank"] for r in (r0, r2)], [None, None])
        board = s.json("GET", "/api/v1/board?limit=1000")[1]["rows"]
        mine = [r for r in board if r["id"] in (r0["id"], r1["id"], r2["id"], t1["id"], t2["id"], r3["id"])]
        self.assertEqual([r["name"] for r in mine], ["CARL", "DORA", "EMIL", "FRED"])
        self.assertEqual([r["rank"] for r in board], list(range(1, len(board) + 1)))
        for row in mine:
            self.assertEqual(s.json("GET", "/api/v1/runs/" + row["id"])[1]["rank"], row["rank"])
        # around=me: the player's row and its neighbours; limit.
        status, answer = s.json("GET", "/api/v1/board?around=me&limit=1", key=keys[2])
        self.assertEqual(len(answer["rows"]), 1)
        own = [r for r in answer["around"] if r["own"]]
        self.assertEqual([r["name"] for r in own], ["EMIL"])
        self.assertIn("DORA", [r["name"] for r in answer["around"]])
        self.assertEqual(s.json("GET", "/api/v1/board?around=me", key=b.player_key(299))[1]["around"], [])
        self.assertNotIn("around", s.json("GET", "/api/v1/board")[1])
        self.assertEqual(s.json("GET", "/api/v1/board?rules=99")[1]["rows"], [])
        for k in keys:
            s.request("DELETE", "/api/v1/players/me", key=k)

    def test_older_format_verified(self):
        """A replay of format 2 (the game's files before format 3) is verified as well."""
        with open(os.path.join(b.ROOT, "tests", "data", "format2_bot_paused.wzr"), "rb") as f:
            old = f.read()
        self.assertEqual(b.file_format(old), 2)
        status, run = self.server.upload(b.with_name(old, b"OLDIE"), b.player_key(150))
        self.assertEqual(status, 202, run)
        done = self.server.wait_decided(run["id"])
        self.assertEqual((done["status"], done["name"]), ("verified", "OLDIE"), done)
        self.server.request("DELETE", "/api/v1/players/me", key=b.player_key(150))

    def test_requests_refused(self):
        s, game = self.server, b.with_name(self.games[1], b"GUS")
        cases = [
            ("POST", "/api/v1/runs", game, None, 401, "bad-key"),
            ("POST", "/api/v1/runs", game, "ABC", 401, "bad-key"),
            ("POST", "/api/v1/runs", game, "A" * 64, 401, "bad-key"),  # upper case
            ("DELETE", "/api/v1/players/me", None, None, 401, "bad-key"),
            ("GET", "/api/v1/runs/000000000000000000000000", None, None, 404, "not-found"),
            ("GET", "/api/v1/runs/'%20OR%201=1", None, None, 404, "not-found"),
            ("GET", "/api/v1/board?limit=0", None, None, 400, "bad-request"),
            ("GET", "/api/v1/board?limit=1001", None, None, 400, "bad-request"),
            ("GET", "/api/v1/board?rules=x", None, None, 400, "bad-request"),
            ("GET", "/api/v1/board?around=you", None, None, 400, "bad-request"),
            ("PUT", "/api/v1/runs", game, b.player_key(300), 405, "method-not-allowed"),
            ("GET", "/nothing", None, None, 404, "not-found"),
        ]
        for method, path, body, key, want, code in cases:
            with self.subTest(method=method, path=path, key=key):
                headers = {"Authorization": "Bearer " + key} if key else {}
                status, answer = s.json(method, path, body, headers=headers)
                self.assertEqual((status, answer["error"]), (want, code))
                self.assertTrue(answer["reason"])

    def test_service_paths(self):
        s = self.server
        self.assertEqual(s.request("GET", "/healthz")[:3:2], (200, b"ok\n"))
        status, headers, text = s.request("GET", "/metrics")
        self.assertEqual(status, 200)
        for name in (b"walzenritt_board_requests_total{", b"walzenritt_board_queue_length ",
                     b"walzenritt_board_verifications_total{outcome=\"verified\"}",
                     b"walzenritt_board_verification_seconds_count"):
            self.assertIn(name, text)
        status, headers, _ = s.request("OPTIONS", "/api/v1/runs")
        self.assertEqual(status, 204)
        self.assertIn("Authorization", headers["Access-Control-Allow-Headers"])
        self.assertEqual(s.request("GET", "/api/v1/board")[1]["Access-Control-Allow-Origin"], "*")


class RateLimit(unittest.TestCase):
    def test_uploads_beyond_the_burst_wait(self):
        cluster = b.Cluster()
        try:
            s = b.Server(cluster, "--upload-rate", "6", "--upload-burst", "3")
            game = b.recorded_games(1)[0]
            answers = [s.request("POST", "/api/v1/runs", b.with_name(game, b"R" * (i + 1)), b.player_key(400))
                       for i in range(5)]
            self.assertEqual([a[0] for a in answers], [202, 202, 202, 429, 429])
            self.assertGreaterEqual(int(answers[3][1]["Retry-After"]), 1)
            self.assertEqual(s.stop(), 0)
        finally:
            cluster.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
