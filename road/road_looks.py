"""What a road scene looks like around its physical layout (road/make_road_scenes.py):
the air and the light, the land (a patchwork of fields, far hills), the road's markings
and kerbs, the scenery beside it (trees, fences, signs, rocks, a river under a bridge
where the road's row has one), the finish gate and the destination's plot. Nothing here
collides: every part is drawn only, and the static ones are merged into a few models,
one per stretch of land (so that the view skips the stretches it cannot see).
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "scripts"))
from hvdata import pieces as P  # noqa: E402

CHUNK = 70.0   # metres: the land is drawn in squares of this size
CELL = 30.0    # metres: the land's patches (the haze is worked out at their corners)

TRUNK = "#7a5638ff"
PINE = ["#3f8a4aff", "#4a9550ff", "#367c43ff"]
LEAF = ["#5aa04aff", "#6cab4fff", "#4e9443ff", "#86b34cff"]
ROCK = ["#a09a8eff", "#8f8a80ff", "#b3ada0ff"]
FENCE = "#a9825aff"
WHITE = "#f4f2eaff"
KERB_RED = "#d0483aff"
KERB_GREY = "#bcb8aeff"
LINE_YELLOW = "#f0c640ff"


def atmosphere(plan):
    """The road's light and air: a warm sun from ahead and the left, a light sky."""
    c = plan.get("colours_all", {})
    return {"name": "Atmosphere", "components": {"Atmosphere": {
        "sun_direction": [0.45, -0.8, 0.35], "sun_color": "#c9bfa8ff",
        "sky_light": "#98a8bcff", "ground_light": "#7d7462ff",
        "sky_color": c.get("sky", "#6fb2e8ff"), "horizon_color": c.get("haze", "#d6e7efff"),
        "fog_start": 70, "fog_end": 300}}}


class Land:
    """The static parts of a road scene, sorted into squares of land. The fields under
    everything are models of their own, drawn after the rest: what stands on them (the
    road, the truck, the trees) then hides them cheaply."""

    def __init__(self):
        self.chunks = {}
        self.fields = {}

    def add(self, parts, fields=False):
        if isinstance(parts, dict):
            parts = [parts]
        for p in parts:
            key = (int(math.floor(p["at"][0] / CHUNK)), int(math.floor(p["at"][2] / CHUNK)))
            (self.fields if fields else self.chunks).setdefault(key, []).append(p)

    def objects(self, name="land"):
        kids = []
        for (i, j), parts in sorted(self.chunks.items()):
            kids.append({"name": "%s_%d_%d" % (name, i, j), "components": P.model(parts, gradient=0.12)})
        for (i, j), parts in sorted(self.fields.items()):
            kids.append({"name": "field_%d_%d" % (i, j), "components": P.model(parts, gradient=0.12, ground=True)})
        return {"name": name, "children": kids}


# ---- trees, rocks, fences, signs ---------------------------------------------------------
def pine(at, s, k, rnd):
    x, y, z = at
    col = PINE[k % len(PINE)]
    ps = [P.cylinder(0.45 * s, 1.4 * s, (x, y + 0.7 * s, z), TRUNK, 4)]
    for i, (d, h, yy) in enumerate(((3.6, 3.2, 1.2), (2.5, 2.8, 3.3))):
        ps.append(P.cone(d * s, h * s, (x, y + (yy + h / 2) * s, z), P.shade(col, 1.0 + 0.06 * i), 5))
    ps.append(P.shadow(4.2 * s, 4.2 * s, (x + 1.0 * s, y + 0.03, z - 0.8 * s), 0.32))
    return ps


def broadleaf(at, s, k, rnd):
    x, y, z = at
    col = LEAF[k % len(LEAF)]
    ps = [P.cylinder(0.5 * s, 2.2 * s, (x, y + 1.1 * s, z), TRUNK, 4),
          P.sphere((3.6 * s, 3.2 * s, 3.6 * s), (x, y + 3.6 * s, z), col, 5, rotation=(0, rnd.uniform(0, 60), 0))]
    ps.append(P.shadow(4.6 * s, 4.6 * s, (x + 1.0 * s, y + 0.03, z - 0.8 * s), 0.32))
    return ps


def tree(at, s, k, rnd):
    return pine(at, s, k, rnd) if k % 3 == 0 else broadleaf(at, s, k, rnd)


def rock(at, s, k, rnd):
    x, y, z = at
    return [P.sphere((1.6 * s, 1.0 * s, 1.3 * s), (x, y + 0.25 * s, z), ROCK[k % 3], 5,
                     rotation=(0, rnd.uniform(0, 90), 0))]


def bush(at, s, k):
    x, y, z = at
    return [P.sphere((1.6 * s, 1.1 * s, 1.6 * s), (x, y + 0.45 * s, z), LEAF[(k + 2) % len(LEAF)], 5)]


def sign(at, heading, kind):
    """A warning sign on a post, facing the oncoming driver: a triangle for a curve or a
    bump, a round one for the finish ahead."""
    x, y, z = at
    parts = [P.cylinder(0.09, 2.2, (0, 1.1, 0), "#9aa0a6ff", 5)]
    if kind == "round":
        parts += [P.cylinder(0.9, 0.06, (0, 2.45, 0), "#d8483aff", 12, rotation=(90, 0, 0)),
                  P.cylinder(0.7, 0.07, (0, 2.45, 0), WHITE, 12, rotation=(90, 0, 0))]
    else:
        parts += [P.cylinder(1.1, 0.06, (0, 2.45, 0), "#d8483aff", 3, rotation=(90, 0, 0)),
                  P.cylinder(0.8, 0.07, (0, 2.42, 0), WHITE, 3, rotation=(90, 0, 0)),
                  P.box((0.12, 0.3, 0.08), (0, 2.42, 0), "#30343aff")]
    return P.place(parts, (x, y, z), (0, heading, 0))


def fence_run(a, b, y, colour=FENCE):
    """Posts and two rails from a to b (x, z)."""
    (ax, az), (bx, bz) = a, b
    length = math.hypot(bx - ax, bz - az)
    if length < 1:
        return []
    heading = math.degrees(math.atan2(bx - ax, bz - az))
    mid = ((ax + bx) / 2, (az + bz) / 2)
    ps = []
    for rail_y in (0.45, 0.9):
        ps.append(P.box((0.08, 0.1, length), (mid[0], y + rail_y, mid[1]), colour, rotation=(0, heading, 0)))
    n = max(1, int(length / 6.0))
    for i in range(n + 1):
        t = i / n
        ps.append(P.box((0.16, 1.1, 0.16), (ax + (bx - ax) * t, y + 0.55, az + (bz - az) * t),
                        P.shade(colour, 0.85), rotation=(0, heading, 0)))
    return ps


# ---- the road's own paint -------------------------------------------------------------------
def along(path, height, s0, s1, step):
    """Points (s, x, y, z, heading) every `step` metres from s0 to s1."""
    out = []
    n = max(1, int(round((s1 - s0) / step)))
    for i in range(n + 1):
        s = s0 + (s1 - s0) * i / n
        x, z, h = path.at(s)
        out.append((s, x, height(s), z, h))
    return out


def strip_piece(p0, p1, offset, width, lift, colour, thick=0.0, kind="plane"):
    """A flat piece from p0 to p1 (two samples), `offset` metres right of the centre line."""
    _, x0, y0, z0, h0 = p0
    _, x1, y1, z1, h1 = p1
    # Right of the direction of travel is (cos h, -sin h) in x, z.
    ax, az = x0 + math.cos(h0) * offset, z0 - math.sin(h0) * offset
    bx, bz = x1 + math.cos(h1) * offset, z1 - math.sin(h1) * offset
    length = math.hypot(bx - ax, bz - az)
    if length < 1e-3:
        return None
    heading = math.degrees(math.atan2(bx - ax, bz - az))
    pitch = -math.degrees(math.atan2(y1 - y0, length))
    at = ((ax + bx) / 2, (y0 + y1) / 2 + lift + thick / 2, (az + bz) / 2)
    if kind == "plane":
        return P.plane(width, length + 0.02, at, colour, rotation=(pitch, heading, 0))
    return P.box((width, thick, length + 0.02), at, colour, rotation=(pitch, heading, 0))


def markings(path, height, width, length, curvy):
    """White edge lines, a dashed centre line, and kerbs along both sides (red and white
    where the road bends)."""
    ps = []
    edge = width / 2 - 0.35
    s = 0.0
    while s < length - 0.01:
        e = min(length, s + (4.0 if curvy(s) else 12.0))
        a, b = along(path, height, s, e, e - s)
        for side in (-1, 1):
            ps.append(strip_piece(a, b, side * edge, 0.18, 0.012, WHITE))
        s = e
    dash = 3.0
    s = 2.0
    while s + dash < length:
        a, b = along(path, height, s, s + dash, dash)
        ps.append(strip_piece(a, b, 0, 0.16, 0.012, LINE_YELLOW))
        s += dash * 2.4
    # Kerbs: red and white blocks in the bends, long grey ones on the straights (where the
    # road also goes up and down, they follow it in shorter pieces).
    s = 0.0
    i = 0
    while s < length - 0.01:
        bend = curvy(s)
        step = 2.5 if bend else 12.0
        e = min(length, s + step)
        a, b = along(path, height, s, e, e - s)
        for side in (-1, 1):
            if bend:
                ps.append(strip_piece(a, b, side * (width / 2 + 0.2), 0.4, -0.06, KERB_RED if i % 2 else WHITE,
                                      thick=0.2, kind="box"))
            else:
                ps.append(strip_piece(a, b, side * (width / 2 + 0.45), 0.9, -0.085, KERB_GREY))
        s = e
        i += 1
    return [p for p in ps if p]


# ---- the land --------------------------------------------------------------------------------
def terrain(plan, bbox):
    """Patches of field, a little lighter or greener each, over the whole plain (the
    plain's collider lies just under them)."""
    (x0, z0), (x1, z1) = bbox
    base = plan["plain_color"]
    tints = [base, P.mix(base, "#b7c46aff", 0.25), P.mix(base, "#5f9a4eff", 0.25), P.shade(base, 1.05),
             P.mix(base, "#c8b880ff", 0.18)]
    ps = []
    nx, nz = int(math.ceil((x1 - x0) / CELL)), int(math.ceil((z1 - z0) / CELL))
    # Fields: a few cells of one tint together, as farmland seen from the road.
    for i in range(nx):
        for j in range(nz):
            cx, cz = x0 + (i + 0.5) * CELL, z0 + (j + 0.5) * CELL
            k = ((i // 3) * 7 + (j // 2) * 13 + (i * j) % 2) % len(tints)
            ps.append(P.plane(CELL, CELL, (cx, plan["ground_top"], cz), tints[k]))
    return ps


def hills(plan, bbox, path_pts, rnd):
    """Low round hills far out in the haze: the land's edge is a line of hills."""
    (x0, z0), (x1, z1) = bbox
    ps = []
    tries = 0
    placed = 0
    while placed < 10 and tries < 400:
        tries += 1
        x, z = rnd.uniform(x0 + 30, x1 - 30), rnd.uniform(z0 + 30, z1 - 30)
        clear = min((px - x) ** 2 + (pz - z) ** 2 for px, _, pz in path_pts[::4])
        if clear < 95 ** 2:
            continue
        w = rnd.uniform(50, 90)
        h = rnd.uniform(9, 20)
        col = P.mix(plan["plain_color"], "#5d8f58ff", rnd.uniform(0.2, 0.5))
        ps.append(P.sphere((w, h * 2, w * rnd.uniform(0.6, 1.0)), (x, plan["ground_top"], z), col, 6,
                           rotation=(0, rnd.uniform(0, 90), 0)))
        placed += 1
    return ps


def river(plan, path, height, width, bbox):
    """A river across the plain, under a bridge where it meets the road: water, sandy
    banks, the bridge's railings and its deck's edges."""
    r = plan.get("river")
    if not r:
        return []
    s = r["at"]
    x, z, h = path.at(s)
    turn = math.radians(r.get("angle", 75))
    dx, dz = math.sin(h + turn), math.cos(h + turn)
    (x0, z0), (x1, z1) = bbox
    span = max(x1 - x0, z1 - z0)
    ps = []
    water = "#4f9ed0ff"
    y = plan["ground_top"]
    for k in range(-8, 9):
        t = k * span / 16
        cx, cz = x + dx * t, z + dz * t
        heading = math.degrees(math.atan2(dx, dz))
        ps.append(P.plane(r["width"] + 6, span / 16 + 0.5, (cx, y + 0.02, cz), "#d8c89aff", rotation=(0, heading, 0)))
        ps.append(P.plane(r["width"], span / 16 + 0.6, (cx, y + 0.035, cz), water, rotation=(0, heading, 0)))
    # The bridge: railings on both sides and a stone pier face at each bank.
    pts = along(path, height, s - r["width"] / 2 - 3, s + r["width"] / 2 + 3, 2.0)
    for a, b in zip(pts, pts[1:]):
        for side in (-1, 1):
            ps.append(strip_piece(a, b, side * (width / 2 + 0.35), 0.14, 0.85, "#d9d3c4ff", thick=0.14, kind="box"))
            ps.append(strip_piece(a, b, side * (width / 2 + 0.35), 0.5, -0.4, "#b8ad98ff", thick=0.8, kind="box"))
    for a in pts[::2]:
        for side in (-1, 1):
            _, px, py, pz, ph = a
            ox, oz = px + math.cos(ph) * side * (width / 2 + 0.35), pz - math.sin(ph) * side * (width / 2 + 0.35)
            ps.append(P.box((0.18, 0.9, 0.18), (ox, py + 0.45, oz), "#c9c2b2ff", rotation=(0, math.degrees(ph), 0)))
    return ps


def finish_gate(w):
    """The finish gate, in the finish line's frame: striped posts, a chequered banner,
    a chequered line across the road, flags."""
    ps = []
    for side in (-1, 1):
        x = side * (w / 2 + 0.8)
        for k in range(6):
            ps.append(P.box((0.4, 0.85, 0.4), (x, 0.425 + k * 0.85, 0), "#e24a36ff" if k % 2 else WHITE))
        ps.append(P.sphere(0.5, (x, 5.25, 0), "#f4c342ff", 8))
        ps.append(P.box((0.05, 1.2, 0.05), (x, 6.0, 0), "#5a5e66ff"))
        ps.append(P.box((0.02, 0.45, 0.7), (x, 6.35, 0.35), "#2f8f5bff"))
    span = w + 1.6
    ps.append(P.box((span + 0.4, 1.1, 0.2), (0, 4.6, 0), "#24262bff"))
    n = 12
    for k in range(n):
        for row in range(2):
            if (k + row) % 2 == 0:
                ps.append(P.box((span / n, 0.5, 0.04), (-span / 2 + span / n * (k + 0.5), 4.35 + row * 0.5, 0.11),
                                WHITE))
                ps.append(P.box((span / n, 0.5, 0.04), (-span / 2 + span / n * (k + 0.5), 4.35 + row * 0.5, -0.11),
                                WHITE))
    tiles = int(w / 0.75)
    for k in range(tiles):
        for row in range(2):
            colour = "#26282dff" if (k + row) % 2 == 0 else WHITE
            ps.append(P.plane(0.75, 0.75, (-w / 2 + 0.375 + k * 0.75, 0.02, (row - 0.5) * 0.75), colour))
    ps.append(P.shadow(span + 1.5, 2.5, (0.6, 0.03, -0.6), 0.25, rect=True))
    return ps


def destination_plot():
    """The destination's plot, in the house pad's frame: a paved edge and a low fence."""
    ps = [P.box((16.6, 0.12, 16.6), (0, -0.06, 0), "#cfc6b2ff"),
          P.plane(14.6, 14.6, (0, 0.01, 0), "#e2d6b4ff")]
    for side in (-1, 1):
        ps.append(P.box((0.12, 0.7, 15), (side * 7.8, 0.35, 0), WHITE))
        ps.append(P.box((15.6, 0.7, 0.12), (0, 0.35, side * 7.8 if side > 0 else -7.8), WHITE))
    return ps


def scenery(plan, path, pts, height, bbox, banks=()):
    """Everything static beside the road, as the land's models; `banks`: the looks of the
    embankments, laid with the fields (and before them: they hide the fields under them)."""
    rnd = random.Random(plan.get("seed", 1))
    land = Land()
    width = plan["width"]
    length = path.length
    ground = plan["ground_top"]
    land.add(list(banks), fields=True)
    land.add(terrain(plan, bbox), fields=True)
    land.add(hills(plan, bbox, pts, rnd))

    def curvy(s):
        return any(abs(path.curvature(s + d)) > 1e-6 for d in (-6, 0, 6))

    land.add(markings(path, height, width, length, curvy))
    land.add(river(plan, path, height, width, bbox))

    def clear_of_road(x, z, margin):
        return min((px - x) ** 2 + (pz - z) ** 2 for px, _, pz in pts[::3]) > (width / 2 + margin) ** 2

    def river_clear(x, z):
        r = plan.get("river")
        if not r:
            return True
        rx, rz, rh = path.at(r["at"])
        return (rx - x) ** 2 + (rz - z) ** 2 > (r["width"] * 2.5) ** 2

    # Trees in small groves, rocks and bushes between them.
    trees = plan.get("trees", 0)
    placed, tries = 0, 0
    while placed < trees and tries < 4000:
        tries += 1
        s = rnd.uniform(0, length)
        x, z, h = path.at(s)
        side = rnd.choice((-1, 1)) * rnd.uniform(width / 2 + 9, width / 2 + 55)
        tx, tz = x + math.cos(h) * side, z - math.sin(h) * side
        if not clear_of_road(tx, tz, 7) or not river_clear(tx, tz):
            continue
        for g in range(rnd.randint(1, 3)):
            gx, gz = tx + rnd.uniform(-5, 5) * (g > 0), tz + rnd.uniform(-5, 5) * (g > 0)
            if g and (not clear_of_road(gx, gz, 7) or not river_clear(gx, gz)):
                continue
            land.add(tree((gx, ground, gz), rnd.uniform(0.85, 1.35), placed + g, rnd))
        placed += 1
    for k in range(int(trees * 0.6)):
        s = rnd.uniform(0, length)
        x, z, h = path.at(s)
        side = rnd.choice((-1, 1)) * rnd.uniform(width / 2 + 4, width / 2 + 30)
        tx, tz = x + math.cos(h) * side, z - math.sin(h) * side
        if not clear_of_road(tx, tz, 3.5) or not river_clear(tx, tz):
            continue
        land.add(rock((tx, ground, tz), rnd.uniform(0.7, 1.6), k, rnd) if k % 2 else bush((tx, ground, tz), rnd.uniform(0.8, 1.4), k))
    # Fences along the straights, a field's width off the road.
    s = 0.0
    for kind, s0, seg_len, *_ in path.parts:
        if kind == "straight" and seg_len > 30:
            for side in (-1, 1):
                off = side * (width / 2 + 12)
                x0_, z0_, h0 = path.at(s0 + 6)
                x1_, z1_, h1 = path.at(s0 + seg_len - 6)
                a = (x0_ + math.cos(h0) * off, z0_ - math.sin(h0) * off)
                b = (x1_ + math.cos(h1) * off, z1_ - math.sin(h1) * off)
                if clear_of_road(a[0], a[1], 9) and clear_of_road(b[0], b[1], 9):
                    land.add(fence_run(a, b, ground))
    # A warning sign before every bend and bump, on the right.
    for kind, s0, seg_len, *_ in path.parts:
        if kind == "arc" and s0 > 20:
            x, z, h = path.at(s0 - 14)
            off = width / 2 + 1.6
            land.add(sign((x + math.cos(h) * off, height(s0 - 14), z - math.sin(h) * off), math.degrees(h) + 180, "tri"))
    for s0, *_ in plan["bumps"]:
        x, z, h = path.at(max(0.0, s0 - 12))
        off = width / 2 + 1.6
        land.add(sign((x + math.cos(h) * off, height(max(0.0, s0 - 12)), z - math.sin(h) * off),
                      math.degrees(h) + 180, "tri"))
    fs = length - plan["finish_back"] - 30
    x, z, h = path.at(fs)
    off = width / 2 + 1.6
    land.add(sign((x + math.cos(h) * off, height(fs), z - math.sin(h) * off), math.degrees(h) + 180, "round"))
    return land.objects("land")
