#pragma once
// The driver's `autodrive`: works the four driving buttons to follow the road's centre
// line. Careful keeps a safe pace through curves and over bumps; reckless keeps full gas.
#include <glm/glm.hpp>
#include <vector>

#include "engine/scene/world.h"

namespace hv {

class Autodrive : public eng::Component {
 public:
  bool reckless = false;
  float cruise_kmh = 28.0f;  // careful pace on a straight, flat road
  float curve_kmh = 18.0f;   // careful pace in a curve ahead
  float bump_kmh = 8.0f;     // careful pace over a bump ahead

  // Starts (or changes) the autodriver of the world: a persistent object of its own.
  static Autodrive* start(eng::World& w, bool reckless);
  // Stops it and lets go of every button.
  static void stop(eng::World& w);

  void on_frame() override;
  void on_destroy() override;
  static void describe(eng::TypeBuilder<Autodrive>& t);

 private:
  bool find_road();
  float target_speed(size_t seg, float along) const;
  void steer_towards(const glm::vec3& target, eng::Object& truck, float steer_angle,
                     float wheelbase);
  std::vector<glm::vec3> path_;  // the centre line in world space
  std::vector<float> dist_;      // distance along the path at each point
  eng::ObjectId road_;
  uint64_t road_version_ = 0;
  float pulse_ = 0;  // steering share still owed to the buttons
};

}  // namespace hv
