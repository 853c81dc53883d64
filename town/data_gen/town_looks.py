"""What the town looks like around its plots (town/data_gen/make_town.py): its light and
air, the streets with their markings, pavements and lamps, two parks, and the land round
it that rises into hills and fades into the haze. Nothing here collides or is looked up:
the static parts are merged into a few models, one per square of land, so the view skips
the squares it cannot see and draws each of the others in one go.
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from hvdata import pieces as P  # noqa: E402

CHUNK = 90.0  # metres: the town's scenery is merged in squares of this size

GRASS = "#8fc46eff"       # the meadows round the town
MEADOW = ["#93c46fff", "#9cc874ff", "#88bd69ff"]
HILL = ["#8dbb6aff", "#9ac172ff", "#84b464ff", "#a3c47aff"]
ASPHALT = "#8e9096ff"
PAVEMENT = "#ddd6c6ff"    # the ground between everything in the town: the camera clears to it, lit
KERB = "#c3bcaeff"
PAINT = "#f7f4eaff"
LAMP_POLE = "#9aa3acff"
LAMP = "#fff1b8ff"
TRUNK = "#8a6446ff"
LEAF = ["#6fae52ff", "#7bb657ff", "#64a54cff", "#8fbd58ff"]
PINE = ["#5a9e5aff", "#63a660ff"]
WATER = "#8cc8eaff"
SAND = "#e8d9acff"
PATH = "#e6dcc2ff"
FLOWERS = ["#f08a7aff", "#f6d06aff", "#e7a0d0ff", "#ffffffff"]

# The light: a warm sun from the front left (the camera looks along +z and down), a
# bright sky, warm light from the ground; the haze the far land fades into.
SUN = (0.45, -0.8, 0.4)
SUN_COLOUR = "#a39a88ff"
SKY_LIGHT = "#98a2b0ff"
GROUND_LIGHT = "#8a8070ff"
HAZE = "#d4e3e6ff"


def atmosphere(centre, fog_start, fog_end):
    return {"name": "Atmosphere", "components": {"Atmosphere": {
        "sun_direction": list(SUN), "sun_color": SUN_COLOUR, "sky_light": SKY_LIGHT,
        "ground_light": GROUND_LIGHT, "sky_color": "#7fb8e6ff", "horizon_color": HAZE,
        "fog_start": fog_start, "fog_end": fog_end, "fog_from_camera": False,
        "fog_centre": list(centre)}}}


def lit(colour):
    """A colour on a level surface in the town's light (what the shader makes of it)."""
    sx, sy, sz = SUN
    n = math.sqrt(sx * sx + sy * sy + sz * sz)
    up = max(0.0, -sy / n)
    sky, sun = P.rgb(SKY_LIGHT), P.rgb(SUN_COLOUR)
    return P.hexc([min(1.0, c * (a + s * up)) for c, a, s in zip(P.rgb(colour), sky, sun)])


class Land:
    """Static parts sorted into squares of land, one model each."""

    def __init__(self, chunk=CHUNK):
        self.chunk = chunk
        self.chunks = {}

    def add(self, parts):
        for p in parts:
            key = (int(math.floor(p["at"][0] / self.chunk)), int(math.floor(p["at"][2] / self.chunk)))
            self.chunks.setdefault(key, []).append(p)

    def objects(self, name, gradient=0.1):
        # The highest tops first (the nearest, seen from above): what they hide of the
        # lower ones is then never filled, as the parts are drawn in this order.
        def top(p):
            return p["at"][1] + (0 if p["kind"] == "plane" else p["size"][1] / 2)

        kids = [{"name": "%s_%d_%d" % (name, i, j),
                 "components": P.model(sorted(ps, key=lambda p: -top(p)), gradient=gradient)}
                for (i, j), ps in sorted(self.chunks.items())]
        return {"name": name, "children": kids}


# ---- streets ---------------------------------------------------------------------------------
def street(a, b, z_or_x, along_x, width, crossings, y=0.0):
    """A street from a to b along x (or z) at z_or_x: asphalt between two kerbs, a dashed
    centre line that stops at the crossings. The pavements are the ground the camera
    clears to: drawn, they would be one more layer of the view to fill."""
    length = b - a
    mid = (a + b) / 2
    out = []

    def at(u, v, h):
        return (u, h, v) if along_x else (v, h, u)

    def size(lu, lv, h):
        return (lu, h, lv) if along_x else (lv, h, lu)

    # Its top only: the kerbs hide its edges.
    out.append(P.plane(*((length, width) if along_x else (width, length)), at(mid, z_or_x, y + 0.1), ASPHALT))
    # The kerbs are strips on top only: from the town's camera a kerb's sides are slivers
    # along the whole street, each a long thin triangle the rasteriser walks tile by tile.
    for side in (-1, 1):
        out.append(P.plane(*((length, 0.35) if along_x else (0.35, length)),
                           at(mid, z_or_x + side * (width / 2 + 0.17), y + 0.2), KERB))
    u = a + 2
    while u + 3 < b:
        if all(abs(u + 1.5 - c) > width for c in crossings):
            out.append(P.plane(*((3, 0.3) if along_x else (0.3, 3)), at(u + 1.5, z_or_x, y + 0.11), PAINT))
        u += 7
    return out


def zebra(cx, cz, along_x, width):
    """Stripes across a street just short of a crossing."""
    out = []
    for k in range(5):
        off = -width / 2 + 1 + k * (width - 2) / 4
        if along_x:
            out.append(P.plane(2.6, 0.7, (cx, 0.11, cz + off), PAINT))
        else:
            out.append(P.plane(0.7, 2.6, (cx + off, 0.11, cz), PAINT))
    return out


def lamp(x, z, heading):
    """A street lamp on the pavement, its arm out over the street."""
    parts = [P.box((0.26, 6.5, 0.26), (0, 3.25, 0), LAMP_POLE),
             P.box((0.2, 0.2, 1.6), (0, 6.4, 0.7), LAMP_POLE),
             P.box((0.7, 0.35, 0.9), (0, 6.25, 1.4), LAMP)]
    return P.place(parts, (x, 0.22, z), (0, heading, 0))


def streets(xs, zs, width):
    """The street grid: streets along x at each of zs; along z at each of xs, in pieces
    between the crossings, so that no piece of asphalt lies over another."""
    out = []
    x0, x1 = xs[0] - width / 2 - 2.5, xs[-1] + width / 2 + 2.5
    z0, z1 = zs[0] - width / 2 - 2.5, zs[-1] + width / 2 + 2.5
    for z in zs:
        out += street(x0, x1, z, True, width, xs)
    gaps = [z0] + [v for z in zs for v in (z - width / 2 - 0.35, z + width / 2 + 0.35)] + [z1]
    for x in xs:
        for a, b in zip(gaps[0::2], gaps[1::2]):
            if b - a > 0.5:
                out += street(a, b, x, False, width, zs)
    for i, x in enumerate(xs):
        for j, z in enumerate(zs):
            if (i + j) % 2 == 0:
                out += zebra(x + width, z, True, width)
            else:
                out += zebra(x, z + width, False, width)
            # A lamp at one corner of every crossing, facing into the street.
            out += lamp(x + width / 2 + 1.2, z - width / 2 - 1.2, 270 if (i + j) % 2 else 0)
    return out


# ---- trees and parks -------------------------------------------------------------------------
def broadleaf(x, z, s, k, shadow=True):
    out = [P.cylinder(0.6 * s, 2.4 * s, (x, 1.2 * s, z), TRUNK, 5),
           P.sphere((4.2 * s, 3.8 * s, 4.2 * s), (x, 4.0 * s, z), LEAF[k % len(LEAF)], 6)]
    if shadow:
        out.append(P.shadow(5 * s, 5 * s, (x + 1.2 * s, 0.05, z - 1 * s), 0.3))
    return out


def pine(x, z, s, k):
    col = PINE[k % len(PINE)]
    return [P.cylinder(0.5 * s, 1.6 * s, (x, 0.8 * s, z), TRUNK, 5),
            P.cone(3.8 * s, 3.6 * s, (x, 3.2 * s, z), col, 6),
            P.cone(2.7 * s, 3.0 * s, (x, 5.4 * s, z), P.shade(col, 1.08), 6)]


def park(cx, cz, w, d, rnd):
    """A lawn with paths crossing it, a pond with a sandy rim, trees, benches and beds."""
    out = [P.box((w, 0.16, d), (cx, 0.08, cz), "#a2d07cff")]
    out.append(P.box((w, 0.04, 3), (cx, 0.18, cz), PATH))
    out.append(P.box((3, 0.04, d), (cx - w * 0.2, 0.18, cz), PATH))
    px, pz = cx + w * 0.22, cz + d * 0.18
    out.append(P.cylinder(d * 0.42, 0.22, (px, 0.12, pz), SAND, 16, depth=d * 0.34))
    out.append(P.cylinder(d * 0.36, 0.26, (px, 0.14, pz), WATER, 16, depth=d * 0.28))
    for k in range(4):
        bx = cx - w * 0.4 + k * w * 0.22
        out.append(P.box((2.2, 0.5, 0.7), (bx, 0.45, cz - 2.4), "#b98a5cff"))
        out.append(P.box((2.2, 0.6, 0.15), (bx, 0.8, cz - 2.8), "#b98a5cff"))
    for k in range(6):
        fx = cx - w * 0.42 + k * w * 0.16
        fz = cz - d * 0.38
        out.append(P.box((2.6, 0.5, 1.4), (fx, 0.35, fz), FLOWERS[k % len(FLOWERS)]))
    placed = 0
    tries = 0
    while placed < 12 and tries < 200:
        tries += 1
        x = rnd.uniform(cx - w / 2 + 3, cx + w / 2 - 3)
        z = rnd.uniform(cz - d / 2 + 3, cz + d / 2 - 3)
        if abs(z - cz) < 4.5 or abs(x - (cx - w * 0.2)) < 4.5:
            continue  # not on the paths
        if ((x - px) / (d * 0.45)) ** 2 + ((z - pz) / (d * 0.38)) ** 2 < 1:
            continue  # nor in the pond
        s = rnd.uniform(0.9, 1.3)
        out += broadleaf(x, z, s, placed) if placed % 3 else pine(x, z, s, placed)
        placed += 1
    return out


# ---- the land round the town -----------------------------------------------------------------
def surroundings(centre, inner, rnd):
    """Meadows beyond the town's edge (inner: its half sizes), trees dotted over them, and a
    ring of hills farther out that the haze takes."""
    cx, _, cz = centre
    hx, hz = inner
    out = []
    # A ring of ground, flush with the cleared grass at its inner edge: the haze needs
    # something to fall on out there. In cells, as the haze is worked out at their corners.
    far_x, far_z, cell = 330.0, 270.0, 55.0

    def breaks(half, far):
        out = [-far]
        while out[-1] + cell < -half:
            out.append(out[-1] + cell)
        out += [-half + 2 * half * k / 4 for k in range(5)]
        while out[-1] + cell < far:
            out.append(out[-1] + cell)
        return out + [far]

    bx, bz = breaks(hx, far_x), breaks(hz, far_z)
    for x0, x1 in zip(bx, bx[1:]):
        for z0, z1 in zip(bz, bz[1:]):
            if x0 >= -hx and x1 <= hx and z0 >= -hz and z1 <= hz:
                continue  # the town
            out.append(P.plane(x1 - x0, z1 - z0, (cx + (x0 + x1) / 2, 0.0, cz + (z0 + z1) / 2), GRASS))
    # Trees and bushes on the meadow, thinning out with distance.
    for k in range(70):
        a = rnd.uniform(0, 2 * math.pi)
        r = rnd.uniform(1.05, 1.9)
        x, z = math.cos(a) * hx * r, math.sin(a) * hz * r
        if abs(x) < hx + 6 and abs(z) < hz + 6:
            continue
        s = rnd.uniform(1.0, 1.6)
        out += pine(cx + x, cz + z, s, k) if k % 3 == 0 else broadleaf(cx + x, cz + z, s, k, shadow=False)
    # Hills: two rings of round lumps past the meadows, the outer higher, hazed away.
    for ring, (ox, oz, count, size) in enumerate(((80, 62, 18, (50, 80)), (150, 120, 22, (80, 120)))):
        for k in range(count):
            a = 2 * math.pi * (k + rnd.uniform(-0.3, 0.3)) / count
            x, z = math.cos(a) * (hx + ox), math.sin(a) * (hz + oz)
            w = rnd.uniform(*size)
            h = rnd.uniform(10, 20) * (1 + ring * 0.7)
            out.append(P.sphere((w, h * 2, w * rnd.uniform(0.55, 0.8)), (cx + x, -2, cz + z), HILL[(k + ring) % 4], 8,
                                rotation=(0, 90 - math.degrees(a), 0)))
    return out


def scenery(xs, zs, width, centre, parks):
    """Every static part of the town's ground, merged by squares of land."""
    rnd = random.Random(11)
    land = Land()
    land.add(streets(xs, zs, width))
    for (cx, cz, w, d) in parks:
        land.add(park(cx, cz, w, d, rnd))
    return land


def landscape(centre, inner):
    rnd = random.Random(23)
    land = Land(CHUNK * 2)  # out there the view holds more land and less of it is hidden
    land.add(surroundings(centre, inner, rnd))
    return land
