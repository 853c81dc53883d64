#include "engine/scene/step_poses.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace eng {
namespace {

std::vector<std::pair<const World*, StepPoses*>>& registry() {
  static std::vector<std::pair<const World*, StepPoses*>> all;
  return all;
}

glm::mat4 pose(const glm::vec3& p, const glm::quat& q) {
  return glm::translate(glm::mat4(1.0f), p) * glm::mat4_cast(q);
}

// Moved since the step (put somewhere by a frame step or a teleport): drawn where it is.
bool moved_off(const glm::vec3& p, const glm::quat& q, const glm::vec3& p1, const glm::quat& q1) {
  const glm::vec3 d = p - p1;
  return glm::dot(d, d) > 1e-10f || std::abs(std::abs(glm::dot(q, q1)) - 1.0f) > 1e-6f;
}

}  // namespace

StepPoses::StepPoses(World& w) : world_(w) {
  w.add_service(this);
  registry().push_back({&w, this});
}

StepPoses::~StepPoses() {
  world_.remove_service(this);
  auto& r = registry();
  r.erase(std::remove_if(r.begin(), r.end(), [this](const auto& e) { return e.second == this; }),
          r.end());
}

StepPoses* StepPoses::of(const World& w) {
  for (const auto& [world, poses] : registry())
    if (world == &w) return poses;
  return nullptr;
}

void StepPoses::follow(const Object& o) {
  const uint32_t index = o.id().index;
  if (index >= slot_of_.size()) slot_of_.resize(index + 1, 0);
  int& slot = slot_of_[index];
  if (slot > 0 && tracks_[static_cast<size_t>(slot - 1)].id == o.id()) return;
  // A slot of an object that is gone is taken again.
  size_t free = tracks_.size();
  for (size_t i = 0; i < tracks_.size(); ++i)
    if (!world_.get(tracks_[i].id)) {
      free = i;
      break;
    }
  if (free == tracks_.size()) tracks_.emplace_back();
  Track& t = tracks_[free];
  if (t.id && t.id.index < slot_of_.size() && slot_of_[t.id.index] == static_cast<int>(free) + 1)
    slot_of_[t.id.index] = 0;
  t = Track{};
  t.id = o.id();
  slot = static_cast<int>(free) + 1;
}

void StepPoses::physics_phase(World& w, float) {
  if (&w != &world_) return;
  for (Track& t : tracks_) {
    const Object* o = world_.get(t.id);
    if (!o) continue;
    const glm::vec3 p = o->world_position();
    const glm::quat q = o->world_rotation();
    // The first pose, or a jump no step could make (a teleport): no sweep from the old one.
    const bool jumped = t.seen && glm::distance(p, t.p1) > 10.0f;
    t.p0 = t.seen && !jumped ? t.p1 : p;
    t.q0 = t.seen && !jumped ? t.q1 : q;
    t.p1 = p;
    t.q1 = q;
    t.seen = true;
  }
  offsets_frame_ = -1;
}

void StepPoses::scene_unloaded(World& w) {
  if (&w != &world_) return;
  // Objects kept across the change stay; the others are gone and their slots free.
  for (Track& t : tracks_)
    if (!world_.get(t.id)) t = Track{};
  offsets_frame_ = -1;
}

const glm::mat4* StepPoses::offset_of(const Track& t, size_t slot) const {
  const double fraction = world_.time().step_fraction();
  if (offsets_frame_ != world_.time().frame() || offsets_fraction_ != fraction) {
    offsets_frame_ = world_.time().frame();
    offsets_fraction_ = fraction;
    offsets_.resize(tracks_.size());
    offset_state_.assign(tracks_.size(), 0);
  }
  if (slot >= offset_state_.size()) return nullptr;
  char& state = offset_state_[slot];
  if (state == 0) {
    state = 2;
    if (const Object* o = world_.get(t.id); o && t.seen) {
      const glm::vec3 p = o->world_position();
      const glm::quat q = o->world_rotation();
      if (!moved_off(p, q, t.p1, t.q1)) {
        // The step that made p1 lies `1 - fraction` of a step in the past of the frame's
        // moment less one whole step: drawn one step behind, between the last two poses.
        const float a = static_cast<float>(std::clamp(fraction, 0.0, 1.0));
        const glm::vec3 at = glm::mix(t.p0, t.p1, a);
        const glm::quat turn = glm::slerp(t.q0, t.q1, a);
        offsets_[slot] = pose(at, turn) * glm::inverse(pose(p, q));
        state = 1;
      }
    }
  }
  return state == 1 ? &offsets_[slot] : nullptr;
}

glm::mat4 StepPoses::draw_offset(const Object& o) const {
  for (const Object* p = &o; p; p = p->parent()) {
    const uint32_t index = p->id().index;
    if (index >= slot_of_.size() || slot_of_[index] == 0) continue;
    const size_t slot = static_cast<size_t>(slot_of_[index] - 1);
    const Track& t = tracks_[slot];
    if (t.id != p->id()) continue;
    const glm::mat4* m = offset_of(t, slot);
    return m ? *m : glm::mat4(1.0f);
  }
  return glm::mat4(1.0f);
}

}  // namespace eng
