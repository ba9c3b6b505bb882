"""The board's web page in Debian's Chromium (headless, through playwright-core from
tests/web; no browser is downloaded): the board shows, the own row, a replay downloads."""
import hashlib
import json
import os
import shutil
import subprocess
import tempfile
import unittest

import boardlib as b

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WEB_TESTS = os.path.join(ROOT, "tests", "web")


def have_playwright():
    if os.path.isdir(os.path.join(WEB_TESTS, "node_modules", "playwright-core")):
        return True
    if not shutil.which("npm"):
        return False
    env = dict(os.environ, PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD="1")
    return subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--silent"], cwd=WEB_TESTS, env=env).returncode == 0


@unittest.skipUnless(shutil.which("node") and os.path.exists(os.environ.get("CHROMIUM", "/usr/bin/chromium")),
                     "node or Chromium missing (sh tools/deps.sh test)")
class Page(unittest.TestCase):
    def test_board_page(self):
        self.assertTrue(have_playwright(), "playwright-core could not be installed in tests/web")
        games = b.recorded_games(3)
        cluster = b.Cluster()
        out = os.path.join(b.BUILD, "board-page")
        os.makedirs(out, exist_ok=True)
        try:
            s = b.Server(cluster)
            rows = []
            for i, name in enumerate(("ANNA", "BERT", "CARL")):
                data = b.with_name(games[i], name.encode())
                run = s.wait_decided(s.upload(data, b.player_key(1100 + i))[1]["id"])
                self.assertEqual(run["status"], "verified")
                rows.append({"name": name, "t": run["time_hundredths"], "id": run["id"],
                             "sha256": hashlib.sha256(data).hexdigest()})
            rows.sort(key=lambda r: r["t"])
            for rank, r in enumerate(rows, 1):
                r["rank"] = rank
                r["time"] = "%d.%02d s" % (r["t"] // 100, r["t"] % 100)
            expect = {"rows": rows, "key": b.player_key(1101), "ownName": "BERT"}
            with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
                json.dump(expect, f)
            result = subprocess.run(["node", os.path.join(os.path.dirname(__file__), "page.mjs"), s.url, f.name, out],
                                    capture_output=True, text=True, timeout=240)
            os.remove(f.name)
            print(result.stdout, result.stderr)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(s.stop(), 0)
        finally:
            cluster.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
