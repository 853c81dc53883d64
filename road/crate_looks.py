"""The crates' looks: each material's crate drawn as model parts that fill the crate's
collider box (the size data/materials.json gives, times the truck class's crate scale),
in the material's colour with a pattern of its own ("look" of the crate's row: bricks,
planks, stones...). Only what is seen: the box stays the crate's collider.

Parts are centred on the crate: x across the truck, y up, z along it.
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "scripts"))
from hvdata import pieces as P  # noqa: E402

PALLET = "#d7bf8cff"
STRAP = "#3b4b6bff"
STEEL = "#b9c0c8ff"


def _bottom(sy):
    return -sy / 2


def planks(s, c):
    sx, sy, sz = s
    gap = 0.012
    w = (sx - gap) / 2
    out = [P.box((w, sy, sz - 0.02), (-sx / 2 + w / 2, 0, 0), P.shade(c, 1.05)),
           P.box((w, sy, sz - 0.02), (sx / 2 - w / 2, 0, 0), P.shade(c, 0.95))]
    for z in (-sz * 0.32, sz * 0.32):
        out.append(P.box((sx + 0.012, sy + 0.012, 0.05), (0, 0, z), STRAP))
    return out


def bin_lumps(s, c, seed):
    """A wooden bin heaped with lumps (coal)."""
    sx, sy, sz = s
    wood = "#c99a5eff"
    return [P.box((sx, sy * 0.78, sz), (0, -sy * 0.11, 0), wood),
            P.box((sx + 0.01, sy * 0.1, sz + 0.01), (0, sy * 0.05, 0), P.shade(wood, 0.75)),
            P.box((sx * 0.86, 0.02, sz * 0.86), (0, sy * 0.28, 0), P.shade(c, 0.9)),
            P.sphere((sx * 0.55, sy * 0.42, sz * 0.5), (-sx * 0.16, sy * 0.3, sz * 0.1), c, 5),
            P.sphere((sx * 0.5, sy * 0.36, sz * 0.5), (sx * 0.18, sy * 0.3, -sz * 0.14), P.shade(c, 1.25), 5)]


def ingots(s, c):
    sx, sy, sz = s
    h = sy / 2
    return [P.box((sx * 0.49, h - 0.01, sz - 0.01), (-sx * 0.25, -sy / 4, 0), c),
            P.box((sx * 0.49, h - 0.01, sz - 0.01), (sx * 0.25, -sy / 4, 0), P.shade(c, 0.92)),
            P.box((sx - 0.01, h - 0.01, sz * 0.49), (0, sy / 4, -sz * 0.25), P.shade(c, 1.08)),
            P.box((sx - 0.01, h - 0.01, sz * 0.49), (0, sy / 4, sz * 0.25), P.shade(c, 1.16))]


def clay_block(s, c):
    sx, sy, sz = s
    return [P.box((sx, sy * 0.94, sz), (0, -sy * 0.03, 0), c),
            P.box((sx * 0.9, sy * 0.06, sz * 0.9), (0, sy * 0.47, 0), P.shade(c, 1.18)),
            P.box((sx + 0.012, sy * 0.18, sz + 0.012), (0, -sy * 0.1, 0), "#e2c98aff")]


def gabion(s, c, seed):
    """Stones in a wire basket."""
    sx, sy, sz = s
    rnd = random.Random(seed)
    out = [P.box((sx * 0.96, sy * 0.7, sz * 0.96), (0, -sy * 0.15, 0), P.shade(c, 0.9))]
    for i, (x, z) in enumerate(((-0.22, -0.2), (0.22, -0.18), (0.0, 0.22))):
        r = min(sx, sz) * 0.5
        out.append(P.sphere((r, r * 0.7, r), (x * sx, sy * 0.22, z * sz), P.shade(c, rnd.uniform(0.95, 1.25)), 5,
                            rotation=(0, rnd.uniform(0, 90), 0)))
    t = 0.02
    for x in (-1, 1):
        for z in (-1, 1):
            out.append(P.box((t, sy, t), (x * (sx / 2 - t / 2), 0, z * (sz / 2 - t / 2)), STEEL))
    return out


def bricks(s, c):
    """Bricks in three courses on a pallet, light mortar between them."""
    sx, sy, sz = s
    pallet = sy * 0.14
    out = [P.box((sx, pallet, sz), (0, -sy / 2 + pallet / 2, 0), PALLET),
           # The mortar stays under the top course's face: only its joints show from above.
           P.box((sx * 0.97, sy - pallet - 0.03, sz * 0.97), (0, pallet / 2 - 0.015, 0), "#e6dccaff",
                 hidden=["-y"])]
    courses = 3
    h = (sy - pallet) / courses
    for L in range(courses):
        y = -sy / 2 + pallet + h * (L + 0.5)
        split = sz * (0.35 if L % 2 else 0.62)
        for z0, z1, k in ((-sz / 2, -sz / 2 + split, 0), (-sz / 2 + split, sz / 2, 1)):
            # What lies on a course, under it and against its other brick is never seen:
            # the joints between them show the mortar.
            hidden = ["-y", "+z" if k == 0 else "-z"] + (["+y"] if L < courses - 1 else [])
            out.append(P.box((sx, h - 0.018, z1 - z0 - 0.018), (0, y, (z0 + z1) / 2),
                             P.shade(c, 1.0 + 0.07 * (((k + L) % 3) - 1)), hidden=hidden))
    return out


def i_beam(s, c):
    sx, sy, sz = s
    f = sy * 0.18
    return [P.box((sx, f, sz), (0, sy / 2 - f / 2, 0), c),
            P.box((sx, f, sz), (0, -sy / 2 + f / 2, 0), P.shade(c, 0.92)),
            P.box((sx * 0.28, sy - 2 * f, sz), (0, 0, 0), P.shade(c, 0.85))]


def sack(s, c):
    sx, sy, sz = s
    return [P.box((sx, sy * 0.7, sz), (0, -sy * 0.15, 0), c),
            P.box((sx * 0.86, sy * 0.3, sz * 0.86), (0, sy * 0.35, 0), P.shade(c, 1.06)),
            P.box((sx + 0.01, sy * 0.24, sz * 0.5), (0, -sy * 0.12, 0), "#3f6fb5ff")]


def log(s, c):
    """A pile lying along z: bark, pale cut ends."""
    sx, sy, sz = s
    ends = "#e7c995ff"
    return [P.cylinder(sx, sz - 0.03, (0, 0, 0), c, 6, rotation=(90, 0, 0), depth=sy),
            P.cylinder(sx * 0.86, 0.02, (0, 0, sz / 2 - 0.01), ends, 6, rotation=(90, 0, 0), depth=sy * 0.86),
            P.cylinder(sx * 0.86, 0.02, (0, 0, -sz / 2 + 0.01), ends, 6, rotation=(90, 0, 0), depth=sy * 0.86)]


def cinder_block(s, c):
    sx, sy, sz = s
    hole = P.shade(c, 0.55)
    return [P.box((sx, sy, sz), (0, 0, 0), c),
            P.box((sx * 0.34, 0.012, sz * 0.6), (-sx * 0.22, sy / 2 + 0.003, 0), hole),
            P.box((sx * 0.34, 0.012, sz * 0.6), (sx * 0.22, sy / 2 + 0.003, 0), hole)]


def armchair(s, c):
    sx, sy, sz = s
    leg = 0.1
    cushion = P.shade(c, 1.2)
    return [P.box((sx, sy * 0.3, sz), (0, -sy / 2 + leg + sy * 0.15, 0), c),
            P.box((sx * 0.7, sy * 0.12, sz * 0.72), (0, -sy / 2 + leg + sy * 0.36, sz * 0.1), cushion),
            P.box((sx, sy * 0.6, sz * 0.22), (0, sy * 0.2, -sz / 2 + sz * 0.11), c),
            P.box((sx * 0.15, sy * 0.5, sz), (-sx / 2 + sx * 0.075, -sy / 2 + leg + sy * 0.25, 0), P.shade(c, 0.9)),
            P.box((sx * 0.15, sy * 0.5, sz), (sx / 2 - sx * 0.075, -sy / 2 + leg + sy * 0.25, 0), P.shade(c, 0.9)),
            P.box((sx * 0.9, leg, sz * 0.9), (0, -sy / 2 + leg / 2, 0), "#6b4a32ff")]


def slab(s, c, seed):
    sx, sy, sz = s
    rnd = random.Random(seed)
    out = [P.box((sx, sy, sz), (0, 0, 0), c)]
    vein = P.mix(c, "#6d6a66ff", 0.55)
    for k in range(2):
        out.append(P.box((0.014, 0.01, sz * rnd.uniform(0.5, 0.9)),
                         (rnd.uniform(-0.3, 0.3) * sx, sy / 2 + 0.003, rnd.uniform(-0.1, 0.1) * sz), vein,
                         rotation=(0, rnd.uniform(-40, 40), 0)))
    return out


def washer(s, c):
    """A top-loading washing machine: white, a round lid, a dial strip."""
    sx, sy, sz = s
    return [P.box((sx, sy, sz), (0, 0, 0), "#eef0f2ff"),
            P.cylinder(min(sx, sz) * 0.62, 0.02, (0, sy / 2 + 0.008, sz * 0.06), c, 8),
            P.box((sx * 0.94, sy * 0.12, sz * 0.16), (0, sy / 2 + sy * 0.04, -sz / 2 + sz * 0.08), "#c9ced4ff"),
            P.box((sx + 0.004, sy * 0.06, sz + 0.004), (0, -sy / 2 + sy * 0.03, 0), "#9aa3adff")]


def tile_stack(s, c):
    sx, sy, sz = s
    h = sy / 3
    return [P.box((sx, h, sz), (0, -sy / 2 + h * 0.5, 0), c),
            P.box((sx - 0.012, h, sz - 0.012), (0, -sy / 2 + h * 1.5, 0), "#f4f1eaff"),
            P.box((sx, h, sz), (0, -sy / 2 + h * 2.5, 0), P.shade(c, 1.1)),
            P.box((0.05, sy + 0.01, sz + 0.012), (0, 0, 0), STRAP)]


def roof_tile_stack(s, c):
    sx, sy, sz = s
    out = [P.box((sx, sy * 0.7, sz), (0, -sy * 0.15, 0), c)]
    n = 3
    for i in range(n):
        x = -sx / 2 + sx * (i + 0.5) / n
        out.append(P.cylinder(sx / n * 0.96, sz, (x, sy * 0.2, 0), P.shade(c, 1.08), 6, rotation=(90, 0, 0),
                              depth=sy * 0.6))
    return out


def bucket(s, c):
    """A paint tin: silver, a band of its paint's colour, a lid."""
    sx, sy, sz = s
    return [P.cylinder(sx, sy * 0.96, (0, -sy * 0.02, 0), "#dfe3e8ff", 8, taper=1.06),
            P.cylinder(sx * 1.04, sy * 0.4, (0, -sy * 0.05, 0), c, 8),
            P.cylinder(sx * 0.98, 0.02, (0, sy / 2 - 0.01, 0), P.shade(c, 0.85), 8)]


LOOKS = {
    "planks": lambda s, c, seed: planks(s, c),
    "bin_lumps": bin_lumps,
    "ingots": lambda s, c, seed: ingots(s, c),
    "clay_block": lambda s, c, seed: clay_block(s, c),
    "gabion": gabion,
    "bricks": lambda s, c, seed: bricks(s, c),
    "i_beam": lambda s, c, seed: i_beam(s, c),
    "sack": lambda s, c, seed: sack(s, c),
    "log": lambda s, c, seed: log(s, c),
    "cinder_block": lambda s, c, seed: cinder_block(s, c),
    "armchair": lambda s, c, seed: armchair(s, c),
    "slab": slab,
    "washer": lambda s, c, seed: washer(s, c),
    "tile_stack": lambda s, c, seed: tile_stack(s, c),
    "roof_tile_stack": lambda s, c, seed: roof_tile_stack(s, c),
    "bucket": lambda s, c, seed: bucket(s, c),
}


def crate_parts(mat, size):
    """The parts of one crate of a material (its row of data/materials.json) of `size`."""
    crate = mat["cargo"]["crate"]
    look = crate.get("look")
    if look not in LOOKS:
        raise SystemExit("data/materials.json: %s: cargo.crate.look %r is none of %s"
                         % (mat["code"], look, ", ".join(LOOKS)))
    seed = sum(ord(ch) for ch in mat["code"])
    return LOOKS[look](size, crate["colour"], seed)


def recipe_name(mat, size_class):
    return "crate_%s_%s" % (mat["code"], size_class)
