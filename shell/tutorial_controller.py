#!/usr/bin/env python3
"""Writes the tutorial overlay template (data/templates/tutorial.json).

Eighteen blocks share a few shapes (phone blocks, hand blocks), so the file is
generated. Part of scripts/gen-data (running this file runs all of it).
Each scene that takes part places the template as "Tutorial" and sets the controls
that the hand blocks point at (b2_controls ...) and the town's garage button.
"""
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from hvdata import scene as S  # noqa: E402
from hvdata.scene import ref  # noqa: E402

PHONE_BLOCKS = [1, 4, 9, 11, 13, 17, 18]
HAND_BLOCKS = [2, 3, 5, 6, 7, 8, 10, 12, 14, 15, 16]
DARK = "#3b2f24ff"
PANEL = "#fffaf0ff"
GREEN = "#43a047ff"
TC = "TutorialController"


def ui(name, size, pos=(0, 0), image=None, text=None, extra=None, children=None, active=True,
       stretch=False, scale=None):
    # Tutorial rects keep the default pivot, the centre.
    c = {"RectTransform": S.rect(size, (0, 0) if stretch else (0.5, 0.5), (1, 1) if stretch else None,
                                 pivot=None)}
    if image is not None:
        c["Image"] = image
    if text is not None:
        c["Text"] = text
    if extra:
        c.update(extra)
    return S.obj(name, c, children, position=(pos[0], pos[1], 0), scale=scale, active=active)


img = S.image


def click(op):
    return {"Button": {"on_click": [{"target": ref("."), "component": TC, "call": op, "args": []}]}}


def speech(n, size, pos):
    """The speech area: the phone's text and, inside it, the next button."""
    w, h = size
    return ui("place_text", size, pos, img(PANEL, rounded=True, raycast=True), children=[
        ui("t", (w - 60, h - 90), (0, 30), text={"text": "", "font_size": 30, "color": DARK, "align": 1}),
        ui("but_next", (150, 66), (w / 2 - 100, -h / 2 + 45), img(GREEN, rounded=True, raycast=True),
           extra=click("Block_%d_But_Next" % n),
           children=[ui("icon", (52, 52), image=img(sprite="arrow_right"))]),
    ])


def phone_block(n):
    back = ui("back", (0, 0), image=img("#00000000", raycast=True), stretch=True)
    if n == 1:
        # The ringing phone in the middle: a tap answers it; the talk stands to its left.
        phone = ui("phone", (420, 420), (600, -15), img(sprite="phone", raycast=True),
                   extra={**click("Block_1_But_Phone"), "TutorialPhone": {"cue": ref("block_1/cue")}})
        coin = ui("coin", (64, 64), (134, -16), img(sprite="coin"), active=False)
        # Below the ringing phone, what to do with it.
        cue = ui("cue", (560, 68), (0, -262), img("#ff9800ff", rounded=True),
                 active=False, children=[
                     ui("t_cue", (520, 56), text={"text": "", "font_size": 32, "color": "#ffffffff",
                                                  "align": 1, "bold": True, "wrap": False},
                        extra={"LocalisedText": {"key": "tap_to_answer"}})])
        # The talk is drawn over the phone's square so that its next button stays in reach.
        kids = [back, phone, cue, speech(1, (560, 270), (-240, -15)), coin]
    else:
        phone = ui("phone", (380, 380), (600, -170), img(sprite="phone"))
        kids = [back, speech(n, (620, 240), (-130, -150)), phone]
    return ui("block_%d" % n, (0, 0), stretch=True, children=kids, active=False)


def hand_block(n):
    hand = ui("hand", (160, 160), (0, 0), img(sprite="hand"), extra={"TutorialHand": {}}, scale=0.6)
    return ui("block_%d" % n, (0, 0), stretch=True, children=[hand], active=False)


def tutorial():
    blocks = [phone_block(n) if n in PHONE_BLOCKS else hand_block(n) for n in range(1, 19)]
    fields = {"blocks": [ref("block_%d" % n) for n in range(1, 19)],
              "b1_img_coin": ref("block_1/coin"), "press_blocks": [16]}
    for n in PHONE_BLOCKS:
        b = "block_%d/" % n
        fields.update({"b%d_t" % n: ref(b + "place_text/t"), "b%d_phone" % n: ref(b + "phone"),
                       "b%d_place_text" % n: ref(b + "place_text"), "b%d_back" % n: ref(b + "back"),
                       "b%d_but_next" % n: ref(b + "place_text/but_next")})
    for n in HAND_BLOCKS:
        fields["b%d_hand" % n] = ref("block_%d/hand" % n)
    return S.obj("Tutorial", {"Canvas": {"sort_order": 30}, TC: fields}, blocks)


def generate(out):
    out.template("tutorial", tutorial())


if __name__ == "__main__":
    from hvdata import gen
    gen.run_from_generator()
