#!/usr/bin/env python3
"""A player for the real executable: starts the game, plays one whole game to its end with
keys alone, pauses it on the way, and names the time.

    realgame_bot.py GAME LOG [PAUSES]

It sees the field as the game holds it (the cars, the tank and the game's state read from the
running process's memory, at the addresses gdb finds in the executable's debugging
information) and presses keys through the X server's XTEST extension, as a keyboard would:
the game reads them through SDL and plays them on its own clock and pace. So the game it
plays is a real one, recorded by the real executable like any player's.

On the way it pauses the game with P (once at 2.5 s of play, again at 9 s, for 1.5 s each)
and takes the keyboard away from it (another window gets the focus at 6 s for 1.5 s: the
pause while away). On the best-times screen it types EZE, Return, then Escape. It exits with
the game's exit code; LOG receives what it did and saw. It ends the game on SIGTERM.
"""
import ctypes
import math
import os
import re
import signal
import subprocess
import sys
import time

GAME, LOG = sys.argv[1], sys.argv[2]
PAUSES = int(sys.argv[3]) if len(sys.argv) > 3 else 1
log = open(LOG, "w", buffering=1)


def say(*a):
    print("%7.2f" % (time.monotonic() - T0), *a, file=log)


T0 = time.monotonic()

# ---- where the game keeps what the bot looks at: one place to change when it moves
EXPRESSIONS = {
    "gameState": "&gameState",
    "cars": "&liveWorld.cars[0]",
    "car_size": "sizeof(liveWorld.cars[0])",
    "car_x": "&((Vehicle*)0)->x",
    "car_y": "&((Vehicle*)0)->y",
    "car_dx": "&((Vehicle*)0)->dx",
    "car_dy": "&((Vehicle*)0)->dy",
    "car_state": "&((Vehicle*)0)->state",
    "tank": "&liveWorld.tank",
    "tank_turn": "&((Vehicle*)0)->turn",
    "turret": "&liveWorld.turret",
    "turret_direction": "&((Vehicle*)0)->direction",
    "Playing": "Playing",
    "BestTimes": "BestTimes",
    "Driving": "Driving",
}


def resolve(exe):
    args = ["gdb", "-batch", "-nx", exe]
    for name, expr in EXPRESSIONS.items():
        args += ["-ex", "print/d (long)(%s)" % expr]
    out = subprocess.run(args, capture_output=True, text=True).stdout
    values = [int(v) for v in re.findall(r"^\$\d+ = (-?\d+)$", out, re.M)]
    if len(values) != len(EXPRESSIONS):
        sys.exit("gdb found not everything in %s:\n%s" % (exe, out))
    return dict(zip(EXPRESSIONS, values))


ADDR = resolve(GAME)

# ---- the keyboard, through XTEST
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + \
    [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
x11.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XUnmapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
dpy = x11.XOpenDisplay(None)
if not dpy:
    sys.exit("no X display")
held = set()


def key(name, down):
    code = x11.XKeysymToKeycode(dpy, x11.XStringToKeysym(name.encode()))
    xtst.XTestFakeKeyEvent(dpy, code, 1 if down else 0, 0)
    x11.XFlush(dpy)
    (held.add if down else held.discard)(name)


def tap(name, seconds=0.12):
    key(name, True)
    time.sleep(seconds)
    key(name, False)


def hold_only(names):
    for n in list(held):
        if n not in names:
            key(n, False)
    for n in names:
        if n not in held:
            key(n, True)


# ---- the game
game = subprocess.Popen([GAME], stderr=open(os.path.join(os.path.dirname(LOG), "stderr.txt"), "w"))


def end(signum, frame):
    if game.poll() is None:
        game.terminate()
        try:
            game.wait(10)
        except subprocess.TimeoutExpired:
            game.kill()
    sys.exit(1)


signal.signal(signal.SIGTERM, end)
signal.signal(signal.SIGINT, end)


def game_window():
    r = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(game.pid),
                        "--name", "^Walzenritt$"], capture_output=True, text=True)
    ids = r.stdout.split()
    return int(ids[0]) if ids else 0


base = None
for _ in range(600):
    if game.poll() is not None:
        sys.exit("the game ended at start-up (%s)" % game.returncode)
    if game_window():
        break
    time.sleep(0.1)
with open("/proc/%d/maps" % game.pid) as maps:
    for line in maps:
        fields = line.split()
        if len(fields) >= 6 and os.path.realpath(fields[5]) == os.path.realpath(GAME) and \
                int(fields[2], 16) == 0:
            base = int(line.split("-")[0], 16)
            break
if base is None:
    sys.exit("the game's executable is not mapped")
mem = open("/proc/%d/mem" % game.pid, "rb", buffering=0)


def peek(offset, n):
    mem.seek(base + offset)
    return mem.read(n)


def i32(offset):
    return int.from_bytes(peek(offset, 4), "little", signed=True)


def state():
    return i32(ADDR["gameState"])


def heading_to(dx, dy):
    a = math.degrees(math.atan2(dy / 0.7, dx))
    if a < 0:
        a += 360.0
    return int(math.floor(a / 22.5 + 0.5)) % 16


# The keyboard goes to the game's window itself (without a window manager the focus follows
# the pointer, and SDL does not count that as the window's focus).
x11.XSetInputFocus(dpy, game_window(), 2, 0)
x11.XSync(dpy, 0)
time.sleep(1.5)  # the title stands
tap("Return")
while state() != ADDR["Playing"]:
    if game.poll() is not None:
        sys.exit("the game ended on the title")
    time.sleep(0.05)
say("playing")
play_start = time.monotonic()
# What happens when, in seconds of play: P, away, P again (the pauses' own time counts in).
events = [(2.5, "pause"), (6.0, "away"), (9.0, "pause")][: max(0, PAUSES) * 3]
other = 0
shots = 0
while state() == ADDR["Playing"] and game.poll() is None:
    t = time.monotonic() - play_start
    if events and t >= events[0][0]:
        what = events.pop(0)[1]
        hold_only([])
        if what == "pause":
            say("P")
            tap("p")
            time.sleep(1.5)
            tap("p")
            say("P again")
        else:
            root = x11.XDefaultRootWindow(dpy)
            if not other:
                other = x11.XCreateSimpleWindow(dpy, root, 0, 0, 200, 200, 0, 0, 0)
            x11.XMapRaised(dpy, other)
            x11.XSync(dpy, 0)
            time.sleep(0.2)
            x11.XSetInputFocus(dpy, other, 2, 0)
            x11.XSync(dpy, 0)
            say("focus to another window")
            time.sleep(1.5)
            x11.XUnmapWindow(dpy, other)
            x11.XSetInputFocus(dpy, game_window(), 2, 0)
            x11.XSync(dpy, 0)
            say("focus back")
        continue
    cars = []
    for i in range(11):
        o = ADDR["cars"] + i * ADDR["car_size"]
        if i32(o + ADDR["car_state"]) == ADDR["Driving"]:
            cars.append((i32(o + ADDR["car_x"]), i32(o + ADDR["car_y"]),
                         i32(o + ADDR["car_dx"]), i32(o + ADDR["car_dy"])))
    tank = ADDR["tank"]
    tx, ty = i32(tank + ADDR["car_x"]) + 90, i32(tank + ADDR["car_y"]) + 70
    turn = i32(tank + ADDR["tank_turn"])
    turret = i32(ADDR["turret"] + ADDR["turret_direction"])
    if not cars:
        time.sleep(0.02)
        continue
    cx, cy, cdx, cdy = min(cars, key=lambda c: (c[0] + 45 - tx) ** 2 + (c[1] + 30 - ty) ** 2)
    gx, gy = cx + 45 + cdx * 3, cy + 30 + cdy * 3
    want = heading_to(gx - tx, gy - ty)
    diff = (want - turn + 16) % 16
    keys = []
    if diff != 0:
        keys.append("Right" if diff < 8 else "Left")
    if diff <= 1 or diff >= 15:
        dist = math.hypot(gx - tx, gy - ty)
        if dist > 150:
            keys.append("Up")
    if turret == want:
        keys.append("space")
    hold_only(keys)
    time.sleep(0.02)
hold_only([])
say("play ended after %.1f s, state %d" % (time.monotonic() - play_start, state()))
if state() == ADDR["BestTimes"]:
    time.sleep(1.0)
    for k in ["e", "z", "e", "Return"]:  # the name EZE
        tap(k)
        time.sleep(0.25)
    time.sleep(1.0)
    say("named")
    tap("Escape")
try:
    code = game.wait(30)
except subprocess.TimeoutExpired:
    say("the game did not end")
    end(0, None)
say("the game ended with %d" % code)
sys.exit(code)
