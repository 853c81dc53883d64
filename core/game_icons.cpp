/*
 * Paints the game's pictures as vector shapes in a 100 by 100 design square, with y growing
 * downwards, and hands them to the engine as named icon painters. Registration first drops the
 * names of the previous run, then adds materials, trucks, houses, VIP plots and interface icons.
 * Materials come from recipes that name a built-in painter or list shapes, while vehicles and
 * houses are projected from their 3D model files. Reading happens during registration and appends
 * what it cannot use to one shared problem list. Painting happens later, possibly on a worker, so
 * a painter made from data owns a copy of that data and never touches the list.
 */
#include "core/game_icons.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <mutex>

#include "core/content.h"
#include "engine/platform/log.h"
#include "engine/render/mesh.h"
#include "engine/render/scene_views.h"
#include "engine/render/sprite_atlas.h"
#include "engine/render/vector_canvas.h"
#include "engine/scene/json.h"
#include "engine/scene/loader.h"
#include "engine/scene/types.h"

namespace hv {

namespace {

using eng::Contour;
using eng::Json;
using eng::Paint;
using V = glm::vec2;
using C = eng::VectorCanvas;

// Splits a 0xRRGGBB number into channels from 0 to 1. For 0x262630 the bytes are 38, 38 and 48,
// which gives about 0.149, 0.149 and 0.188.
glm::vec4 rgb(uint32_t hex, float a = 1.0f) {
  return {((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f, a};
}

const glm::vec4 kInk = rgb(0x262630);
const glm::vec4 kWhite = rgb(0xffffff);
// How far an ink copy is grown beyond the coloured shape painted over it. A stroke needs twice
// this added to its width, because the ink must show on both sides.
constexpr float kOutline = 2.5f;  // design units

// An irregular lump (coal, rock) around `c`.
Contour lump(V c, float r, int seed) {
  // The shape depends on nothing but the arguments, so a caller can build it once for the ink and
  // again for the fill and the two match exactly.
  Contour pts;
  // Eight points 45 degrees apart, the whole ring turned by 0.7 radians per seed. The product of
  // sines lies between -1 and 1, so each radius stays between 0.56 r and r before the height is
  // squashed to 85 percent.
  for (int k = 0; k < 8; ++k) {
    float a = glm::two_pi<float>() * k / 8.0f + seed * 0.7f;
    float rr =
        r * (0.78f + 0.22f * std::sin(seed * 12.9898f + k * 78.233f) * std::sin(k * 3.1f + seed));
    pts.push_back(c + rr * V(std::cos(a), std::sin(a) * 0.85f));
  }
  return pts;
}

// --- materials -----------------------------------------------------------------

void paint_wood(C& c) {
  // The planks sit at y 26, 43 and 60, each 15 high with a gap of 2. The first and third span x 10
  // to 82 and the middle one 18 to 90, so the ends are staggered while the length stays 72.
  for (int i = 0; i < 3; ++i) {
    float y = 26 + i * 17.0f, x0 = 10 + (i % 2) * 8.0f, x1 = 90 - ((i + 1) % 2) * 8.0f;
    c.round_rect({x0, y}, {x1, y + 15}, 3, kInk, kOutline);
    c.round_rect({x0, y}, {x1, y + 15}, 3, Paint(rgb(0xe3ad6e), rgb(0xb3793c)));
    c.line({x0 + 7, y + 5}, {x0 + 30, y + 5}, 1.6f, rgb(0x8a5a2b));
    c.line({x0 + 38, y + 10}, {x1 - 9, y + 10}, 1.6f, rgb(0x8a5a2b));
    c.ellipse({x1 - 6, y + 7.5f}, {3.5f, 5}, rgb(0xf0c994));
  }
}

void paint_coal(C& c) {
  struct L {
    V c;
    float r;
    int s;
  } lumps[] = {{{30, 66}, 17, 1}, {{70, 68}, 18, 2}, {{50, 44}, 20, 3}, {{50, 74}, 15, 4}};
  // Each lump gets its ink and its fill before the next one starts, so a later lump lies in front
  // with its own outline across the earlier ones. Array order is therefore depth order.
  for (const L& l : lumps) {
    c.shape({lump(l.c, l.r, l.s)}, kInk, kOutline);
    c.shape({lump(l.c, l.r, l.s)}, Paint(rgb(0x55555e), rgb(0x1b1b20)));
    c.ellipse(l.c + V(-l.r * 0.3f, -l.r * 0.35f), {l.r * 0.3f, l.r * 0.15f}, rgb(0x8a8a96));
  }
}

void ingot(C& c, V o) {
  // Front trapezoid and the top face, as a cast ingot seen from the front.
  c.polygon({o + V(-22, 10), o + V(22, 10), o + V(16, -6), o + V(-16, -6)}, kInk, kOutline);
  // Both ink shapes come before both fills. The ink of the top face spreads down over the front,
  // and the front's fill has to cover it again.
  c.polygon({o + V(-16, -6), o + V(16, -6), o + V(11, -12), o + V(-11, -12)}, kInk, kOutline);
  c.polygon({o + V(-22, 10), o + V(22, 10), o + V(16, -6), o + V(-16, -6)},
            Paint(rgb(0x9aa6b4), rgb(0x5d6a7a)));
  c.polygon({o + V(-16, -6), o + V(16, -6), o + V(11, -12), o + V(-11, -12)}, rgb(0xd3dbe4));
}

void paint_iron(C& c) {
  ingot(c, {28, 74});
  ingot(c, {72, 74});
  // Painted last so that it rests on the other two: its base is at y 60 and their tops are at y
  // 62, so the outlines overlap and leave no gap.
  ingot(c, {50, 50});
}

void paint_clay(C& c) {
  // The lump is a union of four shapes. Painting the whole union in grown ink and then again in
  // colour leaves one outline round the outside and no ink where the shapes overlap.
  auto blob = [&](const Paint& p, float g) {
    c.circle({34, 62}, 18, p, g);
    c.circle({58, 52}, 23, p, g);
    c.circle({72, 68}, 14, p, g);
    c.round_rect({16, 62}, {86, 84}, 6, p, g);
  };
  blob(kInk, kOutline);
  blob(Paint(rgb(0xd07a3a), rgb(0x8e4a1c)), 0);
  c.ellipse({52, 40}, {9, 4}, rgb(0xeaa070));
  c.ellipse({30, 55}, {5, 2.5f}, rgb(0xeaa070));
}

void paint_rock(C& c) {
  Contour boulder{{12, 78}, {18, 48}, {38, 26}, {64, 26}, {86, 46}, {90, 78}};
  c.shape({boulder}, kInk, kOutline);
  c.shape({boulder}, Paint(rgb(0xb9bcc2), rgb(0x6c7078)));
  c.polygon({{38, 26}, {64, 26}, {52, 50}}, rgb(0xd8dbe0));
  c.polyline({{18, 48}, {52, 50}, {86, 46}}, 2, rgb(0x4b4e55));
  c.polyline({{52, 50}, {58, 78}}, 2, rgb(0x4b4e55));
}

void paint_brick(C& c) {
  // Left and right ends of the bricks, row by row. The middle row is shifted so that its joints do
  // not line up with those above and below; rows with fewer than five bricks are filled up with
  // {0, 0}.
  const float rows[3][5][2] = {{{8, 34}, {36, 64}, {66, 92}, {0, 0}, {0, 0}},
                               {{8, 20}, {22, 50}, {52, 78}, {80, 92}, {0, 0}},
                               {{8, 34}, {36, 64}, {66, 92}, {0, 0}, {0, 0}}};
  for (int r = 0; r < 3; ++r) {
    float y = 26 + r * 17.0f;
    for (const auto& b : rows[r]) {
      // Skips the {0, 0} fillers, which would otherwise leave a grown speck of ink at the left
      // edge.
      if (b[1] <= b[0]) continue;
      c.rect({b[0], y}, {b[1], y + 15}, kInk, 1.5f);
      c.rect({b[0], y}, {b[1], y + 15}, Paint(rgb(0xd9573b), rgb(0x9c2f1d)));
      c.line({b[0] + 3, y + 3}, {b[1] - 3, y + 3}, 1.5f, rgb(0xef8a6c));
    }
  }
}

void paint_iron_beam(C& c) {
  // The beam's run into the distance: a point of the front profile plus this offset, 48 right and
  // 34 up, is the matching point at the far end.
  const V d(48, -34);
  auto q = [&](V a, V b, V cc, V dd, const Paint& p) { c.polygon({a, b, cc, dd}, p); };
  const glm::vec4 side = rgb(0x6d8299), top = rgb(0xa9bdd2), front = rgb(0x4a5a6e);
  // Outline of the whole silhouette first, then faces back to front.
  std::vector<Contour> all = {{{10, 56}, {40, 56}, V(40, 56) + d, V(10, 56) + d},
                              {{40, 56}, {40, 62}, V(40, 62) + d, V(40, 56) + d},
                              {{28, 84}, {40, 84}, V(40, 84) + d, V(28, 84) + d},
                              {{40, 84}, {40, 90}, V(40, 90) + d, V(40, 84) + d},
                              {{28, 62}, {28, 84}, V(28, 84) + d, V(28, 62) + d}};
  for (const Contour& k : all) c.shape({k}, kInk, kOutline);
  c.polygon({{10, 56},
             {40, 56},
             {40, 62},
             {28, 62},
             {28, 84},
             {40, 84},
             {40, 90},
             {10, 90},
             {10, 84},
             {22, 84},
             {22, 62},
             {10, 62}},
            kInk, kOutline);
  q({28, 62}, {28, 84}, V(28, 84) + d, V(28, 62) + d, side);
  q({28, 84}, {40, 84}, V(40, 84) + d, V(28, 84) + d, top);
  q({40, 84}, {40, 90}, V(40, 90) + d, V(40, 84) + d, side);
  q({10, 56}, {40, 56}, V(40, 56) + d, V(10, 56) + d, top);
  q({40, 56}, {40, 62}, V(40, 62) + d, V(40, 56) + d, side);
  c.polygon({{10, 56},
             {40, 56},
             {40, 62},
             {28, 62},
             {28, 84},
             {40, 84},
             {40, 90},
             {10, 90},
             {10, 84},
             {22, 84},
             {22, 62},
             {10, 62}},
            front);
}

void paint_cement(C& c) {
  Contour sack{{24, 20}, {36, 26}, {64, 26}, {76, 20}, {80, 84}, {72, 90}, {28, 90}, {20, 84}};
  c.shape({sack}, kInk, kOutline);
  c.shape({sack}, Paint(rgb(0xe4dccb), rgb(0xb3a890)));
  c.rect({21, 48}, {79, 66}, rgb(0x6f7782));
  c.circle({50, 57}, 6, rgb(0xe4dccb));
  c.line({36, 26}, {64, 26}, 2, rgb(0x8c826c));
}

void paint_piles(C& c) {
  // The tops differ, but the shoulders at y 74 and the tips at y 90 are shared, so the piles look
  // driven to one depth.
  const float xs[3] = {26, 50, 74}, tops[3] = {22, 12, 26};
  for (int i = 0; i < 3; ++i) {
    float x = xs[i], t = tops[i];
    c.polygon({{x - 9, t}, {x + 9, t}, {x + 9, 74}, {x, 90}, {x - 9, 74}}, kInk, kOutline);
    c.polygon({{x - 9, t}, {x + 9, t}, {x + 9, 74}, {x, 90}, {x - 9, 74}},
              Paint(rgb(0xc4c4c4), rgb(0x7b7b7b)));
    c.rect({x - 9, t + 6}, {x + 9, t + 10}, rgb(0x5e5e5e));
    c.line({x - 4, t + 14}, {x - 4, 70}, 2, rgb(0xe2e2e2));
  }
}

void paint_cinder_block(C& c) {
  Contour front{{12, 44}, {72, 44}, {72, 86}, {12, 86}};
  Contour top{{12, 44}, {72, 44}, {88, 28}, {28, 28}};
  Contour side{{72, 44}, {88, 28}, {88, 70}, {72, 86}};
  // The ink of the three faces goes down before their fills, so the shared edges are covered by
  // colour and the dark line stays on the outside.
  for (const Contour* k : {&front, &top, &side}) c.shape({*k}, kInk, kOutline);
  c.shape({front}, Paint(rgb(0x9ea3a8), rgb(0x7b8086)));
  c.shape({top}, rgb(0xc8ccd0));
  c.shape({side}, rgb(0x6a6f75));
  // The two openings slant by (8, -8), the same direction as the top face's (16, -16), which keeps
  // them in the block's perspective.
  c.polygon({{22, 40}, {40, 40}, {48, 32}, {30, 32}}, rgb(0x3b3f44));
  c.polygon({{48, 40}, {66, 40}, {74, 32}, {56, 32}}, rgb(0x3b3f44));
  c.line({12, 65}, {72, 65}, 1.5f, rgb(0x6a6f75));
}

void paint_furniture(C& c) {
  // One routine for both passes: with ink set, the parts are painted dark and grown; without it,
  // in their own colours at true size. Sharing the coordinates keeps the outline in step with the
  // sofa.
  auto sofa = [&](bool ink) {
    float g = ink ? kOutline : 0;
    Paint back = ink ? Paint(kInk) : Paint(rgb(0x3cb4a8), rgb(0x27867c));
    Paint seat = ink ? Paint(kInk) : Paint(rgb(0x49c8bb), rgb(0x2e978c));
    Paint arm = ink ? Paint(kInk) : Paint(rgb(0x2f9f94), rgb(0x1f766d));
    Paint leg = ink ? Paint(kInk) : Paint(rgb(0x6b4a2b));
    c.rect({18, 74}, {24, 86}, leg, g);
    c.rect({76, 74}, {82, 86}, leg, g);
    c.round_rect({16, 28}, {84, 62}, 9, back, g);
    c.round_rect({14, 56}, {86, 76}, 6, seat, g);
    c.round_rect({6, 44}, {22, 78}, 7, arm, g);
    c.round_rect({78, 44}, {94, 78}, 7, arm, g);
  };
  sofa(true);
  sofa(false);
  c.line({50, 34}, {50, 56}, 2, rgb(0x1f766d));
}

void paint_marble(C& c) {
  // The second slab is the first moved up by 20. A slab is 12 thick, so 8 units of the lower one's
  // top stay visible between the front edges, and the upper slab must be painted second to lie
  // over it.
  for (int s = 0; s < 2; ++s) {
    float o = s * -20.0f;
    Contour top{{8, 64 + o}, {68, 64 + o}, {92, 42 + o}, {32, 42 + o}};
    Contour front{{8, 64 + o}, {68, 64 + o}, {68, 76 + o}, {8, 76 + o}};
    Contour side{{68, 64 + o}, {92, 42 + o}, {92, 54 + o}, {68, 76 + o}};
    for (const Contour* k : {&top, &front, &side}) c.shape({*k}, kInk, kOutline);
    c.shape({top}, Paint(rgb(0xfbf7f8), rgb(0xe6dde1)));
    c.shape({front}, rgb(0xcfc4c9));
    c.shape({side}, rgb(0xb5a9af));
    c.polyline({{26, 60 + o}, {40, 52 + o}, {52, 56 + o}, {70, 46 + o}}, 1.6f, rgb(0x8e8590));
    c.polyline({{44, 62 + o}, {56, 58 + o}, {62, 60 + o}}, 1.2f, rgb(0xa69ca6));
  }
}

void paint_electrik(C& c) {
  c.round_rect({20, 12}, {80, 90}, 7, kInk, kOutline);
  c.round_rect({20, 12}, {80, 90}, 7, Paint(rgb(0xffffff), rgb(0xd5dbe3)));
  c.line({20, 28}, {80, 28}, 2, rgb(0x9aa3ae));
  c.circle({30, 20}, 4, rgb(0x3a86d6));
  c.rect({44, 17}, {70, 23}, rgb(0x4a5260));
  c.circle({50, 59}, 22, kInk);
  c.circle({50, 59}, 20, rgb(0xa9b3bf));
  c.circle({50, 59}, 14, Paint(rgb(0x8fd0ff), rgb(0x2f7fcf)));
  c.ellipse({44, 53}, {5, 3}, rgb(0xe8f6ff));
}

void paint_tile(C& c) {
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 3; ++k) {
      // Tiles of 24 on a step of 28 fill the square from 10 to 90 with gaps of 4. Dark ones are
      // those where row plus column is even, five of the nine.
      V a(10 + k * 28.0f, 10 + r * 28.0f);
      c.round_rect(a, a + V(24, 24), 3, kInk, 1.8f);
      bool dark = (r + k) % 2 == 0;
      c.round_rect(
          a, a + V(24, 24), 3,
          dark ? Paint(rgb(0x4d8fe6), rgb(0x2c63b8)) : Paint(rgb(0xf4f8fd), rgb(0xcfdff3)));
      c.line(a + V(4, 4), a + V(12, 4), 1.5f, rgb(0xffffff, 0.8f));
    }
}

void paint_roof_tiles(C& c) {
  // Rows go from top to bottom because discs of radius 11 on a step of 16 overlap, and the lower
  // row has to lie over the one above.
  for (int r = 0; r < 4; ++r) {
    float y = 22 + r * 16.0f;
    for (int k = -1; k < 5; ++k) {
      float x = 14 + k * 20.0f + (r % 2) * 10.0f;
      // Drops discs centred too near the sides. An even row keeps x 14, 34, 54 and 74; an odd row,
      // shifted by 10, keeps 24, 44, 64 and 84.
      if (x < 8 || x > 92) continue;
      c.circle({x, y}, 11, kInk, 1.8f);
      c.circle({x, y}, 11, Paint(rgb(0xe0703f), rgb(0xa8401c)));
      c.arc({x, y}, 7, 1.6f, 200, 340, rgb(0xf29a6e));
    }
  }
}

void paint_paint(C& c) {
  // With y pointing down, 180 to 360 degrees is the upper half of the circle, so this is a handle
  // above the rim. The ink stroke is 3 + 2 * 2.5 = 8 wide, which leaves 2.5 on either side of the
  // metal.
  c.arc({50, 40}, 26, 3 + 2 * kOutline, 180, 360, kInk);
  c.arc({50, 40}, 26, 3, 180, 360, rgb(0x8d96a3));
  c.polygon({{24, 40}, {76, 40}, {70, 88}, {30, 88}}, kInk, kOutline);
  c.polygon({{24, 40}, {76, 40}, {70, 88}, {30, 88}}, Paint(rgb(0xdfe4ea), rgb(0x9aa3af)));
  c.ellipse({50, 40}, {26, 7}, kInk, 1.5f);
  c.ellipse({50, 40}, {26, 7}, rgb(0x2f7fe0));
  // A drip over the rim: the stroke starts inside the paint's ellipse so that the two blues join,
  // and the circle rounds its lower end.
  c.line({38, 42}, {38, 60}, 7, rgb(0x2f7fe0));
  c.circle({38, 61}, 4.5f, rgb(0x2f7fe0));
  c.rect({34, 68}, {66, 78}, rgb(0x2f7fe0));
}

// --- interface icons -----------------------------------------------------------

void paint_coin(C& c) {
  // No growth is asked for here; the ink rim is the 2 units by which this disc exceeds the next
  // one.
  c.circle({50, 50}, 42, kInk, 0);
  c.circle({50, 50}, 40, Paint(rgb(0xffe066), rgb(0xe09a00)));
  c.circle({50, 50}, 31, rgb(0xc98400));
  c.circle({50, 50}, 28, Paint(rgb(0xffd84a), rgb(0xf0aa10)));
  // The glyph can come back without contours, and then a five-pointed star takes its place so that
  // the coin is not left blank.
  auto dollar = eng::glyph_contours('$', {50, 50}, 40);
  if (!dollar.empty()) {
    c.shape(dollar, rgb(0xa86c00));
  } else {
    c.polygon({{50, 28},
               {56, 44},
               {72, 44},
               {59, 54},
               {64, 70},
               {50, 60},
               {36, 70},
               {41, 54},
               {28, 44},
               {44, 44}},
              rgb(0xa86c00));
  }
}

void paint_ruby(C& c) {
  Contour gem{{30, 20}, {70, 20}, {90, 42}, {50, 88}, {10, 42}};
  c.shape({gem}, kInk, kOutline);
  c.shape({gem}, Paint(rgb(0xff6b7e), rgb(0xa80d2a)));
  c.polygon({{38, 20}, {62, 20}, {70, 42}, {30, 42}}, rgb(0xff9aa8));
  c.polyline({{10, 42}, {90, 42}}, 1.6f, rgb(0x8a0a22));
  c.polyline({{30, 42}, {50, 88}, {70, 42}}, 1.6f, rgb(0x8a0a22));
  c.polygon({{40, 24}, {48, 24}, {42, 36}}, rgb(0xffffff, 0.85f));
}

void paint_lock(C& c) {
  // The shackle is painted before the body. Its legs reach down to y 54 and the body starts at y
  // 50, so the body hides their ends.
  c.arc({50, 44}, 18, 9 + 2 * kOutline, 180, 360, kInk);
  c.line({32, 44}, {32, 54}, 9 + 2 * kOutline, kInk);
  c.line({68, 44}, {68, 54}, 9 + 2 * kOutline, kInk);
  c.arc({50, 44}, 18, 9, 180, 360, Paint(rgb(0xdfe4ea), rgb(0x9aa3af)));
  c.line({32, 44}, {32, 54}, 9, rgb(0xb8c0ca));
  c.line({68, 44}, {68, 54}, 9, rgb(0xb8c0ca));
  c.round_rect({20, 50}, {80, 90}, 8, kInk, kOutline);
  c.round_rect({20, 50}, {80, 90}, 8, Paint(rgb(0xffd54f), rgb(0xd89a00)));
  c.circle({50, 65}, 6.5f, rgb(0x3a2a10));
  c.polygon({{46, 67}, {54, 67}, {56, 81}, {44, 81}}, rgb(0x3a2a10));
}

void paint_hand(C& c) {
  auto hand = [&](const Paint& skin, float g) {
    c.round_rect({42, 6}, {57, 58}, 7.5f, skin, g);
    c.round_rect({55, 42}, {68, 64}, 6.5f, skin, g);
    c.round_rect({65, 46}, {78, 68}, 6.5f, skin, g);
    // The thumb is a slanted stroke, and the line call takes no growth. In the ink pass the next
    // line repeats it 13 + 2 * 3 = 19 wide, which gives the thumb the same 3 unit edge as the
    // grown rectangles.
    c.line({38, 64}, {24, 48}, 13, skin);
    if (g > 0) c.line({38, 64}, {24, 48}, 13 + 2 * g, skin);
    c.round_rect({30, 44}, {78, 88}, 12, skin, g);
  };
  // Ink for the whole hand first, then skin over it, so the fingers and palm merge into one
  // silhouette. The short strokes that follow put the gaps between the fingers back.
  hand(kInk, 3);
  hand(Paint(rgb(0xffd7ad), rgb(0xf0aa78)), 0);
  c.line({57, 46}, {57, 60}, 1.6f, rgb(0xc07a4a));
  c.line({67, 50}, {67, 64}, 1.6f, rgb(0xc07a4a));
  c.rect({34, 86}, {74, 97}, kInk, 2);
  c.rect({34, 86}, {74, 97}, rgb(0x3d7dd8));
}

void paint_phone(C& c) {
  c.round_rect({28, 6}, {72, 94}, 9, kInk, kOutline);
  c.round_rect({28, 6}, {72, 94}, 9, rgb(0x30343e));
  c.rect({32, 16}, {68, 80}, Paint(rgb(0x7fd3ff), rgb(0x2f6fd0)));
  c.circle({50, 87}, 3.5f, rgb(0x8a919c));
  c.line({44, 11}, {56, 11}, 2, rgb(0x8a919c));
  c.polygon({{34, 18}, {48, 18}, {34, 40}}, rgb(0xffffff, 0.35f));
}

void paint_check(C& c) {
  c.polyline({{18, 52}, {40, 74}, {82, 28}}, 16 + 2 * 3, kInk);
  c.polyline({{18, 52}, {40, 74}, {82, 28}}, 16, Paint(rgb(0x6ee58a), rgb(0x23a04a)));
}

void paint_plus(C& c) {
  // Both bars are laid down in ink at 24 before either is painted white at 18. Finishing one bar
  // at a time would draw the second bar's ink across the first one's white.
  for (float w : {24.0f, 18.0f}) {
    Paint p = w > 20 ? Paint(kInk) : Paint(kWhite);
    c.line({50, 16}, {50, 84}, w, p);
    c.line({16, 50}, {84, 50}, w, p);
  }
}

void paint_minus(C& c) {
  c.line({16, 50}, {84, 50}, 24, kInk);
  c.line({16, 50}, {84, 50}, 18, kWhite);
}

void paint_dust(C& c) {
  struct P {
    V c;
    float r;
  } puffs[] = {{{34, 62}, 20}, {{56, 48}, 25}, {{72, 64}, 18}, {{50, 72}, 17}, {{24, 74}, 12}};
  // The dark pass covers the whole cloud before the light pass begins, so the edges between puffs
  // stay soft and the rim shows mainly on the outside.
  for (const P& p : puffs) c.circle(p.c, p.r, rgb(0x8a7f6a, 0.55f), 2);
  for (const P& p : puffs) c.circle(p.c, p.r, Paint(rgb(0xf2ece0, 0.95f), rgb(0xc4b79e, 0.95f)));
  c.circle({50, 40}, 7, rgb(0xffffff, 0.8f));
}

void paint_arrow(C& c, bool right) {
  // The arrow is described pointing right; for the left one each x becomes 100 - x, so the tip
  // moves from 88 to 12 and the heights stay.
  auto f = [&](V p) { return right ? p : V(100 - p.x, p.y); };
  Contour a{f({12, 38}), f({52, 38}), f({52, 18}), f({88, 50}),
            f({52, 82}), f({52, 62}), f({12, 62})};
  c.shape({a}, kInk, 3);
  c.shape({a}, Paint(rgb(0xffffff), rgb(0xdfe6ee)));
}

void paint_close(C& c) {
  // Ink at 24 for both diagonals, then white at 17, which leaves 3.5 units of edge without ink
  // across the middle.
  for (float w : {24.0f, 17.0f}) {
    Paint p = w > 20 ? Paint(kInk) : Paint(kWhite);
    c.line({24, 24}, {76, 76}, w, p);
    c.line({76, 24}, {24, 76}, w, p);
  }
}

void paint_gear(C& c) {
  Contour outer, hole;
  const int teeth = 8;
  // Four points a tooth: two on radius 44, then two on radius 32 for the gap. The half step back
  // puts the first pair at about -5.6 and +5.6 degrees, so a tooth is centred on the horizontal
  // axis.
  for (int k = 0; k < teeth * 4; ++k) {
    float a = glm::two_pi<float>() * (k - 0.5f) / (teeth * 4);
    float r = (k % 4 == 0 || k % 4 == 1) ? 44.0f : 32.0f;
    outer.push_back(V(50, 50) + r * V(std::cos(a), std::sin(a)));
  }
  for (int k = 0; k < 24; ++k) {
    float a = glm::two_pi<float>() * k / 24.0f;
    hole.push_back(V(50, 50) + 13.0f * V(std::cos(a), std::sin(a)));
  }
  // Rim and hole go into the same shape call in both passes, so the ink follows the hole as well
  // as the teeth.
  c.shape({outer, hole}, kInk, kOutline);
  c.shape({outer, hole}, Paint(rgb(0xd3d8df), rgb(0x7f8895)));
  c.arc({50, 50}, 22, 2, 200, 320, rgb(0xf4f6f8));
}

void paint_play(C& c) {
  // Both copies are grown, by 10 and by 6, so the triangle comes out larger than its points and
  // the ink edge is the difference of 4.
  c.polygon({{36, 26}, {76, 50}, {36, 74}}, kInk, 10);
  c.polygon({{36, 26}, {76, 50}, {36, 74}}, Paint(rgb(0xffffff), rgb(0xdfe6ee)), 6);
}

void paint_house(C& c) {
  // The chimney comes before the roof, whose slope then covers its foot; it would otherwise stand
  // in front of the roof.
  c.rect({64, 16}, {74, 38}, kInk, kOutline);
  c.rect({64, 16}, {74, 38}, rgb(0x8d5a3b));
  c.rect({18, 44}, {82, 90}, kInk, kOutline);
  c.rect({18, 44}, {82, 90}, Paint(rgb(0xfff2d6), rgb(0xe6cfa2)));
  c.polygon({{8, 48}, {50, 10}, {92, 48}}, kInk, kOutline);
  c.polygon({{8, 48}, {50, 10}, {92, 48}}, Paint(rgb(0xf0624d), rgb(0xb8352a)));
  c.rect({42, 62}, {58, 90}, rgb(0x8d5a3b));
  c.circle({54, 77}, 1.6f, rgb(0xffd54f));
  for (float x : {24.0f, 64.0f}) {
    c.rect({x, 56}, {x + 12, 68}, kInk, 1.5f);
    c.rect({x, 56}, {x + 12, 68}, rgb(0x8fd0ff));
  }
}

void paint_garage(C& c) {
  c.rect({12, 40}, {88, 90}, kInk, kOutline);
  c.rect({12, 40}, {88, 90}, Paint(rgb(0x9aa8bc), rgb(0x6f7f96)));
  c.polygon({{4, 44}, {50, 14}, {96, 44}}, kInk, kOutline);
  c.polygon({{4, 44}, {50, 14}, {96, 44}}, Paint(rgb(0x5b6b84), rgb(0x3c4a60)));
  c.rect({24, 52}, {76, 90}, rgb(0xe9edf2));
  // Door slats at y 58, 65, 72, 79 and 86.
  for (float y = 58; y < 90; y += 7) c.line({24, y}, {76, y}, 1.6f, rgb(0x9aa3ae));
  c.circle({50, 30}, 5, rgb(0xffd54f));
}

void paint_star(C& c) {
  Contour s;
  // Ten points alternate between radius 44 and 19. The start at -90 degrees is straight up, so the
  // first tip is at (50, 10); the centre lies at y 54 because a star reaches less far down than
  // up.
  for (int k = 0; k < 10; ++k) {
    float a = -glm::half_pi<float>() + glm::pi<float>() * k / 5.0f;
    float r = (k % 2 == 0) ? 44.0f : 19.0f;
    s.push_back(V(50, 54) + r * V(std::cos(a), std::sin(a)));
  }
  c.shape({s}, kInk, kOutline);
  c.shape({s}, Paint(rgb(0xffe566), rgb(0xf5a300)));
}

void paint_video(C& c) {
  for (V p : {V(26, 24), V(50, 22)}) {
    c.circle(p, 11, kInk, kOutline);
    c.circle(p, 11, rgb(0x4a5468));
    c.circle(p, 4, rgb(0xb8c0ca));
  }
  // Body and lens are both inked before either is filled. The fills then cover the ink where they
  // meet, and the camera reads as one piece with the reels half hidden behind it.
  c.round_rect({10, 34}, {66, 76}, 8, kInk, kOutline);
  c.polygon({{64, 48}, {92, 32}, {92, 78}, {64, 62}}, kInk, kOutline);
  c.round_rect({10, 34}, {66, 76}, 8, Paint(rgb(0x6f7fa0), rgb(0x46536e)));
  c.polygon({{64, 48}, {92, 32}, {92, 78}, {64, 62}}, rgb(0x394357));
  c.circle({22, 45}, 4.5f, rgb(0xff4b4b));
}

void paint_sound(C& c) {
  c.polygon({{12, 38}, {30, 38}, {54, 16}, {54, 84}, {30, 62}, {12, 62}}, kInk, kOutline);
  c.polygon({{12, 38}, {30, 38}, {54, 16}, {54, 84}, {30, 62}, {12, 62}},
            Paint(rgb(0xffffff), rgb(0xdfe6ee)));
  // Two waves: the sound going out.
  c.arc({54, 50}, 16, 7, -50, 50, kInk);
  // Each wave is an ink arc 7 wide under a white one 4 wide, so 1.5 units of edge remain on both
  // sides.
  c.arc({54, 50}, 16, 4, -50, 50, rgb(0xffffff));
  c.arc({54, 50}, 30, 7, -50, 50, kInk);
  c.arc({54, 50}, 30, 4, -50, 50, rgb(0xffffff));
}

void paint_music(C& c) {
  // Two quavers joined by their beam.
  for (V head : {V(30, 74), V(70, 66)}) {
    c.ellipse(head, {13, 10}, kInk, kOutline);
    c.ellipse(head, {13, 10}, Paint(rgb(0xffffff), rgb(0xdfe6ee)));
  }
  // Stems and beam are inked together and whitened afterwards, which removes the ink where they
  // join. The stems start inside the heads so that the white runs through there too.
  c.line({42, 72}, {42, 24}, 9, kInk);
  c.line({82, 64}, {82, 16}, 9, kInk);
  c.polygon({{38, 22}, {86, 12}, {86, 28}, {38, 38}}, kInk, kOutline);
  c.line({42, 72}, {42, 26}, 5, rgb(0xffffff));
  c.line({82, 64}, {82, 18}, 5, rgb(0xffffff));
  c.polygon({{40, 24}, {84, 15}, {84, 25}, {40, 35}}, rgb(0xffffff));
}

// --- shapes of a recipe ------------------------------------------------------------

struct IconShape {
  // One of the keys that read_shape accepts; paint_shape chooses the canvas call by it.
  std::string kind;
  // Corners, centre or path, depending on the kind. read_shape has checked the count before a
  // shape gets painted.
  std::vector<V> points;
  // Filled in only for the kinds that use them: radius for round_rect, circle and arc, width for
  // line, polyline and arc, from and to for arc. The others stay 0.
  float radius = 0, width = 0, from = 0, to = 0;
  V radii{0, 0};
  Paint paint;
  bool outline = false;
};

// Indexes the points without checking, so it must be given shapes that read_shape accepted. Filled
// kinds pass the growth on, while strokes add it on both sides: width 4 with growth 2.5 is drawn 9
// wide.
void paint_shape(C& c, const IconShape& s, const Paint& p, float grow) {
  const auto& pt = s.points;
  if (s.kind == "rect") c.rect(pt[0], pt[1], p, grow);
  if (s.kind == "round_rect") c.round_rect(pt[0], pt[1], s.radius, p, grow);
  if (s.kind == "circle") c.circle(pt[0], s.radius, p, grow);
  if (s.kind == "ellipse") c.ellipse(pt[0], s.radii, p, grow);
  if (s.kind == "polygon") c.shape({Contour(pt.begin(), pt.end())}, p, grow);
  if (s.kind == "line") c.line(pt[0], pt[1], s.width + 2 * grow, p);
  if (s.kind == "polyline") c.polyline(pt, s.width + 2 * grow, p);
  if (s.kind == "arc") c.arc(pt[0], s.radius, s.width + 2 * grow, s.from, s.to, p);
}

void paint_shapes(C& c, const std::vector<IconShape>& shapes) {
  // A shape is finished, ink and colour, before the next begins, so the order in the recipe is the
  // order from back to front and a later outline crosses earlier shapes.
  for (const IconShape& s : shapes) {
    if (s.outline) paint_shape(c, s, kInk, kOutline);
    paint_shape(c, s, s.paint, 0);
  }
}

// --- reading the recipes -------------------------------------------------------------

std::vector<eng::DataProblem>& problems() {
  // Lives inside the function so that it exists from first use. There is no lock: it is filled
  // while icons are registered, and the painters do not write to it.
  static std::vector<eng::DataProblem> p;
  return p;
}

void problem(const std::string& file, const std::string& row, const std::string& field,
             std::string what) {
  problems().push_back({file, row, "", field, std::move(what)});
}

// Accepts exactly two numbers and leaves the output alone otherwise.
bool read_point(const Json& j, V& out) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
  out = {j[0].get<float>(), j[1].get<float>()};
  return true;
}

bool read_colour(const Json& j, glm::vec4& out) {
  // The codec answers with a complaint text, so an empty answer means the colour was read.
  return j.is_string() && eng::Codec<glm::vec4>::read_colour(j.get<std::string>(), out).empty();
}

// One shape of a recipe; false (and a problem) when it is not one.
bool read_shape(const Json& j, IconShape& s, const std::string& file, const std::string& row,
                const std::string& field) {
  // A positive number is an exact count of points and a negative one a minimum: a rect needs 2, a
  // polygon 3 or more. A count of 1 also means that the value is the point itself and not a list
  // of points.
  static const std::map<std::string, int, std::less<>> kPoints = {
      {"rect", 2},     {"round_rect", 2}, {"circle", 1},    {"ellipse", 1},
      {"polygon", -3}, {"line", 2},       {"polyline", -2}, {"arc", 1}};
  if (!j.is_object()) {
    problem(file, row, field, "a shape is an object");
    return false;
  }
  // The first known key decides the kind, in the map's alphabetical order and not the order in the
  // file. A shape holding both "rect" and "circle" is read as a circle.
  for (const auto& [kind, n] : kPoints) {
    if (!j.contains(kind)) continue;
    s.kind = kind;
    const Json& at = j[kind];
    if (n == 1) {
      V p;
      if (!read_point(at, p)) {
        problem(file, row, field + "." + kind, "expected a point [x, y]");
        return false;
      }
      s.points = {p};
    } else {
      if (!at.is_array()) {
        problem(file, row, field + "." + kind, "expected a list of points");
        return false;
      }
      for (const Json& q : at) {
        V p;
        if (!read_point(q, p)) {
          problem(file, row, field + "." + kind, "expected points [x, y]");
          return false;
        }
        s.points.push_back(p);
      }
      // A polygon with two points has n = -3 and fails because 2 < 3; a line with three fails
      // because 3 is not 2. This check is what lets paint_shape index freely.
      if ((n > 0 && s.points.size() != static_cast<size_t>(n)) ||
          (n < 0 && s.points.size() < static_cast<size_t>(-n))) {
        problem(file, row, field + "." + kind, "wrong number of points");
        return false;
      }
    }
    // Reads one number into its field. An absent key counts as a problem only when it is needed,
    // and in that case the field keeps its default.
    auto number = [&](const char* key, float& out, bool needed) {
      if (!j.contains(key)) {
        if (needed) problem(file, row, field + "." + key, "missing");
        return !needed;
      }
      if (!j[key].is_number()) {
        problem(file, row, field + "." + key, "expected a number");
        return false;
      }
      out = j[key].get<float>();
      return true;
    };
    // Reading goes on after a failure, and each check is evaluated before it is combined with the
    // earlier result, so one run can report several problems of a shape.
    bool ok = true;
    if (kind == "round_rect" || kind == "circle" || kind == "arc")
      ok = number("radius", s.radius, true) && ok;
    if (kind == "line" || kind == "polyline" || kind == "arc")
      ok = number("width", s.width, true) && ok;
    if (kind == "arc") ok = number("from", s.from, true) && number("to", s.to, true) && ok;
    if (kind == "ellipse" && !(j.contains("radii") && read_point(j["radii"], s.radii))) {
      problem(file, row, field + ".radii", "expected [rx, ry]");
      ok = false;
    }
    glm::vec4 top, bottom;
    // Two valid colours make a gradient and take precedence. If either is unreadable, a single
    // "colour" is tried before the shape is refused.
    if (j.contains("colours") && j["colours"].is_array() && j["colours"].size() == 2 &&
        read_colour(j["colours"][0], top) && read_colour(j["colours"][1], bottom)) {
      s.paint = Paint(top, bottom);
    } else if (j.contains("colour") && read_colour(j["colour"], top)) {
      s.paint = Paint(top);
    } else {
      problem(file, row, field, "needs a \"colour\" or two \"colours\"");
      ok = false;
    }
    s.outline = j.value("outline", false);
    return ok;
  }
  problem(file, row, field, "not a shape the painter knows");
  return false;
}

const std::map<std::string, std::function<void(C&)>, std::less<>>& material_painters() {
  // The names a recipe may give as its "painter". Renaming a key here leaves recipes that use the
  // old name without an icon and with a problem reported.
  static const std::map<std::string, std::function<void(C&)>, std::less<>> m = {
      {"wood", paint_wood},
      {"coal", paint_coal},
      {"iron", paint_iron},
      {"clay", paint_clay},
      {"rock", paint_rock},
      {"brick", paint_brick},
      {"iron_beam", paint_iron_beam},
      {"cement", paint_cement},
      {"piles", paint_piles},
      {"cinder_block", paint_cinder_block},
      {"furniture", paint_furniture},
      {"marble", paint_marble},
      {"electrik", paint_electrik},
      {"tile", paint_tile},
      {"roof_tiles", paint_roof_tiles},
      {"paint", paint_paint}};
  return m;
}

// The returned rows point into the document that keep holds, so they are valid only while the
// caller keeps it and does not reuse it for another table. A null result adds no problem to this
// list.
const Json* table_rows(const char* file, const char* key, std::shared_ptr<const Json>& keep) {
  keep = eng::data_json(file, nullptr);
  if (!keep || !keep->is_object() || !keep->contains(key) || !(*keep)[key].is_array())
    return nullptr;  // the content tables name that fault
  return &(*keep)[key];
}

// A material's painter from its recipe; an empty one (and a problem) when there is none.
eng::IconPainter material_painter(const Json& row, const std::string& label) {
  const std::string file = "materials.json";
  const Json* icon = row.is_object() && row.contains("icon") ? &row["icon"] : nullptr;
  if (!icon || !icon->is_object()) {
    problem(file, label, "icon", "missing: {\"painter\": ...} or {\"shapes\": [...]}");
    return {};
  }
  // A named painter wins: when the key is present, any "shapes" in the same recipe are not looked
  // at, even if the name is unknown.
  if (icon->contains("painter")) {
    const Json& name = (*icon)["painter"];
    auto it = name.is_string() ? material_painters().find(name.get<std::string>())
                               : material_painters().end();
    if (it == material_painters().end()) {
      problem(file, label, "icon.painter", "no painter of that name");
      return {};
    }
    return it->second;
  }
  if (icon->contains("shapes") && (*icon)["shapes"].is_array() && !(*icon)["shapes"].empty()) {
    std::vector<IconShape> shapes;
    // The list is read to its end even after a bad shape, so the problems of the whole recipe come
    // out together. One bad shape then refuses the whole icon, so no picture is painted with
    // pieces left out.
    bool ok = true;
    for (size_t i = 0; i < (*icon)["shapes"].size(); ++i) {
      IconShape s;
      ok = read_shape((*icon)["shapes"][i], s, file, label,
                      "icon.shapes[" + std::to_string(i) + "]") &&
           ok;
      shapes.push_back(std::move(s));
    }
    if (!ok) return {};
    // The shapes move into the painter, which can then run long after the JSON document has been
    // released.
    return [shapes = std::move(shapes)](C& c) { paint_shapes(c, shapes); };
  }
  problem(file, label, "icon", "needs a \"painter\" or a list of \"shapes\"");
  return {};
}

// --- houses ----------------------------------------------------------------------
// A house's picture is its model: the parts of its model file, turned to show the front
// and one side, seen from above as the town's camera sees it, each face shaded by a sun
// and painted back to front, with one dark outline round the whole.

// Andrew's monotone chain: the convex outline of a face's points, anticlockwise.
Contour convex_hull(std::vector<V> pts) {
  // Both passes below rely on this order, by x and then by y, to walk the outline from one end to
  // the other and back.
  std::sort(pts.begin(), pts.end(),
            [](V a, V b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (pts.size() < 3) return pts;
  // Positive when the path o, a, b turns one way, negative for the other, and zero when the points
  // lie on one line.
  auto cross = [](V o, V a, V b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  Contour h(2 * pts.size());
  size_t k = 0;
  // The first half of the outline. Popping on zero as well drops repeated points and points along
  // an edge: with (0,0), (1,0), (2,0), (2,2) the point (1,0) is popped when (2,0) arrives.
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
    h[k++] = pts[i];
  }
  // The second half, walked backwards. The mark t keeps this pass from popping points that belong
  // to the first half.
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(h[k - 2], h[k - 1], pts[i - 1]) <= 0) --k;
    h[k++] = pts[i - 1];
  }
  // The walk ends on its starting point, so the last entry is a repeat and is cut off. Points that
  // all lie on one line leave just two, so callers must not count on an area.
  h.resize(k - 1);
  return h;
}

struct PaintedFace {
  Contour outline;  // design units
  glm::vec4 colour;
};

struct PaintedPart {
  float depth = 0;    // along the view: larger is farther
  Contour hull;       // round all its faces; empty for a plane
  bool outlined = 0;  // big enough to shape the picture's edge
  std::vector<PaintedFace> faces;
};

// Whether every point of `pts` lies in the convex outline `hull` (either way round).
bool inside_convex(const Contour& hull, const Contour& pts) {
  // Fewer than three points enclose nothing, so planes, which have an empty hull, never count as
  // covering a face.
  if (hull.size() < 3) return false;
  for (V p : pts) {
    // Started afresh for each point: the first edge that gives a clear side sets it, and the rest
    // must agree. In the square from (0,0) to (2,2), the point (3,1) gives +2 for the bottom edge
    // and -2 for the right one, so it is outside.
    int side = 0;
    for (size_t i = 0, j = hull.size() - 1; i < hull.size(); j = i++) {
      V e = hull[i] - hull[j], d = p - hull[j];
      float z = e.x * d.y - e.y * d.x;
      // Anything this close to an edge counts as on it and votes for neither side, so faces that
      // share an edge with the hull still pass.
      int s = z > 1e-5f ? 1 : (z < -1e-5f ? -1 : 0);
      if (s == 0) continue;
      if (side == 0) side = s;
      if (s != side) return false;
    }
  }
  return true;
}

const eng::MeshData& unit_mesh(const eng::ModelPart& p) {
  // Meshes are shared by parts of the same kind, segments and taper. The reference stays valid
  // after the lock is released because a std::map does not move its entries and nothing here
  // removes or alters one.
  static std::map<std::pair<int, std::pair<int, int>>, eng::MeshData> cache;
  static std::mutex guard;  // icons may be painted on a worker
  std::lock_guard lock(guard);
  int kind = static_cast<int>(p.kind);
  // Segments matter only for the round kinds, and the others use 0 so that they share one entry.
  // The upper limit of 24 bounds the number of faces a picture has to paint.
  int seg = (p.kind == eng::PrimitiveKind::cylinder || p.kind == eng::PrimitiveKind::sphere)
                ? std::clamp(p.segments, 3, 24)
                : 0;
  // The taper goes into the key in whole thousandths, so 0.5 and 0.5004 both become 500 and share
  // the mesh built for whichever came first.
  int taper =
      p.kind == eng::PrimitiveKind::cylinder ? static_cast<int>(std::lround(p.taper * 1000)) : 0;
  auto key = std::make_pair(kind, std::make_pair(seg, taper));
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  eng::MeshData m;
  switch (p.kind) {
    case eng::PrimitiveKind::cylinder:
      m = eng::make_cylinder(seg, p.taper);
      break;
    case eng::PrimitiveKind::sphere:
      m = eng::make_sphere(seg);
      break;
    case eng::PrimitiveKind::wedge:
      m = eng::make_wedge();
      break;
    case eng::PrimitiveKind::plane:
      m = eng::make_plane();
      break;
    default:
      m = eng::make_box();
      break;
  }
  return cache.emplace(key, std::move(m)).first->second;
}

// Where a picture is seen from: a turn of the model about y, then a look down.
struct PictureView {
  float turn_deg;
  float pitch_deg;
  bool centred;    // in the middle of the icon; else standing on its lower edge
  float margin;    // design units
  float min_face;  // faces smaller than this (square design units) are not painted
};
// A house as the town's camera sees it, its front and one side.
constexpr PictureView kHouseView{215.0f, 40.0f, false, 7.0f, 0.4f};
// A truck from its right side, its front to the right and a little towards the eye; long
// and low, it fills the width of a strip button, in the middle of it.
constexpr PictureView kTruckView{112.0f, 14.0f, true, 3.0f, 8.0f};

// Projects each part's visible faces to the picture plane, fits the result into the icon, then
// paints from far to near. Until place applies the scale, the outlines are in model units, so
// sizes compared with design units go through area first.
void paint_model(C& c, const eng::ModelRecipe& r, PictureView view) {
  const glm::mat4 turn =
      glm::rotate(glm::mat4(1.0f), glm::radians(view.turn_deg), glm::vec3(0, 1, 0));
  const float pitch = glm::radians(view.pitch_deg);
  // At a pitch of 40 degrees this is about (0, 0.77, 0.64) and the view direction about (0, -0.64,
  // 0.77). The two are perpendicular, and screen right is simply world x. There is no perspective,
  // so distance does not change size.
  const glm::vec3 up(0, std::cos(pitch), std::sin(pitch));  // screen up, in the world
  const glm::vec3 ahead(0, -std::sin(pitch), std::cos(pitch));
  const glm::vec3 to_sun = glm::normalize(glm::vec3(-0.45f, 0.8f, -0.4f));
  std::vector<PaintedPart> parts;
  // Starts inside out, so the first projected point sets both corners.
  V lo(1e30f), hi(-1e30f);
  for (const eng::ModelPart& p : r.parts) {
    // These kinds have no mesh in unit_mesh and would come out as boxes there; one flat shadow for
    // the whole model is painted further down instead.
    if (p.kind == eng::PrimitiveKind::blob || p.kind == eng::PrimitiveKind::blob_rect) continue;
    const glm::mat4 m = turn * p.local;
    const eng::MeshData& mesh = unit_mesh(p);
    PaintedPart out;
    // The depth of the part's origin stands for the whole part, so a part is sorted as one piece
    // and not face by face.
    out.depth = glm::dot(glm::vec3(m * glm::vec4(0, 0, 0, 1)), ahead);

    // The faces turned towards the eye, gathered by their plane.
    std::vector<std::pair<glm::vec3, std::vector<V>>> planes;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
      glm::vec3 w[3];
      for (int k = 0; k < 3; ++k)
        w[k] = glm::vec3(m * glm::vec4(mesh.vertices[mesh.indices[i + k]].position, 1.0f));
      glm::vec3 n = glm::cross(w[1] - w[0], w[2] - w[0]);
      // A triangle without area has no normal, and normalising it would divide by zero.
      if (glm::length(n) < 1e-9f) continue;
      n = glm::normalize(n);
      // A face turned to the eye has a normal against the view direction. The small margin also
      // drops faces seen almost edge-on, within about one degree, which would be slivers.
      if (glm::dot(n, ahead) > -0.02f) continue;  // faces away
      // Triangles are grouped by direction alone, within about 2.6 degrees. That suits convex
      // solids, where one direction means one face: the two triangles of a box side give six
      // points, which the hull reduces to four.
      auto same = std::find_if(planes.begin(), planes.end(),
                               [&](const auto& q) { return glm::dot(q.first, n) > 0.999f; });
      if (same == planes.end()) {
        planes.push_back({n, {}});
        same = planes.end() - 1;
      }
      // Projects the corner: x as it is, and the height along the screen's up direction negated
      // because y grows downwards in the icon.
      for (const glm::vec3& v : w) same->second.push_back(V(v.x, -glm::dot(v, up)));
    }
    for (auto& [n, pts] : planes) {
      // The normal is already turned with the model, so the light stays fixed to the picture
      // whichever way the model faces. A level top gets about 0.6 + 0.1 + 0.45 * 0.8 = 1.06, so
      // the colour has to be capped at 1 below. Alpha is set to 1 because the hiding test relies
      // on opaque faces.
      float light = 0.6f + 0.1f * n.y + 0.45f * std::max(0.0f, glm::dot(n, to_sun));
      glm::vec4 col = p.colour;
      col = glm::vec4(glm::min(glm::vec3(col) * light, glm::vec3(1.0f)), 1.0f);
      Contour hull = convex_hull(pts);
      for (V v : hull) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
      }
      out.faces.push_back({std::move(hull), col});
    }
    // A part with nothing towards the eye is left out, and it has not widened the bounds either.
    if (out.faces.empty()) continue;
    // Only what is big enough to reach the edge of the picture makes its outline: the
    // panes on the walls and the small parts lie inside it.
    std::vector<V> all;
    for (const PaintedFace& f : out.faces)
      all.insert(all.end(), f.outline.begin(), f.outline.end());
    V plo(1e30f), phi(-1e30f);
    for (V v : all) plo = glm::min(plo, v), phi = glm::max(phi, v);
    if (p.kind != eng::PrimitiveKind::plane) {
      // Measured on the bounding box in square model units, before the picture is scaled; the
      // scaled area is tested again when the outline is painted.
      out.outlined = (phi.x - plo.x) * (phi.y - plo.y) > 2.0f;
      out.hull = convex_hull(std::move(all));
    }
    parts.push_back(std::move(out));
  }
  // Without parts the bounds are still inside out, and the scale computed from them would be
  // meaningless.
  if (parts.empty()) return;
  // Fit the picture into the icon.
  const float margin = view.margin;
  // The floor keeps the divisions below finite for a model that projects to a line or a point.
  V span = glm::max(hi - lo, V(1e-3f));
  // The tighter direction sets the scale. With a span of 10 by 5 and a margin of 7 the choices are
  // 8.6 and 17.2; 8.6 wins and the picture is 86 by 43. Standing on the lower edge, it then
  // reaches from y 50 to y 93.
  float k = std::min((100 - 2 * margin) / span.x, (100 - 2 * margin) / span.y);
  V origin(50 - (lo.x + hi.x) * 0.5f * k,
           view.centred ? 50 - (lo.y + hi.y) * 0.5f * k : 100 - margin - hi.y * k);
  const float ground = origin.y + hi.y * k;
  auto place = [&](const Contour& cs) {
    Contour o;
    o.reserve(cs.size());
    for (V v : cs) o.push_back(origin + v * k);
    return o;
  };
  // Farthest first, so nearer parts are painted over them. Parts at equal depth keep their order
  // in the recipe, which makes the result repeatable. The indices collected below depend on this
  // order being final.
  std::stable_sort(parts.begin(), parts.end(),
                   [](const PaintedPart& a, const PaintedPart& b) { return a.depth > b.depth; });
  c.ellipse({50, ground - 2}, {span.x * k * 0.5f + 2, 5}, glm::vec4(0.1f, 0.12f, 0.18f, 0.22f));
  // The outline: the round of each part big enough to shape the picture's edge, grown,
  // in ink. Painting is what an icon costs at start-up: one polygon a part, none for the
  // small ones, and no face too small to see.
  auto area = [&](const Contour& h) {
    // The shoelace sum, halved and multiplied by the square of the scale, which turns square model
    // units into square design units. The absolute value makes it independent of the direction of
    // the outline.
    float a = 0;
    for (size_t i = 0, j = h.size() - 1; i < h.size(); j = i++)
      a += (h[j].x - h[i].x) * (h[j].y + h[i].y);
    return std::abs(a) * 0.5f * k * k;
  };
  // The outlines are finished before the first face is painted, so the colours cover the ink
  // inside the silhouette and it shows only round the edge.
  for (const PaintedPart& p : parts)
    if (p.outlined && area(p.hull) > 40.0f) c.shape({place(p.hull)}, kInk, kOutline);
  // A face that a solid part painted after it covers whole is never seen: the far wheels
  // and the far side of a truck. The biggest parts do most of the covering.
  std::vector<size_t> covers;
  for (size_t i = 0; i < parts.size(); ++i)
    if (parts[i].hull.size() >= 3) covers.push_back(i);
  std::sort(covers.begin(), covers.end(),
            [&](size_t a, size_t b) { return area(parts[a].hull) > area(parts[b].hull); });
  // Each face is tested against this list, so its length bounds the work. Leaving out a smaller
  // part is harmless to the picture: a face not recognised as hidden is painted and then covered.
  covers.resize(std::min<size_t>(covers.size(), 24));
  // A little grown, so that the faces of one part meet without a seam.
  for (size_t i = 0; i < parts.size(); ++i)
    for (const PaintedFace& f : parts[i].faces) {
      if (area(f.outline) <= view.min_face) continue;
      // Only a part later in the order can hide a face, since the earlier ones lie beneath it. One
      // hull has to contain the whole face; two parts that cover it between them are not
      // recognised, and the face is painted.
      bool hidden = std::any_of(covers.begin(), covers.end(), [&](size_t j) {
        return j > i && inside_convex(parts[j].hull, f.outline);
      });
      if (!hidden) c.shape({place(f.outline)}, f.colour, 0.3f);
    }
}

// The picture of a model file; empty (and a problem) when there is no such file.
eng::IconPainter model_painter(const std::string& model, PictureView view, const std::string& file,
                               const std::string& label, const char* field) {
  std::string why;
  // On failure the pointer is null and the reason is in why, which goes into the problem's text.
  const eng::ModelRecipe* r = eng::model_recipe(model, &why);
  if (!r) {
    problem(file, label, field, "no model file \"" + model + "\": " + why);
    return {};
  }
  // The recipe as it is now: the atlas is painted on a worker, away from the data cache.
  return [recipe = *r, view](C& c) { paint_model(c, recipe, view); };
}

const std::vector<std::pair<const char*, std::function<void(C&)>>>& interface_icons() {
  // The table wants painters that take only a canvas, so the two arrows are wrapped to fix their
  // direction.
  static const std::vector<std::pair<const char*, std::function<void(C&)>>> icons = {
      {"coin", paint_coin},
      {"ruby", paint_ruby},
      {"lock", paint_lock},
      {"hand", paint_hand},
      {"phone", paint_phone},
      {"check", paint_check},
      {"plus", paint_plus},
      {"minus", paint_minus},
      {"dust", paint_dust},
      {"arrow_left", [](C& c) { paint_arrow(c, false); }},
      {"arrow_right", [](C& c) { paint_arrow(c, true); }},
      {"close", paint_close},
      {"gear", paint_gear},
      {"play", paint_play},
      {"house", paint_house},
      {"garage", paint_garage},
      {"star", paint_star},
      {"video", paint_video},
      {"sound", paint_sound},
      {"music", paint_music}};
  return icons;
}

std::string truck_icon_name(int index) {
  // Serves both as the icon's name and as the model's name, so truck 3 is drawn from the model
  // "truck_3" and registered under that same name.
  return "truck_" + std::to_string(index);
}

}  // namespace

std::string vip_house_icon_name(int plot) {
  // Built from the plot's own number, not from its position in the list of VIP plots.
  return "vip_house_" + std::to_string(plot);
}

void register_game_icons() {
  // Cleared first, so that after a repeated registration the list describes only the data as it is
  // now.
  problems().clear();
  // The icons of rows that are gone since the last registration go with them.
  static std::vector<std::string> registered;
  for (const std::string& name : registered) eng::unregister_icon(name);
  registered.clear();
  // Notes the name before it is moved into the engine, so that the next registration can remove
  // it. Registering an icon here without going through add would leave it behind when its row
  // disappears.
  auto add = [&](std::string name, eng::IconPainter paint) {
    registered.push_back(name);
    eng::register_icon(std::move(name), std::move(paint));
  };
  // Holds the materials document while its rows are read. Row i is paired with entry i of the
  // content's materials, which supplies the code name, so both must be in the same order; the loop
  // stops at the shorter of the two.
  std::shared_ptr<const Json> keep;
  // Materials under their code names, the names the scenes' icon lists use.
  if (const Json* rows = table_rows("materials.json", "materials", keep))
    for (size_t i = 0; i < rows->size() && i < content().materials.size(); ++i)
      if (eng::IconPainter p = material_painter((*rows)[i], "row " + std::to_string(i)))
        add(content().materials[i].code, std::move(p));
  // A truck's picture is the model file of its icon's name, made with its road model.
  for (const TruckInfo& t : content().trucks)
    if (eng::IconPainter p = model_painter(truck_icon_name(t.index), kTruckView, "trucks.json",
                                           "row " + std::to_string(t.index), "picture"))
      add(truck_icon_name(t.index), std::move(p));
  // The houses' pictures under their templates' names, then the VIP plots'.
  for (const HouseKindInfo& h : content().house_kinds)
    if (eng::IconPainter p = model_painter(h.template_name, kHouseView, "house_kinds.json",
                                           "row " + std::to_string(h.index), "template"))
      add(h.template_name, std::move(p));
  // The picture goes by the plot number and the problem report by the position: if entry 0 has
  // plot 4, the model and icon are "vip_house_4" and a missing model is reported for "vip_plots
  // 0".
  for (size_t i = 0; i < content().vip_plots.size(); ++i) {
    std::string name = vip_house_icon_name(content().vip_plots[i].plot);
    if (eng::IconPainter p = model_painter(name, kHouseView, "town_plots.json",
                                           "vip_plots " + std::to_string(i), "template"))
      add(name, std::move(p));
  }
  // These painters are compiled in and need no data, so they are added without a check.
  for (const auto& [name, paint] : interface_icons()) add(name, paint);
  for (const eng::DataProblem& p : problems()) eng::log_problem("icons: " + p.text());
}

const std::vector<eng::DataProblem>& game_icon_problems() {
  // This is the live list and not a copy; the next registration empties and refills it, so a
  // caller that wants to keep the entries has to copy them.
  return problems();
}

std::vector<std::string> game_icon_names() {
  // Built from the content tables, not from what was registered. A row whose recipe or model could
  // not be read is still named here, so a name in this list does not prove that its icon exists.
  std::vector<std::string> out;
  for (const ResourceInfo& r : content().materials) out.push_back(r.code);
  for (const TruckInfo& t : content().trucks) out.push_back(truck_icon_name(t.index));
  for (const HouseKindInfo& h : content().house_kinds) out.push_back(h.template_name);
  for (const VipPlotInfo& v : content().vip_plots) out.push_back(vip_house_icon_name(v.plot));
  for (const auto& [name, paint] : interface_icons()) out.emplace_back(name);
  return out;
}

}  // namespace hv
