#!/usr/bin/env python3
"""Writes data/scenes/Garage.json: the turntable with the trucks of data/trucks.json, the
stats panel, the catalogue strip and the buttons, laid out for 1280x720. The shell adds
its windows afterwards. Part of scripts/gen-data (running this file runs all of it).
"""
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from hvdata import scene as S  # noqa: E402
from hvdata import tables  # noqa: E402

TRUCKS = tables.load().trucks
N = len(TRUCKS)


def rt(amin=(0.5, 0.5), amax=None, pivot=(0.5, 0.5), size=(100, 100)):
    return S.rect(size, amin, amax, pivot)


def obj(name, pos=None, comps=None, children=None, active=True, rot=None, scale=None):
    position = list(pos) + [0] * (3 - len(pos)) if pos else None
    return S.obj(name, comps, children, position=position, rotation=rot or None, scale=scale or None,
                 active=active)


call = S.call


def gcall(op, args=None):
    return call("garage", "GarageController", op, args)


def text(s, size, bold=False, align=1, color="#ffffffff", wrap=True):
    return S.text(s, size, color, align, bold, wrap)


FILL = rt((0, 0), (1, 1), size=(0, 0))


# Hidden until the garage has switched their road behaviours off.
cars = [{"template": t["name"], "name": "car_%d" % i, "rotation": [0, 235, 0], "active": False}
        for i, t in enumerate(TRUCKS)]

# ---- catalogue data
cars_type = [t["garage_state"] for t in TRUCKS]
car_active = cars_type.index("active")
price_money = [t["price"]["money"] for t in TRUCKS]
price_ruby = [t["price"]["ruby"] for t in TRUCKS]
up_carrying = [t["upgrade_price"]["carrying"] for t in TRUCKS]
up_speed = [t["upgrade_price"]["speed"] for t in TRUCKS]
up_power = [t["upgrade_price"]["power"] for t in TRUCKS]

# ---- top bar (as the town's)
def chip(name, x, w, sprite, tname):
    # One line, nine digits in the money chip.
    figure = dict(text("0", 32, True, 0), wrap=False)
    return obj(name, (x, 0), {"RectTransform": rt((0,0.5),(0,0.5),(0,0.5),(w,64)), "Image": {"color": "#00000066", "rounded": True, "raycast_target": False}},
               [obj("icon", (8, 0), {"RectTransform": rt((0,0.5),(0,0.5),(0,0.5),(52,52)), "Image": {"sprite": sprite, "raycast_target": False}}),
                obj(tname, (70, 0), {"RectTransform": rt((0,0),(1,1),(0,0.5),(-80,0)), "Text": figure})])
top_bar = obj("UI_end_to_end",
    comps={"Canvas": {"sort_order": 10},
           "EndToEnd": {"t_money": {"ref": "UI_end_to_end/bar/money/t_money"}, "t_ruby": {"ref": "UI_end_to_end/bar/ruby/t_ruby"},
                        "scene_back_name": "Map"}},
    children=[obj("bar", comps={"RectTransform": rt((0,1),(1,1),(0.5,1),(0,90)), "Image": {"color": "#00000055", "raycast_target": False}},
                  children=[chip("money", 40, 280, "coin", "t_money"), chip("ruby", 340, 200, "ruby", "t_ruby"),
                            obj("title", (90, 0), {"RectTransform": rt((0.5,0),(0.5,1),size=(360,0)), "Text": text("Haulville", 44, True)}),
                            # Wide enough for "В город" on one line beside its house.
                            obj("but_go_map", (-30, 0), {"RectTransform": rt((1,0.5),(1,0.5),(1,0.5),(200,70)),
                                 "Image": {"color": "#2f8f5bff", "rounded": True},
                                 "Button": {"on_click": [gcall("But_GoMap")]}},
                                [obj("icon", (-68, 0), {"RectTransform": rt(size=(50,50)), "Image": {"sprite": "house", "raycast_target": False}}),
                                 obj("label", (28, 0), {"RectTransform": rt(size=(136,60)), "Text": text("", 26, True),
                                                        "LocalisedText": {"key": "to_town"}})])])])

# ---- stats panel
def stat_row(key, y, caption, bar_color):
    # Caption across the row; below it the bar, the level and the upgrade button.
    return obj("row_" + key, (0, y), {"RectTransform": rt((0,1),(1,1),(0.5,1),(-30,112))}, [
        obj("t_" + {"carrying": "cargo"}.get(key, key), (12, -6), {"RectTransform": rt((0,1),(1,1),(0,1),(-24,34)),
            "Text": {**text(caption, 24, True, 0), "wrap": False}}),
        obj("bar_back", (12, 26), {"RectTransform": rt((0,0),(0,0),(0,0),(188,24)), "Image": {"color": "#00000088", "rounded": True, "raycast_target": False}}, [
            obj("%s_progress_bar" % key, comps={"RectTransform": rt((0,0),(1,1),size=(-6,-6)), "Image": {"color": bar_color, "fill_mode": 1, "raycast_target": False}})]),
        obj("level", (206, 19), {"RectTransform": rt((0,0),(0,0),(0,0),(60,38)), "Image": {"color": "#ffffff22", "rounded": True, "raycast_target": False}}, [
            obj("star", (4, 0), {"RectTransform": rt((0,0.5),(0,0.5),(0,0.5),(24,24)), "Image": {"sprite": "star", "raycast_target": False}}),
            obj("t_%s_lvl" % key, (-5, 0), {"RectTransform": rt((1,0),(1,1),(1,0.5),(30,0)), "Text": text("0", 24, True, 2)})]),
        obj("but_%s_upg" % key, (-6, 8), {"RectTransform": rt((1,0),(1,0),(1,0),(130,60)), "Image": {"color": "#2f8f5bff", "rounded": True},
                                           "Button": {"on_click": [gcall({"carrying": "But_Carrying_Upgrade", "speed": "But_Speed_Upgrade", "power": "But_Power_Upgrade"}[key])]}}, [
            obj("plus", (5, 0), {"RectTransform": rt((0,0.5),(0,0.5),(0,0.5),(22,22)), "Image": {"sprite": "plus", "raycast_target": False}}),
            obj("coin", (28, 0), {"RectTransform": rt((0,0.5),(0,0.5),(0,0.5),(22,22)), "Image": {"sprite": "coin", "raycast_target": False}}),
            # Six digits on one line (a price grows with every level).
            obj("t_%s_upgrade_price" % key, (-5, 0), {"RectTransform": rt((1,0),(1,1),(1,0.5),(74,0)), "Text": {**text("0", 18, True, 2), "wrap": False}})]),
    ])
# Low enough to clear the corner openers over its top-left, high enough to clear the strip.
stats = obj("stats", (30, -32), {"RectTransform": rt((0,0.5),(0,0.5),(0,0.5),(440,440)), "Image": {"color": "#101820cc", "rounded": True, "raycast_target": False}}, [
    obj("t_car_name", (0, -14), {"RectTransform": rt((0,1),(1,1),(0.5,1),(-30,50)), "Text": {**text("", 30, True), "wrap": False}}),
    stat_row("carrying", -74, "Грузоподъёмность", "#f2b134ff"),
    stat_row("speed", -194, "Скорость", "#4fb3e8ff"),
    stat_row("power", -314, "Мощность", "#e8644fff"),
])

# ---- purchase buttons, below the truck
def buy_button(name, x, color, sprite, tname, op):
    return obj(name, (x, 110), {"RectTransform": rt((0.68,0),(0.68,0),(0.5,0),(200,76)), "Image": {"color": color, "rounded": True},
                                "Button": {"on_click": [gcall(op)]}}, [
        obj("icon", (14, 0), {"RectTransform": rt((0,0.5),(0,0.5),(0,0.5),(48,48)), "Image": {"sprite": sprite, "raycast_target": False}}),
        obj(tname, (-14, 0), {"RectTransform": rt((1,0),(1,1),(1,0.5),(120,0)), "Text": text("0", 34, True, 2)})])
buttons = [
    buy_button("but_buy_money", -115, "#d99a1eff", "coin", "t_car_price_money", "But_Buy_Money"),
    buy_button("but_buy_ruby", 115, "#b8325eff", "ruby", "t_car_price_ruby", "But_Buy_Ruby"),
    obj("but_activate", (0, 110), {"RectTransform": rt((0.68,0),(0.68,0),(0.5,0),(240,76)), "Image": {"color": "#2f8f5bff", "rounded": True},
                                   "Button": {"on_click": [gcall("But_Activate")]}}, [
        obj("icon", (-76, 0), {"RectTransform": rt(size=(48,48)), "Image": {"sprite": "check", "raycast_target": False}}),
        obj("label", (28, 0), {"RectTransform": rt(size=(170,60)), "Text": text("", 28, True, wrap=False),
                               "LocalisedText": {"key": "choose"}})]),
    obj("but_arrow_left", (535, 0), {"RectTransform": rt((0,0.5),(0,0.5),(0.5,0.5),(80,110)), "Image": {"color": "#00000055", "rounded": True},
                                     "Button": {"on_click": [gcall("But_Arrow_Left")]}}, [
        obj("icon", comps={"RectTransform": rt(size=(60,60)), "Image": {"sprite": "arrow_left", "raycast_target": False}})]),
    obj("but_arrow_right", (-60, 0), {"RectTransform": rt((1,0.5),(1,0.5),(0.5,0.5),(80,110)), "Image": {"color": "#00000055", "rounded": True},
                                      "Button": {"on_click": [gcall("But_Arrow_Right")]}}, [
        obj("icon", comps={"RectTransform": rt(size=(60,60)), "Image": {"sprite": "arrow_right", "raycast_target": False}})]),
    # The flagship shortcut: straight to the biggest truck.
    # Wide enough for "Лучший" on one line.
    obj("but_mercedec", (-64, -150), {"RectTransform": rt((1,1),(1,1),(0.5,0.5),(104,96)), "Image": {"color": "#00000055", "rounded": True},
                                       "Button": {"on_click": [gcall("CarChoose", [N - 1])]}}, [
        obj("icon", (0, 12), {"RectTransform": rt(size=(50,50)), "Image": {"sprite": "star", "raycast_target": False}}),
        obj("label", (0, -30), {"RectTransform": rt(size=(100,28)), "Text": text("", 20, True),
                                "LocalisedText": {"key": "best_truck"}})]),
]

# ---- the catalogue strip: every truck's picture and lock
# Cells 82 apart while they fit the 1230 of the strip, closer when there are more trucks.
PITCH = min(82, 1230 // N)
cells = []
for i in range(N):
    cells.append(obj("cell_%d" % i, (28 + PITCH * i, 12), {"RectTransform": rt((0,0),(0,0),(0,0),(PITCH - 6,60)), "Image": {"color": "#00000066", "rounded": True},
                                                          "Button": {"on_click": [gcall("CarChoose", [i])]}}, [
        obj("picture", comps={"RectTransform": rt(size=(PITCH - 18,48)), "Image": {"sprite": "truck_%d" % i, "raycast_target": False}}),
        obj("lock", (-2, 2), {"RectTransform": rt((1,0),(1,0),(1,0),(28,28)), "Image": {"sprite": "lock", "raycast_target": False}})]))
# Keep the strip centred: N cells, the last 6 narrower, and a margin of 26.
strip = obj("catalogue", comps={"RectTransform": rt((0.5,0),(0.5,0),(0.5,0),(PITCH * N + 20,84))}, children=cells)

loading = obj("loading", active=False, comps={"RectTransform": FILL, "Image": {"color": "#0b1118f2"}}, children=[
    obj("truck", (0, 20), {"RectTransform": rt(size=(160,120)), "Image": {"sprite": "truck_0", "raycast_target": False}}),
    obj("dots", (0, -70), {"RectTransform": rt(size=(300,60)), "Text": text("...", 48, True)})])

ui = obj("ui", comps={"Canvas": {"sort_order": 5}}, children=[
    obj("touch_area", comps={"RectTransform": FILL, "Image": {"color": "#00000000"},
                             "Button": {"on_press": [call("Main Camera", "GarageCamera", "RotateController", [True])]}}),
    stats, strip] + buttons + [loading])

garage = obj("garage", comps={"GarageController": {
    "cars": [{"ref": "turntable/cars/car_%d" % i} for i in range(N)],
    "car_active": car_active,
    "cars_price_money": price_money, "cars_price_ruby": price_ruby,
    "t_car_price_money": {"ref": "ui/but_buy_money/t_car_price_money"},
    "t_car_price_ruby": {"ref": "ui/but_buy_ruby/t_car_price_ruby"},
    "but_mercedec": {"ref": "ui/but_mercedec"},
    "t_speed": {"ref": "ui/stats/row_speed/t_speed"}, "t_cargo": {"ref": "ui/stats/row_carrying/t_cargo"},
    "t_power": {"ref": "ui/stats/row_power/t_power"},
    "but_buy_money": {"ref": "ui/but_buy_money"}, "but_buy_ruby": {"ref": "ui/but_buy_ruby"},
    "but_activate": {"ref": "ui/but_activate"},
    "but_arrow_right": {"ref": "ui/but_arrow_right"}, "but_arrow_left": {"ref": "ui/but_arrow_left"},
    "cars_type": cars_type,
    "icons_type": [{"ref": "ui/catalogue/cell_%d/lock" % i} for i in range(N)],
    "spr_blocked": "lock",
    "pop_up_loading": {"ref": "ui/loading"},
    "car_characteristics_pref": {"template": "GameController"},
    "garage_camera": {"ref": "Main Camera"},
    "t_car_name": {"ref": "ui/stats/t_car_name"},
    "img_cells": [{"ref": "ui/catalogue/cell_%d" % i} for i in range(N)],
    "cell_color": "#00000066", "cell_selected_color": "#2f8f5bff",
    **{"%s_progress_bar" % k: {"ref": "ui/stats/row_%s/bar_back/%s_progress_bar" % (k, k)} for k in ("carrying", "speed", "power")},
    **{"t_%s_lvl" % k: {"ref": "ui/stats/row_%s/level/t_%s_lvl" % (k, k)} for k in ("carrying", "speed", "power")},
    **{"t_%s_upgrade_price" % k: {"ref": "ui/stats/row_%s/but_%s_upg/t_%s_upgrade_price" % (k, k, k)} for k in ("carrying", "speed", "power")},
    "carrying_upgrade_price": up_carrying, "speed_upgrade_price": up_speed, "power_upgrade_price": up_power,
    **{"but_%s_upg" % k: {"ref": "ui/stats/row_%s/but_%s_upg" % (k, k)} for k in ("carrying", "speed", "power")},
}})

scene = {"scene": "Garage", "objects": [
    obj("Main Camera", (-2.6, 3.9, -12.8), {"CameraView": {"field_of_view": 42, "clear_color": "#1d2733ff"},
                                            "GarageCamera": {"auto_rotate_speed": 0.4}}, rot=[13, 0, 0]),
    # A bright showroom: a warm light from above and the front, the walls and floor light
    # enough that no truck stands against black. No sky: the back wall fills the view.
    {"name": "Atmosphere", "components": {"Atmosphere": {
        "sun_direction": [0.35, -0.85, 0.4], "sun_color": "#c8c0b0ff",
        "sky_light": "#a3adbcff", "ground_light": "#857b6cff",
        "sky_color": "#8fa3b8ff", "horizon_color": "#b9c3ccff", "sky": False}}},
    obj("floor", comps={"Shape": {"kind": "box", "size": [60, 0.2, 60], "offset": [0, -0.1, 0], "color": "#7b8089ff"}}),
    obj("back_wall", (0, 6, 14), {"Shape": {"size": [60, 12, 0.4], "color": "#8a98a6ff"}}),
    obj("turntable", comps={"Shape": {"kind": "cylinder", "size": [7.4, 0.3, 7.4], "offset": [0, 0.15, 0], "color": "#6d737cff", "segments": 48}},
        children=[obj("rim", comps={"Shape": {"kind": "cylinder", "size": [7.8, 0.22, 7.8], "offset": [0, 0.11, 0], "color": "#3a3f46ff", "segments": 48}}),
                  obj("cars", (0, 0.3, 0), children=cars)]),
    garage, ui, top_bar,
    # The tutorial's overlay; its hands point at the activation and at the way back to town.
    {"template": "tutorial", "components": {"TutorialController": {
        "b14_controls": [{"ref": "ui/but_activate"}], "b15_controls": [{"ref": "UI_end_to_end/bar/but_go_map"}]}}}]}


def generate(out):
    out.scene("Garage", scene)


if __name__ == "__main__":
    from hvdata import gen
    gen.run_from_generator()
