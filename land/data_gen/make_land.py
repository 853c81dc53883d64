#!/usr/bin/env python3
"""Writes the land templates and puts the land into the town scene.

Part of scripts/gen-data (running this file runs all of it), after the town.

Templates: territory_pop_up (the one territory window), offline_gross (the offline
income window), closed_land_0..2 (trees, rocks and a fence over one closed plot).
The town scene gets, by name (what is there already is replaced), and nothing else:
  - TerritoryController on every "Территория N" object, with its row of
    data/territories.json;
  - "decor" (closed_land instances over the territory's plots) and "land_canvas"
    (buy and clearing buttons over its middle) as children of that object;
  - TerritoryClearController and LandTags (every territory's tag) on "SceneController";
  - the instances "territory_pop_up" and "pop_up_offline_gross" at the top level.
"""
import functools
import os
import random
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from hvdata import patch  # noqa: E402
from hvdata import pieces as P  # noqa: E402
from hvdata import scene as S  # noqa: E402
from hvdata import tables  # noqa: E402
from hvdata.scene import call, ref  # noqa: E402

TERRITORIES = {row["territory"]: row for row in tables.load().territories}

PANEL = "#f6eedcff"
DARK = "#3a3026ff"
GREEN = "#4caf50ff"
RUBY_C = "#c2185bff"
ORANGE = "#ff9800ff"
POP = "territory_pop_up"
OFF = "pop_up_offline_gross"


# ---- helpers ------------------------------------------------------------------------------
obj = functools.partial(S.obj, digits=3)
img = S.image
txt = S.text


def rt(size, anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5)):
    return S.rect(size, anchor_min, anchor_max, pivot)


def ui(name, size, pos=(0, 0), image=None, text=None, button=None, children=None, active=True,
       stretch=False, extra=None):
    return S.ui(name, size, pos, image, text, button, children, active, stretched=stretch, extra=extra,
                digits=3)


# ---- windows --------------------------------------------------------------------------------
def territory_pop_up():
    panel = ui("panel", (760, 470), children=[
        ui("back", (760, 470), image=img(PANEL, rounded=True, raycast=True)),
        ui("t_header", (680, 60), (0, 180), text=txt("", 40, DARK, 1, True)),
        ui("icon", (96, 96), (0, 95), img("#8d6e63ff", "lock")),
        ui("t_pop_up_time", (420, 80), (0, 5), text=txt("00:00:00", 64, DARK, 1, True, False)),
        ui("bar_back", (600, 34), (0, -60), img("#00000033", rounded=True), children=[
            ui("img_progress_bar", (592, 26), image=img(GREEN, fill=0, fill_mode=1))]),
        ui("but_reward", (300, 96), (-170, -160), img(RUBY_C, rounded=True, raycast=True), button={}, children=[
            ui("icon", (56, 56), (-80, 0), img(sprite="ruby")),
            ui("t_ruby_price", (170, 70), (30, 0), text=txt("0", 44, "#ffffffff", 1, True, False))]),
        ui("but_ok", (300, 96), (170, -160), img(GREEN, rounded=True, raycast=True), button={}, children=[
            ui("t_ok", (200, 70), text=txt("OK", 44, "#ffffffff", 1, True, False))]),
    ])
    return obj(POP, {"Canvas": {"sort_order": 20}}, [
        ui("fade", (0, 0), image=img("#0000008c", raycast=True), stretch=True), panel], active=False)


def offline_gross():
    P = "panel/"
    og = {
        "popUp": ref("."), "pop_up_fade": ref("fade"), "pop_up_image": ref("panel"),
        "t_timer": ref(P + "timer/t_timer"), "t_gross": ref(P + "gross/t_gross"),
        "t_head_1": ref(P + "t_head_1"), "t_head_2": ref(P + "t_head_2"), "t_desc": ref(P + "t_desc"),
        "t_x2": ref(P + "but_x2/t_x2"), "t_away": ref(P + "t_away"),
        "gross_row": ref(P + "gross"), "timer_row": ref(P + "timer"),
        "but_ok": ref(P + "but_ok"), "but_x2": ref(P + "but_x2"),
        "cost": 0,
    }
    panel = ui("panel", (840, 560), children=[
        ui("back", (840, 560), image=img(PANEL, rounded=True, raycast=True)),
        ui("t_head_1", (760, 64), (0, 220), text=txt("", 48, DARK, 1, True)),
        ui("t_head_2", (760, 44), (0, 165), text=txt("", 32, "#7a6a58ff")),
        ui("t_desc", (760, 44), (0, 95), text=txt("", 28, DARK)),
        ui("gross", (600, 110), (0, 15), img("#00000018", rounded=True), children=[
            ui("icon", (80, 80), (-200, 0), img(sprite="coin")),
            ui("t_gross", (380, 90), (40, 0), text=txt("0", 64, "#2e7d32ff", 1, True, False))]),
        ui("timer", (600, 50), (0, -58), children=[
            ui("icon", (40, 40), (-190, 0), img("#7a6a58ff", "house")),
            ui("t_timer", (420, 50), (20, 0), text=txt("00:00:00/03:00:00", 32, "#7a6a58ff", 1, False, False))]),
        # What the timer means, in words.
        ui("t_away", (760, 36), (0, -100), text=txt("", 26, DARK, 1, False, False)),
        ui("but_ok", (300, 100), (-170, -190), img(GREEN, rounded=True, raycast=True),
           button={"on_click": [call(".", "OfflineGross", "But_Ok")]}, children=[
               ui("t_ok", (220, 70), text=txt("OK", 44, "#ffffffff", 1, True, False))]),
        ui("but_x2", (300, 100), (170, -190), img(ORANGE, rounded=True, raycast=True),
           button={"on_click": [call(".", "OfflineGross", "But_X2")]}, children=[
               ui("t_x2", (280, 70), text=txt("", 34, "#ffffffff", 1, True, False))]),
    ])
    return obj(OFF, {"Canvas": {"sort_order": 30}, "OfflineGross": og}, [
        ui("fade", (0, 0), image=img("#0000008c", raycast=True), stretch=True), panel], active=False)


# ---- closed land -------------------------------------------------------------------------
# Wild, shut land over a closed plot: rough grass, clumps of trees, brush, rocks, a stump, a
# fallen log and a weathered board fence. One model per layout: each closed plot draws in one
# go. The town shows twenty of them at once, and a software rasteriser pays for every
# triangle and for every tile a thin one crosses: few, large shapes (a clump of trees is one
# crown on two trunks, a side of the fence one board).
GROUND = ["#8fb865ff", "#97b96aff", "#88b062ff"]
ROUGH = ["#7fa95aff", "#a4bf70ff", "#9bb25eff"]
TRUNK = "#8a6446ff"
CROWNS = ["#5e9f4eff", "#6aa853ff", "#579748ff", "#7bb35aff"]
ROCK = ["#b3ada2ff", "#a59f95ff", "#c0bab0ff"]
FENCE = "#b08a64ff"
FLOWERS = ["#f2d35eff", "#f4f0e6ff", "#e89ac4ff"]


def clump(x, z, w, h, k):
    """Trees grown together: one wide crown on two trunks."""
    return [P.cylinder(0.9, h * 0.42, (x - w * 0.2, h * 0.21, z - w * 0.05), TRUNK, 3),
            P.cylinder(0.8, h * 0.36, (x + w * 0.22, h * 0.18, z + w * 0.08), TRUNK, 3),
            P.sphere((w, h * 0.6, w * 0.78), (x, h * 0.6, z), CROWNS[k % 4], 6, rotation=(0, 25 + 40 * k, 0))]


def wild_pine(x, z, h, k):
    col = CROWNS[k % 4]
    return [P.cylinder(0.8, h * 0.3, (x, h * 0.15, z), TRUNK, 3),
            P.cone(h * 0.55, h * 0.82, (x, h * 0.58, z), P.shade(col, 0.95), 6)]


def fence(half=13.6):
    """A weathered board along each side: the land is shut. The town's camera looks along +z
    from above and never turns: of the near and far boards it sees only the fronts, of the
    side boards only the tops, and a board's other faces would be long slivers the
    rasteriser walks for nothing."""
    length = 2 * half + 0.3
    out = []
    for cz in (-half, half):
        out.append(P.plane(length, 1.1, (0, 0.9, cz - 0.15), FENCE, rotation=(-90, 0, 0)))
    for cx in (-half, half):
        out.append(P.plane(0.3, length, (cx, 1.45, 0), FENCE))
    return out


LAYOUTS = [
    {"clumps": [(-5, -9, 12, 10), (6, 8, 12, 10)], "pines": [(8, -6, 11), (-10, 7, 8)],
     "rocks": [(-3, 1, 3.5), (-12, -1, 2.2)], "stump": (1, -3)},
    {"clumps": [(-8, -6, 13, 11), (8, 5, 12, 9)], "pines": [(9, -10, 10), (-9, 10, 10)],
     "rocks": [(3, 2, 4), (-1, 9, 2.4)], "stump": (-12, 4)},
    {"clumps": [(-9, 1, 12, 10), (9, 6, 12, 10)], "pines": [(5, -12, 11), (-7, -10, 9)],
     "rocks": [(-2, -3, 3), (9, -2, 2.2)], "stump": (-2, 11)},
]


def closed_land(v):
    """One closed plot: rough ground, a fence round it, trees, brush, rocks, a stump, a log."""
    rnd = random.Random(31 + v)
    # As big as a plot: the pavements round it stay the street's.
    parts = [P.box((28, 0.35, 28), (0, 0.175, 0), GROUND[v])]
    x, z = rnd.uniform(-7, 7), rnd.uniform(-7, 7)  # a patch of rougher grass
    parts.append(P.cylinder(rnd.uniform(10, 13), 0.12, (x, 0.38, z), ROUGH[v % 3], 5, depth=rnd.uniform(8, 11)))
    parts += fence()
    layout = LAYOUTS[v]
    k = 0.8  # the layouts were drawn for a bigger plot
    for i, (x, z, w, h) in enumerate(layout["clumps"]):
        parts += clump(x * k, z * k, w * k, h, i + v)
    for i, (x, z, h) in enumerate(layout["pines"]):
        parts += wild_pine(x * k, z * k, h, i + v + 2)
    for i, (x, z, sz) in enumerate(layout["rocks"]):
        x, z = x * k, z * k
        parts.append(P.sphere((sz, sz * 0.6, sz * 0.8), (x, 0.35 + sz * 0.2, z), ROCK[(i + v) % 3], 4,
                              rotation=(0, 25 + i * 40, 0)))
    x, z = layout["stump"]
    parts.append(P.cylinder(1.6, 1.0, (x * k, 0.85, z * k), "#a07a56ff", 4))
    for j in range(3):  # brush, wild flowers in one of them
        x, z = rnd.uniform(-11, 11), rnd.uniform(-11, 11)
        s = rnd.uniform(1.6, 2.8)
        parts.append(P.sphere((s * 1.4, s, s * 1.2), (x, 0.35 + s * 0.3, z), ROUGH[j % 3], 4))
        if j == 0:
            parts.append(P.box((0.7, 0.5, 0.7), (x + s * 0.6, 0.6, z + 0.4), FLOWERS[v % 3]))
    parts.append(P.cylinder(1.0, 7, (rnd.uniform(-6, 6), 0.85, rnd.uniform(-6, 6)), TRUNK, 4,
                            rotation=(0, rnd.uniform(0, 180), 90)))  # a fallen log
    # The tall things first and the ground last: what they hide of it is then never
    # filled (the parts are drawn in this order).
    ground, rest = parts[:2], parts[2:]
    return obj("closed_land_%d" % v, P.model(list(reversed(rest)) + list(reversed(ground)), gradient=0.12))


# ---- the town scene -------------------------------------------------------------------------
# A land tag: its button, and the lock that stands over it (the tags' layout keeps both
# on screen; canvas units, about the tag's point).
TAG_SIZE = (320, 130)
LOCK_SIZE, LOCK_Y = 64, 90
TAG_MIN = [-TAG_SIZE[0] / 2, -TAG_SIZE[1] / 2]
TAG_MAX = [TAG_SIZE[0] / 2, LOCK_Y + LOCK_SIZE / 2]


def tag_point(centre):
    """Where a territory's tag points: over the middle of its plots."""
    x, y, z = centre
    return [x, y + 14, z]


def land_canvas(path, centre):
    # The anchor is placed by the town's LandTags (with every other territory's tag).
    return obj("land_canvas", {"Canvas": {"sort_order": 1}}, [
        obj("anchor", {"RectTransform": rt((10, 10), (0, 0)), "CanvasGroup": {}}, [
            ui("but_buy", TAG_SIZE, image=img(GREEN, rounded=True, raycast=True),
               button={"on_click": [call(path, "TerritoryController", "But_Buy")]}, active=False, children=[
                   ui("lock", (LOCK_SIZE, LOCK_SIZE), (0, LOCK_Y), img("#ffffffff", "lock")),
                   ui("icon", (72, 72), (-100, 0), img(sprite="coin")),
                   ui("t_price", (212, 90), (46, 0), text=txt("0", 48, "#ffffffff", 1, True, False))]),
            ui("but_skip", TAG_SIZE, image=img(ORANGE, rounded=True, raycast=True),
               button={"on_click": [call(path, "TerritoryController", "But_PopUp_Open")]}, active=False,
               children=[
                   ui("icon", (LOCK_SIZE, LOCK_SIZE), (0, LOCK_Y), img("#ffffffff", "lock")),
                   ui("t_time", (300, 90), text=txt("00:00:00", 50, "#ffffffff", 1, True, False))]),
        ])], scale=0.5)


def territory_fields(t, path, plots):
    return {
        "territory_id": t, "houses": [ref(path + "/" + p) for p in plots],
        "price": TERRITORIES[t]["price"], "time": TERRITORIES[t]["minutes"],
        "ruby_price": TERRITORIES[t]["ruby_price"],
        "decor": ref(path + "/decor"),
        "but_buy": ref(path + "/land_canvas/anchor/but_buy"),
        "but_skip": ref(path + "/land_canvas/anchor/but_skip"),
        "t_price": ref(path + "/land_canvas/anchor/but_buy/t_price"),
        "t_time": ref(path + "/land_canvas/anchor/but_skip/t_time"),
        "t_ruby_price": ref(POP + "/panel/but_reward/t_ruby_price"),
        "territory_pop_up": ref(POP),
        "but_ok": ref(POP + "/panel/but_ok"), "but_reward": ref(POP + "/panel/but_reward"),
        "ui_buy_plant_from_anim": ref(POP + "/panel"), "ui_fade_buy_plant_popup": ref(POP + "/fade"),
    }


def plot_paths(objects):
    """Every house plot of the scene, by house number: top level or inside a territory."""
    found = {}
    for o in objects:
        if o.get("name", "").startswith("Place_"):
            found[int(o["name"][6:])] = o["name"]
        for c in o.get("children", []):
            if o.get("name", "").startswith("Территория ") and c.get("name", "").startswith("Place_"):
                found[int(c["name"][6:])] = o["name"] + "/" + c["name"]
    return [found[k] for k in sorted(found)]


def patch_town(scene):
    objects = scene["objects"]
    territories = 0
    tags = {"tags": [], "offsets": [], "tag_min": TAG_MIN, "tag_max": TAG_MAX,
            "bar": ref("UI_end_to_end/bar"),
            "clear_of": [ref("PopUp_Settings/but_settings"), ref("Shop PopUp/but_open"),
                         ref("UI_end_to_end/but_res_shop")]}
    for o in objects:
        name = o.get("name", "")
        if name == "SceneController":
            o.setdefault("components", {})["TerritoryClearController"] = {
                "t_pop_up_time": ref(POP + "/panel/t_pop_up_time"),
                "t_header": ref(POP + "/panel/t_header"),
                "img_progress_bar": ref(POP + "/panel/bar_back/img_progress_bar")}
            o["components"]["LandTags"] = tags
        if not name.startswith("Территория "):
            continue
        t = int(name.split(" ")[1])
        kids = patch.drop(o.get("children", []), ("decor", "land_canvas"))
        plots = [c for c in kids if c.get("name", "").startswith("Place_")]
        if not plots or t not in TERRITORIES:
            sys.exit("%s: no plots, or no balance for it" % name)
        spots = [c.get("position", [0, 0, 0]) for c in plots]
        centre = [sum(p[k] for p in spots) / len(spots) for k in range(3)]
        decor = obj("decor", None, [
            {"template": "closed_land_%d" % ((t + i) % 3), "name": "land_%s" % c["name"][6:],
             "position": c.get("position", [0, 0, 0])} for i, c in enumerate(plots)])
        o["children"] = kids + [decor, land_canvas(name, centre)]
        tags["tags"].append(ref(name + "/land_canvas/anchor"))
        tags["offsets"].append(tag_point(centre))
        o.setdefault("components", {})["TerritoryController"] = territory_fields(
            t, name, [c["name"] for c in plots])
        territories += 1
    patch.put(objects, {"template": POP})
    patch.put(objects, {"template": "offline_gross", "components": {"OfflineGross": {
        "houses": [ref(p) for p in plot_paths(objects)]}}})
    return territories


def generate(out):
    out.template(POP, territory_pop_up())
    out.template("offline_gross", offline_gross())
    for v in range(3):
        out.template("closed_land_%d" % v, closed_land(v))
    town = out.edit_scene("Map")
    if town is None:
        sys.exit("make_land: no town scene to put the land into")
    patch_town(town)


if __name__ == "__main__":
    from hvdata import gen
    gen.run_from_generator()
