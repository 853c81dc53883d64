"""The houses' models, from the recipes of the content tables (data/house_kinds.json,
data/town_plots.json): each recipe is a list of pieces in metres, in the model's frame
(+z is the front, the door's side; y is up, 0 the ground), each naming what it is by its
first key. The pieces become model parts (scripts/hvdata/pieces.py) that the game bakes
into one mesh per house kind and that its icons are painted from.

    {"block": NAME, "size": [w, h, d], "at": [x, y, z], "colour": C, "floors": N,
     "windows": {"front": N, "side": M, "colour": C, "frame": C, "style": "single" | "band"},
     "door": {"colour": C, "x": X}, "plinth": C, "cornice": C,
     "balconies": {"colour": C, "rail": C, "from": F}}
        walls standing on `at` (the middle of their foot), N storeys of windows round them
        (N front and back, M on each side; bands: a strip of glass round each storey
        between pilasters), a front door on the ground floor, a base and a cornice band,
        balconies on the front from storey F up
    {"roof": NAME, "kind": "gable" | "gable_z" | "flat" | "pyramid", "size": [w, h, d],
     "at": [x, y, z], "colour": C, "trim": C}
        a pitched roof (ridge along x, or along z), a flat roof with a parapet and roof
        boxes, or a pyramid (square: w = d), its foot at `at`
    {"chimney": NAME, "size": [w, h, d], "at": [x, y, z], "colour": C}
    {"awning": NAME, "size": [w, d], "at": [x, y, z], "colours": [A, B]}
        a striped canopy over a shop front, its top edge at `at` on the wall
    {"part": NAME, "kind": K, "size": [w, h, d], "at": [x, y, z], "colour": C,
     "rotation": [x, y, z], "segments": N, "taper": T}
        any one part standing on `at`

A colour "body" is the colour of the recipe's row. `parts()` adds a soft shadow under the
whole model.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from hvdata import pieces as P  # noqa: E402

GLASS = "#9fcbe8ff"
FRAME = "#fbf7eeff"
DOOR = "#9a6a44ff"
STONE = "#c9bfaeff"


def _box(size, foot, colour):
    return P.foot_box(size, foot, colour)


def pane(w, h, at, facing, colour):
    """A flat rectangle w wide and h tall on a wall, facing out along +z, -z, +x or -x:
    the one face that can be seen, where a box would draw six."""
    if facing in ("+z", "-z"):
        return P.plane(w, h, at, colour, rotation=(90 if facing == "+z" else -90, 0, 0))
    return P.plane(h, w, at, colour, rotation=(0, 0, -90 if facing == "+x" else 90))


def _windows_single(x0, y0, z0, w, h, d, floors, win):
    """Framed windows in every storey, on all four walls."""
    out = []
    glass, frame = win.get("colour", GLASS), win.get("frame", FRAME)
    fh = h / floors
    ww, wh = min(1.3, fh * 0.42), fh * 0.46
    for f in range(floors):
        y = y0 + f * fh + fh * 0.3 + wh / 2
        for side, n, span in (("front", win.get("front", 2), w), ("side", win.get("side", 1), d)):
            if n <= 0:
                continue
            gap = span / n
            for i in range(n):
                t = -span / 2 + gap * (i + 0.5)
                for sgn in (1, -1):
                    if side == "front":
                        facing = "+z" if sgn > 0 else "-z"
                        frame_at, glass_at = (x0 + t, y - 0.05, z0 + sgn * (d / 2 + 0.03)), (x0 + t, y, z0 + sgn * (d / 2 + 0.06))
                    else:
                        facing = "+x" if sgn > 0 else "-x"
                        frame_at, glass_at = (x0 + sgn * (w / 2 + 0.03), y - 0.05, z0 + t), (x0 + sgn * (w / 2 + 0.06), y, z0 + t)
                    out.append(pane(ww + 0.3, wh + 0.35, frame_at, facing, frame))
                    out.append(pane(ww, wh, glass_at, facing, glass))
    return out


def _windows_band(x0, y0, z0, w, h, d, floors, win):
    """A strip of glass round each storey, between pilasters of the wall's colour."""
    out = []
    glass = win.get("colour", GLASS)
    frame = win.get("frame", FRAME)
    fh = h / floors
    for f in range(floors):
        y = y0 + f * fh + fh * 0.22
        out.append(P.foot_box((w + 0.16, fh * 0.56, d + 0.16), (x0, y, z0), glass))
    n, m = max(1, win.get("front", 4)), max(1, win.get("side", 3))
    for i in range(n + 1):
        x = x0 - w / 2 + w * i / n
        out.append(P.foot_box((0.45, h, d + 0.4), (x, y0, z0), frame))
    for i in range(m + 1):
        z = z0 - d / 2 + d * i / m
        out.append(P.foot_box((w + 0.4, h, 0.45), (x0, y0, z), frame))
    return out


def block(p, body):
    w, h, d = p["size"]
    x0, y0, z0 = p.get("at", (0, 0, 0))
    colour = body if p["colour"] == "body" else p["colour"]
    floors = p.get("floors", 1)
    out = [_box((w, h, d), (x0, y0, z0), colour)]
    if p.get("plinth"):
        out.append(_box((w + 0.3, min(0.8, h * 0.1), d + 0.3), (x0, y0, z0), p["plinth"]))
    if p.get("cornice"):
        out.append(_box((w + 0.5, 0.45, d + 0.5), (x0, y0 + h - 0.45, z0), p["cornice"]))
    win = p.get("windows")
    if win:
        win = {k: (body if v == "body" else v) for k, v in win.items()}
        maker = _windows_band if win.get("style") == "band" else _windows_single
        out += maker(x0, y0, z0, w, h, d, floors, win)
    door = p.get("door")
    if door:
        fh = h / floors
        dx = x0 + door.get("x", 0)
        dh = min(2.4, fh * 0.78)
        colour = door.get("colour", DOOR)
        out.append(pane(1.7, dh + 0.25, (dx, y0 + (dh + 0.25) / 2, z0 + d / 2 + 0.03), "+z", FRAME))
        out.append(pane(1.25, dh, (dx, y0 + dh / 2, z0 + d / 2 + 0.06), "+z", colour))
        out.append(P.foot_box((2.4, 0.22, 1.0), (dx, y0, z0 + d / 2 + 0.5), STONE))
        # The back door, for the houses turned away from the street.
        out.append(pane(1.25, dh, (dx, y0 + dh / 2, z0 - d / 2 - 0.04), "-z", colour))
    bal = p.get("balconies")
    if bal:
        fh = h / floors
        n = max(1, (p.get("windows") or {}).get("front", 2))
        gap = w / n
        for f in range(bal.get("from", 1), floors):
            y = y0 + f * fh
            for i in range(n):
                x = x0 - w / 2 + gap * (i + 0.5)
                bw = min(gap * 0.8, 2.6)
                out.append(P.foot_box((bw, 0.2, 1.1), (x, y, z0 + d / 2 + 0.55), bal.get("colour", STONE)))
                out.append(P.foot_box((bw, 0.8, 0.12), (x, y + 0.2, z0 + d / 2 + 1.05), bal.get("rail", FRAME)))
    return out


def roof(p, body):
    w, h, d = p["size"]
    x0, y0, z0 = p.get("at", (0, 0, 0))
    colour = body if p["colour"] == "body" else p["colour"]
    kind = p.get("kind", "gable")
    if kind in ("gable", "gable_z"):
        if kind == "gable_z":
            w, d = d, w
        half = [P.wedge((w, h, d / 2), (0, h / 2, d / 4), colour),
                P.wedge((w, h, d / 2), (0, h / 2, -d / 4), colour, rotation=(0, 180, 0)),
                P.box((w + 0.2, 0.25, 0.5), (0, h + 0.05, 0), p.get("trim", P.shade(colour, 1.1)))]
        return P.place(half, (x0, y0, z0), (0, 90 if kind == "gable_z" else 0, 0))
    if kind == "flat":
        trim = p.get("trim", STONE)
        out = [_box((w, 0.35, d), (x0, y0, z0), P.shade(trim, 0.92))]
        for sx, sz, a, b in ((0, d / 2, w, 0.35), (0, -d / 2, w, 0.35), (w / 2, 0, 0.35, d), (-w / 2, 0, 0.35, d)):
            out.append(_box((a, 0.9, b), (x0 + sx, y0, z0 + sz), trim))
        if h > 0.5:  # the stair house and a tank
            out.append(_box((w * 0.3, h, d * 0.3), (x0 - w * 0.18, y0, z0 - d * 0.12), colour))
            out.append(P.cylinder(min(w, d) * 0.18, h * 0.8, (x0 + w * 0.22, y0 + h * 0.4 + 0.3, z0 + d * 0.15),
                                  P.shade(trim, 1.1), 8))
        return out
    if kind == "pyramid":
        s = math.sqrt(2)
        return [P.part("cylinder", (w * s, h, d * s), (x0, y0 + h / 2, z0), colour, rotation=(0, 45, 0),
                       segments=4, taper=0.0)]
    raise SystemExit("a roof is gable, gable_z, flat or pyramid: %r" % p)


def chimney(p, body):
    w, h, d = p["size"]
    x0, y0, z0 = p["at"]
    colour = body if p["colour"] == "body" else p["colour"]
    return [_box((w, h, d), (x0, y0, z0), colour),
            _box((w + 0.3, 0.3, d + 0.3), (x0, y0 + h, z0), P.shade(colour, 0.8))]


def awning(p, body):
    w, d = p["size"]
    x0, y0, z0 = p["at"]
    a, b = p["colours"]
    n = max(2, int(round(w / 1.2)))
    out = []
    for i in range(n):
        x = x0 - w / 2 + w * (i + 0.5) / n
        # A ramp standing tall at the wall and thin at its outer edge.
        out.append(P.wedge((w / n, 0.9, d), (x, y0 - 0.45, z0 + d / 2), a if i % 2 == 0 else b))
    return out


def single(p, body):
    colour = body if p["colour"] == "body" else p["colour"]
    w, h, d = p["size"]
    x, y, z = p["at"]
    at = (x, y + h / 2, z) if p["kind"] not in ("plane",) else (x, y, z)
    return [P.part(p["kind"], (w, h, d), at, colour, p.get("rotation"), p.get("segments"), p.get("taper"))]


MAKERS = (("block", block), ("roof", roof), ("chimney", chimney), ("awning", awning), ("part", single))


def piece(p, body):
    for key, make in MAKERS:
        if key in p:
            return make(p, body)
    raise SystemExit("a house piece is one of %s: %r" % (", ".join(k for k, _ in MAKERS), p))


def footprint(parts):
    """The x and z extent of the solid parts: (x0, x1, z0, z1)."""
    xs, zs = [], []
    for q in parts:
        h = [v / 2 for v in q["size"]]
        turn = P.quat_from_euler(q.get("rotation", (0, 0, 0)))
        for sx in (-1, 1):
            for sz in (-1, 1):
                c = P.rotate(turn, (sx * h[0], 0, sz * h[2]))
                xs.append(q["at"][0] + c[0])
                zs.append(q["at"][2] + c[2])
    return min(xs), max(xs), min(zs), max(zs)


def parts(recipe, body=None):
    """The model parts of a recipe, with its soft shadow under them."""
    out = []
    for p in recipe["pieces"]:
        out += piece(p, body)
    if recipe.get("scale", 1) != 1:
        out = P.place(out, scale=recipe["scale"])
    x0, x1, z0, z1 = footprint(out)
    out.append(P.shadow(x1 - x0 + 2, z1 - z0 + 2, ((x0 + x1) / 2 + 0.6, 0.04, (z0 + z1) / 2 - 0.5), 0.34,
                        rect=True))
    return out
