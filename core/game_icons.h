#pragma once
// The game's icons, registered with the engine's atlas by name: each material's and each
// truck's from the icon recipe of its row (data/materials.json, data/trucks.json), then
// the coin, the ruby and the pictures of the interface.
//
// A material's recipe is {"painter": NAME}, one of the painters drawn here for the
// sixteen materials of the game, or {"shapes": [...]}, vector shapes in 100 x 100 design
// units (y down), painted in order:
//   {"rect": [[x0, y0], [x1, y1]]}        {"round_rect": [[x0, y0], [x1, y1]], "radius": R}
//   {"circle": [x, y], "radius": R}        {"ellipse": [x, y], "radii": [RX, RY]}
//   {"polygon": [[x, y], ...]}             {"line": [[x0, y0], [x1, y1]], "width": W}
//   {"polyline": [[x, y], ...], "width": W}
//   {"arc": [x, y], "radius": R, "width": W, "from": DEG, "to": DEG}
// each with "colour": "#rrggbb[aa]" or "colours": [TOP, BOTTOM] (a vertical gradient) and
// "outline": true for the icons' dark outline behind it.
// A house kind's picture is its model (data/models/<template>.json, the parts its house is
// drawn from), named as its template; a VIP plot's is "vip_house_" + its plot number.
//
// A truck's recipe: {"cab": bonneted | cab_over | rounded, "bed": flatbed | box_van |
// tipper | tanker | side_boards, "colour": "#rrggbb", "rear_axles": 1 | 2,
// "wheel_radius": R}.
#include <string>
#include <vector>

#include "engine/scene/data_problem.h"

namespace hv {

// Registers every icon of the game (once; again after the tables are read anew).
void register_game_icons();
// What the icon recipes of the tables lack, by file, row and field.
const std::vector<eng::DataProblem>& game_icon_problems();
// The names the game registers, in order: materials, trucks, houses, then the interface's.
std::vector<std::string> game_icon_names();
// The picture of the VIP house on that plot (also its model file's name).
std::string vip_house_icon_name(int plot);

}  // namespace hv
