#!/usr/bin/env python3
"""Writes the shell's window templates and places them in the town and the garage.

Part of scripts/gen-data (running this file runs all of it), after the town and the
garage. Each scene of SCENE_INSTANCES gets those instances by name: one that is there
already is replaced, the others go at the end of its object list; nothing else changes.

Templates (a scene places each with {"template": NAME, ...overrides}):
  intro           the object "Intro": the title screen that the persistent game object
                  starts once per run; finds the offline window and "Tutorial" itself
                  unless the scene sets popUp_offline_gross* and tutorial_obj.
  shop_popup      the object "Shop PopUp": the shop window (pages special, money, cars)
                  and a small button under the top bar that opens it.
  settings_popup  the object "PopUp_Settings": the settings window and a gear button
                  under the top bar; the scene sets scene_back_name.
Layout is in canvas units of the 1280x720 reference (the intro's canvas uses 960x540,
so that its hidden positions lie fully off screen and the title reads large).
Sort orders: over the town's and garage's windows (10..21), under the tutorial and the
offline window (30) and the loading screen (40): settings 24, the shop 25 (it covers the
gear); the intro 60 over everything.
"""
import functools
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from hvdata import patch  # noqa: E402
from hvdata import scene as S  # noqa: E402
from hvdata.scene import call, clicks, ref  # noqa: E402

PANEL = "#f6eedcff"
DARK = "#3a3026ff"
MUTED = "#7a6a58ff"
GREEN = "#4caf50ff"
AMBER = "#ffb300ff"
ORANGE = "#ff9800ff"
RUBY_C = "#c2185bff"
BLUE = "#1e88e5ff"
NIGHT = "#17202cff"
NIGHT_2 = "#222d3dff"
WHITE = "#ffffffff"


# ---- helpers ----------------------------------------------------------------------------
obj = functools.partial(S.obj, digits=4)
rt = S.rect


def ui(name, size, pos=(0, 0), image=None, text=None, button=None, children=None, active=True,
       stretch=False, anchor=None, extra=None):
    return S.ui(name, size, pos, image, text, button, children, active, anchor=anchor or (0.5, 0.5),
                stretched=stretch, extra=extra, digits=4)


img = S.image
txt = S.text
# The corner openers draw with the top bar (its canvas order), under every window of a scene;
# their own windows stay on top of the rest.
UNDER_WINDOWS = {"DrawOrder": {"order": 10}}


# ---- intro ----------------------------------------------------------------------------
def intro():
    title = ui("img_title", (330, 170), (158.6, 450), img(AMBER, rounded=True), children=[
        ui("shade", (314, 154), image=img("#ffca28ff", rounded=True)),
        ui("t_title", (310, 90), (0, 18), text=txt("Haulville", 62, DARK, 1, True, False)),
        ui("stars", (200, 40), (0, -48), children=[
            ui("s0", (34, 34), (-50, 0), img(sprite="star")),
            ui("s1", (40, 40), (0, 2), img(sprite="star")),
            ui("s2", (34, 34), (50, 0), img(sprite="star"))])])
    truck = ui("img_truck", (270, 180), (-145.0466, 450), children=[
        ui("glow", (230, 170), (0, 0), img("#ffffff30", sprite="circle")),
        ui("truck", (260, 130), (0, -6), img(sprite="truck_0"))])
    play = ui("img_play", (460, 100), (0, -350), children=[
        ui("but_play", (460, 92), image=img(GREEN, rounded=True, raycast=True),
           button=clicks(call(".", "IntroController", "But_Play")), children=[
               ui("icon", (52, 52), (-188, 0), img(sprite="play")),
               ui("t_play", (370, 84), (28, 0), text=txt("", 25, WHITE, 1, True))])])
    screen = ui("intro", (0, 0), stretch=True, active=False, children=[
        ui("fade", (0, 0), image=img("#0b1622" + "00", raycast=True), stretch=True),
        truck, title, play])
    ctrl = {
        "intro": ref("intro"), "fade": ref("intro/fade"), "img_title": ref("intro/img_title"),
        "img_truck": ref("intro/img_truck"), "img_play": ref("intro/img_play"),
        "but_play": ref("intro/img_play/but_play"), "t_play": ref("intro/img_play/but_play/t_play"),
        "ease_enter": "outBack", "ease_exit": "inBack",
    }
    return obj("Intro", {"Canvas": {"reference_size": [960, 540], "sort_order": 60},
                         "IntroController": ctrl}, [screen])


# ---- shop -------------------------------------------------------------------------------
TABS = [("special_but", "But_Special", AMBER, "star", "t_special", 150),
        ("money_but", "But_Money", GREEN, "coin", "t_money_name", 0),
        ("cars_but", "But_Cars", BLUE, "truck_0", "t_cars", -150)]
# Pages fill the area right of the tabs: x -360..620, y -340..250 around the centre.
PAGE_X, PAGE_Y = 130, -45


def tab(name, op, color, icon, caption, y):
    # Anchored on the left edge, so the tab's world x is its distance from that edge.
    icon_size = (70, 40) if icon.startswith("truck") else (46, 46)
    return ui(name, (240, 120), (60, y), img(color, rounded=True, raycast=True), anchor=(0, 0.5),
              button=clicks(call(".", "PopUpShop", op)), children=[
                  ui("icon", icon_size, (30, 22), img(sprite=icon)),
                  ui(caption, (170, 40), (30, -28), text=txt("", 24, WHITE, 1, True, False))])


def video_button(name, op, gives, width=300):
    """A video's button says what it gives: the video icon alone stands for several rewards."""
    return ui(name, (width, 92), (0, -150), img(GREEN, rounded=True, raycast=True),
              button=clicks(call(".", "PopUpShop", op)), children=[
                  ui("icon", (64, 64), (-width / 2 + 52, 0), img(sprite="video")),
                  ui("t_gives", (width - 110, 70), (36, 0), text=txt(gives, 40, WHITE, 1, True, False))])


def offer(name, x, icon, amount, op, accent):
    return ui(name, (400, 470), (x, 0), img(PANEL, rounded=True), children=[
        ui("ring", (210, 210), (0, 95), img(accent, sprite="circle")),
        ui("icon", (150, 150), (0, 95), img(sprite=icon)),
        ui("t_amount", (360, 80), (0, -40), text=txt(amount, 64, DARK, 1, True, False)),
        video_button("but_video", op, amount)])


def special_page():
    return ui("special", (980, 590), (PAGE_X, PAGE_Y), children=[
        ui("banner", (900, 470), image=img(PANEL, rounded=True), children=[
            ui("ribbon", (900, 90), (0, 190), img(AMBER, rounded=True), children=[
                ui("s0", (56, 56), (-120, 0), img(sprite="star")),
                ui("s1", (64, 64), (0, 0), img(sprite="star")),
                ui("s2", (56, 56), (120, 0), img(sprite="star"))]),
            ui("ring", (230, 230), (-220, -20), img("#c2185b33", sprite="circle")),
            ui("ruby", (170, 170), (-220, -20), img(sprite="ruby")),
            ui("t_amount", (300, 120), (150, 50), text=txt("+10", 88, RUBY_C, 1, True, False)),
            ui("but_video", (300, 100), (150, -110), img(GREEN, rounded=True, raycast=True),
               button=clicks(call(".", "PopUpShop", "But_Ruby_Ads")), children=[
                   ui("icon", (68, 68), (-98, 0), img(sprite="video")),
                   ui("t_gives", (190, 70), (36, 0), text=txt("+10", 40, WHITE, 1, True, False))])])])


def money_page():
    return ui("money", (980, 590), (PAGE_X, PAGE_Y), children=[
        offer("offer_money", -220, "coin", "+200", "But_Money_Ads", "#ffb30040"),
        offer("offer_ruby", 220, "ruby", "+10", "But_Ruby_Ads", "#c2185b33")])


def cars_page():
    trucks = [3, 6, 9, 12, 14]
    cards = []
    for k, n in enumerate(trucks):
        cards.append(ui("card_%d" % k, (172, 150), (-376 + k * 188, 90), img(PANEL, rounded=True), children=[
            ui("truck", (150, 75), (0, 8), img(sprite="truck_%d" % n)),
            ui("lock", (40, 40), (56, -46), img(sprite="lock"))]))
    return ui("cars", (980, 590), (PAGE_X, PAGE_Y), children=cards + [
        ui("but_garage", (360, 110), (0, -130), img(BLUE, rounded=True, raycast=True),
           button=clicks(call(".", "PopUpShop", "But_Garage")), children=[
               ui("icon", (80, 80), (-60, 0), img(sprite="garage")),
               ui("arrow", (56, 56), (60, 0), img(sprite="arrow_right"))])])


def shop_popup():
    tabs = [tab(*t) for t in TABS]
    wallet = ui("wallet", (560, 70), (860, -50), anchor=(0, 1), children=[
        ui("money_box", (320, 64), (-175, 0), img("#00000055", rounded=True), children=[
            ui("icon", (48, 48), (-127, 0), img(sprite="coin")),
            ui("t_money", (244, 56), (25, 0), text=txt("0", 34, WHITE, 0, True, False))]),
        ui("ruby_box", (210, 64), (120, 0), img("#00000055", rounded=True), children=[
            ui("icon", (48, 48), (-72, 0), img(sprite="ruby")),
            ui("t_ruby", (130, 56), (25, 0), text=txt("0", 36, WHITE, 0, True, False))])])
    close = ui("but_close", (76, 76), (1230, -50), img("#e53935ff", rounded=True, raycast=True), anchor=(0, 1),
               button=clicks(call(".", "PopUpShop", "ClosedShop")), children=[
                   ui("icon", (44, 44), image=img(sprite="close"))])
    window = ui("gl_canvas", (0, 0), stretch=True, active=False, children=[
        ui("back", (0, 0), image=img(NIGHT, raycast=True), stretch=True),
        ui("strip", (250, 0), (125, 0), img(NIGHT_2), extra={"RectTransform": rt((250, 0), (0, 0), (0, 1))}),
        ui("tabs", (0, 0), stretch=True, children=tabs),
        ui("badge", (170, 70), (125, -60), anchor=(0, 1), children=[
            ui("coin", (56, 56), (-40, 0), img(sprite="coin")),
            ui("ruby", (56, 56), (28, 0), img(sprite="ruby"))]),
        ui("t_title", (260, 64), (400, -50), anchor=(0, 1), text=txt("", 44, WHITE, 1, True, False),
           extra={"LocalisedText": {"key": "shop_open"}}),
        wallet, close, special_page(), money_page(), cars_page()])
    opener = ui("but_open", (220, 60), (206, -130), img(ORANGE, rounded=True, raycast=True), anchor=(0, 1),
                button=clicks(call(".", "PopUpShop", "OpenShop")), extra=UNDER_WINDOWS, children=[
                    ui("coin", (34, 34), (-88, 0), img(sprite="coin")),
                    ui("plus", (24, 24), (-60, 0), img(sprite="plus")),
                    ui("t_caption", (150, 50), (31, 0), text=txt("", 28, WHITE, 1, True, False),
                       extra={"LocalisedText": {"key": "shop_open"}})])
    ctrl = {
        "gl_canvas": ref("gl_canvas"), "special": ref("gl_canvas/special"), "money": ref("gl_canvas/money"),
        "cars": ref("gl_canvas/cars"), "special_but": ref("gl_canvas/tabs/special_but"),
        "money_but": ref("gl_canvas/tabs/money_but"), "cars_but": ref("gl_canvas/tabs/cars_but"),
        "but_tween_speed": 0.25,
        "t_money": ref("gl_canvas/wallet/money_box/t_money"), "t_ruby": ref("gl_canvas/wallet/ruby_box/t_ruby"),
        "t_special": ref("gl_canvas/tabs/special_but/t_special"),
        "t_money_name": ref("gl_canvas/tabs/money_but/t_money_name"),
        "t_cars": ref("gl_canvas/tabs/cars_but/t_cars"),
    }
    return obj("Shop PopUp", {"Canvas": {"sort_order": 25}, "PopUpShop": ctrl}, [opener, window])


# ---- settings ---------------------------------------------------------------------------
def lang_button(name, caption, code, toggle, x):
    return ui(name, (250, 96), (x, 95), img(WHITE, rounded=True, raycast=True),
              button=clicks(call(".", "PopUpSettings", "But_Lang", [code])), children=[
                  ui("t_caption", (170, 60), (-24, 0), text=txt(caption, 30, DARK, 1, True, False)),
                  ui(toggle, (44, 44), (92, 0), img(GREEN, sprite="check"))])


def switch_button(name, icon, key, op, toggle, x):
    """A switch of the sound or the music: its icon, its name and a mark while it is on."""
    return ui(name, (250, 96), (x, -30), img(WHITE, rounded=True, raycast=True),
              button=clicks(call(".", "PopUpSettings", op)), children=[
                  ui("icon", (52, 52), (-88, 0), img(NIGHT_2, sprite=icon)),
                  ui("t_caption", (130, 60), (0, 0), text=txt("", 28, DARK, 1, True, False),
                     extra={"LocalisedText": {"key": key}}),
                  ui(toggle, (44, 44), (92, 0), img(GREEN, sprite="check"))])


def settings_popup():
    panel = ui("panel", (620, 560), active=False, children=[
        ui("back", (620, 560), image=img(PANEL, rounded=True, raycast=True)),
        ui("t_header", (480, 64), (0, 220), text=txt("", 44, DARK, 1, True, False)),
        ui("but_close", (68, 68), (268, 238), img("#e53935ff", rounded=True, raycast=True),
           button=clicks(call(".", "PopUpSettings", "PopUp_Closed")), children=[
               ui("icon", (40, 40), image=img(sprite="close"))]),
        lang_button("but_rus", "Русский", "rus", "toggle_rus", -140),
        lang_button("but_eng", "English", "eng", "toggle_eng", 140),
        switch_button("but_sound", "sound", "sound", "But_Sound", "toggle_sound", -140),
        switch_button("but_music", "music", "music", "But_Music", "toggle_music", 140),
        ui("but_map", (300, 100), (0, -190), img(GREEN, rounded=True, raycast=True),
           button=clicks(call(".", "PopUpSettings", "But_Map")), children=[
               ui("icon", (64, 64), (-90, 0), img(sprite="house")),
               ui("t_caption", (190, 60), (30, 0), text=txt("", 32, WHITE, 1, True, False),
                  extra={"LocalisedText": {"key": "to_town"}})])])
    loading = ui("loading", (0, 0), stretch=True, active=False, image=img(NIGHT, raycast=True), children=[
        ui("t_loading", (600, 80), text=txt("", 44, WHITE, 1, True, False),
           extra={"LocalisedText": {"key": "loading"}})])
    opener = ui("but_settings", (64, 64), (50, -130), img(NIGHT_2, rounded=True, raycast=True), anchor=(0, 1),
                button=clicks(call(".", "PopUpSettings", "PopUp_Open")), extra=UNDER_WINDOWS, children=[
                    ui("icon", (44, 44), image=img(sprite="gear"))])
    ctrl = {
        "ui_pop_up": ref("panel"), "ui_fade_popup": ref("fade"),
        "toggle_rus": ref("panel/but_rus/toggle_rus"), "toggle_eng": ref("panel/but_eng/toggle_eng"),
        "toggle_sound": ref("panel/but_sound/toggle_sound"), "toggle_music": ref("panel/but_music/toggle_music"),
        "t_header": ref("panel/t_header"), "scene_back_name": "Map", "pop_up_loading": ref("loading"),
    }
    return obj("PopUp_Settings", {"Canvas": {"sort_order": 24}, "PopUpSettings": ctrl}, [
        opener, ui("fade", (0, 0), image=img("#000000ff", raycast=True), stretch=True, active=False),
        panel, loading])


# What each scene carries. The intro (the start scene's only) covers the town until play
# is pressed: tests that start in the town press play or leave it out.
INTRO = {"template": "intro", "name": "Intro"}
SCENE_INSTANCES = {
    "Map": [INTRO, {"template": "shop_popup", "name": "Shop PopUp"},
            {"template": "settings_popup", "name": "PopUp_Settings",
             "components": {"PopUpSettings": {"scene_back_name": "Map"}}}],
    "Garage": [{"template": "shop_popup", "name": "Shop PopUp"},
               {"template": "settings_popup", "name": "PopUp_Settings",
                "components": {"PopUpSettings": {"scene_back_name": "Map"}}}],
}


def generate(out):
    out.template("intro", intro())
    out.template("shop_popup", shop_popup())
    out.template("settings_popup", settings_popup())
    for scene, instances in SCENE_INSTANCES.items():
        found = out.edit_scene(scene)
        if found is None:
            sys.exit("make_shell: no scene %s to put the shell's windows into" % scene)
        for o in instances:
            patch.put(found["objects"], o)


if __name__ == "__main__":
    from hvdata import gen
    gen.run_from_generator()
