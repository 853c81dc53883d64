#pragma once
// A delivery run on a real road scene in a real game, as the tests and the driving table
// take it: the loads the resource shop sells, and one autodriven run from the start to
// the win or the lose popup with what it kept and how fast it went.
#include <algorithm>
#include <string>

#include "app/autodrive.h"
#include "app/game_app.h"
#include "core/car_charasteristic.h"
#include "core/cargo_controller.h"
#include "core/game_controller.h"
#include "road/road_bounds.h"
#include "road/wheel_vehicle.h"

namespace test {

// The most crates the resource shop lets a player choose: the plus button is pressable
// at 0 and turns off once the next crate would weigh more than the truck carries or the
// count reaches the material's limit (so one crate heavier than the truck still sells).
inline int sellable_full_load(float capacity, float tonn, int limit) {
  if (limit <= 0) return 0;
  int count = 0;
  for (;;) {
    ++count;
    if (tonn * static_cast<float>(count + 1) > capacity || count == limit) return count;
  }
}

// The full load of a material for the truck at a catalogue index, by the scene values of
// the persistent object (the truck table's capacity, the material's tonnage and limit).
inline int sellable_full_load(int truck, int material) {
  auto* table = hv::game_component<hv::CarCharasteristic>();
  auto* cargo = hv::game_component<hv::CargoController>();
  if (!table || !cargo) return 0;
  return sellable_full_load(table->carrying_of(truck), cargo->tonn_of(material),
                            cargo->limit_of(material));
}

struct RoadRun {
  bool finished = false;  // the win popup opened
  bool crashed = false;   // the lose popup opened
  std::string reason;     // the bounds' reason when they ended it, else empty
  float seconds = 0;      // game seconds until either, or the time allowed
  int kept = 0;           // crates on the truck then
  float top_kmh = 0;      // fastest forward speed before the finish
  float reverse_kmh = 0;  // fastest backing up on the brake, as a positive number
  float off_road_m = 0;   // how far beyond the road's edge the truck's centre got (0: on it)
  const char* outcome() const { return finished ? "finished" : crashed ? "crashed" : "stuck"; }
};

inline bool shown(eng::World& w, const char* name) {
  eng::Object* o = w.find_any(name);
  return o && o->active_in_hierarchy();
}

// Drives the road with the autodriver (frames of 1/60 s) until a popup shows; reckless
// that keeps to the road with keep_on_road.
inline RoadRun autodrive_run(hv::GameApp& app, bool reckless, float most_seconds = 150.0f,
                             bool keep_on_road = false) {
  eng::World& w = app.world();
  hv::Autodrive* a = hv::Autodrive::start(w, reckless);
  a->keep_on_road = keep_on_road;
  RoadRun r;
  const double t0 = w.time().now();
  const int frames = static_cast<int>(most_seconds * 60.0f + 0.5f);
  for (int i = 0; i < frames; ++i) {
    app.frame(1.0f / 60.0f);
    eng::Object* player = w.find("Player");
    if (auto* v = player ? player->get<hv::WheelVehicle>() : nullptr; v && !v->parked) {
      r.top_kmh = std::max(r.top_kmh, v->speed);
      // Backing up on the brake, not sliding backwards out of a spin.
      if (hv::WheelVehicle::brake == 1 && hv::WheelVehicle::gaz == 0)
        r.reverse_kmh = std::max(r.reverse_kmh, -v->speed);
    }
    r.finished = shown(w, "PopUp_Win");
    r.crashed = shown(w, "PopUp_Lose");
    if (r.finished || r.crashed) break;
  }
  if (auto* d = w.find_component<hv::Autodrive>())
    r.off_road_m = std::max(0.0f, d->farthest - d->half_width);
  hv::Autodrive::stop(w);
  r.seconds = static_cast<float>(w.time().now() - t0);
  r.kept = hv::CargoController::curr_res_count;
  if (auto* b = w.find_component<hv::RoadBounds>(); b && b->crashed) r.reason = b->reason;
  return r;
}

// Holds the brake alone from where the truck stands for some seconds: how fast it backs up.
inline float reverse_probe(hv::GameApp& app, float seconds = 8.0f) {
  hv::WheelVehicle::gaz = 0;
  hv::WheelVehicle::brake = 1;
  float fastest = 0;
  for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
    app.frame(1.0f / 60.0f);
    eng::Object* player = app.world().find("Player");
    if (auto* v = player ? player->get<hv::WheelVehicle>() : nullptr)
      fastest = std::max(fastest, -v->speed);
  }
  hv::WheelVehicle::brake = 0;
  return fastest;
}

}  // namespace test
