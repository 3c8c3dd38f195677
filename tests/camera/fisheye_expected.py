#!/usr/bin/env python3
"""Expected fisheye window texts and stream sizes, computed on their own from the dewarp
engines' formulas, for the tests to replay through fisheyectrl.cgi and param.cgi.

Prints one case a line, fields separated by TABs:
  curve   <zoom> <extra> <K(zoom, extra) as a Python float repr>
  m3c     <name> <mount> <mode> <stored windows> <query> <expected windows, or "unchanged">
  hi3519  <name> <mount> <mode> <stored windows> <query> <expected windows, or "unchanged">
  m3csize <name> <mount> <mode> <size> <expected size>
  hisize  <name> <mount> <mode> <size> <expected size>
A query is "Name=value" pairs joined by "&", values not encoded.
"""
import math
import struct

SQRT2 = 1.4142135623730951


def f32(x):
    """A real stored in single precision."""
    return struct.unpack("f", struct.pack("f", x))[0]


def trunc(x):
    return int(x)  # toward zero


def round_half_away(x):
    r = math.floor(abs(x))
    if abs(x) - r >= 0.5:
        r += 1
    return int(math.copysign(r, x))


# ---- M3C ----

def curve(z, e):
    if z <= 0:
        return -1.0
    if z >= 0.5:
        v = math.log2(2 * z) * 15 + 30 + 1.2
    else:
        v = 2 * z * 30 + 4
    k = 64 - (v + e) / SQRT2
    return 0.0 if k < 0 else k


def tilt_ceiling(z):
    return round_half_away(curve(z, 0))


def wall_radius(z):
    return curve(z, 6.0)


ZOOM_MIN, ZOOM_MAX = f32(0.01), f32(3.6)


def clamp_zoom(z):
    return min(max(z, ZOOM_MIN), ZOOM_MAX)


def m3c_parse(text):
    windows = [[0, 0, 0.0, 0.0, 0.0, 0.0] for _ in range(4)]
    tuples = [t for t in text.replace(")", "(").split("(") if t and t != ","]
    for i, t in enumerate(tuples[:4]):
        f = t.split(",")
        windows[i] = [int(f[0]), int(f[1])] + [f32(float(x)) for x in f[2:6]]
    return windows


def m3c_text(windows, mode):
    count = {"4R": 4, "1P": 1, "1R": 1, "2P": 1}.get(mode, 0)
    return ",".join("(%d,%d,%f,%f,%f,%f)" % tuple(w) for w in windows[:count])


M3C_HOME = {  # mode: (wall, other) per window
    "1P": ([(0, 0, 3.6)], [(40, 10, 0.74)]),
    "1R": ([(0, 0, 1.0)], [(0, 10, 1.0)]),
    "2P": ([(40, 8, 0.74)], [(40, 8, 0.74)]),
    "4R": ([(-15, 15, 0.6), (15, 15, 0.6), (-15, -15, 0.6), (15, -15, 0.6)],
           [(-45, 25, 0.6), (45, 25, 0.6), (-135, 25, 0.6), (135, 25, 0.6)]),
}


def m3c_request(mount, mode, text, q):
    """The windows text after the request, or None when nothing is stored."""
    w = m3c_parse(text)
    window = q.get("Window", "0")
    speed = q.get("Speed")
    move, goto = q.get("Move"), q.get("Goto")
    if goto is None and move != "home" and speed is None:
        return None
    try:
        idx = int(window)
    except ValueError:
        return None
    if idx < 0 or idx > 3:
        return None
    if mode == "1O":
        return ""
    ceiling_or_desk = mount in ("Ceiling", "Desk")
    wall = mount == "Wall"
    i, tmin, tmax = idx, -135, 135
    if mode == "4R":
        if ceiling_or_desk:
            tmin, tmax = 0, tilt_ceiling(clamp_zoom(w[idx][2]))
    elif mode == "1R":
        i = 0
        if ceiling_or_desk:
            tmin, tmax = 0, tilt_ceiling(clamp_zoom(w[0][2]))
    elif mode == "1P":
        i, tmin, tmax = 0, -45, 45
    elif mode == "2P":
        i = 0
    win = w[i]

    def pull():
        d = math.sqrt(win[0] * win[0] + win[1] * win[1])
        r = wall_radius(win[2])
        if r < d:
            win[0] = trunc(win[0] * r / d)
            win[1] = trunc(win[1] * r / d)

    def fold(p):
        if wall:
            return min(max(p, tmin), 180)
        p = int(math.fmod(p, 360))
        if p > 180:
            p -= 360
        elif p < -180:
            p += 360
        return p

    if goto is not None:
        f = goto.split(",")
        pan, tilt = int(f[0]), int(f[1])
        if wall:
            win[0], win[1] = pan, tilt
            win[2] = clamp_zoom(f32(float(f[2]))) if len(f) == 3 else clamp_zoom(win[2])
            pull()
        else:
            win[0] = fold(pan)
            win[1] = min(max(tilt, tmin), tmax)
            if len(f) == 3:
                win[2] = clamp_zoom(f32(float(f[2])))
        return m3c_text(w, mode)

    v = 0 if speed is None else int(speed)
    if v < 0 or v > 100:
        v = 50
    s = 0.2 * v

    def tilt_inc():
        win[1] = trunc(win[1] + s)
        if wall:
            pull()
        elif win[1] > tmax:
            win[1] = tmax

    def tilt_dec():
        win[1] = trunc(win[1] - s)
        if wall:
            pull()
        elif win[1] < tmin:
            win[1] = tmin

    def pan_inc():
        win[0] = trunc(win[0] + s)
        if wall:
            pull()
        elif win[0] > 180:
            win[0] -= 360

    def pan_dec():
        win[0] = trunc(win[0] - s)
        if wall:
            pull()
        elif win[0] < -180:
            win[0] += 360

    normal = mount in ("Ceiling", "Wall")
    up, down = (tilt_inc, tilt_dec) if normal else (tilt_dec, tilt_inc)
    left, right = (pan_dec, pan_inc) if normal else (pan_inc, pan_dec)
    steps = {"up": [up], "down": [down], "left": [left], "right": [right],
             "leftup": [left, up], "rightup": [right, up], "leftdown": [left, down], "rightdown": [right, down]}
    if move in steps:
        for step in steps[move]:
            step()
    elif move in ("wide", "tele"):
        z = win[2]
        if move == "wide":
            if z >= 1.0:
                r = z + 0.01 * v
            elif z >= 0.1:
                r = min(z + 0.002 * v, 1.0)
            else:
                r = min(z + 0.0004 * v, 0.1)
        else:
            if z >= 1.0:
                r = max(z - 0.01 * v, 0.1)
            elif z >= 0.1:
                r = max(z - 0.002 * v, 0.02)
            else:
                r = z - 0.0004 * v
        win[2] = clamp_zoom(f32(r))
        if wall:
            pull()
        else:
            win[1] = min(max(win[1], tmin), tilt_ceiling(win[2]))
            win[0] = fold(win[0])
    elif move == "home":
        if mode in M3C_HOME:
            homes = M3C_HOME[mode][0 if wall else 1]
            if i < len(homes):
                win[0], win[1], win[2] = homes[i][0], homes[i][1], f32(homes[i][2])
    else:
        return None
    return m3c_text(w, mode)


M3C_CEILING_4R = "(-45,25,0.6,0.65,0,0),(45,25,0.6,0.65,0,0),(-135,25,0.6,0.65,0,0),(135,25,0.6,0.65,0,0)"
M3C_WALL_4R = "(-15,15,0.6,0.65,0,0),(15,15,0.6,0.65,0,0),(-15,-15,0.6,0.65,0,0),(15,-15,0.6,0.65,0,0)"


def one(pan, tilt, zoom):
    return "(%s,%s,%s,0.65,0,0)" % (pan, tilt, zoom)


M3C_CASES = [
    # (name, mount, mode, stored windows, query)
    ("4R ceiling window 1 up 50", "Ceiling", "4R", M3C_CEILING_4R, "Window=1&Move=up&Speed=50"),
    ("4R ceiling up to the curve T(0.6)", "Ceiling", "4R",
     "(-45,25,0.6,0.65,0,0),(45,38,0.6,0.65,0,0)", "Window=1&Move=up&Speed=50"),
    ("4R ceiling window 3 down below 0", "Ceiling", "4R", M3C_CEILING_4R, "Window=3&Move=down&Speed=100"),
    ("4R ceiling rightdown", "Ceiling", "4R", M3C_CEILING_4R, "Window=2&Move=rightdown&Speed=30"),
    ("4R ceiling home of window 2", "Ceiling", "4R",
     "(0,0,1,0.65,0,0),(0,0,1,0.65,0,0),(0,0,1,0.65,0,0),(0,0,1,0.65,0,0)", "Window=2&Move=home"),
    ("4R wall home of window 3", "Wall", "4R", M3C_CEILING_4R, "Window=3&Move=home"),
    ("4R wall window 1 up pulled into the circle", "Wall", "4R", M3C_WALL_4R, "Window=1&Move=up&Speed=100"),
    ("1R speed 4 at tilt 10 stays", "Ceiling", "1R", one(0, 10, 1.6), "Move=up&Speed=4"),
    ("1R speed 0", "Ceiling", "1R", one(5, 10, 1.6), "Move=left&Speed=0"),
    ("1R speed 500 counts 50", "Ceiling", "1R", one(0, 10, 1.6), "Move=up&Speed=500"),
    ("1R speed -3 counts 50", "Ceiling", "1R", one(0, 10, 1.6), "Move=up&Speed=-3"),
    ("1R right 100 past 180", "Ceiling", "1R", one(175, 10, 1.6), "Move=right&Speed=100"),
    ("1R left 100 past -180", "Ceiling", "1R", one(-175, 10, 1.6), "Move=left&Speed=100"),
    ("1R desk left turns the pan up", "Desk", "1R", one(0, 10, 1.6), "Move=left&Speed=50"),
    ("1R desk leftup", "Desk", "1R", one(0, 20, 1.6), "Move=leftup&Speed=50"),
    ("1R home without a speed, any window", "Ceiling", "1R", one(33, 20, 2.5), "Window=2&Move=home"),
    ("1R goto folded and clamped", "Ceiling", "1R", one(0, 10, 1.0), "Goto=200,70,5"),
    ("1R goto without a zoom", "Ceiling", "1R", one(0, 10, 1.0), "Goto=-181,-5"),
    ("1R goto pan 540", "Ceiling", "1R", one(0, 10, 1.0), "Goto=540,5"),
    ("1R goto pan -540", "Ceiling", "1R", one(0, 10, 1.0), "Goto=-540,5"),
    ("1R goto the largest pan", "Ceiling", "1R", one(0, 10, 1.0), "Goto=2147483647,5"),
    ("1R tele 100 from 1.2", "Ceiling", "1R", one(0, 10, 1.2), "Move=tele&Speed=100"),
    ("1R tele 100 from 0.5", "Ceiling", "1R", one(0, 10, 0.5), "Move=tele&Speed=100"),
    ("1R tele 100 from 0.12 stops at 0.02", "Ceiling", "1R", one(0, 10, 0.12), "Move=tele&Speed=100"),
    ("1R tele 100 from 0.05", "Ceiling", "1R", one(0, 10, 0.05), "Move=tele&Speed=100"),
    ("1R tele 100 from 0.01 stays in range", "Ceiling", "1R", one(0, 10, 0.01), "Move=tele&Speed=100"),
    ("1R tele 10 from 1.0", "Ceiling", "1R", one(0, 10, 1.0), "Move=tele&Speed=10"),
    ("1R wide 100 from 0.95 stops at 1.0", "Ceiling", "1R", one(0, 10, 0.95), "Move=wide&Speed=100"),
    ("1R wide 100 from 0.999", "Ceiling", "1R", one(0, 10, 0.999), "Move=wide&Speed=100"),
    ("1R wide 100 from 0.1", "Ceiling", "1R", one(0, 10, 0.1), "Move=wide&Speed=100"),
    ("1R wide 100 from 0.0999 stops at 0.1", "Ceiling", "1R", one(0, 10, 0.0999), "Move=wide&Speed=100"),
    ("1R wide 100 from 1.0", "Ceiling", "1R", one(0, 10, 1.0), "Move=wide&Speed=100"),
    ("1R wide 100 from 3.55 stops at 3.6", "Ceiling", "1R", one(0, 30, 3.55), "Move=wide&Speed=100"),
    ("1R wide clamps the tilt to the new curve", "Ceiling", "1R", one(190, 40, 1.0), "Move=wide&Speed=100"),
    ("1P ceiling up from -10 at speed 4", "Ceiling", "1P", one(40, -10, 0.74), "Move=up&Speed=4"),
    ("1P ceiling up stops at 45", "Ceiling", "1P", one(40, 40, 0.74), "Move=up&Speed=100"),
    ("1P ceiling wide clamps to the curve, not 45", "Ceiling", "1P", one(40, 40, 0.74), "Move=wide&Speed=100"),
    ("2P ceiling up stops at 135", "Ceiling", "2P", one(40, 130, 0.74), "Move=up&Speed=100"),
    ("1R wall goto pulled to the circle", "Wall", "1R", one(0, 0, 3.6), "Goto=30,40"),
    ("1R wall goto with a zoom beyond range", "Wall", "1R", one(0, 0, 1.0), "Goto=-300,400,7"),
    ("1R wall right pulled", "Wall", "1R", one(30, 40, 3.6), "Move=right&Speed=10"),
    ("1R wall tele pulls with the new zoom", "Wall", "1R", one(20, 20, 1.0), "Move=wide&Speed=100"),
    ("1P wall home", "Wall", "1P", one(5, 5, 1.0), "Move=home"),
    ("1O any move stores no window", "Ceiling", "1O", "", "Move=up&Speed=10"),
    ("wrong move", "Ceiling", "1R", one(0, 10, 1.6), "Move=upleft&Speed=10"),
    ("window 5", "Ceiling", "4R", M3C_CEILING_4R, "Window=5&Move=up&Speed=10"),
    ("window -1", "Ceiling", "4R", M3C_CEILING_4R, "Window=-1&Move=up&Speed=10"),
    ("a move without a speed", "Ceiling", "1R", one(0, 10, 1.6), "Move=up"),
]
# T(z) and its clamped zoom: a tilt far above the ceiling comes down to T(zoom).
for z in ["0.001", "0.01", "0.1", "0.4999", "0.5", "0.74", "1.0", "1.6", "3.6", "9"]:
    M3C_CASES.append(("1R tilt ceiling at zoom " + z, "Ceiling", "1R", one(0, 200, z), "Move=up&Speed=1"))
# R(z): a far goto on a wall lands on the circle of the zoom.
for z in ["0.01", "0.5", "0.6", "1.0", "2.2", "3.6"]:
    M3C_CASES.append(("1R wall radius at zoom " + z, "Wall", "1R", one(0, 0, 1.0), "Goto=1000,0," + z))
    M3C_CASES.append(("1R wall radius on a diagonal at zoom " + z, "Wall", "1R", one(0, 0, 1.0), "Goto=-300,-400," + z))


# ---- HI3519 ----

HI_DEFAULTS = {  # mode: (ceiling or desk, wall)
    "1P": ([(180, 180, 4095, 4095)], [(180, 180, 3900, 4095)]),
    "2P": ([(0, 180, 4095, 4095), (180, 180, 4095, 4095)], [(0, 180, 4095, 4095), (180, 180, 4095, 4095)]),
    "1R": ([(270, 190, 2500, 4095)], [(180, 180, 2500, 4095)]),
    "4R": ([(225, 235, 2500, 4095), (315, 235, 2500, 4095), (135, 235, 2500, 4095), (45, 235, 2500, 4095)],
           [(145, 145, 2500, 4095), (215, 145, 2500, 4095), (145, 215, 2500, 4095), (215, 215, 2500, 4095)]),
}


def hi_parse(text):
    windows = [[0, 0, 0, 0] for _ in range(4)]
    tuples = [t for t in text.replace(")", "(").split("(") if t and t != ","]
    for i, t in enumerate(tuples[:4]):
        windows[i] = [int(x) for x in t.split(",")]
    return windows


def hi_text(windows, mode):
    count = {"1P": 1, "1R": 1, "2P": 2, "4R": 4}.get(mode, 0)
    return ",".join("(%d,%d,%d,%d)" % tuple(w) for w in windows[:count])


def hi_request(mount, mode, text, q):
    w = hi_parse(text)
    window, speed, move, goto = q.get("Window"), q.get("Speed"), q.get("Move"), q.get("Goto")
    idx = int(window)
    if idx < 0 or idx > 3:
        return None
    v = 0
    if goto is None:
        if move != "home" and speed is None:
            return None
        if speed is not None:
            v = int(speed)
            if v < 0 or v > 100:
                return None
    if mode == "1O":
        return ""
    win = w[idx]
    single = mode in ("1R", "4R")
    panorama = mode in ("1P", "2P")
    if goto is not None:
        f = [int(x) for x in goto.split(",")]
        win[:len(f)] = f
    else:
        s = 0.2 * v
        vertical = s if mount == "Ceiling" else -s
        horizontal = 0.0
        if panorama and mount != "Wall":
            horizontal = s
        elif single:
            horizontal = -s if mount == "Desk" else s

        def up():
            if single:
                win[1] = trunc(win[1] + vertical)

        def down():
            if single:
                win[1] = trunc(win[1] - vertical)

        def left():
            if horizontal:
                win[0] = trunc(win[0] - horizontal)

        def right():
            if horizontal:
                win[0] = trunc(win[0] + horizontal)

        def home():
            if mode == "2P" and mount == "Wall":
                return
            homes = HI_DEFAULTS[mode][1 if mount == "Wall" else 0]
            if mode == "2P" and idx > 1:
                return
            win[:] = list(homes[0 if len(homes) == 1 else idx])

        def diagonal(h, vert):
            if single:
                h()
                vert()

        moves = {"up": up, "down": down, "left": left, "right": right,
                 "leftup": lambda: diagonal(left, up), "rightup": lambda: diagonal(right, up),
                 "leftdown": lambda: diagonal(left, down), "rightdown": lambda: diagonal(right, down),
                 "wide": lambda: single and win.__setitem__(2, win[2] + 4 * v),
                 "tele": lambda: single and win.__setitem__(2, win[2] - 4 * v),
                 "home": home}
        moves.get(move, home)()
    # bounds of the moved window
    zmin, tmin, tmax = 1, 180, 180
    if mount != "Wall":
        if panorama:
            zmin = 4095
        elif single:
            zmin = 500
            if win[2] >= 4096:
                tmax = 217
            elif win[2] < 500:
                tmax = 320
            else:
                tmax = round_half_away((500.0 - win[2]) / 35 + 140) + 180
    elif mode == "1P":
        zmin = 4095
    elif single:
        zmin = 500
    win[2] = min(max(win[2], zmin), 4095)
    if mount == "Wall":
        x, y = win[0] - 180, win[1] - 180
        r = (500.0 - win[2]) / 35 + 140
        d = math.sqrt(x * x + y * y)
        if d > r:
            win[0] = trunc(x * r / d) + 180
            win[1] = trunc(y * r / d) + 180
    else:
        p = int(math.fmod(win[0], 360))
        win[0] = p + 360 if p <= 0 else p
        win[1] = min(max(win[1], tmin), tmax)
    return hi_text(w, mode)


def hi_defaults(mode, mount):
    return ",".join("(%d,%d,%d,%d)" % t for t in HI_DEFAULTS[mode][1 if mount == "Wall" else 0])


def hi_one(pan, tilt, zoom, param1=4095):
    return "(%d,%d,%d,%d)" % (pan, tilt, zoom, param1)


HI_CASES = [
    ("1R ceiling up 50", "Ceiling", "1R", hi_one(270, 190, 2500), "Window=0&Move=up&Speed=50"),
    ("1R desk up lowers the tilt to 180", "Desk", "1R", hi_one(270, 185, 2500), "Window=0&Move=up&Speed=50"),
    ("1R wall up lowers the tilt", "Wall", "1R", hi_one(180, 200, 2500), "Window=0&Move=up&Speed=50"),
    ("1R desk left turns the pan up", "Desk", "1R", hi_one(270, 190, 2500), "Window=0&Move=left&Speed=50"),
    ("4R ceiling right past 360", "Ceiling", "4R", hi_one(350, 235, 2500), "Window=0&Move=right&Speed=100"),
    ("4R ceiling left past 0", "Ceiling", "4R", hi_one(5, 235, 2500), "Window=0&Move=left&Speed=100"),
    ("4R ceiling rightdown", "Ceiling", "4R", hi_defaults("4R", "Ceiling"), "Window=1&Move=rightdown&Speed=40"),
    ("4R ceiling leftdown", "Ceiling", "4R", hi_defaults("4R", "Ceiling"), "Window=2&Move=leftdown&Speed=40"),
    ("4R ceiling wide 100", "Ceiling", "4R", hi_one(225, 235, 2500), "Window=0&Move=wide&Speed=100"),
    ("4R ceiling tele 100 stops at 500", "Ceiling", "4R", hi_one(225, 235, 800), "Window=0&Move=tele&Speed=100"),
    ("4R ceiling wide 100 stops at 4095", "Ceiling", "4R", hi_one(225, 200, 4000), "Window=0&Move=wide&Speed=100"),
    ("4R ceiling upleft goes home", "Ceiling", "4R",
     "(1,181,600,1),(2,182,600,1),(3,183,600,1),(4,184,600,1)", "Window=3&Move=upleft&Speed=10"),
    ("4R wall home of window 2", "Wall", "4R", hi_defaults("4R", "Ceiling"), "Window=2&Move=home"),
    ("1P wall left changes nothing but the zoom", "Wall", "1P", hi_one(180, 180, 3900), "Window=0&Move=left&Speed=50"),
    ("1P wall home without a speed", "Wall", "1P", hi_one(100, 100, 1000, 7), "Window=0&Move=home"),
    ("1P ceiling left", "Ceiling", "1P", hi_one(180, 180, 4095), "Window=0&Move=left&Speed=50"),
    ("1P ceiling up does nothing", "Ceiling", "1P", hi_one(180, 180, 4095), "Window=0&Move=up&Speed=50"),
    ("2P ceiling home of window 1", "Ceiling", "2P", hi_one(10, 10, 10) + "," + hi_one(20, 20, 20), "Window=1&Move=home"),
    ("2P ceiling window 2 has no home", "Ceiling", "2P", hi_defaults("2P", "Ceiling"), "Window=2&Move=home"),
    ("2P wall home changes nothing", "Wall", "2P", hi_one(10, 190, 10) + "," + hi_one(20, 170, 20), "Window=0&Move=home"),
    ("1R window 2 moves but only window 0 is kept", "Ceiling", "1R", hi_one(270, 190, 2500), "Window=2&Move=up&Speed=50"),
    ("4R ceiling goto of four values", "Ceiling", "4R", hi_defaults("4R", "Ceiling"), "Window=0&Goto=100,300,3000,4095"),
    ("4R ceiling goto of two values", "Ceiling", "4R", hi_defaults("4R", "Ceiling"), "Window=3&Goto=-30,100"),
    ("1R wall goto onto the circle", "Wall", "1R", hi_one(180, 180, 500), "Window=0&Goto=400,180"),
    ("1R speed 0 applies the bounds", "Ceiling", "1R", hi_one(-720, 400, 200), "Window=0&Move=up&Speed=0"),
    ("speed 101", "Ceiling", "1R", hi_one(270, 190, 2500), "Window=0&Move=up&Speed=101"),
    ("speed 500", "Ceiling", "1R", hi_one(270, 190, 2500), "Window=0&Move=up&Speed=500"),
    ("speed -3", "Ceiling", "1R", hi_one(270, 190, 2500), "Window=0&Move=up&Speed=-3"),
    ("window 4", "Ceiling", "4R", hi_defaults("4R", "Ceiling"), "Window=4&Move=up&Speed=10"),
    ("1O any move stores no window", "Ceiling", "1O", "", "Window=0&Move=up&Speed=10"),
]
# Tilt maxima of single views by zoom: a tilt far above comes down to the maximum of the zoom
# the window has before the zoom is bounded.
for z in [100, 499, 500, 501, 1000, 2500, 3000, 4094, 4095, 4096, 9000]:
    HI_CASES.append(("1R ceiling tilt maximum at zoom %d" % z, "Ceiling", "1R", hi_one(90, 400, z),
                     "Window=0&Move=up&Speed=0"))
# The wall circle by zoom, the panorama's wall zoom floor of 1 among them.
for mode, z in [("1R", 500), ("1R", 1000), ("1R", 4095), ("1R", 100), ("4R", 2500), ("2P", 1)]:
    HI_CASES.append(("%s wall radius at zoom %d" % (mode, z), "Wall", mode, hi_one(180, 180, z),
                     "Window=0&Goto=1180,180,%d,4095" % z))
    HI_CASES.append(("%s wall radius on a diagonal at zoom %d" % (mode, z), "Wall", mode, hi_one(180, 180, z),
                     "Window=0&Goto=-120,-220,%d,4095" % z))
# Pans fold into 1 to 360.
for pan in [0, -10, 360, 361, 720, -2147483648]:
    HI_CASES.append(("1R ceiling goto pan %d" % pan, "Ceiling", "1R", hi_one(270, 190, 2500),
                     "Window=0&Goto=%d,190" % pan))


# ---- stream sizes ----

def m3c_size(mount, mode, size):
    squares = ["1920x1920", "1280x1280", "640x640", "320x320"]
    panoramas = ["1920x480", "1280x320", "640x160", "320x80"]
    if mode == "1R":
        if size in ["1920x1920", "1280x1280", "1920x480", "1280x320", "640x160"]:
            return "640x640"
        return "320x320" if size == "320x80" else size
    if mode == "4R":
        if size in ["1920x1920", "1920x480", "1280x320"]:
            return "1280x1280"
        return {"640x160": "640x640", "320x80": "320x320"}.get(size, size)
    if mount in ("Ceiling", "Desk"):
        if mode == "1P":
            return panoramas[squares.index(size)] if size in squares else size
        return squares[panoramas.index(size)] if size in panoramas else size
    return size


HI_WIDTHS = [3000, 1920, 1280, 640, 320]
HI_FAMILIES = {
    "square": ["3000x3000", "1920x1920", "1280x1280", "640x640", "320x320"],
    "3:1": ["3000x1000", "1920x640", "1280x448", "640x224", "320x128"],
    "2:1": ["3000x1500", "1920x960", "1280x640", "640x320", "320x160"],
    "3:2": ["3000x2000", "1920x1280", "1280x864", "640x448", "320x224"],
}


def hi_width(size):
    for family in HI_FAMILIES.values():
        if size in family:
            return HI_WIDTHS[family.index(size)]
    return None


def hi_size(mount, mode, size):
    target = {"1O": "square", "2P": "3:2"}.get(mode)
    if mode == "1P":
        target = "2:1" if mount == "Wall" else "3:1"
    if target:
        family = HI_FAMILIES[target]
        if size in family:
            return size
        width = hi_width(size)
        return family[HI_WIDTHS.index(width)] if width else family[0]
    width = hi_width(size)
    if mode == "1R":
        return "640x640" if width is not None and width >= 640 else "320x320"
    if mode == "4R":
        return "1280x1280" if width is not None and width >= 1280 else "640x640"
    return size


M3C_SIZES = ["1920x1920", "1280x1280", "640x640", "320x320", "1920x480", "1280x320", "640x160", "320x80", "800x600"]
HI_SIZES = [s for f in HI_FAMILIES.values() for s in f] + ["800x600", "1920x1080"]


def main():
    out = []
    for z in [0, -1, 0.01, 0.1, 0.4999, 0.5, 0.6, 0.74, 1.0, 1.6, 2.2, 3.6, 100]:
        for e in [0.0, 6.0]:
            out.append(("curve", repr(float(z)), repr(e), repr(curve(z, e))))
    for name, mount, mode, text, query in M3C_CASES:
        q = dict(p.split("=", 1) for p in query.split("&"))
        r = m3c_request(mount, mode, text, q)
        out.append(("m3c", name, mount, mode, text, query, "unchanged" if r is None else r))
    for name, mount, mode, text, query in HI_CASES:
        q = dict(p.split("=", 1) for p in query.split("&"))
        r = hi_request(mount, mode, text, q)
        out.append(("hi3519", name, mount, mode, text, query, "unchanged" if r is None else r))
    for mount in ["Ceiling", "Wall", "Desk"]:
        for mode in ["1O", "1P", "2P", "1R", "4R"]:
            if mount == "Wall" and mode == "2P":
                continue  # a wall has no double panorama: the pass makes it "1P"
            for size in M3C_SIZES:
                out.append(("m3csize", "%s %s %s" % (mount, mode, size), mount, mode, size, m3c_size(mount, mode, size)))
    for mount in ["Ceiling", "Wall"]:
        for mode in ["1O", "1P", "2P", "1R", "4R"]:
            if mount == "Wall" and mode == "2P":
                continue
            for size in HI_SIZES:
                out.append(("hisize", "%s %s %s" % (mount, mode, size), mount, mode, size, hi_size(mount, mode, size)))
    for fields in out:
        print("\t".join(fields))


if __name__ == "__main__":
    main()
