"""Building blocks of scene and template JSON, shared by every generator.

An object is a dict {"name", "tag", "active", "position", "rotation", "scale",
"components", "children"} with only the keys that differ from the loader's defaults
(engine/scene/loader.h gives the format). The helpers here build objects, UI widgets,
3D pieces and bindings; `write` puts a file on disk in the one layout every generated
file shares, with its "generated_by" mark first.
"""
import json
import os
import re


# ---- numbers --------------------------------------------------------------------------
def num(x, digits=None):
    """x rounded to `digits` places (whole numbers stay whole); None keeps it as it is."""
    if digits is None:
        return x
    return round(x, digits)


def vec(v, digits=None):
    return [num(x, digits) for x in v]


# ---- objects ----------------------------------------------------------------------------
def obj(name, components=None, children=None, position=None, rotation=None, scale=None,
        active=True, tag=None, digits=None):
    """One object; `digits` rounds its position and rotation."""
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    if position is not None:
        o["position"] = vec(position, digits)
    if rotation is not None:
        o["rotation"] = vec(rotation, digits)
    if scale is not None:
        o["scale"] = scale
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def ref(path):
    """A reference to an object of the same file, by its path of names."""
    return {"ref": path}


def tmpl(name):
    """A reference to a template of data/templates."""
    return {"template": name}


def instance(template, name=None, components=None, **keys):
    """A placed copy of a template, with field overrides merged into its root."""
    o = {"template": template}
    if name is not None:
        o["name"] = name
    o.update(keys)
    if components:
        o["components"] = components
    return o


# ---- bindings ---------------------------------------------------------------------------
def call(target, component, op, args=None):
    """A scene binding: call `op` of `component` on the object at `target`."""
    return {"target": ref(target), "component": component, "call": op, "args": args or []}


def clicks(*calls):
    """A Button's fields that run the calls on a click."""
    return {"on_click": list(calls)}


# ---- UI ---------------------------------------------------------------------------------
def rect(size, anchor=(0.5, 0.5), anchor_max=None, pivot=(0.5, 0.5)):
    """A RectTransform: anchored at `anchor` (or spanning anchor..anchor_max), `size`
    added to the anchors' span."""
    r = {"anchor_min": list(anchor), "anchor_max": list(anchor_max or anchor)}
    if pivot is not None:
        r["pivot"] = list(pivot)
    r["size"] = list(size)
    return r


def stretch(size=(0, 0), pivot=(0.5, 0.5)):
    """A RectTransform that fills its parent (less `size`)."""
    return rect(size, (0, 0), (1, 1), pivot)


def image(color="#ffffffff", sprite=None, rounded=False, raycast=False, fill=None, fill_mode=None):
    i = {"color": color}
    if sprite:
        i["sprite"] = sprite
    if rounded:
        i["rounded"] = True
    if not raycast:
        i["raycast_target"] = False
    if fill is not None:
        i["fill"] = fill
    if fill_mode is not None:
        i["fill_mode"] = fill_mode
    return i


def text(s, size=28, color="#ffffffff", align=1, bold=False, wrap=True):
    t = {"text": s, "font_size": size, "color": color, "align": align}
    if bold:
        t["bold"] = True
    if not wrap:
        t["wrap"] = False
    return t


def ui(name, size, pos=(0, 0), image=None, text=None, button=None, children=None, active=True,
       anchor=(0.5, 0.5), pivot=(0.5, 0.5), stretched=False, extra=None, scale=None, digits=None):
    """A UI object: a RectTransform, then Image, Text, Button and `extra` components."""
    c = {"RectTransform": stretch(size) if stretched else rect(size, anchor, pivot=pivot)}
    if image is not None:
        c["Image"] = image
    if text is not None:
        c["Text"] = text
    if button is not None:
        c["Button"] = button
    if extra:
        c.update(extra)
    return obj(name, c, children, position=(pos[0], pos[1], 0), active=active, scale=scale,
               digits=digits)


# ---- 3D pieces ----------------------------------------------------------------------------
def shape(kind, size, color, offset=None, segments=None, digits=None):
    """A Shape component's fields."""
    s = {"kind": kind, "size": vec(size, digits)}
    if offset is not None:
        s["offset"] = vec(offset, digits)
    s["color"] = color
    if segments is not None:
        s["segments"] = segments
    return s


def part(name, kind, size, at, color, rotation=None, segments=None, digits=None):
    """A child object carrying one Shape that stands on `at` (its base)."""
    offset = (0, size[1] / 2, 0) if kind != "plane" else (0, 0, 0)
    return obj(name, {"Shape": shape(kind, size, color, offset, segments, digits)}, position=at,
               rotation=rotation)


# ---- files --------------------------------------------------------------------------------
_NUMBERS = re.compile(r"\[\s*([-0-9.eE,\s]+?)\s*\]")


def dumps(o):
    """Indented JSON, lists of numbers kept on one line: a diff reads like a change list."""
    s = json.dumps(o, indent=1, ensure_ascii=False)
    return _NUMBERS.sub(lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]",
                        s) + "\n"


def marked(o, generated_by):
    """`o` with its "generated_by" mark as the first key (the loader ignores it)."""
    out = {"generated_by": generated_by}
    out.update((k, v) for k, v in o.items() if k != "generated_by")
    return out


def write(path, o):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(dumps(o))
