"""tools/board.sh: the line with the address once the board answers, a stop by SIGINT or
SIGTERM that takes the server and the cluster with it, and --data kept across runs."""
import os
import signal
import socket
import subprocess
import tempfile
import time
import unittest
import urllib.request

import boardlib as b

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Script(unittest.TestCase):
    def run_board(self, data, sig):
        self.port = free_port()
        env = dict(os.environ, PORT=str(self.port), BUILD_DIR=b.BUILD)
        p = subprocess.Popen(["sh", os.path.join(ROOT, "tools/board.sh"), "--data", data], env=env,
                             stdout=subprocess.PIPE, text=True, start_new_session=True)
        self.running = p
        line = p.stdout.readline().strip()
        self.assertEqual(line, "Board: http://127.0.0.1:%d/" % self.port)
        return p, line.split(" ")[1]

    def tearDown(self):
        # A failed test leaves no board behind.
        p = getattr(self, "running", None)
        if p and p.poll() is None:
            os.killpg(p.pid, signal.SIGTERM)
            p.wait(timeout=60)

    def stop(self, p, sig):
        os.killpg(p.pid, sig) if sig == signal.SIGINT else p.send_signal(sig)
        self.assertEqual(p.wait(timeout=60), 0)
        p.stdout.close()
        out = subprocess.run(["ps", "-eo", "args"], capture_output=True, text=True).stdout
        self.assertNotIn("walzenritt-board --port %d " % self.port, out)

    def test_runs_stops_and_keeps_its_data(self):
        data = tempfile.mkdtemp(prefix="wzboard-data-")
        game = b.recorded_games(1)[0]
        try:
            p, url = self.run_board(data, signal.SIGTERM)
            req = urllib.request.Request(url + "api/v1/runs", data=game, method="POST",
                                         headers={"Authorization": "Bearer " + b.player_key(1000)})
            with urllib.request.urlopen(req) as r:
                self.assertEqual(r.status, 202)
                run_id = __import__("json").loads(r.read())["id"]
            deadline = time.time() + 60
            while b'"verified"' not in urllib.request.urlopen(url + "api/v1/runs/" + run_id).read():
                self.assertLess(time.time(), deadline)
                time.sleep(0.1)
            # The board's processes belong to the postgres user when started as root.
            if os.geteuid() == 0:
                out = subprocess.run(["ps", "-eo", "user=,args="], capture_output=True, text=True).stdout
                mine = [line.split()[0] for line in out.splitlines() if "walzenritt-board --port %d " % self.port in line]
                self.assertEqual(mine, ["postgres"])
            self.stop(p, signal.SIGTERM)
            # A terminal's Ctrl+C reaches the whole group; the data stays for the next run.
            p, url = self.run_board(data, signal.SIGINT)
            with urllib.request.urlopen(url + "api/v1/board") as r:
                self.assertIn(b'"BOT"', r.read())
            self.stop(p, signal.SIGINT)
        finally:
            subprocess.run(["rm", "-rf", data])


if __name__ == "__main__":
    unittest.main(verbosity=2)
