"""The data pipeline: every generator in a fixed order, into one set of files.

A generator is a Python file with `generate(out)`; it puts files into `out` and may edit
files that an earlier generator put there (by name, through hvdata.patch). Nothing is
written until all of them have run, so a generator never reads its own earlier output.
"""
import importlib.util
import os
import sys
import tempfile

from . import scene

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DATA = os.path.join(ROOT, "data")

# The order matters: the town scene exists before the land and the shell add their
# parts to it; the garage scene before the shell adds its windows.
GENERATORS = [
    "road/make_truck_templates.py",
    "road/make_road_scenes.py",
    "town/data_gen/make_town.py",
    "land/data_gen/make_land.py",
    "garage/make_garage_scene.py",
    "shell/data_gen/make_shell.py",
    "shell/tutorial_controller.py",
    "core/make_game_controller.py",
    "core/make_feedback.py",  # last: every button of every file
]

# The folders whose every file is generated, and single generated files.
GENERATED_DIRS = ["scenes", "templates", "models"]
GENERATED_FILES = ["build.json"]


class Output:
    def __init__(self):
        self.files = {}  # path under data/ -> [object, [generators]]
        self.current = None

    def put(self, rel, o):
        if rel in self.files:
            raise SystemExit("%s: %s is made twice (%s did first)" % (self.current, rel,
                                                                      self.files[rel][1][0]))
        self.files[rel] = [o, [self.current]]

    def template(self, name, o):
        self.put("templates/%s.json" % name, o)

    def scene(self, name, o):
        self.put("scenes/%s.json" % name, o)

    def model(self, name, o):
        """A model file of data/models (parts that many objects draw as one mesh)."""
        self.put("models/%s.json" % name, o)

    def edit(self, rel):
        """A file an earlier generator made, to change in place; None if there is none."""
        entry = self.files.get(rel)
        if entry is None:
            return None
        if self.current not in entry[1]:
            entry[1].append(self.current)
        return entry[0]

    def edit_scene(self, name):
        return self.edit("scenes/%s.json" % name)


def load_generator(rel):
    path = os.path.join(ROOT, rel)
    found = importlib.util.spec_from_file_location("gen_" + rel.replace("/", "_")[:-3], path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def generate_all():
    out = Output()
    for rel in GENERATORS:
        out.current = rel
        load_generator(rel).generate(out)
    out.current = None
    return out


def rendered(out):
    """Every file's text, by its path under data/."""
    texts = {}
    for rel, (o, makers) in sorted(out.files.items()):
        texts[rel] = scene.dumps(scene.marked(o, ", ".join(makers)))
    return texts


def write_all(texts, dest):
    for rel, t in texts.items():
        path = os.path.join(dest, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(t)


def committed_files(data_dir):
    found = set()
    for d in GENERATED_DIRS:
        folder = os.path.join(data_dir, d)
        if os.path.isdir(folder):
            found.update("%s/%s" % (d, f) for f in os.listdir(folder) if f.endswith(".json"))
    found.update(f for f in GENERATED_FILES if os.path.exists(os.path.join(data_dir, f)))
    return found


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def differences(made_dir, data_dir):
    """(file, what) for every file of the generated folders that differs between the two."""
    made, have = committed_files(made_dir), committed_files(data_dir)
    problems = []
    for rel in sorted(made):
        t = read(os.path.join(made_dir, rel))
        if rel not in have:
            problems.append((rel, "not committed (%s make(s) it)" % texts_maker(t)))
            continue
        h = read(os.path.join(data_dir, rel))
        if h != t:
            problems.append((rel, "differs from what %s make(s): %s" % (
                texts_maker(t), first_difference(h, t))))
    for rel in sorted(have - made):
        problems.append((rel, "no generator makes it"))
    return problems


def texts_maker(t):
    import json
    try:
        return json.loads(t).get("generated_by", "?")
    except ValueError:
        return "?"


def first_difference(have, want):
    import json
    from .compare import first_difference as json_difference
    try:
        where = json_difference(json.loads(have), json.loads(want))
    except ValueError as e:
        return "the committed file is not JSON (%s)" % e
    if where is None:
        return "same content, other layout"
    return where


def main(argv):
    import argparse
    p = argparse.ArgumentParser(prog="gen-data", description=__doc__)
    p.add_argument("--out", help="write into this data folder instead of data/")
    p.add_argument("--check", action="store_true",
                   help="regenerate into a temporary folder and compare with data/")
    a = p.parse_args(argv)
    texts = rendered(generate_all())
    if a.check:
        with tempfile.TemporaryDirectory(prefix="hv_gen_") as tmp:
            write_all(texts, tmp)
            problems = differences(tmp, DATA)
        for rel, what in problems:
            print("data/%s: %s" % (rel, what))
        if problems:
            print("gen-data: %d file(s) differ; run scripts/gen-data and commit the result"
                  % len(problems))
            return 1
        print("gen-data: %d generated files match data/" % len(texts))
        return 0
    dest = a.out or DATA
    write_all(texts, dest)
    print("gen-data: wrote %d files into %s" % (len(texts), dest))
    return 0


def run_from_generator():
    """What running one generator does: the whole pipeline (the files depend on each other)."""
    sys.exit(main(sys.argv[1:]))
