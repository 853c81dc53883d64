#!/usr/bin/env python3
"""Writes the template of the persistent object, data/templates/GameController.json:
the crate limits and weights of data/materials.json, the truck table of data/trucks.json
and the language table (data/texts.json with the names of the content rows).

Part of scripts/gen-data (running this file runs all of it).
"""
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from hvdata import tables  # noqa: E402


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


def generate(out):
    t = tables.load()
    out.template("GameController", {"name": "GameController", "components": {
        "GameController": {}, "PopUpTween": {}, "CargoController": cargo(t),
        "CarCharasteristic": truck_table(t), "Localisation": language(t), "AdsController": {}}})


if __name__ == "__main__":
    from hvdata import gen
    gen.run_from_generator()
