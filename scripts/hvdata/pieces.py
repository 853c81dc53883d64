"""Model parts, as the engine's Model component and the model files of data/models read
them (engine/render/scene_views.h): one dict per part,

    {"kind": "box" | "cylinder" | "wedge" | "plane" | "sphere" | "blob" | "blob_rect",
     "size": [x, y, z], "at": [x, y, z] (its centre), "rotation": [x, y, z] (degrees),
     "colour": "#rrggbb[aa]", "segments": N, "taper": T}

and the small geometry the generators need to lay them out: parts placed inside a
turned and moved group (`place`), colours mixed and shaded. Rotations follow the engine's
own convention (glm's quaternion of Euler angles), so that a part turned here turns the
same way in the game.
"""
import math

DIGITS = 3


def _r(v):
    return [round(x, DIGITS) + 0.0 for x in v]


def part(kind, size, at, colour, rotation=None, segments=None, taper=None):
    p = {"kind": kind, "size": _r(size), "at": _r(at), "colour": colour}
    if rotation is not None and any(abs(a) > 1e-9 for a in rotation):
        p["rotation"] = _r(rotation)
    if segments is not None:
        p["segments"] = segments
    if taper is not None and abs(taper - 1.0) > 1e-9:
        p["taper"] = round(taper, DIGITS)
    return p


def box(size, at, colour, rotation=None, hidden=None):
    """`hidden`: faces that always lie against other parts ("+x", "-y", ...): left out."""
    p = part("box", size, at, colour, rotation)
    if hidden:
        p["hidden"] = sorted(hidden)
    return p


def foot_box(size, foot, colour, rotation=None):
    """A box standing on `foot` (the middle of its bottom face), unturned."""
    x, y, z = foot
    return part("box", size, (x, y + size[1] / 2.0, z), colour, rotation)


def cylinder(diameter, height, at, colour, segments=10, rotation=None, taper=None, depth=None):
    """Upright (along y) unless turned; `depth` makes it an ellipse across z."""
    return part("cylinder", (diameter, height, depth if depth is not None else diameter), at, colour,
                rotation, segments, taper)


def cone(diameter, height, at, colour, segments=8, taper=0.0):
    return part("cylinder", (diameter, height, diameter), at, colour, None, segments, taper)


def sphere(size, at, colour, segments=8, rotation=None):
    if not isinstance(size, (list, tuple)):
        size = (size, size, size)
    return part("sphere", size, at, colour, rotation, segments)


def wedge(size, at, colour, rotation=None):
    """A ramp: bottom size[0] x size[2], rising from nothing at +z to size[1] at -z."""
    return part("wedge", size, at, colour, rotation)


def plane(size_x, size_z, at, colour, rotation=None):
    return part("plane", (size_x, 1, size_z), at, colour, rotation)


def shadow(size_x, size_z, at, alpha=0.35, rect=False, rotation=None, tint="1c2230"):
    """A soft shadow lying on the ground at `at` (just above it)."""
    colour = "#%s%02x" % (tint, max(0, min(255, int(round(alpha * 255)))))
    return part("blob_rect" if rect else "blob", (size_x, 1, size_z), at, colour, rotation)


def model(parts, gradient=None, color=None, ground=False):
    """A Model component's fields; `ground`: what the rest stands on, drawn after it."""
    m = {"parts": parts}
    if gradient is not None:
        m["gradient"] = gradient
    if color is not None:
        m["color"] = color
    if ground:
        m["ground"] = True
    return {"Model": m}


def recipe(name):
    return {"Model": {"recipe": name}}


def model_file(parts, gradient=None):
    """The content of a model file of data/models."""
    m = {"parts": parts}
    if gradient is not None:
        m["gradient"] = gradient
    return m


# ---- rotations: glm's conventions ------------------------------------------------------
def quat_from_euler(deg):
    """glm::quat(glm::radians(vec3(x, y, z)))."""
    hx, hy, hz = (math.radians(a) * 0.5 for a in deg)
    cx, cy, cz = math.cos(hx), math.cos(hy), math.cos(hz)
    sx, sy, sz = math.sin(hx), math.sin(hy), math.sin(hz)
    return (cx * cy * cz + sx * sy * sz,
            sx * cy * cz - cx * sy * sz,
            cx * sy * cz + sx * cy * sz,
            cx * cy * sz - sx * sy * cz)


def quat_mul(a, b):
    aw, ax, ay, az = a
    bw, bx, by, bz = b
    return (aw * bw - ax * bx - ay * by - az * bz,
            aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw)


def euler_from_quat(q):
    """glm::degrees(glm::eulerAngles(q))."""
    w, x, y, z = q
    pitch = math.atan2(2 * (y * z + w * x), w * w - x * x - y * y + z * z)
    yaw = math.asin(max(-1.0, min(1.0, -2 * (x * z - w * y))))
    roll = math.atan2(2 * (x * y + w * z), w * w + x * x - y * y - z * z)
    return [math.degrees(pitch), math.degrees(yaw), math.degrees(roll)]


def rotate(q, v):
    w, x, y, z = q
    vx, vy, vz = v
    # v' = q v q*
    tx = 2 * (y * vz - z * vy)
    ty = 2 * (z * vx - x * vz)
    tz = 2 * (x * vy - y * vx)
    return (vx + w * tx + (y * tz - z * ty),
            vy + w * ty + (z * tx - x * tz),
            vz + w * tz + (x * ty - y * tx))


def place(parts, at=(0, 0, 0), rotation=(0, 0, 0), scale=1.0):
    """The parts of a group moved to `at`, turned by `rotation` and scaled (uniformly)."""
    q = quat_from_euler(rotation)
    turned = any(abs(a) > 1e-9 for a in rotation)
    out = []
    for p in parts:
        c = rotate(q, [v * scale for v in p["at"]])
        n = dict(p)
        n["at"] = _r((c[0] + at[0], c[1] + at[1], c[2] + at[2]))
        n["size"] = _r([v * scale for v in p["size"]])
        if turned:
            qp = quat_from_euler(p.get("rotation", (0, 0, 0)))
            rot = euler_from_quat(quat_mul(q, qp))
            if any(abs(a) > 1e-6 for a in rot):
                n["rotation"] = _r(rot)
            else:
                n.pop("rotation", None)
        out.append(n)
    return out


def mirror_x(parts):
    """The parts mirrored left to right (parts turned only about y or not at all)."""
    out = []
    for p in parts:
        n = dict(p)
        n["at"] = [-p["at"][0] + 0.0, p["at"][1], p["at"][2]]
        if "rotation" in p:
            rx, ry, rz = p["rotation"]
            n["rotation"] = _r((rx, -ry, -rz))
        out.append(n)
    return out


# ---- colours ---------------------------------------------------------------------------
def rgb(c):
    c = c.lstrip("#")
    return [int(c[i:i + 2], 16) / 255.0 for i in (0, 2, 4)]


def hexc(v, alpha=None):
    s = "#" + "".join("%02x" % max(0, min(255, int(round(x * 255)))) for x in v)
    return s + ("%02x" % alpha if alpha is not None else "ff")


def shade(c, k):
    """Darker (k < 1) or lighter towards white (k > 1)."""
    v = rgb(c)
    if k <= 1:
        return hexc([x * k for x in v])
    t = min(1.0, k - 1.0)
    return hexc([x + (1 - x) * t for x in v])


def mix(a, b, t):
    va, vb = rgb(a), rgb(b)
    return hexc([x + (y - x) * t for x, y in zip(va, vb)])


def luma(c):
    r, g, b = rgb(c)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b
