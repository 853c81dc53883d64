#!/usr/bin/env python3
"""Writes the road scenes data/scenes/Road_1.json ... , one per row of data/roads.json,
and the build list data/build.json (the town, the garage, then the roads).

A road is described as a chain of straights and arcs (its centre line on the flat), a
height profile (smooth hills and sharp bumps, by distance along the road), boost pads
and scenery. From that the script lays out:
  - the road: one RoadStrip with a MeshCollider (untagged: a crate on the road still
    counts), the longest strip of the scene, which the autodriver follows;
  - "ground"-tagged terrain: a plain under everything, and embankments under the raised
    parts whose tops reach out beside the road, so a crate that falls off is lost and a
    truck that rolls over touches ground with its crash zone;
  - the finish (a trigger across the road) with the destination model beside it;
  - the set-up objects: "Level Controller", the spawn place, the chase camera, the top
    bar with its restart button, the four driving buttons, the win popup "PopUp_Win",
    the lose popup that the crash shows, the loading overlay, and on the first road the
    tutorial's overlay.

Part of scripts/gen-data (running this file runs all of it).
"""
import functools
import math
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
sys.path.insert(0, os.path.join(ROOT, "road"))
from hvdata import pieces  # noqa: E402
from hvdata import scene as S  # noqa: E402
from hvdata import tables  # noqa: E402
from hvdata.scene import call, ref  # noqa: E402

import road_looks  # noqa: E402

STEP = 1.0        # metres between centre-line points
FINE = 0.2        # metres between points on a bump
GROUND_TOP = -0.1  # the plain's surface, just under the road
BANK_DROP = 0.1   # an embankment's top lies this far under the road
BANK_SIDE = 2.0   # and reaches this far out beside it
PLAIN_MARGIN = 120.0  # the plain reaches this far past the road on every side
BOUNDS_MARGIN = 60.0  # a truck this far past the road has left the run (well inside the plain)
BOUNDS_FLOOR = 3.0
FINISH_REACH = 20.0   # the finish line reaches this far out on both sides of the road    # or this far under the plain's surface



def plan_of(row):
    """A road's row as the layout below reads it."""
    return dict(
        width=row["width"], road_color=row["colours"]["road"], plain_color=row["colours"]["plain"],
        bank_color=row["colours"]["bank"], sky=row["colours"]["sky"],
        path=[("straight", p["straight"]) if "straight" in p else ("arc", p["arc"]["radius"], p["arc"]["angle"])
              for p in row["path"]],
        hills=[(h["at"], h["length"], h["height"]) for h in row["hills"]],
        bumps=[(b["at"], b["height"], b["ramp"], b["top"]) for b in row["bumps"]],
        boosts=row["boosts"], finish_back=row["finish_back"],
        trees=row["scenery"]["trees"], seed=row["scenery"]["seed"], tutorial=row.get("tutorial", False),
        river=row["scenery"].get("river"), colours_all=row["colours"], ground_top=GROUND_TOP)


# ---- centre line ---------------------------------------------------------------------
class Path:
    """Straights and arcs from the origin, heading +z; arc angles in degrees, + right."""

    def __init__(self, parts):
        self.parts = []
        x, z, h = 0.0, 0.0, 0.0  # h: heading, radians from +z towards +x
        s = 0.0
        for p in parts:
            if p[0] == "straight":
                length = p[1]
                self.parts.append(("straight", s, length, x, z, h, 0.0))
                x += math.sin(h) * length
                z += math.cos(h) * length
            else:
                radius, angle = p[1], math.radians(p[2])
                length = abs(angle) * radius
                self.parts.append(("arc", s, length, x, z, h, math.copysign(1.0 / radius, angle)))
                x, z, h = self._arc(x, z, h, math.copysign(1.0 / radius, angle), length)
            s += length
        self.length = s

    @staticmethod
    def _arc(x, z, h, k, d):
        # Turning right (k > 0) moves the heading from +z towards +x.
        if k == 0:
            return x + math.sin(h) * d, z + math.cos(h) * d, h
        h2 = h + k * d
        x2 = x + (math.cos(h) - math.cos(h2)) / k
        z2 = z + (math.sin(h2) - math.sin(h)) / k
        return x2, z2, h2

    def at(self, s):
        """(x, z, heading) at distance s; past the end the last part carries on."""
        for kind, s0, length, x, z, h, k in self.parts:
            if s <= s0 + length or (kind, s0) == self.parts[-1][:2]:
                return self._arc(x, z, h, k, s - s0)
        raise ValueError(s)

    def curvature(self, s):
        for kind, s0, length, x, z, h, k in self.parts:
            if s0 <= s <= s0 + length:
                return k
        return 0.0


def hill_height(hills, s):
    y = 0.0
    for s0, length, height in hills:
        if s0 <= s <= s0 + length:
            y += height * 0.5 * (1.0 - math.cos(2.0 * math.pi * (s - s0) / length))
    return y


def bump_height(bumps, s):
    y = 0.0
    for s0, height, ramp, top in bumps:
        d = s - s0
        if 0 <= d < ramp:
            y += height * d / ramp
        elif ramp <= d <= ramp + top:
            y += height
        elif ramp + top < d <= 2 * ramp + top:
            y += height * (2 * ramp + top - d) / ramp
    return y


def samples(length, bumps):
    ss = set()
    n = int(length / STEP)
    for i in range(n + 1):
        ss.add(round(i * STEP, 3))
    ss.add(round(length, 3))
    for s0, height, ramp, top in bumps:
        for k in (0, ramp, ramp + top, 2 * ramp + top):
            ss.add(round(s0 + k, 3))
        d = 0.0
        while d < 2 * ramp + top:
            ss.add(round(s0 + d, 3))
            d += FINE
    return sorted(ss)


# ---- scene helpers -------------------------------------------------------------------
def r3(v):
    return S.vec(v, 3)


obj = functools.partial(S.obj, digits=3)


def shape(kind, size, color, offset=None):
    return S.shape(kind, size, color, offset, digits=3)


def rect(size, anchor=(0.5, 0.5), pivot=(0.5, 0.5)):
    return S.rect(size, anchor, pivot=pivot)


FILL = S.stretch(pivot=None)
image = S.image


def text(s, size, bold=True, color="#ffffffff", align=1):
    """Road texts never wrap and are bold unless asked."""
    return S.text(s, size, color, align, bold, wrap=False)


def ui(name, size, pos=(0, 0), anchor=(0.5, 0.5), pivot=(0.5, 0.5), comps=None, children=None, active=True):
    return S.ui(name, size, pos, children=children, active=active, anchor=anchor, pivot=pivot, extra=comps,
                digits=3)


# ---- the pieces of a road scene -------------------------------------------------------
def heading_deg(h):
    return math.degrees(h)


def centre_line(plan):
    path = Path(plan["path"])
    pts, ss = [], []
    for s in samples(path.length, plan["bumps"]):
        x, z, _ = path.at(s)
        y = hill_height(plan["hills"], s) + bump_height(plan["bumps"], s)
        pts.append(r3((x, y, z)))
        ss.append(s)
    return path, pts, ss


def road_height(plan, s):
    return hill_height(plan["hills"], s) + bump_height(plan["bumps"], s)


def embankments(plan, path):
    """Boxes under the raised parts of the road, tagged "ground"; their tops reach out
    beside the road, a little under its surface. Their looks go with the fields (returned
    beside them): only what shows, the top and the outer side of each verge."""
    boxes = []
    looks = []
    piece = 3.0
    width = plan["width"] + 2 * BANK_SIDE
    s = 0.0
    n = 0
    while s < path.length:
        a, b = s, min(s + piece, path.length)
        ya, yb = hill_height(plan["hills"], a), hill_height(plan["hills"], b)
        top = min(ya, yb) - BANK_DROP
        if max(ya, yb) - BANK_DROP > GROUND_TOP + 0.05:
            xa, za, _ = path.at(a)
            xb, zb, _ = path.at(b)
            mid = (a + b) / 2
            xm, zm, hm = path.at(mid)
            length = math.hypot(xb - xa, zb - za) + 0.4  # overlap so curves leave no gaps
            pitch = -math.degrees(math.atan2(yb - ya, b - a))
            ym = (ya + yb) / 2 - BANK_DROP
            height = ym - GROUND_TOP + 1.0
            size = (width + 2 * abs(plan["width"] * 0.5 * path.curvature(mid) * piece), height, length)
            n += 1
            boxes.append(obj("bank_%d" % n, {
                "BoxCollider": {"size": r3(size), "center": r3((0, -height / 2, 0))},
            }, position=(xm, ym, zm), rotation=(pitch, heading_deg(hm), 0), tag="ground"))
            # Under the road, under the plain and against the next piece nothing is seen.
            inner = plan["width"] / 2 - 0.4
            drop = ym - GROUND_TOP + 0.6  # a pitched piece's foot stays under the plain
            side_parts = []
            for side in (-1, 1):
                x0, x1 = side * inner, side * size[0] / 2
                side_parts.append(pieces.box((abs(x1 - x0), drop, length), ((x0 + x1) / 2, -drop / 2, 0),
                                             plan["bank_color"],
                                             hidden=["-y", "+z", "-z", "+x" if side < 0 else "-x"]))
            looks += pieces.place(side_parts, (xm, ym, zm), (pitch, heading_deg(hm), 0))
        s = b
    return obj("embankment", None, boxes), looks


def bump_marks(plan, path):
    """Yellow stripes painted over each bump (seen, not felt)."""
    marks = []
    for i, (s0, height, ramp, top) in enumerate(plan["bumps"]):
        pts = []
        d = 0.0
        while d <= 2 * ramp + top + 1e-6:
            x, z, _ = path.at(s0 + d)
            pts.append(r3((x, road_height(plan, s0 + d) + 0.015, z)))
            d += FINE
        marks.append(obj("bump_%d" % (i + 1), {"RoadStrip": {"points": pts, "width": plan["width"] - 0.6,
                                                                 "color": "#e0b030ff"}}))
    return obj("bumps", None, marks)


def boost_pads(plan, path):
    pads = []
    for i, s in enumerate(plan["boosts"]):
        x, z, h = path.at(s)
        y = road_height(plan, s)
        pads.append(obj("boost_pad_%d" % (i + 1), {
            "BoxCollider": {"size": [plan["width"] - 2, 2, 2], "center": [0, 1, 0], "is_trigger": True},
            "Booster": {"boost": True},
            "Shape": shape("box", (plan["width"] - 2, 0.04, 2), "#ff8a1cff", offset=(0, 0.03, 0)),
        }, position=(x, y, z), rotation=(0, heading_deg(h), 0)))
    return obj("boosts", None, pads)


def finish(plan, path):
    s = path.length - plan["finish_back"]
    x, z, h = path.at(s)
    y = road_height(plan, s)
    w = plan["width"]
    gate = [obj("gate", pieces.model(road_looks.finish_gate(w), gradient=0.1))]
    # The line reaches well beside the road: a truck that crosses it off the road has still
    # arrived (past it there is no way on).
    line = obj("finish", {
        "BoxCollider": {"size": [w + 2 * FINISH_REACH, 6, 2], "center": [0, 2, 0], "is_trigger": True},
        "Finish": {"win_pop_up": ref("PopUp_Win")},
    }, gate, position=(x, y, z), rotation=(0, heading_deg(h), 0))
    # The destination stands on the right of the road, past the line, facing the road.
    hx, hz, hh = path.at(s + 14)
    side = w / 2 + 9
    px, pz = hx + math.cos(hh) * side, hz - math.sin(hh) * side
    py = road_height(plan, s + 14)
    dest = obj("house_create", {"HouseCreate": {"house_pos": ref("house_create/house_pos")}},
               [obj("house_pos", position=(0, 0, 0))], position=(px, py, pz),
               rotation=(0, heading_deg(hh) - 90, 0))
    pad = obj("house_pad", {"BoxCollider": {"size": [16, 1, 16], "center": [0, -0.5, 0]},
                            **pieces.model(road_looks.destination_plot(), gradient=0.1)},
              position=(px, py, pz), rotation=(0, heading_deg(hh), 0), tag="ground")
    return [line, dest, pad]


def scenery(plan, path, pts, banks):
    """What stands beside the road (drawn only): see road/road_looks.py."""
    return road_looks.scenery(plan, path, pts, lambda s: road_height(plan, s), plain_extent(pts), banks)


def plain_extent(pts):
    """The plain's corners (x, z): the road's box and a wide margin round it."""
    xs = [p[0] for p in pts]
    zs = [p[2] for p in pts]
    return (min(xs) - PLAIN_MARGIN, min(zs) - PLAIN_MARGIN), (max(xs) + PLAIN_MARGIN, max(zs) + PLAIN_MARGIN)


def plain(plan, pts):
    xs = [p[0] for p in pts]
    zs = [p[2] for p in pts]
    cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
    sx, sz = max(xs) - min(xs) + 2 * PLAIN_MARGIN, max(zs) - min(zs) + 2 * PLAIN_MARGIN
    return obj("ground", {"BoxCollider": {"size": r3((sx, 1, sz))}},
               position=(cx, GROUND_TOP - 0.5, cz), tag="ground")


def bounds(pts):
    """Where the run ends for a truck that left the road for good (see RoadBounds)."""
    xs = [p[0] for p in pts]
    zs = [p[2] for p in pts]
    return obj("bounds", {"RoadBounds": {
        "area_min": r3((min(xs) - BOUNDS_MARGIN, GROUND_TOP - BOUNDS_FLOOR, min(zs) - BOUNDS_MARGIN)),
        "area_max": r3((max(xs) + BOUNDS_MARGIN, max(p[1] for p in pts) + 60, max(zs) + BOUNDS_MARGIN))}})


def top_bar(trucks):
    def chip(name, x, w, sprite, tname):
        return ui(name, (w, 64), (x, 0), anchor=(0, 0.5), pivot=(0, 0.5),
                  comps={"Image": image("#00000066", rounded=True)}, children=[
                      ui("icon", (52, 52), (8, 0), anchor=(0, 0.5), pivot=(0, 0.5), comps={"Image": image(sprite=sprite)}),
                      obj(tname, {"RectTransform": {"anchor_min": [0, 0], "anchor_max": [1, 1], "pivot": [0, 0.5],
                                                    "size": [-80, 0]},
                                  "Text": text("0", 32, align=0)}, position=(70, 0, 0))])

    def bar_button(name, x, w, color, sprite, op, label):
        # The icon and a word: a video stands for more than one reward in this game.
        return ui(name, (w, 70), (x, 0), anchor=(1, 0.5), pivot=(1, 0.5),
                  comps={"Image": image(color, rounded=True, raycast=True),
                         "Button": {"on_click": [call("UI_end_to_end", "EndToEnd", op)]}},
                  children=[ui("icon", (50, 50), (-w / 2 + 34, 0), comps={"Image": image(sprite=sprite)}),
                            ui("label", (w - 70, 60), (28, 0), comps={"Text": text("", 26),
                                                                     "LocalisedText": {"key": label}})])

    # The active truck's picture, one per truck; the bar shows the active one.
    trucks = [ui("truck_%d" % i, (84, 56), comps={"Image": image(sprite="truck_%d" % i)}, active=(i == 0))
              for i in range(len(trucks))]
    return obj("UI_end_to_end", {
        "Canvas": {"sort_order": 10},
        "EndToEnd": {"t_money": ref("UI_end_to_end/bar/money/t_money"), "t_ruby": ref("UI_end_to_end/bar/ruby/t_ruby"),
                     "pop_up_loading": ref("pop_up_loading"), "scene_back_name": "Map",
                     "spr_cars": [ref("UI_end_to_end/bar/truck/truck_%d" % i) for i in range(len(trucks))]}},
        [obj("bar", {"RectTransform": {"anchor_min": [0, 1], "anchor_max": [1, 1], "pivot": [0.5, 1], "size": [0, 90]},
                     "Image": image("#00000055")}, [
            chip("money", 40, 280, "coin", "t_money"),
            chip("ruby", 340, 200, "ruby", "t_ruby"),
            ui("truck", (110, 70), (-440, 0), anchor=(1, 0.5), pivot=(1, 0.5),
               comps={"Image": image("#ffffff33", rounded=True)}, children=trucks),
            bar_button("but_restart", -240, 190, "#5c6bc0ff", "video", "But_Restart_Level", "restart"),
            # Wide enough for "В город" beside its house.
            bar_button("but_map", -30, 200, "#2f8f5bff", "house", "But_Map", "to_town"),
        ])])


def driving_buttons():
    def button(name, x, anchor, color, op, pedal, sprite=None, label=None):
        def bind(v):
            return [{"target": ref("driving_ui"), "component": "CarUI", "call": op, "args": [v]}]
        inner = (ui("icon", (90, 90), comps={"Image": image(sprite=sprite)}) if sprite else
                 obj("label", {"RectTransform": FILL, "Text": text(label, 28), "LocalisedText": {"key": label.lower()}}))
        return ui(name, (150, 150), (x, 110), anchor=anchor,
                  comps={"Image": image(color, rounded=True, raycast=True),
                         "Button": {"on_press": bind(True), "on_release": bind(False)},
                         "PedalLook": {"pedal": pedal}},
                  children=[inner])

    return obj("driving_ui", {"Canvas": {"sort_order": 5}, "CarUI": {}}, [
        button("but_left", 110, (0, 0), "#00000066", "But_Left", "left", sprite="arrow_left"),
        button("but_right", 290, (0, 0), "#00000066", "But_Right", "right", sprite="arrow_right"),
        button("but_brake", -290, (1, 0), "#c0392b99", "But_Brake", "brake", label="BRAKE"),
        button("but_gaz", -110, (1, 0), "#27ae6099", "But_Gaz", "gaz", label="GAS"),
        # A stuck or overturned truck goes back to the start (under the wallet, away from the thumbs).
        ui("but_reset", (200, 70), (130, -135), anchor=(0, 1),
           comps={"Image": image("#00000066", rounded=True, raycast=True),
                  "Button": {"on_click": [{"target": ref("driving_ui"), "component": "CarUI", "call": "But_Reset",
                                           "args": []}]}},
           children=[obj("label", {"RectTransform": FILL, "Text": text("", 28),
                                   "LocalisedText": {"key": "to_start"}})]),
    ])


def title(name, key, y, color):
    return ui(name, (520, 60), (0, y), comps={"Text": text("", 46, color=color), "LocalisedText": {"key": key}})


def caption(name, key, pos, size=(120, 40), font=24):
    return ui(name, size, pos, comps={"Text": text("", font), "LocalisedText": {"key": key}})


def confetti():
    return obj("confetti", {"RectTransform": FILL, "Confetti": {}})


def win_pop_up():
    """Opaque, with a title, the crates that arrived, what the house gets, confetti and a sting."""
    p = "PopUp_Win/panel/"
    return obj("PopUp_Win", {
        "Canvas": {"sort_order": 30},
        "TrackPopUpWin": {"t_res_count": ref(p + "cargo/t_res_count"), "t_res_plus": ref(p + "but_res_reward/t_res_plus"),
                          "but_res_reward": ref(p + "but_res_reward"), "canvas_loaded": ref("pop_up_loading"),
                          "res_img": ref(p + "cargo/res_img")},
        "RunResultShow": {"won": True, "t_reward": ref(p + "t_reward"), "but_ok": ref(p + "but_ok"),
                          "but_bonus": ref(p + "but_res_reward")}}, [
        obj("blocker", {"RectTransform": FILL, "Image": image("#00000088", raycast=True)}),
        ui("panel", (620, 460), comps={"Image": image("#17222dff", rounded=True, raycast=True)}, children=[
            title("t_title", "win_title", 185, "#ffd54fff"),
            ui("check", (84, 84), (0, 115), comps={"Image": image(sprite="check")}),
            ui("cargo", (360, 90), (0, 25), comps={"Image": image("#00000055", rounded=True)}, children=[
                ui("res_img", (70, 70), (-110, 0), comps={"Image": image(sprite="brick")}),
                ui("t_res_count", (220, 80), (50, 0), comps={"Text": text("0/0", 56)})]),
            ui("t_reward", (560, 44), (0, -48), comps={"Text": text("", 30, color="#a5d6a7ff")}),
            ui("but_res_reward", (250, 84), (-140, -150), comps={
                "Image": image("#5c6bc0ff", rounded=True, raycast=True),
                "Button": {"on_click": [call("PopUp_Win", "TrackPopUpWin", "But_Reward")]}}, children=[
                ui("icon", (50, 50), (-90, 0), comps={"Image": image(sprite="video")}),
                ui("plus", (26, 26), (-45, 0), comps={"Image": image(sprite="plus")}),
                ui("t_res_plus", (50, 60), (-10, 0), comps={"Text": text("0", 40)}),
                caption("t_bonus", "bonus", (70, 0), (100, 40), 26)]),
            ui("but_ok", (250, 84), (140, -150), comps={
                "Image": image("#2f8f5bff", rounded=True, raycast=True),
                "Button": {"on_click": [call("PopUp_Win", "TrackPopUpWin", "But_Ok")]}}, children=[
                obj("label", {"RectTransform": FILL, "Text": text("OK", 44)})]),
        ]),
        confetti()], active=False)


def lose_pop_up():
    """Opaque, with a title, what was lost, and a restart that says so."""
    p = "PopUp_Lose/panel/"
    return obj("PopUp_Lose", {
        "Canvas": {"sort_order": 30},
        "TrackPopUpLose": {"img_res": ref(p + "cargo/img_res"), "t_res_count": ref(p + "cargo/t_res_count"),
                           "canvas_loaded": ref("pop_up_loading")},
        "RunResultShow": {"won": False}}, [
        obj("blocker", {"RectTransform": FILL, "Image": image("#00000088", raycast=True)}),
        ui("panel", (620, 460), comps={"Image": image("#2d1717ff", rounded=True, raycast=True)}, children=[
            title("t_title", "lose_title", 185, "#ff8a70ff"),
            ui("cross", (84, 84), (0, 115), comps={"Image": image("#ff6a50ff", sprite="close")}),
            ui("cargo", (360, 90), (0, 25), comps={"Image": image("#00000055", rounded=True)}, children=[
                ui("img_res", (70, 70), (-110, 0), comps={"Image": image(sprite="brick")}),
                ui("t_res_count", (220, 80), (50, 0), comps={"Text": text("0", 56, color="#ff8a70ff")})]),
            caption("t_desc", "lose_desc", (0, -48), (560, 44), 26),
            ui("but_restart", (250, 84), (-140, -150), comps={
                "Image": image("#5c6bc0ff", rounded=True, raycast=True),
                "Button": {"on_click": [call("PopUp_Lose", "TrackPopUpLose", "But_Restart")]}}, children=[
                ui("icon", (50, 50), (-88, 0), comps={"Image": image(sprite="video")}),
                caption("label", "restart", (28, 0), (170, 60), 32)]),
            ui("but_close", (250, 84), (140, -150), comps={
                "Image": image("#2f8f5bff", rounded=True, raycast=True),
                "Button": {"on_click": [call("PopUp_Lose", "TrackPopUpLose", "But_Close")]}}, children=[
                ui("icon", (50, 50), (-80, 0), comps={"Image": image(sprite="house")}),
                caption("label", "to_town", (28, 0), (170, 60), 32)]),
        ])], active=False)


def loading_overlay():
    return obj("pop_up_loading", {"Canvas": {"sort_order": 40}}, [
        obj("back", {"RectTransform": FILL, "Image": image("#1b2630ff", raycast=True)}),
        ui("t_loading", (600, 80), comps={"Text": text("", 48), "LocalisedText": {"key": "loading"}}),
    ], active=False)


def tutorial():
    """The tutorial's overlay on the first road: its hands point at the win popup's OK
    (block 10) and at the gas pedal, held (block 16)."""
    return {"template": "tutorial", "components": {"TutorialController": {
        "b10_controls": [ref("PopUp_Win/panel/but_ok")], "b16_controls": [ref("driving_ui/but_gaz")]}}}


def road_scene(name, plan, t):
    path, pts, ss = centre_line(plan)
    sx, sz, sh = path.at(10.0)
    sy = road_height(plan, 10.0)
    banks, bank_looks = embankments(plan, path)
    return {"scene": name, "objects": [
        top_bar(t.trucks),
        road_looks.atmosphere(plan),
        # The view ends a little past the haze's end: nothing further shows, nothing further is drawn.
        obj("Main Camera", {"CameraView": {"field_of_view": 60, "far_clip": 420,
                                           "clear_color": plan["colours_all"].get("haze", "#d6e7efff")},
                            "CarCameraFollow": {"distance": 9, "height": 4.5}},
            position=(sx - math.sin(sh) * 9, sy + 4.5, sz - math.cos(sh) * 9)),
        plain(plan, pts),
        bounds(pts),
        obj("road", {"RoadStrip": {"points": pts, "width": plan["width"], "color": plan["road_color"]},
                     "MeshCollider": {}}),
        banks,
        bump_marks(plan, path),
        boost_pads(plan, path),
        *finish(plan, path),
        scenery(plan, path, pts, bank_looks),
        obj("spawn_pos", position=(sx, sy + 0.05, sz), rotation=(0, heading_deg(sh), 0)),
        obj("Level Controller", {
            "LevelController": {"spawn_pos": ref("spawn_pos"),
                                "car_pref": [{"template": r["name"]} for r in t.trucks]},
            "CarController": {"ui_crash": ref("PopUp_Lose"), "spr_res": [m["code"] for m in t.materials]},
            "EngineSound": {}}),
        obj("Track PopUp Controller", {"TrackPopUpController": {"pop_up_lose": ref("PopUp_Lose"),
                                                                "pop_up_win": ref("PopUp_Win")}}),
        driving_buttons(),
        win_pop_up(),
        lose_pop_up(),
        loading_overlay(),
    ] + ([tutorial()] if plan.get("tutorial") else [])}


# A test road, not in the build list: a flat straight with nothing on it, where a truck
# shows its top speed and its reverse (one strip much longer than this puts bumps under the
# wheels: the mesh's precision).
FLAT_TRACK = {"scene": "FlatTrack", "width": 9.0,
              "colours": {"road": "#4a4a50ff", "plain": "#86b86aff", "bank": "#9c8560ff", "sky": "#9fd3f0ff"},
              "path": [{"straight": 520}], "hills": [], "bumps": [], "boosts": [], "finish_back": 25,
              "scenery": {"trees": 0, "seed": 0}}


def generate(out):
    t = tables.load()
    for row in t.roads:
        out.scene(row["scene"], road_scene(row["scene"], plan_of(row), t))
    out.scene(FLAT_TRACK["scene"], road_scene(FLAT_TRACK["scene"], plan_of(FLAT_TRACK), t))
    # The scenes by build index: the town, the garage, then the roads.
    out.put("build.json", {"scenes": t.build_list()})


if __name__ == "__main__":
    from hvdata import gen
    gen.run_from_generator()
