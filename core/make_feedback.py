#!/usr/bin/env python3
"""Gives every scene and template the small behaviours of the game's feel, after every
other generator has made its files:

  every button    the press animation (ButtonAnimController: shrinks while pressed) and
                  the click sound (SoundController with "click", bound to its own click;
                  a held button, such as a pedal, clicks when pressed). A button that
                  shows nothing (a transparent touch area) is left alone. The plots'
                  buttons over the town also grow in as they appear (visible_anim).
  markers         ButtonVisibleAnim on the plots' journey markers: they grow in to half
                  size (their layout is twice the size they show at).
  wallets         WalletShow on the wallet chips, where flying coins land.
  HUD canvases    SafeArea on the top bar and the pedals: they keep clear of notches.
  windows         PopUpLoad on each scene, hiding its windows as it loads.
  music           SceneMusic: the town's, the garage's and the road's loop.

Part of scripts/gen-data (running this file runs all of it), last.
"""
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from hvdata import scene as S  # noqa: E402

CLICK = "click"
MUSIC = {"Map": "music_town", "Garage": "music_garage"}
ROAD_MUSIC = "music_road"
WALLETS = [("UI_end_to_end/bar/money", 0), ("UI_end_to_end/bar/ruby", 1)]
TEMPLATE_WALLETS = {"shop_popup": [("gl_canvas/wallet/money_box", 0), ("gl_canvas/wallet/ruby_box", 1)]}
SAFE_CANVASES = ["UI_end_to_end", "driving_ui"]
# The windows each scene hides as it loads (the ones it holds by name).
WINDOWS = ["pop_up_house_build", "pop_up_buy_houses", "pop_up_res_shop", "territory_pop_up",
           "PopUp_Win", "PopUp_Lose", "pop_up_loading"]
# Buttons that grow in as they appear: the town's plot buttons.
GROW_IN = ("but_pop_up_buy_plant", "but_pop_up_build_house", "but_money_give")


def walk(o, path, visit):
    """Every object of a tree below `o` (instances of templates count only by their own
    children: the template's file gets its own pass)."""
    if "template" not in o:
        visit(o, path)
    for c in o.get("children", []):
        name = c.get("name")
        if name is None:
            continue
        walk(c, name if path == "." else path + "/" + name, visit)


def find(objects, path):
    parts = path.split("/")
    level = objects
    o = None
    for p in parts:
        o = next((c for c in level if c.get("name") == p), None)
        if o is None:
            return None
        level = o.get("children", [])
    return o


def shows_nothing(comps):
    img = comps.get("Image")
    colour = img.get("color") if img else None
    return isinstance(colour, str) and len(colour) == 9 and colour.endswith("00") and not img.get("sprite")


def feedback(o, path):
    comps = o.get("components")
    if not comps or "Button" not in comps or shows_nothing(comps):
        return
    button = comps["Button"]
    anim = comps.setdefault("ButtonAnimController", {})
    if o.get("name") in GROW_IN:
        anim["visible_anim"] = True
    comps.setdefault("SoundController", {"but_sound": CLICK})
    bind = S.call(path, "SoundController", "Button_Sound")
    held = bool(button.get("on_press")) and not button.get("on_click")
    event = "on_press" if held else "on_click"
    calls = button.setdefault(event, [])
    if not any(c.get("component") == "SoundController" for c in calls):
        calls.insert(0, bind)


def journey_markers(o, path):
    if o.get("name") != "but_jorney":
        return
    comps = o["components"]
    comps.setdefault("ButtonVisibleAnim", {})
    r = comps["RectTransform"]
    r["size"] = [v * 2 for v in r["size"]]
    for c in o.get("children", []):
        cr = c.get("components", {}).get("RectTransform")
        if cr:
            cr["size"] = [v * 2 for v in cr["size"]]


def wallet(objects, path, currency):
    o = find(objects, path)
    if o is not None:
        o.setdefault("components", {})["WalletShow"] = {"currency": currency}


def scene_pass(name, s):
    objects = s["objects"]
    for root in objects:
        walk(root, root.get("name", ""), feedback)
        walk(root, root.get("name", ""), journey_markers)
    for path, currency in WALLETS:
        wallet(objects, path, currency)
    for canvas in SAFE_CANVASES:
        o = find(objects, canvas)
        if o is not None:
            comps = o.setdefault("components", {})
            comps["RectTransform"] = S.stretch(pivot=None)
            comps["SafeArea"] = {}
    windows = [S.ref(w) for w in WINDOWS if find(objects, w) is not None]
    extra = []
    if windows:
        # First in the scene, so the windows are hidden before anything else wakes.
        objects.insert(0, S.obj("PopUps", {"PopUpLoad": {"pop_ups": windows}}))
    track = MUSIC.get(name, ROAD_MUSIC if name.startswith("Road_") else None)
    if track:
        extra.append(S.obj("Music", {"SceneMusic": {"track": track}}))
    objects.extend(extra)


def template_pass(name, t):
    walk(t, ".", feedback)
    for path, currency in TEMPLATE_WALLETS.get(name, []):
        wallet(t.get("children", []), path, currency)


def generate(out):
    import json
    for rel, entry in sorted(out.files.items()):
        o = entry[0]
        before = json.dumps(o, sort_keys=True)
        if rel.startswith("scenes/"):
            scene_pass(rel[len("scenes/"):-len(".json")], o)
        elif rel.startswith("templates/"):
            template_pass(rel[len("templates/"):-len(".json")], o)
        if json.dumps(o, sort_keys=True) != before:
            out.edit(rel)  # marks the file as this generator's too


if __name__ == "__main__":
    from hvdata import gen
    gen.run_from_generator()
