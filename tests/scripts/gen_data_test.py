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
from hvdata import gen, patch  # noqa: E402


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


if __name__ == "__main__":
    unittest.main()
