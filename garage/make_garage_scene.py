#!/usr/bin/env python3
# Writes data/scenes/Garage.json: the turntable with the fifteen trucks, the stats panel,
# the catalogue strip and the buttons, laid out for 1280x720.
#   python3 garage/make_garage_scene.py          (truck templates of road/ on the turntable)
#   python3 garage/make_garage_scene.py standins  (plain stand-in trucks of our own)
import json, os, sys
HAVE_MODELS = not (len(sys.argv) > 1 and sys.argv[1] == "standins")
names = ["breed", "Buhanka", "Traktor", "Jeep", "Unimog", "Hummer", "Mercedec", "Cybertruck", "maz",
         "Gazelle", "Kamaz", "Zil", "T-1000", "Amerian Truck", "Belaz"]
N = 15
def rt(amin=(0.5,0.5), amax=None, pivot=(0.5,0.5), size=(100,100)):
    return {"anchor_min": list(amin), "anchor_max": list(amax or amin), "pivot": list(pivot), "size": list(size)}
def obj(name, pos=None, comps=None, children=None, active=True, rot=None, scale=None):
    o = {"name": name}
    if not active: o["active"] = False
    if pos: o["position"] = list(pos) + [0]*(3-len(pos))
    if rot: o["rotation"] = rot
    if scale: o["scale"] = scale
    if comps: o["components"] = comps
    if children: o["children"] = children
    return o
def call(target, comp, op, args=None):
    b = {"target": {"ref": target}, "component": comp, "call": op}
    if args is not None: b["args"] = args
    return b
def gcall(op, args=None): return call("garage", "GarageController", op, args)
def text(s, size, bold=False, align=1, color=None):
    t = {"text": s, "font_size": size}
    if bold: t["bold"] = True
    if align != 1: t["align"] = align
    if color: t["color"] = color
    return t
FILL = rt((0,0),(1,1),size=(0,0))

# ---- stand-in trucks: chassis, cab, bed, wheels
def standin(i):
    import colorsys
    hue = (i * 0.137) % 1.0
    r,g,b = colorsys.hsv_to_rgb(hue, 0.65, 0.85)
    col = "#%02x%02x%02xff" % (int(r*255), int(g*255), int(b*255))
    L = 3.6 + 0.12 * i; W = 1.9 + 0.03 * i; wr = 0.42 + 0.03 * i
    cabL = 1.3 + (i % 3) * 0.2; cabH = 1.1 + (i % 4) * 0.15
    kids = [obj("chassis", (0, wr + 0.15, 0), {"Shape": {"size": [W*0.9, 0.3, L], "color": "#333333ff"}}),
            obj("cab", (0, wr + 0.3 + cabH/2, L/2 - cabL/2), {"Shape": {"size": [W, cabH, cabL], "color": col}}),
            obj("glass", (0, wr + 0.3 + cabH*0.7, L/2 + 0.01), {"Shape": {"size": [W*0.8, cabH*0.35, 0.05], "color": "#9fd3f0ff"}}),
            obj("bed", (0, wr + 0.3 + 0.35, -cabL/2 + 0.0), {"Shape": {"size": [W, 0.7, L - cabL - 0.15], "color": "#6b4f2aff" if i % 2 else "#888888ff"}})]
    for k, (x, z) in enumerate([(-1, 1), (1, 1), (-1, -1), (1, -1)]):
        kids.append(obj("wheel_%d" % k, (x * W/2, wr, z * (L/2 - wr - 0.1)), {"Shape": {"kind": "cylinder", "size": [wr*2, 0.35, wr*2], "color": "#1c1c1cff"}}, rot=[0, 0, 90]))
    return kids

cars = []
for i in range(N):
    if HAVE_MODELS:
        # Hidden until the garage has switched their road behaviours off.
        cars.append({"template": names[i], "name": "car_%d" % i, "rotation": [0, 235, 0], "active": False})
    else:
        cars.append(obj("car_%d" % i, rot=[0, 235, 0], children=standin(i), active=False))

# ---- catalogue data
cars_type = ["active" if i == 0 else "blocked" for i in range(N)]
price_money = [0, 1500, 3000, 4500, 6000, 9000, 12000, 15000, 20000, 5000, 25000, 30000, 40000, 50000, 75000]
price_ruby = [0, 15, 25, 35, 50, 70, 90, 110, 140, 40, 170, 200, 260, 320, 450]
up_carrying = [float(600 + 150 * i) for i in range(N)]
up_speed = [float(300 + 80 * i) for i in range(N)]
up_power = [float(400 + 100 * i) for i in range(N)]

# ---- top bar (as the town's)
def chip(name, x, w, sprite, tname):
    return obj(name, (x, 0), {"RectTransform": rt((0,0.5),(0,0.5),(0,0.5),(w,64)), "Image": {"color": "#00000066", "rounded": True, "raycast_target": False}},
               [obj("icon", (8, 0), {"RectTransform": rt((0,0.5),(0,0.5),(0,0.5),(52,52)), "Image": {"sprite": sprite, "raycast_target": False}}),
                obj(tname, (70, 0), {"RectTransform": rt((0,0),(1,1),(0,0.5),(-80,0)), "Text": text("0", 36, True, 0)})])
top_bar = obj("UI_end_to_end",
    comps={"Canvas": {"sort_order": 10},
           "EndToEnd": {"t_money": {"ref": "UI_end_to_end/bar/money/t_money"}, "t_ruby": {"ref": "UI_end_to_end/bar/ruby/t_ruby"},
                        "scene_back_name": "Map"}},
    children=[obj("bar", comps={"RectTransform": rt((0,1),(1,1),(0.5,1),(0,90)), "Image": {"color": "#00000055", "raycast_target": False}},
                  children=[chip("money", 40, 240, "coin", "t_money"), chip("ruby", 300, 200, "ruby", "t_ruby"),
                            obj("title", comps={"RectTransform": rt((0.5,0),(0.5,1),size=(400,0)), "Text": text("Haulville", 44, True)}),
                            obj("but_go_map", (-30, 0), {"RectTransform": rt((1,0.5),(1,0.5),(1,0.5),(120,70)),
                                 "Image": {"color": "#2f8f5bff", "rounded": True},
                                 "Button": {"on_click": [gcall("But_GoMap")]}},
                                [obj("icon", comps={"RectTransform": rt(size=(56,56)), "Image": {"sprite": "house", "raycast_target": False}})])])])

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
            obj("plus", (6, 0), {"RectTransform": rt((0,0.5),(0,0.5),(0,0.5),(26,26)), "Image": {"sprite": "plus", "raycast_target": False}}),
            obj("coin", (34, 0), {"RectTransform": rt((0,0.5),(0,0.5),(0,0.5),(26,26)), "Image": {"sprite": "coin", "raycast_target": False}}),
            obj("t_%s_upgrade_price" % key, (-6, 0), {"RectTransform": rt((1,0),(1,1),(1,0.5),(64,0)), "Text": text("0", 22, True, 2)})]),
    ])
stats = obj("stats", (30, -20), {"RectTransform": rt((0,0.5),(0,0.5),(0,0.5),(440,440)), "Image": {"color": "#101820cc", "rounded": True, "raycast_target": False}}, [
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
    obj("but_activate", (0, 110), {"RectTransform": rt((0.68,0),(0.68,0),(0.5,0),(220,76)), "Image": {"color": "#2f8f5bff", "rounded": True},
                                   "Button": {"on_click": [gcall("But_Activate")]}}, [
        obj("icon", comps={"RectTransform": rt(size=(56,56)), "Image": {"sprite": "check", "raycast_target": False}})]),
    obj("but_arrow_left", (535, 0), {"RectTransform": rt((0,0.5),(0,0.5),(0.5,0.5),(80,110)), "Image": {"color": "#00000055", "rounded": True},
                                     "Button": {"on_click": [gcall("But_Arrow_Left")]}}, [
        obj("icon", comps={"RectTransform": rt(size=(60,60)), "Image": {"sprite": "arrow_left", "raycast_target": False}})]),
    obj("but_arrow_right", (-60, 0), {"RectTransform": rt((1,0.5),(1,0.5),(0.5,0.5),(80,110)), "Image": {"color": "#00000055", "rounded": True},
                                      "Button": {"on_click": [gcall("But_Arrow_Right")]}}, [
        obj("icon", comps={"RectTransform": rt(size=(60,60)), "Image": {"sprite": "arrow_right", "raycast_target": False}})]),
    # The flagship shortcut: straight to the biggest truck.
    obj("but_mercedec", (-60, -150), {"RectTransform": rt((1,1),(1,1),(0.5,0.5),(80,80)), "Image": {"color": "#00000055", "rounded": True},
                                       "Button": {"on_click": [gcall("CarChoose", [N - 1])]}}, [
        obj("icon", comps={"RectTransform": rt(size=(52,52)), "Image": {"sprite": "star", "raycast_target": False}})]),
]

# ---- the catalogue strip: every truck's picture and lock
cells = []
for i in range(N):
    cells.append(obj("cell_%d" % i, (28 + 82 * i, 12), {"RectTransform": rt((0,0),(0,0),(0,0),(76,60)), "Image": {"color": "#00000066", "rounded": True},
                                                       "Button": {"on_click": [gcall("CarChoose", [i])]}}, [
        obj("picture", comps={"RectTransform": rt(size=(64,48)), "Image": {"sprite": "truck_%d" % i, "raycast_target": False}}),
        obj("lock", (-2, 2), {"RectTransform": rt((1,0),(1,0),(1,0),(28,28)), "Image": {"sprite": "lock", "raycast_target": False}})]))
# Keep the strip centred: 15 cells of 82 = 1230 - 6 wide.
strip = obj("catalogue", comps={"RectTransform": rt((0.5,0),(0.5,0),(0.5,0),(1250,84))}, children=cells)

loading = obj("loading", active=False, comps={"RectTransform": FILL, "Image": {"color": "#0b1118f2"}}, children=[
    obj("truck", (0, 20), {"RectTransform": rt(size=(160,120)), "Image": {"sprite": "truck_0", "raycast_target": False}}),
    obj("dots", (0, -70), {"RectTransform": rt(size=(300,60)), "Text": text("...", 48, True)})])

ui = obj("ui", comps={"Canvas": {"sort_order": 5}}, children=[
    obj("touch_area", comps={"RectTransform": FILL, "Image": {"color": "#00000000"},
                             "Button": {"on_press": [call("Main Camera", "GarageCamera", "RotateController", [True])]}}),
    stats, strip] + buttons + [loading])

garage = obj("garage", comps={"GarageController": {
    "cars": [{"ref": "turntable/cars/car_%d" % i} for i in range(N)],
    "car_active": 0,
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

scene = {"//": "Made by garage/make_garage_scene.py; edit the script, not this file.", "scene": "Garage", "objects": [
    obj("Main Camera", (-2.6, 3.9, -12.8), {"CameraView": {"field_of_view": 42, "clear_color": "#1d2733ff"},
                                            "GarageCamera": {"auto_rotate_speed": 0.4}}, rot=[13, 0, 0]),
    obj("floor", comps={"Shape": {"kind": "box", "size": [60, 0.2, 60], "offset": [0, -0.1, 0], "color": "#4a4f57ff"}}),
    obj("back_wall", (0, 6, 14), {"Shape": {"size": [60, 12, 0.4], "color": "#2c3540ff"}}),
    obj("turntable", comps={"Shape": {"kind": "cylinder", "size": [7.4, 0.3, 7.4], "offset": [0, 0.15, 0], "color": "#6d737cff", "segments": 48}},
        children=[obj("rim", comps={"Shape": {"kind": "cylinder", "size": [7.8, 0.22, 7.8], "offset": [0, 0.11, 0], "color": "#3a3f46ff", "segments": 48}}),
                  obj("cars", (0, 0.3, 0), children=cars)]),
    garage, ui, top_bar,
    # The tutorial's overlay; its hands point at the activation and at the way back to town.
    {"template": "tutorial", "components": {"TutorialController": {
        "b14_controls": [{"ref": "ui/but_activate"}], "b15_controls": [{"ref": "UI_end_to_end/bar/but_go_map"}]}}}]}
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "scenes", "Garage.json")
def dump(v, ind=0):
    # Short values on one line, longer ones opened up: a diff reads like a change list.
    flat = json.dumps(v, ensure_ascii=False)
    if len(flat) + ind <= 110 or not isinstance(v, (dict, list)):
        return flat
    pad = " " * (ind + 2)
    if isinstance(v, list):
        return "[\n" + ",\n".join(pad + dump(x, ind + 2) for x in v) + "\n" + " " * ind + "]"
    return "{\n" + ",\n".join(pad + json.dumps(k, ensure_ascii=False) + ": " + dump(x, ind + 2) for k, x in v.items()) + "\n" + " " * ind + "}"
open(out, "w").write(dump(scene) + "\n")
print("wrote", out)
# The shell's windows (shop, settings) go on top of the garage too.
import subprocess, sys
subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell", "data_gen", "make_shell.py"), "--patch"], check=True)
