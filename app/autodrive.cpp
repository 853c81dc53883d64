#include "app/autodrive.h"

#include <algorithm>
#include <cmath>

#include "app/driver.h"
#include "engine/physics/physics_service.h"
#include "engine/render/scene_views.h"
#include "road/wheel_vehicle.h"

namespace hv {
namespace {

constexpr const char* kObjectName = "autodrive";

// Heading change (degrees) of the path over the metres ahead of a point.
float turn_ahead(const std::vector<glm::vec3>& p, const std::vector<float>& d, size_t seg,
                 float from, float metres) {
  float turn = 0;
  for (size_t i = seg + 1; i + 1 < p.size() && d[i] < from + metres; ++i) {
    const glm::vec2 a(p[i].x - p[i - 1].x, p[i].z - p[i - 1].z),
        b(p[i + 1].x - p[i].x, p[i + 1].z - p[i].z);
    if (glm::dot(a, a) < 1e-8f || glm::dot(b, b) < 1e-8f) continue;
    turn += std::abs(glm::degrees(std::atan2(a.x * b.y - a.y * b.x, glm::dot(a, b))));
  }
  return turn;
}

// A point at distance s along the path.
glm::vec3 point_at(const std::vector<glm::vec3>& p, const std::vector<float>& d, float s) {
  if (s <= 0) return p.front();
  for (size_t i = 1; i < p.size(); ++i)
    if (d[i] >= s) {
      const float t = d[i] > d[i - 1] ? (s - d[i - 1]) / (d[i] - d[i - 1]) : 0.0f;
      return glm::mix(p[i - 1], p[i], t);
    }
  // Past the end: carry on straight.
  const glm::vec3 dir = glm::normalize(p.back() - p[p.size() - 2]);
  return p.back() + dir * (s - d.back());
}

}  // namespace

Autodrive* Autodrive::start(eng::World& w, bool reckless) {
  eng::Object* o = w.find_any(kObjectName);
  if (!o) {
    o = w.create(kObjectName);
    o->keep_across_scenes();
  }
  Autodrive* a = o->get<Autodrive>();
  if (!a) a = o->add<Autodrive>();
  a->reckless = reckless;
  return a;
}

void Autodrive::stop(eng::World& w) {
  if (eng::Object* o = w.find_any(kObjectName)) w.destroy(o);
  WheelVehicle::gaz = WheelVehicle::brake = WheelVehicle::steer = 0;
}

void Autodrive::on_destroy() {
  WheelVehicle::gaz = WheelVehicle::brake = WheelVehicle::steer = 0;
}

// The longest road strip of the scene is the road to follow.
bool Autodrive::find_road() {
  eng::World& w = world();
  if (road_ && w.get(road_) && road_version_ == w.structure_version()) return !path_.empty();
  road_version_ = w.structure_version();
  std::vector<eng::RoadStrip*> strips;
  for (eng::Object* r : w.roots()) r->get_all_in_children(strips);
  float best = 0;
  eng::RoadStrip* chosen = nullptr;
  for (eng::RoadStrip* s : strips) {
    float len = 0;
    for (size_t i = 1; i < s->points.size(); ++i)
      len += glm::distance(s->points[i - 1], s->points[i]);
    if (len > best) {
      best = len;
      chosen = s;
    }
  }
  path_.clear();
  dist_.clear();
  road_ = {};
  if (!chosen) return false;
  road_ = chosen->object().id();
  const glm::mat4 m = chosen->object().world_matrix();
  for (const glm::vec3& p : chosen->points) {
    const glm::vec3 wp(m * glm::vec4(p, 1.0f));
    if (!path_.empty() && glm::distance(wp, path_.back()) < 1e-4f) continue;
    dist_.push_back(path_.empty() ? 0.0f : dist_.back() + glm::distance(wp, path_.back()));
    path_.push_back(wp);
  }
  return path_.size() >= 2;
}

// Careful pace: slower when the road turns or the ground goes up and down ahead.
float Autodrive::target_speed(size_t seg, float along) const {
  float target = turn_ahead(path_, dist_, seg, along, 35.0f) > 15.0f ? curve_kmh : cruise_kmh;
  if (eng::PhysicsService* ps = eng::PhysicsService::of(world())) {
    float lo = 1e9f, hi = -1e9f;
    for (float s = 4.0f; s <= 28.0f; s += 2.0f) {  // from just past the truck's nose
      const glm::vec3 p = point_at(path_, dist_, along + s);
      eng::RayFilter filter;
      if (auto hit = ps->bodies().raycast(p + glm::vec3(0, 4, 0), p - glm::vec3(0, 4, 0), filter)) {
        // The truck's own body and load are not ground.
        if (eng::Object* o = ps->object_of(hit->body);
            o && (o->tag() == "Player_col" || o->get<eng::RigidBody>()))
          continue;
        lo = std::min(lo, hit->point.y);
        hi = std::max(hi, hit->point.y);
      }
    }
    if (hi - lo > 0.08f) target = std::min(target, bump_kmh);
  }
  return target;
}

// Pure pursuit towards a point ahead gives the wheel angle wanted; the buttons are on
// or off, so that angle is made as a share of frames with the button held (the wheels
// follow the button only a fifth of the way per step, which smooths the pulses).
void Autodrive::steer_towards(const glm::vec3& target, eng::Object& truck, float steer_angle,
                              float wheelbase) {
  const glm::vec3 f = truck.forward();
  const glm::vec3 d = target - truck.world_position();
  const float side = d.x * f.z - d.z * f.x;  // positive: the target lies to the right
  const float ahead = d.x * f.x + d.z * f.z;
  const float alpha = std::atan2(side, std::max(ahead, 0.01f));
  const float reach = std::max(glm::length(glm::vec2(d.x, d.z)), 1.0f);
  const float wheel = glm::degrees(std::atan(2.0f * wheelbase * std::sin(alpha) / reach));
  const float share = steer_angle > 0 ? std::clamp(wheel / steer_angle, -1.0f, 1.0f) : 0.0f;
  pulse_ += share;
  const float out = std::clamp(std::round(pulse_), -1.0f, 1.0f);
  pulse_ -= out;
  WheelVehicle::steer = out;
}

void Autodrive::on_frame() {
  eng::Object* player = world().find("Player");
  WheelVehicle* v = player ? player->get<WheelVehicle>() : nullptr;
  if (!v || !find_road()) return;
  const glm::vec3 pos = player->world_position();
  // Where on the centre line the truck is.
  size_t seg = 0;
  float best = 1e30f, along = 0;
  for (size_t i = 0; i + 1 < path_.size(); ++i) {
    const glm::vec2 a(path_[i].x, path_[i].z), b(path_[i + 1].x, path_[i + 1].z), p(pos.x, pos.z);
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    const float dd = glm::distance(p, a + ab * t);
    if (dd < best) {
      best = dd;
      seg = i;
      along = dist_[i] + t * std::sqrt(len2);
    }
  }
  const float speed_ms = std::abs(v->speed) / 3.6f;
  const float look = std::clamp(speed_ms * 0.9f, 6.0f, 25.0f);
  // The wheelbase: how far apart the steering and the other wheels are.
  float wheelbase = 3.0f;
  if (!v->turnWheel.empty() && !v->driveWheel.empty() && v->turnWheel[0] && v->driveWheel[0])
    wheelbase = std::max(1.0f, glm::distance(v->turnWheel[0]->object().world_position(),
                                             v->driveWheel[0]->object().world_position()));
  steer_towards(point_at(path_, dist_, along + look), *player, v->steerAngle, wheelbase);
  if (reckless) {
    WheelVehicle::gaz = 1;
    WheelVehicle::brake = 0;
    return;
  }
  const float target = target_speed(seg, along);
  if (v->speed < target - 3.0f) {
    WheelVehicle::gaz = 1;
    WheelVehicle::brake = 0;
  } else if (v->speed > target + 3.0f) {
    WheelVehicle::gaz = 0;  // no pedal: every wheel brakes
    WheelVehicle::brake = 0;
  } else {
    WheelVehicle::gaz = 1;  // both pedals: coast
    WheelVehicle::brake = 1;
  }
}

void Autodrive::describe(eng::TypeBuilder<Autodrive>& t) {
  t.field("reckless", &Autodrive::reckless)
      .field("cruise_kmh", &Autodrive::cruise_kmh)
      .field("curve_kmh", &Autodrive::curve_kmh)
      .field("bump_kmh", &Autodrive::bump_kmh);
}
ENG_COMPONENT(Autodrive);

namespace {
const bool registered = [] {
  Driver::add_command("autodrive", [](Driver& d, const std::vector<std::string>& a,
                                      const std::string&, std::string& err) {
    if (a.size() != 2 || (a[1] != "careful" && a[1] != "reckless" && a[1] != "off")) {
      err = "usage: autodrive careful|reckless|off";
      return false;
    }
    eng::World& w = d.app().world();
    if (a[1] == "off") {
      Autodrive::stop(w);
      return true;
    }
    if (!w.find_component<WheelVehicle>()) {
      err = "autodrive: no truck to drive in this scene";
      return false;
    }
    Autodrive::start(w, a[1] == "reckless");
    return true;
  });
  return true;
}();
}  // namespace

}  // namespace hv
