#pragma once
// The driver's `autodrive`: works the four driving buttons to follow the road's centre
// line. Careful drives as fast as the load lets it: up to the truck's rated speed, its
// pace planned along the road ahead (gentle in curves, over crests and sharp bumps, but
// not on a plain slope), eased in and out of; reckless keeps full gas. Reckless that keeps
// to the road floors it too and brakes hard only where the truck would otherwise leave
// the road: ahead of a turn the tyres cannot hold at that speed, or a crest it would fly
// off; the load is left to its luck.
#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/fwd.h"

namespace hv {

class Autodrive : public eng::Component {
 public:
  bool reckless = false;
  bool keep_on_road = false;  // reckless: brakes for the road's turns and crests, no more
  float cruise_kmh = 0.0f;    // careful pace on a straight, flat road; 0: the rated speed
  float bump_kmh = 17.0f;     // careful pace over a sharp bump
  float side_accel = 2.0f;    // m/s²: careful sideways pull in a curve
  float crest_accel = 2.5f;   // m/s²: careful lift over a crest
  float ease_accel = 1.2f;    // m/s²: careful slowing ahead of a slower stretch
  float grip_accel = 4.5f;    // m/s²: the sideways pull a reckless turn is taken at
  float lift_accel = 7.0f;    // m/s²: the lift over a crest that still keeps the wheels down
  float hard_brake = 4.0f;    // m/s²: reckless slowing ahead of a turn
  // Measured along the run: the farthest the truck's centre got from the road's centre line
  // (metres) and the road's half width; beyond it the truck is off the road.
  float farthest = 0.0f;
  float half_width = 0.0f;

  // Starts (or changes) the autodriver of the world: a persistent object of its own.
  static Autodrive* start(eng::World& w, bool reckless);
  // Stops it and lets go of every button.
  static void stop(eng::World& w);

  void on_frame() override;
  void on_destroy() override;
  static void describe(eng::TypeBuilder<Autodrive>& t);

 private:
  bool find_road();
  void plan_limits();
  float target_speed(float along, float cap, const std::vector<float>& limits, float slowing) const;
  void pedals(float speed_ms, float target_ms);
  // Works the steering buttons; the angle (degrees) from the truck's heading to the target.
  float steer_towards(const glm::vec3& target, eng::Object& truck, float steer_angle,
                      float wheelbase);
  std::vector<glm::vec3> path_;  // the centre line in world space
  std::vector<float> dist_;      // distance along the path at each point
  std::vector<float> limit_;     // careful speed at each point, m/s
  std::vector<float> grip_;      // the fastest that stays on the road at each point, m/s
  eng::ObjectId road_;
  float pulse_ = 0;      // steering share still owed to the buttons
  float pedal_ = 0;      // pedal share still owed
  float progress_ = -1;  // distance along the road last frame; -1: not known yet
  float stalled_ = 0;    // seconds with the gas held and the truck not moving
  float backing_ = 0;    // seconds still to back off
};

}  // namespace hv
