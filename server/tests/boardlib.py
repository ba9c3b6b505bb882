"""The board's test harness: a private PostgreSQL cluster (never as root), the server,
HTTP on loopback, replays recorded by the game's bot and files forged from them."""
import glob
import http.client
import json
import os
import pwd
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BUILD = os.path.abspath(os.environ.get("BUILD_DIR", os.path.join(os.path.dirname(__file__), "../../build/test")))
BOARD = os.path.abspath(os.environ.get("BOARD", os.path.join(BUILD, "walzenritt-board")))
VERIFIER = os.path.abspath(os.environ.get("VERIFIER", os.path.join(BUILD, "walzenritt-verify")))
REPLAY_TOOL = os.path.abspath(os.environ.get("REPLAY_TOOL", os.path.join(BUILD, "tests/walzenritt_replay")))


def pg_bin(name):
    found = sorted(glob.glob("/usr/lib/postgresql/*/bin/" + name))
    if not found:
        raise RuntimeError("PostgreSQL is not installed (sh tools/deps.sh test)")
    return found[-1]


class Cluster:
    """initdb/pg_ctl in a folder of its own, as the postgres user when we are root, reached
    through a Unix socket in that folder only."""

    def __init__(self, data=None):
        self.dir = tempfile.mkdtemp(prefix="wzboard-pg-")
        os.chmod(self.dir, 0o755)
        self.data = data or os.path.join(self.dir, "data")
        self.sock = os.path.join(self.dir, "sock")
        os.mkdir(self.sock)
        self.as_pg = []
        if os.geteuid() == 0:
            pw = pwd.getpwnam("postgres")
            for d in (self.dir, self.sock):
                os.chown(d, pw.pw_uid, pw.pw_gid)
            self.as_pg = ["runuser", "-u", "postgres", "--"]
        if not os.path.exists(os.path.join(self.data, "PG_VERSION")):
            subprocess.run(self.as_pg + [pg_bin("initdb"), "-D", self.data, "-A", "trust", "-U", "board", "-N"],
                           check=True, stdout=subprocess.DEVNULL)
        self.conninfo = "host=%s user=board dbname=postgres" % self.sock
        self.start()

    def start(self):
        subprocess.run(self.as_pg + [pg_bin("pg_ctl"), "-D", self.data, "-l", os.path.join(self.dir, "log"), "-w",
                                     "-o", "-c listen_addresses='' -k %s -c fsync=off -c max_connections=200" % self.sock,
                                     "start"], check=True, stdout=subprocess.DEVNULL)

    def stop(self, mode="fast"):
        subprocess.run(self.as_pg + [pg_bin("pg_ctl"), "-D", self.data, "-m", mode, "-w", "stop"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def psql(self, sql):
        out = subprocess.run(self.as_pg + [pg_bin("psql"), "-X", "-A", "-t", "-v", "ON_ERROR_STOP=1",
                                           self.conninfo, "-c", sql], check=True, capture_output=True, text=True)
        return out.stdout.strip()

    def close(self):
        self.stop("immediate")
        shutil.rmtree(self.dir, ignore_errors=True)


class Server:
    """walzenritt-board on a free port of 127.0.0.1 (or worker-only)."""

    def __init__(self, cluster, *args, verifier=VERIFIER):
        cmd = [BOARD, "--port", "0", "--database", cluster.conninfo, "--verifier", verifier, "--poll", "500",
               "--board-cache", "0"] + list(args)
        self.log = tempfile.TemporaryFile()
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.proc.stdout.readline()
        if "listening on" in line:
            self.url = line.split("listening on ")[1].strip()
            self.host, port = self.url.split("//")[1].strip("/").rsplit(":", 1)
            self.port = int(port)
        elif "workers verifying" in line:
            self.url = None
        else:
            raise RuntimeError("the server did not start: %r %s" % (line, self.errors()))

    def errors(self):
        self.log.seek(0)
        return self.log.read().decode(errors="replace")

    def stop(self, sig=signal.SIGTERM):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
            try:
                self.proc.wait(timeout=15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdout.close()
        return self.proc.returncode

    def request(self, method, path, body=None, key=None, headers=None, timeout=30):
        c = http.client.HTTPConnection(self.host, self.port, timeout=timeout)
        h = dict(headers or {})
        if key:
            h["Authorization"] = "Bearer " + key
        if body is not None:
            h.setdefault("Content-Type", "application/octet-stream")
        c.request(method, path, body=body, headers=h)
        r = c.getresponse()
        data = r.read()
        c.close()
        return r.status, dict(r.getheaders()), data

    def json(self, method, path, body=None, key=None, headers=None):
        status, h, data = self.request(method, path, body, key, headers)
        return status, (json.loads(data) if data and h.get("Content-Type", "").startswith("application/json") else data)

    def upload(self, data, key):
        return self.json("POST", "/api/v1/runs", data, key)

    def wait_decided(self, run_id, seconds=60):
        deadline = time.time() + seconds
        while time.time() < deadline:
            status, run = self.json("GET", "/api/v1/runs/" + run_id)
            if status == 200 and run["status"] != "pending":
                return run
            time.sleep(0.05)
        raise AssertionError("run %s still pending after %d s" % (run_id, seconds))


def player_key(n):
    return "%064x" % (0x5eed0000 + n * 7919)


# ---- replays

def recorded_games(count, idle_passes=None, tag="game"):
    """The bot's finished games, each started after another number of idle passes (so each
    is another game), recorded once into the build folder and kept."""
    cache = os.path.join(BUILD, "server-replays")
    os.makedirs(cache, exist_ok=True)
    files = []
    for i in range(count):
        idle = idle_passes + i if idle_passes is not None else i * 3
        path = os.path.join(cache, "%s%02d.wzr" % (tag, i))
        # A game recorded by an older build of the tool is recorded again.
        if not os.path.exists(path) or os.path.getmtime(path) < os.path.getmtime(REPLAY_TOOL):
            out = tempfile.mkdtemp(prefix="wzboard-rec-")
            env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
            subprocess.run([REPLAY_TOOL, "replayfile", ".", out, str(idle)], check=True, env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=out)
            made = glob.glob(os.path.join(out, "toptimelist.replays", "*.wzr"))
            if len(made) != 1:
                raise RuntimeError("the bot's game %d left no replay" % idle)
            shutil.copy(made[0], path + ".tmp")
            os.rename(path + ".tmp", path)
            shutil.rmtree(out, ignore_errors=True)
        with open(path, "rb") as f:
            files.append(f.read())
    return files


def file_format(data):
    return struct.unpack_from("<H", data, 8)[0]


def check(data):
    """The check a file ends with, over its bytes before it: FNV-1a from FNV's own basis in
    format 3, from the older one (a digit short) in formats 1 and 2."""
    h = 14695981039346656037 if len(data) < 10 or file_format(data) >= 3 else 1469598103934665603
    for b in b"Walzenritt replay, recorded by the game" + data:
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


def resealed(body):
    """A file whose check matches its bytes again (`body` without the check)."""
    return body + struct.pack("<Q", check(body))


def name_offset(data):
    return 8 + 2 + 2 + 1 + data[12]


def with_name(data, name):
    """The same game under another name (bytes, at most 20), sealed again."""
    at = name_offset(data)
    body = bytearray(data[:-8])
    body[at:at + 20] = name.ljust(20, b"\0")[:20]
    return resealed(bytes(body))


def with_rules(data, rules):
    body = bytearray(data[:-8])
    body[10:12] = struct.pack("<H", rules)
    return resealed(bytes(body))


def _header_end(data):
    """Where the passes' count stands."""
    fmt = struct.unpack_from("<H", data, 8)[0]
    flags = 1 if fmt >= 4 else 0  # format 4: a flags byte after the end state
    at = name_offset(data) + 20 + 4 + 8 + 8 + flags + 4 + 4 + 4 + 12 + 4 + 1 + 64 + 2 + 4 + 8 + 8 + 1 + 1
    slots = data[at]
    at += 1 + bin(slots).count("1") * (4 + 12)
    if fmt >= 2:
        at += 1 + data[at] * 5
    return at


def _number(data, at):
    v, shift = 0, 0
    while True:
        b = data[at]
        at += 1
        v |= (b & 0x7F) << shift
        shift += 7
        if not b & 0x80:
            return v, at


def _enc(v):
    out = bytearray()
    while v >= 0x80:
        out.append((v & 0x7F) | 0x80)
        v >>= 7
    out.append(v)
    return bytes(out)


def _pass_end(data, at):
    at += 1  # flags
    n, at = _number(data, at)
    if n:
        _, at = _number(data, at)
        moved, at = _number(data, at)
        for _ in range(2 * moved):
            _, at = _number(data, at)
    events, at = _number(data, at)
    fields = {1: 2, 2: 2, 3: 1, 4: 2, 5: 3, 6: 1, 7: 0, 15: 8}
    for _ in range(events):
        kind = data[at] & 0x0F
        at += 1
        for _ in range(fields[kind]):
            _, at = _number(data, at)
    return at


def passes_of(data):
    """The header, the passes' bytes one by one (and, in format 3, the states every 20 passes)."""
    at = _header_end(data)
    count, length = struct.unpack_from("<II", data, at)
    start = at + 8
    passes, p = [], start
    for _ in range(count):
        e = _pass_end(data, p)
        passes.append(data[p:e])
        p = e
    assert p == start + length, "the passes do not end where the data ends"
    states = []
    if file_format(data) >= 3:
        n = struct.unpack_from("<I", data, p)[0]
        states = list(struct.unpack_from("<%dI" % n, data, p + 4))
    return data[:at], passes, states


def with_passes(data, passes, states=None):
    """The file with other passes; in format 3 the states of the passes kept (or `states`)."""
    head, _, old_states = passes_of(data)
    body = b"".join(passes)
    out = head + struct.pack("<II", len(passes), len(body)) + body
    if file_format(data) >= 3:
        kept = (states if states is not None else old_states)[:len(passes) // 20]
        out += struct.pack("<I", len(kept)) + b"".join(struct.pack("<I", x) for x in kept)
    return resealed(out)




if __name__ == "__main__":
    # boardlib.py with-pg COMMAND...: runs COMMAND with BOARD_TEST_DB naming a fresh cluster.
    if len(sys.argv) < 3 or sys.argv[1] != "with-pg":
        sys.exit("usage: boardlib.py with-pg COMMAND...")
    cluster = Cluster()
    try:
        rc = subprocess.call(sys.argv[2:], env=dict(os.environ, BOARD_TEST_DB=cluster.conninfo))
    finally:
        cluster.close()
    sys.exit(rc)
