"""The data pipeline: patches by name, the generated mark, and the check that names a
file which differs from what the generators make."""
import json
import os
import shutil
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from hvdata import gen, patch, tables  # noqa: E402


class PatchByName(unittest.TestCase):
    def test_an_instance_that_is_there_already_takes_the_new_values(self):
        # Once, the shell's patch skipped a scene that already held its window, so a
        # changed value never reached the scene.
        objects = [{"name": "a"}, {"template": "settings_popup", "name": "PopUp_Settings",
                                   "components": {"PopUpSettings": {"scene_back_name": "Old"}}}]
        patch.put(objects, {"template": "settings_popup", "name": "PopUp_Settings",
                            "components": {"PopUpSettings": {"scene_back_name": "Map"}}})
        self.assertEqual(len(objects), 2)
        self.assertEqual(objects[1]["components"]["PopUpSettings"]["scene_back_name"], "Map")

    def test_entries_are_known_by_name_or_else_by_template(self):
        objects = [{"template": "territory_pop_up"}, {"name": "x"}]
        patch.put(objects, {"template": "territory_pop_up", "active": False})
        patch.put(objects, {"name": "y"})
        self.assertEqual(objects, [{"template": "territory_pop_up", "active": False}, {"name": "x"},
                                   {"name": "y"}])

    def test_running_the_pipeline_twice_gives_the_same_files(self):
        self.assertEqual(gen.rendered(gen.generate_all()), gen.rendered(gen.generate_all()))


class GeneratedFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.texts = gen.rendered(gen.generate_all())

    def test_every_file_says_what_made_it(self):
        for rel, t in self.texts.items():
            first_key = next(iter(json.loads(t)))
            self.assertEqual(first_key, "generated_by", rel)
            self.assertTrue(json.loads(t)["generated_by"], rel)
        town = json.loads(self.texts["scenes/Map.json"])["generated_by"]
        for maker in ("make_town.py", "make_land.py", "make_shell.py"):
            self.assertIn(maker, town)

    def test_a_trucks_picture_is_made_of_its_road_models_parts(self):
        # Once the garage's strip drew a box van for an open-bed truck from a recipe of
        # its own: the picture is the body and the wheels the road truck is made of.
        for i, row in enumerate(tables.load().trucks):
            picture = json.loads(self.texts["models/truck_%d.json" % i])["parts"]
            truck = json.loads(self.texts["templates/%s.json" % row["name"]])
            player = truck["children"][0]
            body = next(c for c in player["children"] if c["name"] == "look")
            wheels = [c for c in player["children"] if c["name"].startswith("wheel_")]
            self.assertEqual(picture[:len(body["components"]["Model"]["parts"])],
                             body["components"]["Model"]["parts"], row["name"])
            wheel_parts = sum(len(w["children"][0]["components"]["Model"]["parts"]) for w in wheels)
            self.assertEqual(len(wheels), 4, row["name"])
            self.assertEqual(len(picture), len(body["components"]["Model"]["parts"]) + wheel_parts,
                             row["name"])

    def test_the_check_names_a_changed_a_missing_and_a_stray_file(self):
        with tempfile.TemporaryDirectory() as made, tempfile.TemporaryDirectory() as data:
            gen.write_all(self.texts, made)
            gen.write_all(self.texts, data)
            self.assertEqual(gen.differences(made, data), [])
            road = os.path.join(data, "scenes", "Road_2.json")
            scene = json.load(open(road, encoding="utf-8"))
            scene["objects"][0]["name"] = "renamed"
            with open(road, "w", encoding="utf-8") as f:
                json.dump(scene, f)
            os.remove(os.path.join(data, "templates", "Belaz.json"))
            shutil.copy(os.path.join(made, "templates", "Zil.json"),
                        os.path.join(data, "templates", "Zil copy.json"))
            found = dict(gen.differences(made, data))
            self.assertEqual(set(found), {"scenes/Road_2.json", "templates/Belaz.json",
                                          "templates/Zil copy.json"})
            self.assertIn("objects[0].name", found["scenes/Road_2.json"])
            self.assertIn("not committed", found["templates/Belaz.json"])
            self.assertIn("no generator", found["templates/Zil copy.json"])


class ContentTables(unittest.TestCase):
    """A fault in a table stops the pipeline with the table, the row and the field."""

    def broken(self, name, change):
        with tempfile.TemporaryDirectory() as d:
            for f in os.listdir(tables.DATA):
                if f.endswith(".json"):
                    shutil.copy(os.path.join(tables.DATA, f), d)
            path = os.path.join(d, name)
            t = json.load(open(path, encoding="utf-8"))
            change(t)
            with open(path, "w", encoding="utf-8") as f:
                json.dump(t, f, ensure_ascii=False)
            with self.assertRaises(tables.TableError) as e:
                tables.Tables(d)
            return str(e.exception)

    def test_faults_are_named(self):
        def two_active(t):
            t["trucks"][3]["garage_state"] = "active"

        def basic_after_upgrade(t):
            t["materials"][12]["basic"] = True

        def twice(t):
            t["materials"][5]["code"] = "wood"

        def limit_over_crates(t):
            t["materials"][10]["crate_limit"] = 4

        def no_class(t):
            t["trucks"][2]["model"]["class"] = "huge"

        def same_key(t):
            t["house_kinds"][1]["text_key"] = "house_name_1"

        cases = [("trucks.json", two_active, "garage_state"),
                 ("materials.json", basic_after_upgrade, "row 12, basic"),
                 ("materials.json", twice, "row 5, code"),
                 ("materials.json", limit_over_crates, "row 10, crate_limit"),
                 ("trucks.json", no_class, "row 2, model.class"),
                 ("house_kinds.json", same_key, "row 1, text_key")]
        for name, change, where in cases:
            with self.subTest(change.__name__):
                self.assertIn(where, self.broken(name, change))

    def test_the_language_table_takes_the_rows_names_in_place(self):
        t = tables.load()
        keys = [k for k, _, _ in t.language_table()]
        self.assertEqual(keys[keys.index("house_name_1") - 1], "resources")
        self.assertEqual(keys.count("car_%d" % len(t.trucks)), 1)
        self.assertEqual(len(keys), len(set(keys)))


if __name__ == "__main__":
    unittest.main()
