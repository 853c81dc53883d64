"""The content tables of data/: one file per kind of content, one row per thing.

    trucks.json       the trucks, by catalogue index
    materials.json    the building materials, by resource index
    house_kinds.json  the house kinds, by buying_house_id
    town_plots.json   the VIP plots and the building site's model
    territories.json  the territories, by number
    roads.json        the road scenes, in build order
    texts.json        the language table's other texts
    sounds.json       the game's sounds (read by the game only)

Each file says in its "//" what its fields mean. `load()` reads and checks them all and
stops with the table, row and field of the first fault it finds.
"""
import json
import os
import re

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DATA = os.path.join(ROOT, "data")

COLOUR = re.compile(r"^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$")


class TableError(SystemExit):
    pass


class Tables:
    def __init__(self, data=DATA):
        self.data = data
        self.truck_file = self._read("trucks.json")
        self.trucks = self.truck_file["trucks"]
        self.truck_bars = self.truck_file["bars"]
        self.truck_classes = self.truck_file["model_classes"]
        self.materials = self._read("materials.json")["materials"]
        kinds = self._read("house_kinds.json")
        self.house_kinds = kinds["house_kinds"]
        self.house_level_growth = kinds.get("level_growth", 1.0)
        plots = self._read("town_plots.json")
        self.vip_plots = plots["vip_plots"]
        self.building_site = plots["building_site"]
        self.territories = self._read("territories.json")["territories"]
        self.roads = self._read("roads.json")["roads"]
        self.texts = self._read("texts.json")["texts"]
        self.sounds = self._read("sounds.json")["sounds"]
        self._check()

    def _read(self, name):
        path = os.path.join(self.data, name)
        try:
            with open(path, encoding="utf-8") as f:
                return json.load(f)
        except (OSError, ValueError) as e:
            raise TableError("data/%s: %s" % (name, e))

    # ---- derived lists ----------------------------------------------------------------
    def basic_materials(self):
        return [m for m in self.materials if m["basic"]]

    def truck_model(self, row):
        """A truck's model recipe: its class's values with the row's own on top."""
        m = row["model"]
        recipe = dict(self.truck_classes[m["class"]])
        recipe.update((k, v) for k, v in m.items() if k != "class")
        recipe.setdefault("tagged_name", row["name"])
        return recipe

    def road_names(self):
        return [r["scene"] for r in self.roads]

    def build_list(self):
        """The scenes by build index: the town 0, the garage 1, the roads from 2."""
        return ["Map", "Garage"] + self.road_names()

    def content_texts(self, table):
        rows = {"trucks": self.trucks, "materials": self.materials,
                "house_kinds": self.house_kinds}.get(table)
        if rows is None:
            raise TableError("data/texts.json: no table %r to take names from" % table)
        return [(r["text_key"], r["text"]["rus"], r["text"]["eng"]) for r in rows]

    def language_table(self):
        """Every (key, Russian, English) of the language table, in the table's order."""
        out = []
        for t in self.texts:
            if "from" in t:
                out += self.content_texts(t["from"])
            else:
                out.append((t["key"], t["rus"], t["eng"]))
        return out

    # ---- checks -------------------------------------------------------------------------
    def _check(self):
        def need(cond, table, i, field, what):
            if not cond:
                raise TableError("data/%s: row %d, %s: %s" % (table, i, field, what))

        def unique(table, rows, field):
            seen = set()
            for i, r in enumerate(rows):
                need(r[field] not in seen, table, i, field, "%r is used twice" % r[field])
                seen.add(r[field])

        def fields(table, rows, names):
            for i, r in enumerate(rows):
                for n in names:
                    need(n in r, table, i, n, "missing")

        fields("trucks.json", self.trucks, ["name", "text_key", "text", "carrying", "speed", "power",
                                            "levels", "price", "upgrade_price", "garage_state", "model",
                                            "engine_sound"])
        need(self.trucks, "trucks.json", 0, "trucks", "the game needs a truck")
        for k in ("name", "text_key"):
            unique("trucks.json", self.trucks, k)
        active = [i for i, t in enumerate(self.trucks) if t["garage_state"] == "active"]
        need(len(active) == 1, "trucks.json", 0, "garage_state", "exactly one truck starts active")
        sounds = {s.get("name") for s in self.sounds}
        for i, t in enumerate(self.trucks):
            need(t["garage_state"] in ("blocked", "free", "active"), "trucks.json", i, "garage_state",
                 "blocked, free or active")
            need(t["engine_sound"] in sounds, "trucks.json", i, "engine_sound",
                 "no sound of data/sounds.json has that name")
            need(t["model"].get("class") in self.truck_classes, "trucks.json", i, "model.class",
                 "one of %s" % ", ".join(self.truck_classes))
            need(COLOUR.match(t["model"].get("colour", "")), "trucks.json", i, "model.colour",
                 "a colour #rrggbb[aa]")

        fields("materials.json", self.materials, ["code", "name_key", "text_key", "text", "basic",
                                                  "limit_field", "crate_limit", "tonn", "price",
                                                  "base_count", "cargo", "icon"])
        for k in ("code", "name_key", "text_key", "limit_field"):
            unique("materials.json", self.materials, k)
        basic = [m["basic"] for m in self.materials]
        for i in range(1, len(basic)):
            need(not basic[i] or basic[i - 1], "materials.json", i, "basic",
                 "the basic materials come first (a prefix of the table)")
        need(2 <= basic.count(True) <= 10, "materials.json", 0, "basic",
             "the basic list holds 2 to 10 materials")
        for i, m in enumerate(self.materials):
            c = m["cargo"]
            need(m["crate_limit"] <= c["crates"], "materials.json", i, "crate_limit",
                 "more than the %d crates of its cargo model" % c["crates"])
            need(c["crate"]["shape"] in ("box", "cylinder", "lying_cylinder"), "materials.json", i,
                 "cargo.crate.shape", "box, cylinder or lying_cylinder")

        fields("house_kinds.json", self.house_kinds, ["template", "text_key", "text", "price", "rate",
                                                      "res_coeff", "colour", "model"])
        for k in ("template", "text_key"):
            unique("house_kinds.json", self.house_kinds, k)
        for i, v in enumerate(self.vip_plots):
            need(0 <= v["house_kind"] < len(self.house_kinds), "town_plots.json", i, "house_kind",
                 "no such house kind")

        fields("roads.json", self.roads, ["scene", "width", "colours", "path", "hills", "bumps",
                                          "boosts", "finish_back", "scenery"])
        unique("roads.json", self.roads, "scene")
        need(self.roads, "roads.json", 0, "roads", "the game needs a road")

        keys = [k for k, _, _ in self.language_table()]
        seen = set()
        for k in keys:
            need(k not in seen, "texts.json", keys.index(k), k, "the key is used twice")
            seen.add(k)


_cache = {}


def load(data=DATA):
    if data not in _cache:
        _cache[data] = Tables(data)
    return _cache[data]
