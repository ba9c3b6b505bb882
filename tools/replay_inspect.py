#!/usr/bin/env python3
"""Reads a Walzenritt replay file as docs/replay-format.md describes it, without the game's
code: the header, the check, the passes, the states and the clock's pace.

    python3 tools/replay_inspect.py FILE...

Prints per file its format, time, passes (paused ones among them), states, the least lead of a
clock reading over the pace's bound (ms) and "taken" or the reason it is refused; exits 1 when
a file is refused. It plays nothing: only `walzenritt --verify` proves the game and its time.
"""
import struct
import sys

KEY = b"Walzenritt replay, recorded by the game"
PRIME = 1099511628211
BASIS = {3: 14695981039346656037, 2: 1469598103934665603, 1: 1469598103934665603}
PASS_MS, ROUNDING_MS, STATE_EVERY = 50, 1, 20


def fnv1a(basis, data):
    h = basis
    for b in data:
        h = ((h ^ b) * PRIME) & 0xFFFFFFFFFFFFFFFF
    return h


class Refused(Exception):
    pass


class Bytes:
    def __init__(self, data, at=0):
        self.data, self.at = data, at

    def take(self, n):
        if self.at + n > len(self.data):
            raise Refused("is cut short")
        piece = self.data[self.at:self.at + n]
        self.at += n
        return piece

    def u(self, n):
        return int.from_bytes(self.take(n), "little")

    def number(self):  # unsigned LEB128, at most 32 bits
        v = 0
        for shift in range(0, 35, 7):
            b = self.u(1)
            if shift == 28 and b & 0xF0:
                raise Refused("is damaged (a number of more than 32 bits)")
            v |= (b & 0x7F) << shift
            if not b & 0x80:
                return v
        raise Refused("is damaged (a number of more than 32 bits)")

    def signed(self):
        v = self.number()
        return (v >> 1) ^ -(v & 1)


def skip_event(d):
    head = d.u(1)
    kind = head & 0x0F
    counts = {1: 2, 2: 2, 3: 1, 4: 2, 5: 3, 6: 1, 7: 0, 15: 2 + 6}
    if head & 0x80 or kind not in counts:
        raise Refused("is damaged (an event the game does not know)")
    for _ in range(counts[kind]):
        d.number()


def read(data):
    if len(data) < 8 or data[:8] != b"WZREPLAY":
        raise Refused("is not a Walzenritt replay")
    d = Bytes(data, 8)
    info = {"format": d.u(2)}
    fmt = info["format"]
    if fmt not in (1, 2, 3):
        raise Refused("is a replay of another format (%d)" % fmt)
    info["rules"] = d.u(2)
    d.take(d.u(1))  # identity
    info["name"] = d.take(20).rstrip(b"\0").decode("latin-1")
    info["hundredths"] = struct.unpack("<i", d.take(4))[0]
    d.take(8)  # recorded at
    info["end state"] = d.u(8)
    start = d.u(4)
    d.take(4 + 4 + 12 + 4 + 1 + 64 + 2 + 4 + 16 + 2)  # timers .. focused
    pads = d.u(1)
    d.take(bin(pads).count("1") * (4 + 12))
    if fmt >= 2:
        d.take(d.u(1) * 5)  # bindings: two u16 keys and a u8 button per action
    passes, length = d.u(4), d.u(4)
    tape = Bytes(d.take(length))
    states = []
    if fmt >= 3:
        states = [d.u(4) for _ in range(d.u(4))]
    checked = d.at
    check = d.u(8)
    if d.at != len(data):
        raise Refused("is damaged (it goes on after its end)")
    if check != fnv1a(BASIS[fmt], KEY + data[:checked]):
        raise Refused("is damaged or was changed (its check does not match)")
    if fmt >= 3 and len(states) != passes // STATE_EVERY:
        raise Refused("is damaged (it holds values no game records)")

    # The passes, and the clock's pace over them.
    last, paced, paused, away, pauses, least = start, 0, 0, 0, 0, None
    was_playing = True
    for i in range(passes):
        flags = tape.u(1)
        if flags > 1:
            raise Refused("is damaged (pass %d)" % (i + 1))
        away += flags
        n = tape.number()
        readings = []
        if n:
            reading = (last + tape.number()) & 0xFFFFFFFF
            readings = [reading] * n
            moved, place = tape.number(), 0
            for _ in range(moved):
                gap, step = tape.number(), tape.number()
                place += gap
                reading = (reading + step) & 0xFFFFFFFF
                for j in range(place, n):
                    readings[j] = reading
        for _ in range(tape.number()):
            skip_event(tape)
        if not readings:
            pauses += was_playing
            paused += 1
            was_playing = False
            continue
        was_playing = True
        bound = start + PASS_MS * paced
        for r in readings:
            if r < last:
                raise Refused("is refused: its clock goes back in pass %d" % (i + 1))
            last = r
            if r - bound < -ROUNDING_MS:
                raise Refused("is refused: its clock runs faster than the game's pace from pass %d" % (i + 1))
            least = r - bound if least is None else min(least, r - bound)
        paced += 1
    if tape.at != len(tape.data):
        raise Refused("is damaged (the recording goes on after its last pass)")
    info.update(passes=passes, paused=paused, away=away, pauses=pauses, states=len(states),
                least=least or 0,
                claimed_ms=last - start)
    return info


def main(paths):
    rc = 0
    for path in paths:
        with open(path, "rb") as f:
            data = f.read()
        try:
            i = read(data)
            print("%s: format %d, %d.%02d s, %d passes (%d paused in %d pauses, %d of them away), "
                  "%d states, the clock's least lead over the pace %d ms, the last reading %d ms "
                  "after the start: taken"
                  % (path, i["format"], i["hundredths"] // 100, i["hundredths"] % 100, i["passes"],
                     i["paused"], i["pauses"], i["away"], i["states"], i["least"], i["claimed_ms"]))
        except Refused as e:
            print("%s %s" % (path, e))
            rc = 1
    return rc


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
