#include "app/autodrive.h"

#include <algorithm>
#include <cmath>

#include "app/driver.h"
#include "engine/physics/physics_service.h"
#include "engine/render/scene_views.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"
#include "road/wheel_vehicle.h"

namespace hv {
namespace {

constexpr const char* kObjectName = "autodrive";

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
  a->keep_on_road = false;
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
  // Found once a scene: the road stays (a crate lost or a puff made does not move it).
  if (road_ && w.get(road_)) return !path_.empty();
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
  progress_ = -1;
  road_ = {};
  if (!chosen) return false;
  road_ = chosen->object().id();
  half_width = 0.5f * chosen->width;
  farthest = 0;
  const glm::mat4 m = chosen->object().world_matrix();
  // At most a metre apart, each at the height of what lies there: a hump laid over the
  // road is not in its line.
  eng::PhysicsService* ps = eng::PhysicsService::of(w);
  if (ps) ps->build_pending();  // a scene just loaded has its bodies made at the first step
  auto add = [&](glm::vec3 wp) {
    if (ps) {
      eng::RayFilter filter;
      if (auto hit =
              ps->bodies().raycast(wp + glm::vec3(0, 3, 0), wp - glm::vec3(0, 3, 0), filter)) {
        eng::Object* o = ps->object_of(hit->body);
        if (!(o && o->get<eng::RigidBody>())) wp.y = hit->point.y;  // not the truck
      }
    }
    dist_.push_back(path_.empty() ? 0.0f : dist_.back() + glm::distance(wp, path_.back()));
    path_.push_back(wp);
  };
  glm::vec3 last(0.0f);
  for (const glm::vec3& p : chosen->points) {
    const glm::vec3 wp(m * glm::vec4(p, 1.0f));
    if (!path_.empty() && glm::distance(wp, last) < 1e-4f) continue;
    if (!path_.empty()) {
      const int pieces = static_cast<int>(std::ceil(glm::distance(wp, last)));
      for (int k = 1; k < pieces; ++k) add(glm::mix(last, wp, static_cast<float>(k) / pieces));
    }
    add(wp);
    last = wp;
  }
  plan_limits();
  return path_.size() >= 2;
}

// The careful speed at each point of the centre line: from the turn of the road (what
// the sideways pull allows), from the rise and fall (a crest lifts the load), and slow
// over a sharp bump: a change of slope within a metre, which a hill never has.
void Autodrive::plan_limits() {
  const size_t n = path_.size();
  limit_.assign(n, 1e3f);
  grip_.assign(n, 1e3f);
  if (n < 3) return;
  std::vector<float> turn(n, 0.0f), bend(n, 0.0f), kink(n, 0.0f);
  for (size_t i = 1; i + 1 < n; ++i) {
    const glm::vec3 a = path_[i] - path_[i - 1], b = path_[i + 1] - path_[i];
    const float la = dist_[i] - dist_[i - 1], lb = dist_[i + 1] - dist_[i];
    if (la < 1e-4f || lb < 1e-4f) continue;
    const glm::vec2 ha(a.x, a.z), hb(b.x, b.z);
    const float mid = 0.5f * (la + lb);
    if (glm::dot(ha, ha) > 1e-8f && glm::dot(hb, hb) > 1e-8f)
      turn[i] = std::abs(std::atan2(ha.x * hb.y - ha.y * hb.x, glm::dot(ha, hb))) / mid;
    const float slope_a = a.y / std::max(glm::length(ha), 1e-4f);
    const float slope_b = b.y / std::max(glm::length(hb), 1e-4f);
    kink[i] = std::abs(slope_b - slope_a);
    bend[i] = (slope_b - slope_a) / mid;  // negative over a crest
  }
  for (size_t i = 0; i < n; ++i) {
    // Over a few metres around the point: a truck is longer than one sample.
    float k = 0, crest = 0, sharp = 0;
    int m = 0;
    for (size_t j = i; j > 0 && dist_[i] - dist_[j] < 2.0f; --j) {
      k += turn[j];
      ++m;
      crest = std::max(crest, -bend[j]);
      sharp = std::max(sharp, kink[j]);
    }
    for (size_t j = i + 1; j < n && dist_[j] - dist_[i] < 2.0f; ++j) {
      k += turn[j];
      ++m;
      crest = std::max(crest, -bend[j]);
      sharp = std::max(sharp, kink[j]);
    }
    k = m ? k / static_cast<float>(m) : 0.0f;
    float v = 1e3f;
    if (k > 1e-4f) v = std::min(v, std::sqrt(side_accel / k));
    if (sharp > 0.06f)
      v = std::min(v, bump_kmh / 3.6f);
    else if (crest > 1e-4f)
      v = std::min(v, std::sqrt(crest_accel / crest));
    limit_[i] = v;
    float g = 1e3f;
    if (k > 1e-4f) g = std::min(g, std::sqrt(grip_accel / k));
    // A sharp bump throws the truck up whatever its speed and it lands on the road: only
    // the long crest of a hill lifts it off towards the side.
    if (sharp <= 0.06f && crest > 1e-4f) g = std::min(g, std::sqrt(lift_accel / crest));
    grip_[i] = g;
  }
}

// The speed now: no faster than any stretch ahead can be reached from at the given
// slowing, and no faster than any stretch still under the truck; stopped at the road's end.
float Autodrive::target_speed(float along, float cap, const std::vector<float>& limits,
                              float slowing) const {
  // The road's end is a stop.
  float target =
      std::min(cap, std::sqrt(2.0f * slowing * std::max(0.0f, dist_.back() - along - 4.0f)));
  for (size_t i = 0; i < path_.size(); ++i) {
    const float ahead = dist_[i] - along;
    if (ahead < -4.0f) continue;
    if (ahead > 80.0f) break;
    const float room = std::max(0.0f, ahead - 4.0f);  // from the truck's nose
    target = std::min(target, std::sqrt(limits[i] * limits[i] + 2.0f * slowing * room));
  }
  return target;
}

// The pedals are on or off, so an easy push or an easy slowing is a share of frames with
// the pedal held; between them the truck rolls (both pedals).
void Autodrive::pedals(float speed_ms, float target_ms) {
  const float error = target_ms - speed_ms;
  const bool slowing = error < 0;
  const float share =
      slowing ? std::clamp(-error / 3.0f, 0.0f, 0.6f) : std::clamp(error / 2.0f, 0.0f, 1.0f);
  pedal_ += share;
  const bool press = pedal_ >= 1.0f;
  if (press) pedal_ -= 1.0f;
  if (press && !slowing) {
    WheelVehicle::gaz = 1;  // gas
    WheelVehicle::brake = 0;
  } else if (press) {
    WheelVehicle::gaz = 0;  // no pedal: every wheel brakes
    WheelVehicle::brake = 0;
  } else {
    WheelVehicle::gaz = 1;  // both pedals: roll
    WheelVehicle::brake = 1;
  }
}

// Pure pursuit towards a point ahead gives the wheel angle wanted; the buttons are on
// or off, so that angle is made as a share of frames with the button held (the wheels
// follow the button only a fifth of the way per step, which smooths the pulses).
float Autodrive::steer_towards(const glm::vec3& target, eng::Object& truck, float steer_angle,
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
  return glm::degrees(alpha);
}

void Autodrive::on_frame() {
  eng::Object* player = world().find("Player");
  WheelVehicle* v = player ? player->get<WheelVehicle>() : nullptr;
  if (!v || !find_road()) return;
  const glm::vec3 pos = player->world_position();
  // Where on the centre line the truck is: near where it was (a hairpin's other leg or a
  // loop of the road nearby is not progress).
  float best = 1e30f, along = progress_;
  for (size_t i = 0; i + 1 < path_.size(); ++i) {
    if (progress_ >= 0 && (dist_[i + 1] < progress_ - 15.0f || dist_[i] > progress_ + 40.0f))
      continue;
    const glm::vec2 a(path_[i].x, path_[i].z), b(path_[i + 1].x, path_[i + 1].z), p(pos.x, pos.z);
    const glm::vec2 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    const float dd = glm::distance(p, a + ab * t);
    if (dd < best) {
      best = dd;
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
  progress_ = along;
  if (!v->parked) farthest = std::max(farthest, best);
  // Well off the road, head back to it slowly, alongside it: straight at it may be into
  // the side of a bank.
  glm::vec3 target = point_at(path_, dist_, along + look);
  if (best > 6.0f) {
    glm::vec3 off = pos - point_at(path_, dist_, along);
    off.y = 0;
    target += off * 0.8f;
  }
  const float turn = steer_towards(target, *player, v->steerAngle, wheelbase);
  // Held against something (a bank's side, a tree): back off a little, wheels turned the
  // other way, then try again, as a player would.
  const float dt = world().time().delta();
  stalled_ = WheelVehicle::gaz == 1 && WheelVehicle::brake == 0 && std::abs(v->speed) < 2.0f
                 ? stalled_ + dt
                 : 0.0f;
  if (stalled_ > 2.0f) {
    stalled_ = 0;
    backing_ = 1.5f;
  }
  if (backing_ > 0) {
    backing_ -= dt;
    WheelVehicle::gaz = 0;
    WheelVehicle::brake = 1;
    WheelVehicle::steer = -WheelVehicle::steer;
    return;
  }
  if (reckless && keep_on_road) {
    // Full gas up to what the road ahead allows, then hard on the brakes (no pedal).
    const bool over = speed_ms > target_speed(along, 1e3f, grip_, hard_brake);
    WheelVehicle::gaz = over ? 0.0f : 1.0f;
    WheelVehicle::brake = 0;
    return;
  }
  if (reckless) {
    // Full gas, except when the road lies well to the side or behind: rolling, the truck
    // turns back towards it instead of circling.
    WheelVehicle::gaz = 1;
    WheelVehicle::brake = std::abs(turn) > 60.0f && v->speed > 25.0f ? 1.0f : 0.0f;
    return;
  }
  // A careful player keeps the load on, not to a speed of its own: on a straight, flat
  // road the truck's rated speed is the pace.
  const float rated = v->max_speed * 0.95f;
  const float cap = (cruise_kmh > 0 ? std::min(cruise_kmh, rated) : rated) / 3.6f;
  pedals(v->speed / 3.6f, target_speed(along, cap, limit_, ease_accel));
}

void Autodrive::describe(eng::TypeBuilder<Autodrive>& t) {
  t.field("reckless", &Autodrive::reckless)
      .field("cruise_kmh", &Autodrive::cruise_kmh)
      .field("bump_kmh", &Autodrive::bump_kmh)
      .field("side_accel", &Autodrive::side_accel)
      .field("crest_accel", &Autodrive::crest_accel)
      .field("ease_accel", &Autodrive::ease_accel)
      .field("keep_on_road", &Autodrive::keep_on_road)
      .field("grip_accel", &Autodrive::grip_accel)
      .field("lift_accel", &Autodrive::lift_accel)
      .field("hard_brake", &Autodrive::hard_brake)
      .field("farthest", &Autodrive::farthest)
      .field("half_width", &Autodrive::half_width);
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
