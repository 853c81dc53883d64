#!/usr/bin/env python3
"""Writes the town scene (data/scenes/Map.json) and the house templates.

The scene repeats the same window references on all 35 plots, so it is generated; the
land and the shell add their parts to it afterwards. Prices, rates, requirements and the
models of the houses come from the content tables (data/house_kinds.json,
data/materials.json, data/town_plots.json, data/territories.json, data/roads.json). Part of scripts/gen-data (running
this file runs all of it).
"""
import math
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from hvdata import pieces as P  # noqa: E402
from hvdata import scene as S  # noqa: E402
from hvdata import tables  # noqa: E402
from hvdata.scene import call, ref, tmpl  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import house_looks  # noqa: E402
import town_looks  # noqa: E402

T = tables.load()
KINDS = len(T.house_kinds)
VIP = {v["plot"]: v for v in T.vip_plots}

# ---- town layout ----------------------------------------------------------------------
SPACING = 40.0
Z0 = 240.0  # ground z of the town's centre row: the camera moves in the plane z = y
COLS = [-3, -2, -1, 0, 1, 2, 3]
ROWS = [-2, -1, 0, 1, 2]


def plot_ground(i):
    """Ground position of plot i: five open plots in the middle row, VIPs at its ends."""
    if i < 5:  # the first plot in the middle, the next ones beside it
        return ([0, -1, 1, -2, 2][i] * SPACING, 0.0, Z0)
    if i == 33:
        return (COLS[0] * SPACING, 0.0, Z0)
    if i == 34:
        return (COLS[6] * SPACING, 0.0, Z0)
    k = i - 5  # 28 plots in the other four rows
    row = [-2, -1, 1, 2][k // 7]
    col = COLS[k % 7]
    return (col * SPACING, 0.0, Z0 + row * SPACING)


# Territory t (from 1) holds the next plots of the 28 in the outer rows, in turn.
TERRITORIES = {}
order = list(range(5, 33))
pos = 0
for row in T.territories:
    TERRITORIES[row["territory"]] = order[pos:pos + row["plots"]]
    pos += row["plots"]
if pos != len(order):
    sys.exit("data/territories.json: the territories hold %d plots; the town has %d" % (pos, len(order)))


# ---- helpers ----------------------------------------------------------------------------
obj = S.obj
img = S.image
txt = S.text


def rt(size, anchor_min=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5)):
    return S.rect(size, anchor_min, anchor_max, pivot)


def ui(name, size, pos=(0, 0), image=None, text=None, button=None, anchor=(0.5, 0.5),
       children=None, active=True, extra=None, stretch=False):
    return S.ui(name, size, pos, image, text, button, children, active, anchor=anchor, stretched=stretch,
                extra=extra)


def nowrap(t):
    t["wrap"] = False
    return t


def button(*bindings):
    return S.clicks(*bindings)


def shape(kind, size, offset=(0, 0, 0), color="#ccccccff"):
    return {"Shape": S.shape(kind, size, color, offset)}


part = S.part


# Every house's model is one model file (data/models), named as its template: the game
# bakes it into one mesh and paints the house's picture from the same parts.
SITE_MODEL = "building_site"


def house_model(k):
    return obj(T.house_kinds[k]["template"], P.recipe(T.house_kinds[k]["template"]))


def building_site(name):
    """Fence, stacked crates, a crane: the building site (also sent to the road's finish)."""
    return obj(name, P.recipe(SITE_MODEL))


def vip_model_name(i):
    return "vip_house_%d" % i


def write_models(out):
    for row in T.house_kinds:
        out.model(row["template"], P.model_file(house_looks.parts(row["model"], row["colour"]), gradient=0.14))
    for v in T.vip_plots:
        out.model(vip_model_name(v["plot"]), P.model_file(house_looks.parts(v["model"]), gradient=0.14))
    out.model(SITE_MODEL, P.model_file(house_looks.parts(T.building_site), gradient=0.1))


def particles_template():
    """Sparks that burst over a house as it is finished or raised: from above its roof, so
    the model that grows at the same moment does not hide them."""
    return obj("part_new_level", None, [obj("sparks", {"Particles": {
        "play_on_wake": True, "burst": 50, "emission_rate": 0, "looping": False, "duration": 0.5,
        "lifetime": 1.4, "start_speed": 11, "cone": 70, "start_size": 2.4, "end_size": 0.5,
        "start_color": "#ffca28ff", "end_color": "#ff6f0000", "gravity": [0, -9, 0]}},
        position=(0, 10, 0))], position=(0, 0, 0))


def dust_template():
    """The cloud that rises as a building site comes down and a house goes up."""
    return obj("construction_dust", {"Particles": {
        "play_on_wake": True, "burst": 40, "emission_rate": 0, "looping": False, "duration": 0.4,
        "lifetime": 1.4, "start_speed": 9, "cone": 88, "start_size": 2.5, "end_size": 6,
        "start_color": "#f3ecdc88", "end_color": "#f3ecdc00", "gravity": [0, -2, 0]}}, None,
        position=(0, 0, 0))


def level_badge():
    """What rises over a house that has gone up a level: the star, a glow, and a badge."""
    return obj("canvas_new_level", None, [
        part("star", "box", (1.6, 1.6, 1.6), (0, 0, 0), "#ffd54fff"),
        obj("star_b", shape("box", (1.6, 1.6, 1.6), (0, 0.8, 0), "#ffb300ff"), rotation=(0, 45, 0)),
        part("glow", "cylinder", (7, 0.05, 7), (0, 0.8, 0), "#fff59d66"),
        obj("badge", {"Canvas": {"world_space": True, "reference_size": [460, 120], "world_scale": 0.05,
                                 "sort_order": 2}}, [
            ui("back", (440, 100), image=img("#ffb300ff", rounded=True), children=[
                ui("icon", (70, 70), (-170, 0), img(sprite="star")),
                ui("t_level_up", (320, 80), (40, 0), text=nowrap(txt("", 32, "#ffffffff", 1, True)),
                   extra={"LocalisedText": {"key": "level_up"}})])], position=(0, 4, 0))],
        active=False)


def vip_model(i):
    return obj("vip_house", P.recipe(vip_model_name(i)))


# ---- the shared windows ----------------------------------------------------------------------
PANEL = "#f6eedcff"
DARK = "#3a3026ff"
GREEN = "#4caf50ff"
RUBY = "#c2185bff"
SC = "SceneController"

WIN_HOUSE = "pop_up_house_build"
P_BUILD = WIN_HOUSE + "/panel_build"
P_UPG = WIN_HOUSE + "/panel_upg"
C_BUILD = P_BUILD + "/canvas_build_house"
C_UPG = P_UPG + "/canvas_upgrade_house"
WIN_SHOP = "pop_up_buy_houses"
WIN_RES = "pop_up_res_shop"
RES_PANEL = WIN_RES + "/panel"


def close_button(target, component, pos):
    return ui("but_close", (72, 72), pos, img("#d9534fff", rounded=True, raycast=True),
              button=button(call(target, component, "But_Close_PopUp")),
              children=[ui("icon", (44, 44), image=img(sprite="close"))])


def shop_button(pos, size):
    """The house window's way to the resource shop, on the first material still missing."""
    return ui("but_shop", size, pos, img(GREEN, rounded=True, raycast=True),
              button=button(call(SC, "HouseShopController", "But_Shop")), children=[
                  ui("t_buy_materials", (size[0] - 10, size[1] - 8), text=txt("", 19, "#ffffffff", 1, True),
                     extra={"LocalisedText": {"key": "buy_materials"}})])


def res_row(i, y, upg):
    sfx = "_upg" if upg else ""
    row = "row%s_%d" % (sfx, i)
    return ui(row, (640, 66), (0, y), img("#ffffffcc", rounded=True), children=[
        ui("img_res", (60, 60), (-280, 0), img(sprite="wood", raycast=True),
           button=button(call(SC, "ResourceShopController", "Settings", [i])), children=[
               ui("img_plus", (30, 30), (24, -20), img(GREEN, "plus")),
               ui("img_toggle", (30, 30), (24, -20), img(GREEN, "check"), active=False)]),
        ui("t_res_name", (300, 50), (-70, 0), text=txt("", 28, DARK, 0)),
        ui("t_res_count", (160, 50), (200, 0), text=txt("", 30, DARK, 2, True)),
    ])


def progress_bar(name, y, width=560, colour=GREEN):
    return ui(name + "_back", (width, 30), (0, y), img("#00000033", rounded=True), children=[
        ui(name, (width - 8, 22), image=img(colour, fill=0, fill_mode=1))])


def house_window():
    rows_b = [res_row(i, 120 - i * 74, False) for i in range(5)]
    build_face = ui("canvas_build_house", (900, 600), image=img(PANEL, rounded=True, raycast=True), children=[
        ui("t_header_1", (600, 56), (0, 255), text=txt("", 44, DARK, 1, True)),
        ui("t_building_process_1", (600, 40), (0, 205), text=txt("", 28, "#7a6a58ff")),
        *rows_b,
        progress_bar("back_building_progress", -255, 520),
        shop_button((355, -255), (170, 64)),
        close_button(SC, "HouseBuildController", (410, 260)),
    ])
    # One picture per house kind, then one per VIP plot.
    names = [k["template"] for k in T.house_kinds] + [vip_model_name(v["plot"]) for v in T.vip_plots]
    pictures = [ui("house_img_%d" % k, (220, 220), (-290, 112), img(sprite=n), active=False)
                for k, n in enumerate(names)]
    rows_u = [res_row(i, 110 - i * 80, True) for i in range(3)]
    for r in rows_u:
        r["position"][0] = 170
        r["components"]["RectTransform"]["size"] = [560, 66]
        kids = r["children"]
        kids[0]["position"][0] = -240
        kids[1]["position"][0] = -40
        kids[1]["components"]["RectTransform"]["size"] = [260, 50]
        kids[2]["position"][0] = 190
        kids[2]["components"]["RectTransform"]["size"] = [140, 50]
    upg_bar = progress_bar("back_building_progress_upg", -150, 540)
    upg_bar["position"][0] = 170
    upg_face = ui("canvas_upgrade_house", (1040, 620), image=img(PANEL, rounded=True, raycast=True), children=[
        ui("t_header_2", (600, 56), (0, 265), text=txt("", 44, DARK, 1, True)),
        ui("t_building_process_2", (600, 40), (170, 190), text=txt("", 28, "#7a6a58ff")),
        *pictures,
        ui("t_house_lvl", (300, 44), (-290, -30), text=txt("Level 1", 34, DARK, 1, True)),
        ui("rate", (300, 40), (-290, -75), children=[
            ui("icon", (34, 34), (-70, 0), img(sprite="coin")),
            ui("t_revenue_in_sec_in_pop_up", (160, 40), (30, 0), text=txt("0/sec", 28, DARK, 0))]),
        ui("earned", (320, 96), (-290, -170), img("#00000022", rounded=True), children=[
            ui("t_revenue_in_pop_up", (200, 40), (-30, 22), text=txt("0", 32, DARK, 1, True)),
            ui("bar_back", (200, 16), (-30, -18), img("#00000033", rounded=True), children=[
                ui("img_back_revenue_in_pop_up", (196, 12), image=img("#f0b429ff", fill=0, fill_mode=1))]),
            ui("but_money_give_in_pop_up", (110, 80), (100, 0), img("#f0b429ff", rounded=True, raycast=True),
               button={}, children=[ui("icon", (44, 44), (0, 12), image=img(sprite="coin")),
                                    ui("t_collect", (106, 30), (0, -22), text=nowrap(txt("", 20, DARK, 1, True)),
                                       extra={"LocalisedText": {"key": "collect"}})])]),
        *rows_u,
        upg_bar,
        shop_button((170, -235), (300, 64)),
        close_button(SC, "HouseBuildController", (460, 270)),
    ])
    return obj(WIN_HOUSE, {"Canvas": {"sort_order": 20}}, [
        ui("fade", (0, 0), image=img("#000000ff", raycast=True), stretch=True),
        ui("panel_build", (900, 600), children=[build_face]),
        ui("panel_upg", (1040, 620), children=[upg_face]),
    ], active=False)


def house_shop_window():
    cards = []
    if KINDS > 15:
        sys.exit("data/house_kinds.json: the house shop holds 15 kinds (3 rows of 5)")
    for k in range(KINDS):
        col, row = k % 5, k // 5
        in_row = min(5, KINDS - row * 5)  # each row centred
        x = (2 * col - (in_row - 1)) * 116  # cards 232 apart
        y = 150 - row * 180
        cards.append(ui("kind_%d" % k, (222, 168), (x, y), img("#ffffffff", rounded=True), children=[
            ui("t_house_name", (212, 34), (0, 62), text=txt("", 21, DARK, 1, True)),
            ui("picture", (84, 84), (-60, 4), img(sprite=T.house_kinds[k]["template"])),
            ui("revenue", (120, 40), (40, 8), children=[
                ui("icon", (26, 26), (-44, 0), img(sprite="coin")),
                ui("t_house_revenue", (90, 36), (14, 0), text=txt("", 22, "#2e7d32ff", 0, True)),
                ui("per_sec", (60, 24), (14, -24), text=txt("/sec", 16, "#2e7d32ff", 0),
                   extra={"LocalisedText": {"key": "per_sec"}})]),
            # Seven digits clear of the coin: the money button takes the room the ruby one spares.
            ui("but_money", (132, 44), (-41, -52), img(GREEN, rounded=True, raycast=True),
               button=button(call(SC, "HouseShopController", "But_BuyHouse_Money", [k])), children=[
                   ui("icon", (22, 22), (-51, 0), img(sprite="coin")),
                   ui("t_house_money_price", (98, 36), (13, 0), text=nowrap(txt("", 18, "#ffffffff", 1, True)))]),
            ui("but_ruby", (80, 44), (67, -52), img(RUBY, rounded=True, raycast=True),
               button=button(call(SC, "HouseShopController", "But_BuyHouse_Ruby", [k])), children=[
                   ui("icon", (20, 20), (-27, 0), img(sprite="ruby")),
                   ui("t_house_ruby_price", (56, 36), (12, 0), text=nowrap(txt("", 18, "#ffffffff", 1, True)))]),
        ]))
    panel = ui("panel", (1220, 650), children=[
        ui("back", (1220, 650), image=img(PANEL, rounded=True, raycast=True)),
        ui("t_shop", (700, 56), (0, 278), text=txt("", 40, DARK, 1, True)),
        *cards,
        close_button(SC, "HouseShopController", (570, 285)),
    ])
    return obj(WIN_SHOP, {"Canvas": {"sort_order": 20}}, [
        ui("fade", (0, 0), image=img("#000000ff", raycast=True), stretch=True), panel], active=False)


def resource_shop_window():
    R = "ResourceShopController"
    panel = ui("panel", (820, 540), (1800, 0), img(PANEL, rounded=True, raycast=True), children=[
        ui("t_resource", (600, 52), (0, 230), text=txt("", 38, DARK, 1, True)),
        close_button(SC, R, (370, 230)),
        ui("img_res", (130, 130), (-230, 100), img(sprite="wood")),
        ui("t_res_name", (320, 44), (-230, 5), text=txt("", 30, DARK, 1, True)),
        ui("unit_money", (260, 40), (-230, -50), children=[
            ui("icon", (32, 32), (-60, 0), img(sprite="coin")),
            ui("t_money_price", (140, 36), (30, 0), text=txt("0", 28, DARK, 0))]),
        ui("unit_ruby", (260, 40), (-230, -95), children=[
            ui("icon", (32, 32), (-60, 0), img(sprite="ruby")),
            ui("t_ruby_price", (140, 36), (30, 0), text=txt("0", 28, DARK, 0))]),
        ui("but_minus", (84, 84), (50, 110), img("#e57373ff", rounded=True, raycast=True),
           button=button(call(SC, R, "But_Res_Minus", [0])), children=[ui("icon", (50, 50), image=img(sprite="minus"))]),
        ui("t_curr_res_count", (120, 70), (170, 110), text=txt("0", 48, DARK, 1, True)),
        ui("but_plus", (84, 84), (290, 110), img(GREEN, rounded=True, raycast=True),
           button=button(call(SC, R, "But_Res_Plus", [0])), children=[ui("icon", (50, 50), image=img(sprite="plus"))]),
        ui("load", (340, 44), (170, 35), children=[
            ui("icon", (40, 40), (-140, 0), img(sprite="truck_0")),
            ui("t_tonn", (260, 40), (20, 0), text=txt("0T/0T", 28, DARK, 1))]),
        ui("but_buy_money", (300, 70), (170, -45), img(GREEN, rounded=True, raycast=True),
           button=button(call(SC, R, "But_BuyRes_Money")), children=[
               ui("icon", (40, 40), (-100, 0), img(sprite="coin")),
               ui("t_final_money_price", (180, 50), (20, 0), text=txt("0", 32, "#ffffffff", 1, True))]),
        ui("but_buy_ruby", (300, 70), (170, -130), img(RUBY, rounded=True, raycast=True),
           button=button(call(SC, R, "But_BuyRes_Ruby")), children=[
               ui("icon", (40, 40), (-100, 0), img(sprite="ruby")),
               ui("t_final_ruby_price", (180, 50), (20, 0), text=txt("0", 32, "#ffffffff", 1, True))]),
        ui("but_video", (300, 70), (170, -215), img("#5c6bc0ff", rounded=True, raycast=True),
           button=button(call(SC, R, "But_BuyRes_Reward")), children=[
               ui("icon", (48, 48), (-100, 0), img(sprite="video")),
               ui("t_free", (200, 50), (30, 0), text=nowrap(txt("", 30, "#ffffffff", 1, True)),
                  extra={"LocalisedText": {"key": "free"}})]),
    ])
    # Opened with no requirement chosen: a chip per material that some house still lacks,
    # over the purchase controls (the journey panel then marks the houses that need it).
    chips = []
    for k in range(len(T.materials)):
        x = (k % 8 - 3.5) * 96
        y = 50 - (k // 8) * 160
        chips.append(ui("chip_%d" % k, (84, 84), (x, y), img(sprite="wood", raycast=True), active=False,
                        button=button(call(SC, "JorneyController", "But_Choose", [k])), children=[
                            ui("t_chip", (94, 44), (0, -70), text=txt("", 17, DARK, 1, True))]))
    panel["children"].append(ui("choose", (800, 420), (0, -50), img(PANEL, raycast=True), active=False, children=[
        ui("t_pick_material", (740, 80), (0, 160), text=txt("", 28, DARK, 1, True),
           extra={"LocalisedText": {"key": "pick_material"}}),
        *chips]))
    # The group lets the pointer through while the window slides away after its close.
    return obj(WIN_RES, {"Canvas": {"sort_order": 21}, "CanvasGroup": {}}, [
        ui("blocker", (0, 0), image=img("#00000000", raycast=True), stretch=True), panel], active=False)


def journey_bar():
    """Over the town while the houses that need a material carry a truck sign."""
    return obj("UI_jorney", {"Canvas": {"sort_order": 12}}, [
        ui("bar", (660, 70), (0, -135), img("#2196f3ff", rounded=True, raycast=True), anchor=(0.5, 1), children=[
            ui("img_res", (52, 52), (-290, 0), img(sprite="wood")),
            ui("t_pick_house", (480, 60), (0, 0), text=nowrap(txt("", 26, "#ffffffff", 1, True)),
               extra={"LocalisedText": {"key": "pick_house"}}),
            ui("but_close", (56, 56), (295, 0), img("#d9534fff", rounded=True, raycast=True),
               button=button(call(SC, "JorneyController", "But_Close")),
               children=[ui("icon", (34, 34), image=img(sprite="close"))])])], active=False)


def loading_overlay():
    return obj("pop_up_loading", {"Canvas": {"sort_order": 40}}, [
        ui("back", (0, 0), image=img("#1b2630ff", raycast=True), stretch=True),
        ui("t_loading", (600, 80), text=txt("", 48, "#ffffffff", 1, True),
           extra={"LocalisedText": {"key": "loading"}}),
    ], active=False)


def top_bar():
    # The active truck's picture beside the word: the button leads to the garage.
    trucks = [ui("truck_%d" % i, (84, 56), (-62, 0), image=img(sprite="truck_%d" % i), active=(i == 0))
              for i in range(len(T.trucks))]
    return obj("UI_end_to_end", {
        "Canvas": {"sort_order": 10},
        "EndToEnd": {"t_money": ref("UI_end_to_end/bar/money/t_money"),
                     "t_ruby": ref("UI_end_to_end/bar/ruby/t_ruby"),
                     "pop_up_loading": ref("pop_up_loading"),
                     "pop_up_res_shop": ref(WIN_RES),
                     "scene_back_name": "Map",
                     "spr_cars": [ref("UI_end_to_end/bar/but_garage/truck_%d" % i)
                                  for i in range(len(T.trucks))]}},
        [obj("bar", {"RectTransform": rt((0, 90), (0, 1), (1, 1), (0.5, 1)),
                     "Image": img("#00000055")}, [
            ui("money", (280, 64), (40, 0), img("#00000066", rounded=True), anchor=(0, 0.5), children=[
                ui("icon", (52, 52), (-106, 0), img(sprite="coin")),
                ui("t_money", (206, 60), (34, 0), text=nowrap(txt("0", 32, "#ffffffff", 0, True)))]),
            ui("ruby", (200, 64), (340, 0), img("#00000066", rounded=True), anchor=(0, 0.5), children=[
                ui("icon", (52, 52), (-66, 0), img(sprite="ruby")),
                ui("t_ruby", (120, 60), (34, 0), text=nowrap(txt("0", 34, "#ffffffff", 0, True)))]),
            ui("title", (360, 90), (90, 0), text=txt("Haulville", 44, "#ffffffff", 1, True)),
            ui("but_garage", (240, 72), (-30, 0), img("#2f8f5bff", rounded=True, raycast=True), anchor=(1, 0.5),
               button=button(call("UI_end_to_end", "EndToEnd", "But_Change_Car")), children=[
                   *trucks,
                   ui("t_garage", (120, 60), (52, 0), text=nowrap(txt("", 28, "#ffffffff", 1, True)),
                      extra={"LocalisedText": {"key": "garage"}})]),
        ]),
        # Under the bar on the right (the shop and the settings stand on the left).
        ui("but_res_shop", (224, 60), (-122, -130), img("#2196f3ff", rounded=True, raycast=True), anchor=(1, 1),
           button=button(call("UI_end_to_end", "EndToEnd", "But_Open_Resource_Shop")), children=[
               ui("icon", (40, 40), (-85, 0), img(sprite="brick")),
               ui("t_materials", (160, 50), (27, 0), text=nowrap(txt("", 23, "#ffffffff", 1, True)),
                  extra={"LocalisedText": {"key": "materials"}})]),
    ])
    # Anchored children sit by their centre: shift the left-anchored boxes by half their width.


def fix_left_anchor(o):
    for c in o.get("children", []):
        r = c.get("components", {}).get("RectTransform")
        if r and r["anchor_min"] == [0, 0.5]:
            r["pivot"] = [0, 0.5]
        if r and r["anchor_min"] == [1, 0.5]:
            r["pivot"] = [1, 0.5]
        fix_left_anchor(c)


# ---- plots --------------------------------------------------------------------------------
def plot(i, path):
    gx, gy, gz = plot_ground(i)
    vip = i in VIP
    win = {
        "t_header_1": ref(C_BUILD + "/t_header_1"), "t_header_2": ref(C_UPG + "/t_header_2"),
        "t_building_process_1": ref(C_BUILD + "/t_building_process_1"),
        "t_building_process_2": ref(C_UPG + "/t_building_process_2"),
        "block_res_in_popup": [ref(C_BUILD + "/row_%d" % r) for r in range(5)],
        "back_building_progress": ref(C_BUILD + "/back_building_progress_back/back_building_progress"),
        "t_res_name": [ref(C_BUILD + "/row_%d/t_res_name" % r) for r in range(5)],
        "img_res": [ref(C_BUILD + "/row_%d/img_res" % r) for r in range(5)],
        "t_res_count": [ref(C_BUILD + "/row_%d/t_res_count" % r) for r in range(5)],
        "img_toggle": [ref(C_BUILD + "/row_%d/img_res/img_toggle" % r) for r in range(5)],
        "img_plus": [ref(C_BUILD + "/row_%d/img_res/img_plus" % r) for r in range(5)],
        "t_res_name_upg": [ref(C_UPG + "/row_upg_%d/t_res_name" % r) for r in range(3)],
        "img_res_upg": [ref(C_UPG + "/row_upg_%d/img_res" % r) for r in range(3)],
        "t_res_count_upg": [ref(C_UPG + "/row_upg_%d/t_res_count" % r) for r in range(3)],
        "img_toggle_upg": [ref(C_UPG + "/row_upg_%d/img_res/img_toggle" % r) for r in range(3)],
        "img_plus_upg": [ref(C_UPG + "/row_upg_%d/img_res/img_plus" % r) for r in range(3)],
        "block_res_in_popup_upg": [ref(C_UPG + "/row_upg_%d" % r) for r in range(3)],
        "back_building_progress_upg": ref(C_UPG + "/back_building_progress_upg_back/back_building_progress_upg"),
        "t_revenue_in_sec_in_pop_up": ref(C_UPG + "/rate/t_revenue_in_sec_in_pop_up"),
        "t_house_lvl": ref(C_UPG + "/t_house_lvl"),
        "ui_buy_plant": ref(WIN_SHOP), "ui_buy_plant_from_anim": ref(WIN_SHOP + "/panel"),
        "ui_fade_buy_plant_popup": ref(WIN_SHOP + "/fade"),
        "ui_build_house": ref(WIN_HOUSE), "ui_build_house_from_anim": ref(P_BUILD),
        "ui_fade_build_house_popup": ref(WIN_HOUSE + "/fade"),
        "ui_build_house_upg_from_anim": ref(P_UPG),
        "canvas_build_house": ref(C_BUILD), "canvas_upgrade_house": ref(C_UPG),
        "but_money_give_in_pop_up": ref(C_UPG + "/earned/but_money_give_in_pop_up"),
        "t_revenue_in_pop_up": ref(C_UPG + "/earned/t_revenue_in_pop_up"),
        "img_back_revenue_in_pop_up": ref(C_UPG + "/earned/bar_back/img_back_revenue_in_pop_up"),
        "house_img": [ref(C_UPG + "/house_img_%d" % k) for k in range(KINDS + len(VIP))],
    }
    site = path + "/site_canvas/anchor"
    name = "Place_%d" % i
    hc = {
        # Plots inside a territory are usable: the territory hides them until it opens.
        "house_id": i, "plant_active": True,
        "camera_coord": [gx, gz / 2, gz / 2],
        "vip_house": vip, "house_buying": vip,
        "buying_house_id": VIP[i]["house_kind"] if vip else 0,
        "revenue_in_sec": VIP[i]["revenue"] if vip else 0,
        "builder_props": ref(path + "/builder_props"), "part_builder": ref(path + "/part_builder"),
        "part_new_level": tmpl("part_new_level"), "part_dust": tmpl("construction_dust"),
        "house_obj": tmpl(T.house_kinds[VIP[i]["house_kind"] if vip else 0]["template"]),
        "house_positions": ref(path + "/house_positions"),
        "house_vision": ["Right_1", "Right_2", "Right_3", "Right_4"][i % 4],
        "canvas_new_level": ref(path + "/canvas_new_level"),
        "site_canvas": ref(path + "/site_canvas"),
        "but_pop_up_buy_plant": ref(site + "/but_pop_up_buy_plant"),
        "but_pop_up_build_house": ref(site + "/but_pop_up_build_house"),
        "but_jorney": ref(site + "/but_jorney"),
        "but_money_give": ref(site + "/but_money_give"),
        "t_revenue": ref(site + "/but_money_give/t_revenue"),
        "img_back_revenue": ref(site + "/but_money_give/bar/img_back_revenue"),
        "revenue_economic": [k["rate"] for k in T.house_kinds],
        "res_max": [m["base_count"] for m in T.materials],
        "res_coeff": [k["res_coeff"] for k in T.house_kinds],
        "res_level_growth": T.house_level_growth,
        "on_level_up": [call(path, "HouseController", "CheckHouseUpgrade")],
    }
    hc.update(win)
    comps = {"HouseController": hc}
    kids = [
        # The plot: a lot of bare sand where a house will stand, in a frame of lawn (four
        # strips round it, none over another: each pixel is filled once).
        part("lot", "box", (LOT, 0.34, LOT), (0, 0, 0), "#e6d5a6ff"),
        part("lawn_n", "box", (PAD, 0.3, (PAD - LOT) / 2), (0, 0, (PAD + LOT) / 4), "#a6d07eff"),
        part("lawn_s", "box", (PAD, 0.3, (PAD - LOT) / 2), (0, 0, -(PAD + LOT) / 4), "#a6d07eff"),
        part("lawn_e", "box", ((PAD - LOT) / 2, 0.3, LOT), ((PAD + LOT) / 4, 0, 0), "#a6d07eff"),
        part("lawn_w", "box", ((PAD - LOT) / 2, 0.3, LOT), (-(PAD + LOT) / 4, 0, 0), "#a6d07eff"),
        obj("house_positions", position=(0, 0.3, 0)),
        obj("builder_props", P.recipe(SITE_MODEL), active=False, position=(0, 0.3, 0)),
        obj("part_builder", {"Particles": {"emission_rate": 6, "lifetime": 1.5, "start_speed": 2, "cone": 40,
                                           "start_size": 1.2, "end_size": 2.5, "start_color": "#c8b89aaa",
                                           "end_color": "#c8b89a00", "gravity": [0, 0.5, 0]}},
            position=(0, 0.5, 0), active=False),
        level_badge(),
        obj("site_canvas", {"Canvas": {"sort_order": 0}}, [
            obj("anchor", {"RectTransform": rt((10, 10), (0, 0)), "WorldAnchor": {"offset": [0, 14, 0]}}, [
                ui("but_pop_up_buy_plant", (150, 150), (0, 0), img(GREEN, "circle", raycast=True),
                   button=button(call(path, "HouseController", "But_PopUp_BuyPlant")),
                   children=[ui("icon", (90, 90), image=img(sprite="plus"))], active=False),
                ui("but_pop_up_build_house", (150, 150), (0, 0), img("#ff9800ff", "circle", raycast=True),
                   button=button(call(path, "HouseController", "But_PopUp_Build_House")),
                   children=[ui("icon", (90, 90), image=img(sprite="house"))], active=False),
                ui("but_money_give", (230, 96), (0, 150), img("#00000099", rounded=True, raycast=True),
                   button=button(call(path, "HouseController", "But_MoneyGive")), children=[
                       ui("icon", (64, 64), (-72, 8), img(sprite="coin")),
                       ui("t_revenue", (140, 60), (30, 8), text=txt("0", 40, "#ffffffff", 0, True)),
                       ui("bar", (200, 14), (0, -34), img("#ffffff44", rounded=True), children=[
                           ui("img_back_revenue", (196, 10), image=img("#f0b429ff", fill=0, fill_mode=1))])],
                   active=False),
                ui("but_jorney", (120, 120), (0, 0), img("#2196f3ff", "circle", raycast=True), active=False,
                   button=button(call(SC, "JorneyController", "But_Deliver", [i])),
                   children=[ui("icon", (80, 80), image=img(sprite="truck_0"))]),
            ])], scale=0.5),
    ]
    if vip:
        comps["VipHouseCountroller"] = {"house": ref(path + "/vip_house")}
        vm = vip_model(i)
        vm["position"] = [0, 0.3, 0]
        kids.append(vm)
    return obj(name, comps, kids, position=(gx, gy, gz))


def scene_controller():
    plots_paths = [plot_path(i) for i in range(35)]
    basic = T.basic_materials()
    hb = {
        "res_name": [m["name_key"] for m in basic], "res_id": [m["code"] for m in basic],
        "res_img": [m["code"] for m in basic],
        "res_name_upd": [m["name_key"] for m in T.materials], "res_id_upd": [m["code"] for m in T.materials],
        "res_img_upd": [m["code"] for m in T.materials],
        "pop_up_house_build": ref(WIN_HOUSE),
        "but_money_give": ref(C_UPG + "/earned/but_money_give_in_pop_up"),
        "ui_buy_plant_from_anim": ref(P_BUILD), "ui_buy_plant_upg_from_anim": ref(P_UPG),
        "ui_fade_buy_plant_popup": ref(WIN_HOUSE + "/fade"),
    }
    hs = {
        "houses": [tmpl(k["template"]) for k in T.house_kinds],
        "house_money_price": [k["price"]["money"] for k in T.house_kinds],
        "house_ruby_price": [k["price"]["ruby"] for k in T.house_kinds],
        # What the shop shows: the per-second figure of the house window, twice the rate.
        # What a house of the kind really pays per second: the cycle pays 40 x rate in 10 s.
        "house_revenue": [4 * k["rate"] for k in T.house_kinds],
        "pop_up_buy_houses": ref(WIN_SHOP),
        "pop_up_buy_res": ref(WIN_RES), "pop_up_house_build": ref(WIN_HOUSE),
        "ui_buy_plant_from_anim": ref(WIN_SHOP + "/panel"), "ui_fade_buy_plant_popup": ref(WIN_SHOP + "/fade"),
        "t_house_money_price": [ref(WIN_SHOP + "/panel/kind_%d/but_money/t_house_money_price" % k) for k in range(KINDS)],
        "t_house_ruby_price": [ref(WIN_SHOP + "/panel/kind_%d/but_ruby/t_house_ruby_price" % k) for k in range(KINDS)],
        "t_house_revenue": [ref(WIN_SHOP + "/panel/kind_%d/revenue/t_house_revenue" % k) for k in range(KINDS)],
        "t_house_name": [ref(WIN_SHOP + "/panel/kind_%d/t_house_name" % k) for k in range(KINDS)],
        "t_shop": ref(WIN_SHOP + "/panel/t_shop"),
    }
    rs = {
        "t_res_name": ref(RES_PANEL + "/t_res_name"),
        "res_money_price": [m["price"]["money"] for m in T.materials],
        "res_ruby_price": [m["price"]["ruby"] for m in T.materials],
        "t_curr_res_count": ref(RES_PANEL + "/t_curr_res_count"),
        "spr_res": [m["code"] for m in T.materials], "img_res": ref(RES_PANEL + "/img_res"),
        "building_props": tmpl("Стройка"),
        "but_plus": ref(RES_PANEL + "/but_plus"), "but_minus": ref(RES_PANEL + "/but_minus"),
        "t_money_price": ref(RES_PANEL + "/unit_money/t_money_price"),
        "t_ruby_price": ref(RES_PANEL + "/unit_ruby/t_ruby_price"),
        "t_tonn": ref(RES_PANEL + "/load/t_tonn"),
        "t_final_money_price": ref(RES_PANEL + "/but_buy_money/t_final_money_price"),
        "t_final_ruby_price": ref(RES_PANEL + "/but_buy_ruby/t_final_ruby_price"),
        "pop_up_res_shop": ref(WIN_RES), "pop_up_house_build": ref(WIN_HOUSE),
        "pop_up_loading": ref("pop_up_loading"),
        "ui_buy_plant_from_anim": ref(P_BUILD), "ui_buy_plant_upg_from_anim": ref(P_UPG),
        "curr_pop_up_from_anim": ref(RES_PANEL),
        "but_buy_money": ref(RES_PANEL + "/but_buy_money"), "but_buy_ruby": ref(RES_PANEL + "/but_buy_ruby"),
        "houses": [ref(p) for p in plots_paths],
        "t_resource": ref(RES_PANEL + "/t_resource"),
        "choose_block": ref(RES_PANEL + "/choose"),
        "chips": [ref(RES_PANEL + "/choose/chip_%d" % k) for k in range(len(T.materials))],
        "t_chips": [ref(RES_PANEL + "/choose/chip_%d/t_chip" % k) for k in range(len(T.materials))],
    }
    # The road list (the first is the tutorial's road) and the journey panel's houses.
    roads = {"road_name": T.road_names()}
    journey = {"houses": [ref(p) for p in plots_paths], "pop_up_loading": ref("pop_up_loading"),
               "ui_jorney": ref("UI_jorney"), "img_res": ref("UI_jorney/bar/img_res")}
    return obj(SC, {"HouseBuildController": hb, "HouseShopController": hs, "ResourceShopController": rs,
                    "ChangeRoadController": roads, "JorneyController": journey})


def tutorial():
    """The tutorial overlay and the town's controls its hand blocks point at; each block's
    way: the controls that lead to its own when those are not on screen (after a new start
    the windows are closed), and the town's guide to the second delivery (block 16's hand,
    whose own control is the first road's gas pedal)."""
    def on_plots(button):
        return [ref(plot_path(i) + "/site_canvas/anchor/" + button) for i in range(5)]
    rows = [ref(C_BUILD + "/row_%d/img_res" % r) for r in range(5)]
    build = on_plots("but_pop_up_build_house")
    return {"template": "tutorial", "components": {"TutorialController": {
        "but_garage": ref("UI_end_to_end/bar/but_garage"),
        "b2_controls": on_plots("but_pop_up_buy_plant"),
        "b3_controls": [ref(WIN_SHOP + "/panel/kind_0/but_money")],
        "b3_way": on_plots("but_pop_up_buy_plant"),
        "b5_controls": build,
        # The row icons, then the other ways to the shop: the window's own, the journey's marks.
        "b6_controls": [ref(C_BUILD + "/row_%d/img_res" % r) for r in range(2)] + [ref(C_BUILD + "/but_shop")]
        + on_plots("but_jorney"),
        "b6_way": build,
        "b7_controls": [ref(RES_PANEL + "/but_plus")],
        "b7_way": rows + build,
        "b8_controls": [ref(RES_PANEL + "/but_buy_money"), ref(RES_PANEL + "/but_buy_ruby")],
        "b8_way": [ref(RES_PANEL + "/but_plus")] + rows + build,
        "b12_controls": [ref("UI_end_to_end/bar/but_garage")],
        "b16_way": [ref(RES_PANEL + "/but_buy_money"), ref(RES_PANEL + "/but_plus")] + rows + build}}}


def plot_path(i):
    for t, ids in TERRITORIES.items():
        if i in ids:
            return "Территория %d/Place_%d" % (t, i)
    return "Place_%d" % i


# The pavements as the town's light shows them (their colour lit from straight above).
PAVEMENT_LIT = town_looks.lit(town_looks.PAVEMENT)
STREET = 7.0          # the asphalt's width; a pavement of 2.5 m on each side
PAD = SPACING - STREET - 5.0  # the pavements are 2.5 m
LOT = 20.0
# The streets run between the plots and round the town.
STREETS_X = [(c + 0.5) * SPACING for c in range(COLS[0] - 1, COLS[-1] + 1)]
STREETS_Z = [Z0 + (r + 0.5) * SPACING for r in range(ROWS[0] - 1, ROWS[-1] + 1)]
EDGE = (STREETS_X[-1] + STREET / 2 + 2.5, STREETS_Z[-1] - Z0 + STREET / 2 + 2.5)
# Two parks on the meadows before and behind the town, short of the hills.
PARKS = [(-50.0, Z0 - EDGE[1] - 24, 72.0, 32.0), (60.0, Z0 + EDGE[1] + 24, 72.0, 32.0)]


# Half the span of the streets, across (x) and along (z): the town's ground area.
TOWN_HALF_X = 150
TOWN_HALF_Z = 105


def ground():
    # No layer under the town: the plots, the streets and the closed land cover it, and
    # the camera clears to the pavements' lit colour between them. A software rasteriser
    # pays for every layer of the view, seen or hidden. Out past the town's edge, a ring of
    # meadows carries the haze into which the hills fade.
    town = town_looks.scenery(STREETS_X, STREETS_Z, STREET, (0, 0, Z0), PARKS).objects("streets")
    far = town_looks.landscape((0, 0, Z0), EDGE)
    land = far.objects("land", gradient=0.0)
    return obj("ground", None, [town, land])


def atmosphere():
    # The haze starts past the town's edge and has taken the land well before the view's.
    return town_looks.atmosphere((0, 0, Z0), EDGE[0] + 40, EDGE[0] + 230)


def camera():
    x, _, z = plot_ground(0)
    return obj("Main Camera", {
        "CameraView": {"orthographic": True, "orthographic_size": 50, "near_clip": 0.3, "far_clip": 600,
                       "clear_color": PAVEMENT_LIT},
        "CameraPan": {"zoomOutMin": 35, "zoonOutMax": 65, "zoom_speed": 0.08,
                      "min_x": -110, "max_x": 110, "min_y": (Z0 - 80) / 2, "max_y": (Z0 + 80) / 2,
                      # The view stays over the streets' span (x, ground z): never past the town.
                      "town_min": [-TOWN_HALF_X, Z0 - TOWN_HALF_Z], "town_max": [TOWN_HALF_X, Z0 + TOWN_HALF_Z]}},
        position=(x, z / 2, z / 2), rotation=(45, 0, 0))


def surface():
    return obj("UI_town_surface", {"Canvas": {"sort_order": -10}}, [
        obj("town_surface", {"RectTransform": rt((0, 0), (0, 0), (1, 1)),
                             "Image": {"color": "#00000000"},
                             "Button": {"on_press": [call("Main Camera", "CameraPan", "PanTouch")]}})])


def generate(out):
    bar = top_bar()
    fix_left_anchor(bar)
    objects = [bar, camera(), atmosphere(), ground(), surface(), scene_controller()]
    for i in range(5):
        objects.append(plot(i, plot_path(i)))
    for i in VIP:
        objects.append(plot(i, plot_path(i)))
    for t, ids in TERRITORIES.items():
        objects.append(obj("Территория %d" % t, None, [plot(i, plot_path(i)) for i in ids]))
    # Plots sit at their world places: inside a territory (at the origin) they keep them.
    objects += [house_window(), house_shop_window(), resource_shop_window(), journey_bar(), tutorial(),
                loading_overlay()]
    out.scene("Map", {"scene": "Map", "objects": objects})
    write_models(out)
    for k, row in enumerate(T.house_kinds):
        out.template(row["template"], house_model(k))
    out.template("Стройка", building_site("Стройка"))
    out.template("part_new_level", particles_template())
    out.template("construction_dust", dust_template())


if __name__ == "__main__":
    from hvdata import gen
    gen.run_from_generator()
