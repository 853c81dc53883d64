"""Models made of pieces, as the content tables give them (data/house_kinds.json,
data/town_plots.json): each piece names what it is by its first key.

    {"part": NAME, "kind": "box", "size": [w, h, d], "at": [x, y, z], "colour": C,
     "rotation": [x, y, z]}                       a Shape standing on `at`
    {"gable": NAME, "size": [w, h, d], "y": Y, "colour": C, "at": [x, y, z]}
                                                  a pitched roof of two ramps over a w x d top
    {"windows": NAME, "width": W, "depth": D, "floors": N, "floor_height": H, "base": Y,
     "colour": C, "at": [x, y, z]}                window bands on the front and the back

A colour "body" is the colour of the row the model belongs to.
"""
from . import scene as S

WINDOW = "#3a4a66ff"


def gable(name, w, h, d, y, color):
    return S.obj(name, None, [
        S.obj("a", {"Shape": S.shape("wedge", (w, h, d / 2), color, (0, h / 2, 0))},
              position=(0, y, d / 4)),
        S.obj("b", {"Shape": S.shape("wedge", (w, h, d / 2), color, (0, h / 2, 0))},
              position=(0, y, -d / 4), rotation=(0, 180, 0)),
    ])


def windows(name, w, d, floors, floor_h, base_y, color=WINDOW):
    kids = []
    for f in range(floors):
        y = base_y + f * floor_h + floor_h * 0.35
        kids.append(S.part("f%d" % f, "box", (w * 0.86, floor_h * 0.4, d + 0.2), (0, y, 0), color))
    return S.obj(name, None, kids)


def piece(p, body):
    def colour(c):
        return body if c == "body" else c

    if "part" in p:
        o = S.part(p["part"], p["kind"], p["size"], p["at"], colour(p["colour"]), p.get("rotation"))
    elif "gable" in p:
        w, h, d = p["size"]
        o = gable(p["gable"], w, h, d, p["y"], colour(p["colour"]))
    elif "windows" in p:
        o = windows(p["windows"], p["width"], p["depth"], p["floors"], p["floor_height"], p["base"],
                    colour(p.get("colour", WINDOW)))
    else:
        raise SystemExit("a model piece must be a part, a gable or windows: %r" % p)
    if "at" in p and "part" not in p:
        o["position"] = list(p["at"])
    return o


def pieces(model, body=None):
    return [piece(p, body) for p in model["pieces"]]


def model(name, recipe, body=None):
    """The object `name` holding the model, scaled as the recipe says."""
    return S.obj(name, None, [S.obj("body", None, pieces(recipe, body), scale=recipe["scale"])])
