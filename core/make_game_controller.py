#!/usr/bin/env python3
"""Writes the template of the persistent object, data/templates/GameController.json:
the crate limits and weights of data/materials.json, the truck table of data/trucks.json
and the language table (data/texts.json with the names of the content rows); the game's
audio, the curtain over every scene change (sort order 90, over every window) and the
canvas of the coins that fly to the wallet (sort order 35: over the windows, the tutorial
and the offline window of 30, under the loading screens of 40).

Part of scripts/gen-data (running this file runs all of it).
"""
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from hvdata import tables  # noqa: E402
from hvdata import scene as S  # noqa: E402

NIGHT = "#17202cff"


def cargo(t):
    c = {m["limit_field"]: m["crate_limit"] for m in t.materials}
    c["res_tonn"] = [m["tonn"] for m in t.materials]
    return c


def truck_table(t):
    rows = t.trucks
    c = {"car_name": [r["name"] for r in rows],
         "car_carrying": [r["carrying"] for r in rows],
         "car_speed": [r["speed"] for r in rows],
         "car_power": [r["power"] for r in rows]}
    c.update(t.truck_bars)
    c["car_carying_lvl"] = [r["levels"]["carrying"] for r in rows]
    c["car_speed_lvl"] = [r["levels"]["speed"] for r in rows]
    c["car_power_lvl"] = [r["levels"]["power"] for r in rows]
    return c


def language(t):
    # The three columns are declared in the same order: all Russian texts, then English.
    table = t.language_table()
    out = {"rus_" + k: rus for k, rus, _ in table}
    out.update(("eng_" + k, eng) for k, _, eng in table)
    return out


def curtain():
    """The cover of a scene change: it takes the look of the old scene's loading overlay and
    fades out over the new scene. It lets taps through: the new scene answers at once."""
    return S.obj("UI_curtain", {"Canvas": {"sort_order": 90}, "CanvasGroup": {"alpha": 0, "blocks_pointer": False}},
                 [S.ui("back", (0, 0), image=S.image(NIGHT), stretched=True),
                  S.ui("t_loading", (600, 80), text=S.text("", 44, bold=True, wrap=False))], active=False)


def coin_canvas():
    return S.obj("UI_fx", {"Canvas": {"sort_order": 35}, "CoinFlights": {}})


def generate(out):
    t = tables.load()
    out.template("GameController", {"name": "GameController", "components": {
        "GameController": {}, "PopUpTween": {}, "CargoController": cargo(t),
        "CarCharasteristic": truck_table(t), "Localisation": language(t), "AdsController": {},
        "GameAudio": {},
        "SceneCurtain": {"curtain": S.ref("UI_curtain"), "curtain_back": S.ref("UI_curtain/back"),
                         "curtain_text": S.ref("UI_curtain/t_loading")}},
        "children": [curtain(), coin_canvas()]})


if __name__ == "__main__":
    from hvdata import gen
    gen.run_from_generator()
