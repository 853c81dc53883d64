"""The looks the generators build from the content tables: every material's crate, seen
from above as the chase camera sees a load, shows its own colour and stands out from
every bed's floor; every truck has a body of its own; the house kinds grow along the
shop's list, each with a shape of its own that stands on its plot; nothing in the town
is near-black."""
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
    if p["kind"] == "plane":
        sy = 0.0  # a plane's y size is no thickness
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


def model_parts(name):
    return [p for p in load("models/%s.json" % name)["parts"] if p["kind"] not in ("blob", "blob_rect")]


VOLUME = {"box": 1.0, "wedge": 0.5, "cylinder": math.pi / 4, "sphere": math.pi / 6, "plane": 0.0}


def volume(parts):
    """What a model holds, part by part (a cone's or a frustum's share of its cylinder)."""
    total = 0.0
    for p in parts:
        w, h, d = p["size"]
        t = p.get("taper", 1.0)
        share = (1 + t + t * t) / 3 if p["kind"] == "cylinder" else 1.0
        total += VOLUME[p["kind"]] * w * h * d * share
    return total


def outline(parts, cell=1.0):
    """The cells a model covers seen from its front (x, y) and from its side (z, y), each
    part taken as the box round it, `cell` metres square."""
    seen = set()
    for p in parts:
        lo, hi = bounds(p)
        for view, axis in (("front", 0), ("side", 2)):
            for i in range(int(math.floor(lo[axis] / cell)), int(math.ceil(hi[axis] / cell))):
                for j in range(int(math.floor(lo[1] / cell)), int(math.ceil(hi[1] / cell))):
                    seen.add((view, i, j))
    return seen


class Houses(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.kinds = load("house_kinds.json")["house_kinds"]
        cls.parts = [model_parts(k["template"]) for k in cls.kinds]

    def test_the_kinds_grow_along_the_shop(self):
        # Neighbours may trade places (a shop beside a family home); three kinds on, a
        # house is always the bigger, and the last is the biggest of all.
        v = [volume(p) for p in self.parts]
        for i in range(len(v)):
            for j in range(i + 3, len(v)):
                with self.subTest(smaller=self.kinds[i]["template"], bigger=self.kinds[j]["template"]):
                    self.assertGreater(v[j], v[i])
        self.assertEqual(max(v), v[-1])
        self.assertEqual(min(v), v[0])
        # And in detail: the last kinds are made of more than the first.
        self.assertGreater(min(len(p) for p in self.parts[-4:]), 1.5 * len(self.parts[0]))

    def test_every_kind_has_a_shape_of_its_own(self):
        views = [outline(p) for p in self.parts]
        for i in range(len(views)):
            for j in range(i + 1, len(views)):
                with self.subTest(self.kinds[i]["template"], other=self.kinds[j]["template"]):
                    a, b = views[i], views[j]
                    self.assertGreater(len(a ^ b) / len(a | b), 0.15)

    def test_every_house_stands_on_its_plot(self):
        # Turned a quarter round on its plot, as the town turns them: none may reach the
        # street beyond its pavement.
        half = 14.0 + 2.5
        for k, parts in zip(self.kinds, self.parts):
            with self.subTest(k["template"]):
                reach = 0.0
                for p in parts:
                    lo, hi = bounds(p)
                    for x in (lo[0], hi[0]):
                        for z in (lo[2], hi[2]):
                            reach = max(reach, abs(x + z) / math.sqrt(2), abs(x - z) / math.sqrt(2))
                self.assertLess(reach, half)


class TownColours(unittest.TestCase):
    def test_nothing_in_the_town_is_near_black(self):
        # Once the first house was an almost black box in the town's light.
        def colours(o, where):
            for c in (o.get("components") or {}).values():
                if isinstance(c, dict):
                    for p in c.get("parts", []):
                        if p["kind"] not in ("blob", "blob_rect"):
                            yield where, p["colour"]
                    if "kind" in c and "color" in c:
                        yield where, c["color"]
            for k in o.get("children", []):
                yield from colours(k, where + "/" + k.get("name", "?"))

        found = list(colours({"children": load("scenes/Map.json")["objects"]}, "Map"))
        for name in os.listdir(os.path.join(ROOT, "data", "models")):
            if not name.startswith(("crate_", "truck_")):  # the road's loads and trucks
                for p in load("models/" + name)["parts"]:
                    if p["kind"] not in ("blob", "blob_rect"):
                        found.append((name, p["colour"]))
        for t in ("closed_land_0", "closed_land_1", "closed_land_2"):
            found += list(colours(load("templates/%s.json" % t), t))
        self.assertGreater(len(found), 1000)
        for where, c in found:
            if c.endswith("00"):
                continue  # see-through: no surface
            with self.subTest(where, colour=c):
                self.assertGreater(P.luma(c), 0.33)


class RoadVerges(unittest.TestCase):
    def test_a_verge_is_drawn_where_its_embankment_holds_the_truck(self):
        # The embankments' boxes collide and their looks are drawn with the fields: a verge
        # drawn off its box would show ground where a truck falls, or hide one it stands on.
        for road in load("roads.json")["roads"]:
            scene = load("scenes/%s.json" % road["scene"])["objects"]
            banks = next(o for o in scene if o.get("name") == "embankment")["children"]
            land = next(o for o in scene if o.get("name") == "land")["children"]
            colour = road["colours"]["bank"]
            verges = [p for f in land if f["name"].startswith("field_")
                      for p in f["components"]["Model"]["parts"] if p["colour"] == colour]
            with self.subTest(road["scene"]):
                self.assertTrue(banks)
                self.assertEqual(len(verges), 2 * len(banks))
                # The outer edge of each verge's top, in the world.
                edges = []
                for p in verges:
                    q = P.quat_from_euler(p.get("rotation", (0, 0, 0)))
                    for sx in (-1, 1):
                        v = P.rotate(q, (sx * p["size"][0] / 2, p["size"][1] / 2, 0))
                        edges.append([a + b for a, b in zip(v, p["at"])])
                for b in banks:
                    self.assertNotIn("Shape", b["components"])  # drawn once, with the fields
                    box = b["components"]["BoxCollider"]
                    q = P.quat_from_euler(b.get("rotation", (0, 0, 0)))
                    for sx in (-1, 1):
                        local = (sx * box["size"][0] / 2, box["center"][1] + box["size"][1] / 2, 0)
                        at = [a + c for a, c in zip(P.rotate(q, local), b["position"])]
                        near = min(math.dist(at, e) for e in edges)
                        self.assertLess(near, 0.01, "%s %s" % (b["name"], at))


if __name__ == "__main__":
    unittest.main()
