"""The looks the generators build from the content tables: every material's crate, seen
from above as the chase camera sees a load, shows its own colour and stands out from
every bed's floor; every truck has a body of its own."""
import json
import math
import os
import sys
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
sys.path.insert(0, os.path.join(ROOT, "road"))
from hvdata import pieces as P  # noqa: E402
import crate_looks  # noqa: E402
import truck_looks  # noqa: E402


def load(name):
    with open(os.path.join(ROOT, "data", name), encoding="utf-8") as f:
        return json.load(f)


def bounds(p):
    """The part's box in its model's frame (turned parts: the box around them)."""
    sx, sy, sz = (v / 2 for v in p["size"])
    q = P.quat_from_euler(p.get("rotation", (0, 0, 0)))
    lo, hi = [math.inf] * 3, [-math.inf] * 3
    for cx in (-sx, sx):
        for cy in (-sy, sy):
            for cz in (-sz, sz):
                v = P.rotate(q, (cx, cy, cz))
                for i in range(3):
                    lo[i] = min(lo[i], v[i] + p["at"][i])
                    hi[i] = max(hi[i], v[i] + p["at"][i])
    return lo, hi


def top_view(parts, n=24):
    """The colours seen straight down on an n x n grid over the parts' footprint: in each
    cell, the part whose top is highest there (each part taken as the box around it)."""
    solid = [(bounds(p), p["colour"]) for p in parts if p["kind"] not in ("blob", "blob_rect")]
    x0 = min(b[0][0] for b, _ in solid)
    x1 = max(b[1][0] for b, _ in solid)
    z0 = min(b[0][2] for b, _ in solid)
    z1 = max(b[1][2] for b, _ in solid)
    seen = []
    for i in range(n):
        for j in range(n):
            x = x0 + (x1 - x0) * (i + 0.5) / n
            z = z0 + (z1 - z0) * (j + 0.5) / n
            best, colour = -math.inf, None
            for (lo, hi), c in solid:
                if lo[0] <= x <= hi[0] and lo[2] <= z <= hi[2] and hi[1] > best:
                    best, colour = hi[1], c
            if colour:
                seen.append(P.rgb(colour))
    return seen


def distance(a, b):
    return math.sqrt(sum((x - y) ** 2 for x, y in zip(a, b))) * 255


class Crates(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.materials = load("materials.json")["materials"]
        cls.decks = [P.rgb(truck_looks.DECK_STEEL), P.rgb(truck_looks.DECK_WOOD)]

    def crates(self):
        for mat in self.materials:
            size = mat["cargo"]["crate"]["size"]
            for scale in (1.0, 1.6):
                yield mat, crate_looks.crate_parts(mat, [v * scale for v in size])

    def test_a_crate_from_above_shows_its_material(self):
        # Once, the bricks' mortar stood a centimetre above the top course and a load of
        # bricks read as white blocks.
        for mat, parts in self.crates():
            with self.subTest(mat["code"]):
                own = P.rgb(mat["cargo"]["crate"]["colour"])
                seen = top_view(parts)
                near = sum(1 for c in seen if distance(c, own) < 70) / len(seen)
                self.assertGreater(near, 0.25, "%s: %.0f%% of its top is its colour" % (mat["code"], near * 100))

    def test_every_crate_stands_out_from_every_bed(self):
        for mat, parts in self.crates():
            seen = top_view(parts)
            mean = [sum(c[i] for c in seen) / len(seen) for i in range(3)]
            for deck in self.decks:
                with self.subTest(mat["code"], deck=P.hexc(deck)):
                    self.assertGreater(distance(mean, deck), 60)

    def test_the_crates_of_two_materials_differ(self):
        tops = {}
        for mat in self.materials:
            parts = crate_looks.crate_parts(mat, mat["cargo"]["crate"]["size"])
            tops[mat["code"]] = (mat["cargo"]["crate"]["look"], json.dumps(parts, sort_keys=True))
        self.assertEqual(len(set(tops.values())), len(tops))


class Trucks(unittest.TestCase):
    def test_every_truck_has_a_body_of_its_own(self):
        rows = load("trucks.json")["trucks"]
        looks = [r["model"]["look"] for r in rows]
        self.assertEqual(len(set(looks)), len(rows), looks)
        for r in rows:
            self.assertIn(r["model"]["look"], truck_looks.LOOKS, r["name"])


if __name__ == "__main__":
    unittest.main()
