"""The trucks' looks: each truck's body as model parts, built from its row of
data/trucks.json ("look": which of the bodies below, "colour", "trim") around the
physical truck that road/make_truck_templates.py lays out (its size, where its cab and
bed colliders stand, where its wheels are). Nothing here moves or collides: the bodies
only show; the colliders, wheels and bed stay where the physical layout puts them, and
the bed's rails and tailboard are drawn where their colliders are.

Coordinates are the truck body's ("Player"): metres, +z forward, +x to the right, y up;
the chassis top (the bed's floor) at y = top.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "scripts"))
from hvdata import pieces as P  # noqa: E402

GLASS = "#9fc3dcff"
GLASS_DARK = "#7fa3c0ff"
CHROME = "#d9dee4ff"
RUBBER = "#45474dff"
FRAME = "#55585fff"
HEADLIGHT = "#fff4c8ff"
TAIL = "#e0452fff"
AMBER = "#f5a524ff"
# The bed's floor: dark and plain, so that every load on it stands out.
DECK_STEEL = "#3e4756ff"
DECK_WOOD = "#4d3d31ff"


class Body:
    """One truck's parts, with the physical layout it is built around."""

    def __init__(self, d, colour, trim):
        self.d = d
        self.c = colour
        self.trim = trim
        self.parts = []

    def add(self, *ps):
        for p in ps:
            if isinstance(p, list):
                self.parts.extend(p)
            else:
                self.parts.append(p)

    def both(self, ps):
        """Parts on the right (+x) and their mirror on the left."""
        if not isinstance(ps, list):
            ps = [ps]
        self.parts.extend(ps)
        self.parts.extend(P.mirror_x(ps))

    # ---- common pieces ----------------------------------------------------------------
    def chassis(self, colour=FRAME, y=0.05, h=0.3):
        d = self.d
        self.add(P.box((d["w"] * 0.62, h, d["length"] * 0.9), (0, y, 0), colour))

    def skirt(self, colour=None, h=0.3):
        """The body's side under the bed, in the body colour."""
        d = self.d
        z0, z1 = d["bed_z0"], d["bed_z1"]
        self.add(P.box((d["w"], h, z1 - z0), (0, d["top"] - h / 2, (z0 + z1) / 2), colour or self.c))

    def deck(self, colour=DECK_STEEL, ribs=True):
        d = self.d
        z0, z1 = d["bed_z0"], d["bed_z1"]
        w = d["w"] - 0.02
        self.add(P.box((w, 0.06, z1 - z0), (0, d["top"] - 0.03, (z0 + z1) / 2), colour))
        if ribs:
            for k in (-0.3, 0.3):
                self.add(P.box((0.05, 0.012, z1 - z0 - 0.1), (k * w, d["top"] + 0.004, (z0 + z1) / 2),
                               P.shade(colour, 1.15)))

    def bed_walls(self, colour=None, slats=False, post_colour=None):
        """The rails and the tailboard, where their colliders are."""
        d = self.d
        colour = colour or self.c
        b, top = d["board"], d["top"]
        z0, z1 = d["bed_z0"], d["bed_z1"]
        sh, th = max(d["side_height"], 0.03), d["tail_height"]
        for x in (-(d["w"] / 2 - b / 2), d["w"] / 2 - b / 2):
            self.add(P.box((b, sh, z1 - z0 + b), (x, top + sh / 2, (z0 + z1) / 2 - b / 2), colour))
            if slats and sh > 0.2:
                self.add(P.box((b + 0.01, 0.03, z1 - z0), (x, top + sh * 0.5, (z0 + z1) / 2),
                               P.shade(colour, 0.8)))
        self.add(P.box((d["w"], th, b), (0, top + th / 2, -d["length"] / 2 + b / 2), colour))
        if slats and th > 0.2:
            self.add(P.box((d["w"] - 0.1, 0.03, b + 0.01), (0, top + th * 0.5, -d["length"] / 2 + b / 2),
                           P.shade(colour, 0.8)))
        if post_colour:
            for x in (-(d["w"] / 2 - b / 2), d["w"] / 2 - b / 2):
                for z in (z0 + 0.05, z1 - 0.05):
                    hh = max(sh, th) + 0.08
                    self.add(P.box((b + 0.03, hh, 0.09), (x, top + hh / 2, z), post_colour))
        # Rear lights and a plate on the tailboard.
        for x in (-d["w"] / 2 + 0.22, d["w"] / 2 - 0.22):
            self.add(P.box((0.26, 0.1, 0.04), (x, top - 0.08, -d["length"] / 2 - 0.01), TAIL))
        self.add(P.box((0.42, 0.12, 0.03), (0, top - 0.1, -d["length"] / 2 - 0.01), "#f2f0e6ff"))

    def rear_bumper(self, colour=RUBBER):
        d = self.d
        self.add(P.box((d["w"] * 0.9, 0.14, 0.16), (0, d["top"] - 0.3, -d["length"] / 2 - 0.02), colour))

    def front_bumper(self, colour=CHROME, y=None, depth=0.2, width=None):
        d = self.d
        y = d["top"] - 0.2 if y is None else y
        self.add(P.box((width or d["w"] + 0.06, 0.2, depth), (0, y, d["front"] + depth / 2 - 0.04), colour))

    def headlights(self, y, z, x=None, round_=True, size=0.2, colour=HEADLIGHT):
        d = self.d
        x = d["w"] / 2 - 0.28 if x is None else x
        if round_:
            lamp = P.cylinder(size, 0.06, (x, y, z + 0.02), colour, 10, rotation=(90, 0, 0))
            rim = P.cylinder(size + 0.06, 0.04, (x, y, z), CHROME, 10, rotation=(90, 0, 0))
            self.both([rim, lamp])
        else:
            self.both([P.box((size * 1.6, size * 0.7, 0.05), (x, y, z + 0.01), colour)])

    def grille(self, w, h, y, z, colour=CHROME, bars=4, bar_colour=None):
        self.add(P.box((w, h, 0.05), (0, y, z), colour))
        bc = bar_colour or P.shade(colour, 0.55)
        for i in range(bars):
            yy = y - h / 2 + h * (i + 0.5) / bars
            self.add(P.box((w * 0.9, h / bars * 0.35, 0.06), (0, yy, z + 0.01), bc))

    def mirrors(self, y, z, x=None, colour=RUBBER):
        d = self.d
        x = d["w"] / 2 + 0.12 if x is None else x
        self.both([P.box((0.05, 0.05, 0.05), (x - 0.08, y, z), colour),
                   P.box((0.05, 0.26, 0.14), (x, y, z), colour)])

    def fenders(self, colour=None, h=0.1, over=0.1, front=True, rear=True, width=0.42, flare=0.0):
        """Arches over the wheels: a flat wing and a front and back slope."""
        d = self.d
        colour = colour or self.c
        wheels = []
        if front:
            wheels.append((d["front_z"], d["front_r"]))
        if rear:
            wheels.append((d["rear_z"], d["rear_r"]))
        for z, r in wheels:
            y = d["wheel_y"] + r + over
            x = d["wheel_x"] + flare
            # The wing, then its slope down in front of the wheel and behind it.
            self.both([P.box((width, h, r * 1.6), (x, y, z), colour)] +
                      [P.box((width, h, r * 0.55), (x, y - r * 0.32, z + end * r * 0.95), colour,
                             rotation=(-40 * end, 0, 0)) for end in (1, -1)])

    def tandem(self, r, z, tread=False):
        """A second rear axle that only shows: wheels beside the first one's."""
        d = self.d
        y = d["wheel_y"] + (r - d["front_r"]) * 0 + (d["rear_r"] - r)
        self.both(wheel_parts(r, tread, (d["wheel_x"], y, z)))

    def shadow(self, extra_w=0.5, extra_l=0.8, alpha=0.42):
        d = self.d
        self.add(P.shadow(d["w"] + extra_w, d["length"] + extra_l, (0, d["ground"] + 0.03, 0), alpha, rect=True))

    def exhaust_stack(self, x, z, h, d_=0.14, colour=CHROME, cap=True):
        top = self.d["top"]
        self.add(P.cylinder(d_, h, (x, top + h / 2, z), colour, 8))
        if cap:
            self.add(P.cylinder(d_ * 1.2, 0.06, (x, top + h, z), RUBBER, 8))

    def beacon(self, y, z, colour=AMBER):
        self.add(P.cylinder(0.18, 0.12, (0, y + 0.06, z), colour, 8),
                 P.cylinder(0.22, 0.03, (0, y + 0.015, z), RUBBER, 8))

    def window_band(self, x_half, y0, y1, z0, z1, colour=GLASS):
        """Side windows: a glass plate just proud of each side of a cab."""
        self.both([P.box((0.03, y1 - y0, z1 - z0), (x_half + 0.012, (y0 + y1) / 2, (z0 + z1) / 2), colour)])

    def pillar(self, x_half, y0, y1, z, colour=None):
        self.both([P.box((0.04, y1 - y0, 0.07), (x_half + 0.022, (y0 + y1) / 2, z), colour or self.c)])


def wheel_parts(r, tread=False, at=(0, 0, 0), rim=CHROME, width=0.36, hub=None):
    """A wheel round its axle (x): tyre, rim, hub cap; knobbly treads for off-road."""
    x, y, z = at
    ps = [P.cylinder(2 * r, width, (x, y, z), RUBBER, 14, rotation=(0, 0, 90)),
          P.cylinder(2 * r * 0.62, width + 0.02, (x, y, z), rim, 10, rotation=(0, 0, 90)),
          P.cylinder(2 * r * 0.25, width + 0.05, (x, y, z), hub or P.shade(rim, 0.7), 6, rotation=(0, 0, 90))]
    if tread:
        for k in range(10):
            a = k * 36.0
            cy, cz = math.cos(math.radians(a)) * r, math.sin(math.radians(a)) * r
            ps.append(P.box((width + 0.03, 0.07, r * 0.34), (x, y + cy, z + cz), RUBBER, rotation=(-a, 0, 0)))
    return ps


# ---- the bodies ------------------------------------------------------------------------
def small_pickup(b):
    d = b.d
    top, f, w, ch = d["top"], d["front"], d["w"], d["cab_h"]
    nose = 0.75
    b.chassis()
    b.skirt()
    # Bonnet, then the cab behind it with a sloping windscreen.
    b.add(P.box((w, 0.55, nose), (0, top + 0.275, f - nose / 2), b.c))
    cab_z0, cab_z1 = d["cab_z0"], f - nose
    cab_len = cab_z1 - cab_z0
    b.add(P.box((w, ch * 0.5, cab_len), (0, top + ch * 0.25, (cab_z0 + cab_z1) / 2), b.c))
    b.add(P.box((w * 0.96, ch * 0.42, cab_len * 0.62), (0, top + ch * 0.71, cab_z0 + cab_len * 0.31), b.c))
    b.add(P.wedge((w * 0.96, ch * 0.42, cab_len * 0.38), (0, top + ch * 0.71, cab_z1 - cab_len * 0.19), GLASS))
    b.window_band(w * 0.48, top + ch * 0.52, top + ch * 0.88, cab_z0 + 0.1, cab_z1 - 0.25)
    b.add(P.box((w * 0.9, 0.04, cab_len * 0.6), (0, top + ch * 0.92 + 0.02, cab_z0 + cab_len * 0.3), P.shade(b.c, 0.85)))
    b.grille(w * 0.5, 0.28, top + 0.28, f + 0.01)
    b.headlights(top + 0.33, f, round_=True, size=0.2)
    b.front_bumper()
    b.fenders(h=0.08, width=0.4)
    b.deck()
    b.bed_walls()
    b.rear_bumper(CHROME)
    b.mirrors(top + 0.65, cab_z1 - 0.05)


def van(b):
    d = b.d
    top, f, w, ch = d["top"], d["front"], d["w"], d["cab_h"]
    z0 = d["cab_z0"]
    length = f - z0
    hh = ch + 0.35
    b.chassis()
    b.skirt()
    # A tall, blunt box with a rounded-off nose and a light roof.
    b.add(P.box((w, hh, length - 0.3), (0, top + hh / 2, z0 + (length - 0.3) / 2), b.c))
    b.add(P.box((w, hh * 0.62, 0.3), (0, top + hh * 0.31, f - 0.15), b.c))
    b.add(P.wedge((w, hh * 0.38, 0.3), (0, top + hh * 0.81, f - 0.15), GLASS))
    b.add(P.box((w * 0.98, 0.1, length - 0.2), (0, top + hh + 0.05, z0 + (length - 0.2) / 2), "#f1ede2ff"))
    b.window_band(w * 0.5, top + hh * 0.55, top + hh * 0.88, z0 + 0.15, f - 0.35)
    b.pillar(w * 0.5, top + hh * 0.55, top + hh * 0.88, z0 + length * 0.45)
    b.add(P.box((w + 0.02, 0.08, length), (0, top + hh * 0.42, z0 + length / 2), "#f1ede2ff"))
    b.headlights(top + 0.32, f, round_=True, size=0.22)
    b.grille(w * 0.36, 0.3, top + 0.32, f + 0.01, "#2f3a2aff", bars=3, bar_colour="#5b6b4cff")
    b.front_bumper(RUBBER)
    # The spare wheel on the roof and a roof rack.
    b.add(P.box((w * 0.8, 0.05, length * 0.6), (0, top + hh + 0.16, z0 + length * 0.45), FRAME))
    b.add(P.place(wheel_parts(0.3, True, rim=b.c, width=0.2), (0, top + hh + 0.3, z0 + length * 0.45), (0, 0, 90)))
    b.deck(DECK_WOOD)
    b.bed_walls()
    b.rear_bumper()
    b.mirrors(top + hh * 0.6, f - 0.3)


def tractor(b):
    d = b.d
    top, f, w, ch = d["top"], d["front"], d["w"], d["cab_h"]
    z0 = d["cab_z0"]
    nose = (f - z0) * 0.5
    b.chassis(FRAME, y=0.1, h=0.4)
    # A narrow bonnet with its grille, the exhaust stack beside it.
    b.add(P.box((w * 0.52, 0.7, nose), (0, top + 0.2, f - nose / 2), b.c))
    b.add(P.box((w * 0.5, 0.06, nose + 0.02), (0, top + 0.57, f - nose / 2), P.shade(b.c, 0.85)))
    b.grille(w * 0.44, 0.5, top + 0.2, f + 0.01, "#3a3d44ff", bars=5, bar_colour="#5d6169ff")
    b.exhaust_stack(w * 0.17, f - nose * 0.45, 1.55, 0.12, "#50535aff")
    b.headlights(top + 0.52, f - 0.05, x=w * 0.2, round_=False, size=0.16)
    # The cabin: a glass box on four posts under an overhanging roof.
    cz0, cz1 = z0 + 0.05, f - nose
    cl = cz1 - cz0
    ctop = top + ch + 0.45
    b.add(P.box((w * 0.9, 0.45, cl), (0, top + 0.225, (cz0 + cz1) / 2), b.c))
    b.add(P.box((w * 0.86, ctop - top - 0.45, cl * 0.96), (0, (top + 0.45 + ctop) / 2, (cz0 + cz1) / 2), GLASS))
    for x in (-w * 0.44, w * 0.44):
        for z in (cz0 + 0.04, cz1 - 0.04):
            b.add(P.box((0.07, ctop - top - 0.45, 0.07), (x, (top + 0.45 + ctop) / 2, z), FRAME))
    b.add(P.box((w * 1.0, 0.09, cl + 0.3), (0, ctop + 0.045, (cz0 + cz1) / 2), b.trim))
    b.beacon(ctop + 0.09, (cz0 + cz1) / 2 - 0.2)
    # Mudguards over the big rear wheels and the small front ones.
    b.fenders(b.trim, h=0.07, over=0.08, front=False, width=0.5)
    b.fenders(b.c, h=0.06, over=0.06, rear=False, width=0.36)
    b.skirt(FRAME, 0.25)
    b.deck(DECK_WOOD, ribs=False)
    b.bed_walls(b.trim)
    b.rear_bumper()


def jeep(b):
    d = b.d
    top, f, w, ch = d["top"], d["front"], d["w"], d["cab_h"]
    z0 = d["cab_z0"]
    nose = 0.85
    b.chassis()
    b.skirt()
    b.add(P.box((w * 0.92, 0.5, nose), (0, top + 0.25, f - nose / 2), b.c))
    b.grille(w * 0.56, 0.42, top + 0.26, f + 0.01, P.shade(b.c, 0.8), bars=6, bar_colour=P.shade(b.c, 0.55))
    b.headlights(top + 0.28, f + 0.02, x=w * 0.33, round_=True, size=0.2)
    # An open tub: low sides, an upright windscreen frame, seats and a roll bar.
    tub0, tub1 = z0, f - nose
    b.add(P.box((w, 0.36, tub1 - tub0), (0, top + 0.18, (tub0 + tub1) / 2), b.c))
    b.add(P.box((w * 0.9, 0.55, 0.05), (0, top + 0.8, tub1 - 0.02), GLASS, rotation=(-12, 0, 0)))
    b.add(P.box((w * 0.94, 0.05, 0.07), (0, top + 1.08, tub1 - 0.06), FRAME))
    for x in (-w * 0.22, w * 0.22):
        b.add(P.box((w * 0.3, 0.12, 0.45), (x, top + 0.56, (tub0 + tub1) / 2), "#5a4636ff"),
              P.box((w * 0.3, 0.5, 0.1), (x, top + 0.78, tub0 + 0.15), "#5a4636ff"))
    for x in (-w * 0.46, w * 0.46):
        b.add(P.box((0.07, 0.75, 0.07), (x, top + 0.85, tub0 + 0.05), FRAME))
    b.add(P.box((w * 0.95, 0.07, 0.07), (0, top + 1.22, tub0 + 0.05), FRAME))
    # A cage from the windscreen to the roll bar, a lamp bar on top and a snorkel: the
    # outline of a trail jeep, not of a pickup.
    for x in (-w * 0.46, w * 0.46):
        b.add(P.box((0.06, 0.06, tub1 - tub0), (x, top + 1.16, (tub0 + tub1) / 2 - 0.02), FRAME,
                    rotation=(-4, 0, 0)))
    b.add(P.box((w * 0.78, 0.14, 0.16), (0, top + 1.33, tub0 + 0.05), RUBBER))
    for x in (-0.3, -0.1, 0.1, 0.3):
        b.add(P.box((0.14, 0.1, 0.03), (x * w, top + 1.33, tub0 + 0.14), HEADLIGHT))
    b.add(P.box((0.11, 1.05, 0.11), (w * 0.53, top + 0.72, tub1 + 0.04), RUBBER),
          P.box((0.13, 0.1, 0.22), (w * 0.53, top + 1.24, tub1 + 0.1), RUBBER))
    # A bull bar before the grille.
    for x in (-w * 0.3, w * 0.3):
        b.add(P.box((0.07, 0.55, 0.07), (x, top + 0.2, f + 0.16), FRAME))
    b.add(P.box((w * 0.66, 0.07, 0.07), (0, top + 0.46, f + 0.16), FRAME))
    b.fenders(P.shade(b.c, 0.8), h=0.06, over=0.06, width=0.46, flare=0.04)
    b.front_bumper(FRAME, depth=0.16)
    b.deck(DECK_STEEL)
    b.bed_walls()
    # The spare wheel on the back.
    b.add(P.place(wheel_parts(d["rear_r"] * 0.85, True, width=0.22), (0, top + 0.15, -d["length"] / 2 - 0.14),
                  (0, 90, 0)))
    b.rear_bumper(FRAME)


def utility_4x4(b):
    d = b.d
    top, f, w, ch = d["top"], d["front"], d["w"], d["cab_h"]
    z0 = d["cab_z0"]
    nose = 0.5
    b.chassis(FRAME, y=0.0, h=0.4)
    # High cab-forward: a short bonnet, a square cab with big glass, the chassis bare below.
    b.add(P.box((w * 0.86, 0.55, nose), (0, top + 0.28, f - nose / 2), b.c))
    b.grille(w * 0.6, 0.36, top + 0.27, f + 0.01, "#2e3136ff", bars=4, bar_colour="#4a4e55ff")
    cz0, cz1 = z0 + 0.1, f - nose
    b.add(P.box((w, ch + 0.15, cz1 - cz0), (0, top + (ch + 0.15) / 2, (cz0 + cz1) / 2), b.c))
    b.add(P.box((w * 0.9, ch * 0.45, 0.04), (0, top + ch * 0.72, cz1 + 0.01), GLASS))
    b.window_band(w * 0.5, top + ch * 0.5, top + ch * 0.95, cz0 + 0.12, cz1 - 0.1)
    b.add(P.box((w * 1.02, 0.08, cz1 - cz0 + 0.1), (0, top + ch + 0.19, (cz0 + cz1) / 2), P.shade(b.c, 0.8)))
    b.beacon(top + ch + 0.23, (cz0 + cz1) / 2)
    b.headlights(top + 0.3, f + 0.02, x=w * 0.36, round_=True, size=0.18)
    b.front_bumper(FRAME, y=top - 0.12, depth=0.14)
    b.add(P.box((w * 0.3, 0.16, 0.12), (0, top - 0.12, f + 0.2), "#c43c2aff"))  # the winch
    b.fenders(FRAME, h=0.08, over=0.05, width=0.5, flare=0.02)
    b.deck(DECK_STEEL)
    b.bed_walls(b.c, slats=True)
    b.rear_bumper(FRAME)
    b.mirrors(top + ch * 0.7, cz1 - 0.05)


def wide_offroader(b):
    d = b.d
    top, f, w, ch = d["top"], d["front"], d["w"], d["cab_h"]
    z0 = d["cab_z0"]
    nose = 0.8
    b.chassis()
    b.skirt(h=0.4)
    # Low and wide: a flat bonnet, a slab-sided cab with slit windows.
    b.add(P.box((w + 0.16, 0.5, nose), (0, top + 0.25, f - nose / 2), b.c))
    cz0, cz1 = z0, f - nose
    b.add(P.box((w + 0.16, ch * 0.62, cz1 - cz0), (0, top + ch * 0.31, (cz0 + cz1) / 2), b.c))
    b.add(P.box((w + 0.1, ch * 0.3, cz1 - cz0 - 0.1), (0, top + ch * 0.77, (cz0 + cz1) / 2 - 0.05), GLASS_DARK))
    b.add(P.box((w + 0.16, 0.1, cz1 - cz0), (0, top + ch * 0.97, (cz0 + cz1) / 2), b.c))
    for x in (-(w / 2 + 0.06), w / 2 + 0.06):
        b.add(P.box((0.06, ch * 0.3, 0.08), (x, top + ch * 0.77, (cz0 + cz1) / 2), b.c))
    b.grille(w * 0.7, 0.3, top + 0.28, f + 0.01, P.shade(b.c, 0.75), bars=1, bar_colour=P.shade(b.c, 0.6))
    for k in range(7):
        x = -w * 0.3 + k * w * 0.1
        b.add(P.box((0.05, 0.28, 0.06), (x, top + 0.28, f + 0.03), P.shade(b.c, 0.55)))
    b.headlights(top + 0.34, f, x=w * 0.44, round_=False, size=0.16)
    b.fenders(b.c, h=0.12, over=0.02, width=0.56, flare=0.06)
    b.front_bumper(FRAME, depth=0.22, width=w + 0.2)
    b.deck(DECK_STEEL)
    b.bed_walls()
    b.rear_bumper(FRAME)


def luxury_pickup(b):
    d = b.d
    top, f, w, ch = d["top"], d["front"], d["w"], d["cab_h"]
    z0 = d["cab_z0"]
    nose = 1.0
    b.chassis()
    b.skirt()
    # A long crew cab with a dark roof, chrome everywhere.
    b.add(P.box((w, 0.58, nose), (0, top + 0.29, f - nose / 2), b.c))
    b.add(P.wedge((w * 0.98, 0.12, nose * 0.9), (0, top + 0.64, f - nose * 0.45), b.c, rotation=(0, 180, 0)))
    cz0, cz1 = z0 - 0.55, f - nose
    cl = cz1 - cz0
    b.add(P.box((w, ch * 0.5, cl), (0, top + ch * 0.25, (cz0 + cz1) / 2), b.c))
    b.add(P.box((w * 0.94, ch * 0.4, cl * 0.7), (0, top + ch * 0.7, cz0 + cl * 0.35), b.trim))
    b.add(P.wedge((w * 0.94, ch * 0.4, cl * 0.3), (0, top + ch * 0.7, cz1 - cl * 0.15), GLASS_DARK))
    b.window_band(w * 0.47, top + ch * 0.52, top + ch * 0.86, cz0 + 0.1, cz1 - 0.35, GLASS_DARK)
    b.pillar(w * 0.47, top + ch * 0.5, top + ch * 0.88, cz0 + cl * 0.45, b.trim)
    b.add(P.box((w + 0.02, 0.05, d["length"] * 0.96), (0, top + 0.05, 0.02), CHROME))
    b.grille(w * 0.7, 0.4, top + 0.3, f + 0.01, CHROME, bars=5, bar_colour="#8f969eff")
    b.headlights(top + 0.42, f, x=w * 0.42, round_=False, size=0.14)
    b.front_bumper(CHROME, depth=0.2)
    b.fenders(b.c, h=0.07, over=0.05, width=0.38)
    b.deck(DECK_STEEL)
    b.bed_walls()
    b.rear_bumper(CHROME)
    b.mirrors(top + ch * 0.6, cz1 - 0.1, colour=CHROME)


def wedge_pickup(b):
    d = b.d
    top, f, w, ch = d["top"], d["front"], d["w"], d["cab_h"]
    z0 = d["cab_z0"]
    b.chassis()
    b.skirt(h=0.45)
    # One flat slope from the nose to the roof's peak, another down to the tail.
    peak = top + ch + 0.05
    nose_z = f
    peak_z = z0 - 0.2
    b.add(P.box((w, 0.5, f - peak_z), (0, top + 0.2, (f + peak_z) / 2), b.c))
    b.add(P.wedge((w, peak - top - 0.45, f - peak_z), (0, (peak + top + 0.45) / 2, (f + peak_z) / 2), GLASS_DARK))
    b.add(P.wedge((w + 0.01, (peak - top - 0.45) * 0.55, (f - peak_z) * 0.55),
                  (0, top + 0.45 + (peak - top - 0.45) * 0.275, f - (f - peak_z) * 0.275), b.c))
    # The sail panels, low enough to see the load over them.
    tail_z = d["bed_z0"] - d["board"]
    sail = 0.45
    for x in (-(w / 2 - 0.04), w / 2 - 0.04):
        b.add(P.wedge((0.08, sail, peak_z - tail_z), (x, top + d["side_height"] + sail / 2, (peak_z + tail_z) / 2), b.c,
                      rotation=(0, 180, 0)))
    # A light bar right across the nose.
    b.add(P.box((w * 0.96, 0.05, 0.04), (0, top + 0.44, f + 0.01), "#f6fbffff"))
    b.add(P.box((w * 0.96, 0.05, 0.04), (0, top + 0.42, -d["length"] / 2 - 0.02), TAIL))
    b.fenders(RUBBER, h=0.08, over=0.05, width=0.42)
    b.front_bumper(b.c, y=top - 0.05, depth=0.14)
    b.deck(DECK_STEEL)
    b.bed_walls()


def cab_over(b, heavy=False):
    d = b.d
    top, f, w, ch = d["top"], d["front"], d["w"], d["cab_h"]
    z0 = d["cab_z0"]
    cl = f - z0
    hh = ch + (0.5 if heavy else 0.3)
    lift = 0.15 if heavy else 0.05
    b.chassis(FRAME, y=0.0, h=0.4)
    # A flat-fronted cab over the front wheels.
    b.add(P.box((w, hh, cl), (0, top + lift + hh / 2, z0 + cl / 2), b.c))
    b.add(P.box((w * 0.9, hh * 0.36, 0.04), (0, top + lift + hh * 0.7, f + 0.01), GLASS))
    b.add(P.box((w * 0.92, 0.06, 0.05), (0, top + lift + hh * 0.5, f + 0.02), P.shade(b.c, 0.7)))
    b.window_band(w * 0.5, top + lift + hh * 0.52, top + lift + hh * 0.88, f - cl * 0.55, f - 0.08)
    b.grille(w * 0.6, hh * 0.22, top + lift + hh * 0.3, f + 0.01, "#30343aff", bars=4, bar_colour="#4d525aff")
    b.headlights(top + lift + 0.14, f + 0.02, x=w * 0.38, round_=False, size=0.18)
    b.add(P.box((w + 0.04, 0.24, 0.24), (0, top - 0.05, f + 0.08), b.trim))
    for x in (-w * 0.3, w * 0.3):
        b.add(P.box((0.4, 0.05, 0.2), (x, top - 0.25, f - 0.02), FRAME))  # steps
    if heavy:
        # The wind deflector on the roof, and the roof lights.
        b.add(P.wedge((w * 0.9, 0.55, cl * 0.75), (0, top + lift + hh + 0.275, z0 + cl * 0.5), b.trim,
                      rotation=(0, 180, 0)))
        for x in (-0.5, -0.25, 0, 0.25, 0.5):
            b.add(P.box((0.12, 0.08, 0.1), (x * w * 0.8, top + lift + hh + 0.04, f - 0.08), AMBER))
        b.exhaust_stack(-(w / 2 - 0.12), z0 - 0.12, hh + 0.6, 0.16)
    else:
        b.add(P.box((w * 0.96, 0.06, cl * 0.9), (0, top + lift + hh + 0.03, z0 + cl * 0.5), P.shade(b.c, 0.85)))
    b.fenders(FRAME, h=0.07, over=0.05, rear=True, width=0.46)
    b.deck(DECK_WOOD if not heavy else DECK_STEEL)
    b.bed_walls(b.trim, slats=True, post_colour=FRAME)
    b.rear_bumper()
    b.mirrors(top + lift + hh * 0.6, f - 0.1, x=w / 2 + 0.2)
    if heavy:
        b.tandem(d["rear_r"], d["rear_z"] + d["rear_r"] * 2.15)


def light_van_truck(b):
    d = b.d
    top, f, w, ch = d["top"], d["front"], d["w"], d["cab_h"]
    z0 = d["cab_z0"]
    cl = f - z0
    b.chassis()
    # A semi-bonneted cab: a short sloping nose under a tall cab.
    b.add(P.box((w, 0.55, cl), (0, top + 0.275, z0 + cl / 2), b.c))
    b.add(P.box((w, ch - 0.05, cl * 0.72), (0, top + 0.55 + (ch - 0.6) / 2, z0 + cl * 0.36), b.c))
    b.add(P.wedge((w * 0.98, ch - 0.6, cl * 0.28), (0, top + 0.55 + (ch - 0.6) / 2, f - cl * 0.14), GLASS,
                  rotation=(0, 0, 0)))
    b.add(P.box((w + 0.02, 0.1, cl), (0, top + 0.45, z0 + cl / 2), b.trim))
    b.window_band(w * 0.5, top + 0.7, top + ch * 0.85, z0 + 0.1, z0 + cl * 0.68)
    b.headlights(top + 0.32, f, x=w * 0.38, round_=False, size=0.16)
    b.grille(w * 0.42, 0.2, top + 0.3, f + 0.01, "#3b3f46ff", bars=2)
    b.front_bumper(RUBBER, depth=0.14)
    b.skirt(FRAME, 0.25)
    b.deck(DECK_STEEL)
    b.bed_walls("#d5d9ddff")
    # A frame of bare hoops over the bed (the awning's, taken off).
    z_a, z_b = d["bed_z0"], d["bed_z1"]
    hoop_h = 1.0
    for k in range(3):
        z = z_a + (z_b - z_a) * (0.15 + 0.35 * k)
        for x in (-(w / 2 - 0.05), w / 2 - 0.05):
            b.add(P.box((0.05, hoop_h, 0.05), (x, top + hoop_h / 2, z), FRAME))
        b.add(P.box((w - 0.05, 0.05, 0.05), (0, top + hoop_h, z), FRAME))
    for x in (-(w / 2 - 0.05), w / 2 - 0.05):
        b.add(P.box((0.05, 0.05, (z_b - z_a) * 0.72), (x, top + hoop_h, (z_a + z_b) / 2 + 0.0), FRAME))
    b.rear_bumper()
    b.mirrors(top + ch * 0.65, f - cl * 0.3)


def classic_truck(b):
    d = b.d
    top, f, w, ch = d["top"], d["front"], d["w"], d["cab_h"]
    z0 = d["cab_z0"]
    nose = (f - z0) * 0.55
    b.chassis(FRAME, y=0.0, h=0.4)
    # A long rounded bonnet between round wings, then a square cab.
    b.add(P.box((w * 0.55, 0.7, nose), (0, top + 0.3, f - nose / 2), b.c))
    b.add(P.cylinder(w * 0.55, nose, (0, top + 0.65, f - nose / 2), b.c, 10, rotation=(90, 0, 0), depth=0.3))
    b.grille(w * 0.42, 0.6, top + 0.32, f + 0.01, "#c9cdd2ff", bars=6, bar_colour="#6f757cff")
    for x in (-(w / 2 - 0.18), w / 2 - 0.18):
        b.add(P.cylinder(0.42, nose * 1.1, (x, top + 0.05, f - nose * 0.5), b.c, 10, rotation=(90, 0, 0),
                         depth=0.42 * 1.3))
    b.headlights(top + 0.45, f - 0.1, x=w * 0.34, round_=True, size=0.22)
    cz0, cz1 = z0, f - nose
    b.add(P.box((w, ch + 0.1, cz1 - cz0), (0, top + (ch + 0.1) / 2, (cz0 + cz1) / 2), b.c))
    b.add(P.box((w * 0.8, ch * 0.36, 0.04), (0, top + ch * 0.72, cz1 + 0.01), GLASS))
    b.window_band(w * 0.5, top + ch * 0.5, top + ch * 0.9, cz0 + 0.12, cz1 - 0.12)
    b.add(P.box((w * 1.02, 0.08, cz1 - cz0 + 0.12), (0, top + ch + 0.14, (cz0 + cz1) / 2), P.shade(b.c, 0.8)))
    b.front_bumper(FRAME, y=top - 0.1, depth=0.16)
    b.fenders(b.c, h=0.07, over=0.06, front=False, width=0.44)
    b.deck(DECK_WOOD, ribs=False)
    b.bed_walls(b.trim, slats=True)
    b.rear_bumper()
    b.mirrors(top + ch * 0.7, cz1 - 0.05, x=w / 2 + 0.18)


def futuristic_truck(b):
    d = b.d
    top, f, w, ch = d["top"], d["front"], d["w"], d["cab_h"]
    z0 = d["cab_z0"]
    cl = f - z0
    glow = b.trim
    b.chassis(RUBBER)
    b.skirt(b.c, h=0.5)
    # A low wedge nose into a bubble cab; skirts hide the wheels' tops; light strips.
    b.add(P.box((w, 0.5, cl), (0, top + 0.25 - 0.1, z0 + cl / 2), b.c))
    b.add(P.wedge((w, 0.5, cl * 0.55), (0, top + 0.4, f - cl * 0.275), b.c, rotation=(0, 0, 0)))
    b.add(P.box((w * 0.9, ch * 0.5, cl * 0.45), (0, top + 0.15 + ch * 0.5, z0 + cl * 0.22), b.c))
    b.add(P.sphere((w * 0.86, ch * 0.75, cl * 0.62), (0, top + 0.2 + ch * 0.45, z0 + cl * 0.42), GLASS_DARK, 12))
    for y in (top + 0.02,):
        b.add(P.box((w + 0.03, 0.05, d["length"] * 0.92), (0, y, 0), glow))
    b.add(P.box((w * 0.9, 0.06, 0.05), (0, top + 0.2, f + 0.02), glow))
    b.add(P.box((w * 0.9, 0.06, 0.05), (0, top + 0.0, -d["length"] / 2 - 0.03), TAIL))
    b.fenders(b.c, h=0.1, over=0.02, width=0.5)
    b.both([P.box((0.06, d["front_r"] * 1.2, d["front_r"] * 2.1), (d["wheel_x"] + 0.2, d["wheel_y"] + d["front_r"] * 0.45,
                                                                     d["front_z"]), b.c)])
    b.deck(DECK_STEEL)
    b.bed_walls(P.shade(b.c, 1.2))
    b.add(P.box((w * 0.9, 0.08, 0.06), (0, top + d["tail_height"] + 0.02, -d["length"] / 2 + 0.05), glow))


def highway_tractor(b):
    d = b.d
    top, f, w, ch = d["top"], d["front"], d["w"], d["cab_h"]
    z0 = d["cab_z0"]
    nose = 1.5
    b.chassis(FRAME, y=0.0, h=0.4)
    # A long nose with a tall chrome grille, a tall cab with its sleeper, twin stacks.
    b.add(P.box((w * 0.78, 0.9, nose), (0, top + 0.35, f - nose / 2), b.c))
    b.add(P.wedge((w * 0.78, 0.15, nose * 0.95), (0, top + 0.87, f - nose * 0.5), b.c, rotation=(0, 180, 0)))
    b.grille(w * 0.62, 0.85, top + 0.36, f + 0.01, CHROME, bars=7, bar_colour="#9aa1a9ff")
    b.headlights(top + 0.3, f - 0.05, x=w * 0.46, round_=False, size=0.16)
    for x in (-(w / 2 - 0.2), w / 2 - 0.2):
        b.add(P.box((0.5, 0.1, nose * 0.7), (x, d["wheel_y"] + d["front_r"] + 0.1, d["front_z"]), CHROME))
    cz0, cz1 = z0 - 0.9, f - nose
    hh = ch + 0.7
    b.add(P.box((w, hh, cz1 - cz0), (0, top + hh / 2, (cz0 + cz1) / 2), b.c))
    b.add(P.box((w * 0.86, hh * 0.28, 0.04), (0, top + hh * 0.66, cz1 + 0.01), GLASS))
    b.window_band(w * 0.5, top + hh * 0.48, top + hh * 0.8, cz1 - 0.9, cz1 - 0.08)
    b.add(P.wedge((w * 0.92, 0.5, (cz1 - cz0) * 0.6), (0, top + hh + 0.25, cz0 + (cz1 - cz0) * 0.45), b.c,
                  rotation=(0, 180, 0)))
    for x in (-(w / 2 + 0.1), w / 2 + 0.1):
        b.add(P.cylinder(0.14, hh + 0.9, (x, top + (hh + 0.9) / 2 - 0.1, cz0 + 0.2), CHROME, 8))
    b.add(P.box((w + 0.1, 0.28, 0.24), (0, top - 0.08, f + 0.1), CHROME))
    b.both([P.cylinder(0.5, 0.9, (w / 2 - 0.05, top - 0.05, cz0 + 0.7), CHROME, 10, rotation=(90, 0, 0))])  # tanks
    b.fenders(CHROME, h=0.05, over=0.05, front=False, width=0.42)
    b.deck(DECK_STEEL)
    b.bed_walls(P.shade(b.c, 0.75), slats=True)
    b.rear_bumper()
    b.mirrors(top + hh * 0.55, cz1 - 0.05, x=w / 2 + 0.25, colour=CHROME)
    b.tandem(d["rear_r"], d["rear_z"] + d["rear_r"] * 2.15)


def mining_dump(b):
    d = b.d
    top, f, w, ch = d["top"], d["front"], d["w"], d["cab_h"]
    z0 = d["cab_z0"]
    b.chassis(FRAME, y=0.05, h=0.5)
    # The dump body: thick sloping walls whose front shelf reaches over the cab.
    body_top = top + d["side_height"] + 0.55
    z_a, z_b = -d["length"] / 2, d["bed_z1"]
    for x in (-(w / 2 - 0.05), w / 2 - 0.05):
        b.add(P.box((0.12, body_top - top, z_b - z_a), (x, (top + body_top) / 2, (z_a + z_b) / 2), b.c))
        for k in range(3):
            z = z_a + (z_b - z_a) * (0.2 + 0.3 * k)
            b.add(P.box((0.1, body_top - top, 0.16), (x * 1.04, (top + body_top) / 2, z), P.shade(b.c, 0.8)))
    b.add(P.box((w, body_top - top + 0.2, 0.14), (0, (top + body_top + 0.2) / 2, z_b + 0.07), b.c))
    canopy_y = top + ch + 0.3
    b.add(P.box((w + 0.1, 0.12, f - z_b + 0.2), (0, canopy_y, (f + z_b) / 2 + 0.1), b.c))
    b.add(P.wedge((w, canopy_y - body_top - 0.06 + 0.4, 0.6), (0, (canopy_y + body_top) / 2, z_b + 0.3), b.c))
    # The cab on its deck at the left, a radiator box at the right, rails and a ladder.
    b.add(P.box((w, 0.12, f - z_b), (0, top + 0.35, (f + z_b) / 2), FRAME))
    cw = w * 0.42
    b.add(P.box((cw, ch - 0.3, (f - z_b) * 0.7), (-w / 2 + cw / 2 + 0.05, top + 0.41 + (ch - 0.3) / 2, (f + z_b) / 2), "#f2efe6ff"))
    b.add(P.box((cw * 0.94, (ch - 0.3) * 0.5, 0.04), (-w / 2 + cw / 2 + 0.05, top + 0.41 + (ch - 0.3) * 0.68, f - (f - z_b) * 0.15 + 0.02), GLASS))
    b.add(P.box((0.03, (ch - 0.3) * 0.45, (f - z_b) * 0.55), (-w / 2 + 0.035, top + 0.41 + (ch - 0.3) * 0.66, (f + z_b) / 2 + 0.05), GLASS))
    b.add(P.box((w * 0.4, 0.75, 0.5), (w * 0.22, top + 0.78, f - 0.3), b.c))
    b.grille(w * 0.5, 0.55, top + 0.1, f + 0.01, "#30343aff", bars=6)
    for x in (-w * 0.5, w * 0.5):
        b.add(P.box((0.04, 0.5, f - z_b), (x * 0.98, top + 0.65, (f + z_b) / 2), AMBER))
    b.add(P.box((w * 0.9, 0.04, 0.04), (0, top + 0.9, f + 0.02), AMBER))
    for k in range(5):
        b.add(P.box((0.35, 0.03, 0.06), (w / 2 - 0.25, top - 0.3 + k * 0.14, f + 0.04), FRAME))
    b.headlights(top + 0.52, f + 0.02, x=w * 0.1, round_=False, size=0.16)
    b.fenders(b.c, h=0.1, over=0.08, width=0.6, flare=0.04)
    b.deck(DECK_STEEL)
    b.bed_walls(b.c)
    b.rear_bumper(FRAME)


LOOKS = {
    "small_pickup": small_pickup,
    "van": van,
    "tractor": tractor,
    "jeep": jeep,
    "utility_4x4": utility_4x4,
    "wide_offroader": wide_offroader,
    "luxury_pickup": luxury_pickup,
    "wedge_pickup": wedge_pickup,
    "cab_over": cab_over,
    "light_van_truck": light_van_truck,
    "heavy_cab_over": lambda b: cab_over(b, heavy=True),
    "classic_truck": classic_truck,
    "futuristic_truck": futuristic_truck,
    "highway_tractor": highway_tractor,
    "mining_dump": mining_dump,
}

# Which looks have knobbly tyres.
OFF_ROAD = {"tractor", "jeep", "utility_4x4", "wide_offroader", "mining_dump", "van"}


def body_parts(look, layout, colour, trim):
    """The body's parts (and its shadow) for the layout of the physical truck."""
    if look not in LOOKS:
        raise SystemExit("data/trucks.json: no truck look %r (one of %s)" % (look, ", ".join(LOOKS)))
    b = Body(layout, colour, trim)
    LOOKS[look](b)
    b.shadow()
    return b.parts


def wheel_look(look, radius, trim):
    rim = CHROME if look not in ("tractor", "mining_dump", "utility_4x4") else trim
    return wheel_parts(radius, look in OFF_ROAD, rim=rim, width=0.36 if radius < 0.7 else 0.5)
