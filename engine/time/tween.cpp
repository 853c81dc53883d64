/*
 * Moves object properties over game time: start records the property's current value and its goal
 * in entries_, and advance writes the eased value in between until the duration is used up. Tweens
 * and their targets are referred to by id and looked up on each use, so either may end before the
 * other. Apart from clear_all, which empties the list, ending a tween marks it dead and lowers
 * live_ in the same step; the entry itself stays until advance compacts the list. The shorthands
 * at the end all go through start on the current world's registry.
 */
#include "engine/time/tween.h"

#include <tweeny/easing.h>

#include <algorithm>
#include <array>
#include <cstdint>  // tweeny needs it before its own headers
#include <string>

#include "engine/scene/object.h"
#include "engine/scene/world.h"

namespace eng {
namespace {
using te = tweeny::easing;

struct EaseName {
  const char* name;
  Ease e;
};
// The size must match the rows: a missing row would leave a null name, which ease_from_name cannot
// compare.
constexpr std::array<EaseName, 31> kNames{{
    {"linear", Ease::Linear},           {"inQuad", Ease::QuadIn},
    {"outQuad", Ease::QuadOut},         {"inOutQuad", Ease::QuadInOut},
    {"inCubic", Ease::CubicIn},         {"outCubic", Ease::CubicOut},
    {"inOutCubic", Ease::CubicInOut},   {"inQuart", Ease::QuartIn},
    {"outQuart", Ease::QuartOut},       {"inOutQuart", Ease::QuartInOut},
    {"inQuint", Ease::QuintIn},         {"outQuint", Ease::QuintOut},
    {"inOutQuint", Ease::QuintInOut},   {"inSine", Ease::SineIn},
    {"outSine", Ease::SineOut},         {"inOutSine", Ease::SineInOut},
    {"inExpo", Ease::ExpoIn},           {"outExpo", Ease::ExpoOut},
    {"inOutExpo", Ease::ExpoInOut},     {"inCirc", Ease::CircIn},
    {"outCirc", Ease::CircOut},         {"inOutCirc", Ease::CircInOut},
    {"inBack", Ease::BackIn},           {"outBack", Ease::BackOut},
    {"inOutBack", Ease::BackInOut},     {"inElastic", Ease::ElasticIn},
    {"outElastic", Ease::ElasticOut},   {"inOutElastic", Ease::ElasticInOut},
    {"inBounce", Ease::BounceIn},       {"outBounce", Ease::BounceOut},
    {"inOutBounce", Ease::BounceInOut},
}};
}  // namespace

// The match is exact and case-sensitive: "outQuad" is found, "OutQuad" gives nullopt.
std::optional<Ease> ease_from_name(std::string_view name) {
  for (const auto& n : kNames)
    if (name == n.name) return n.e;
  return std::nullopt;
}

// Each curve runs from 0 to 1, so its result is the fraction itself: QuadIn at 0.5 gives 0.25.
// Only t is clamped; the Back and Elastic curves still pass outside 0 to 1 on the way.
float ease(Ease e, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (e) {
    case Ease::Linear:
      return te::linear.run(t, 0.0f, 1.0f);
    case Ease::QuadIn:
      return te::quadraticIn.run(t, 0.0f, 1.0f);
    case Ease::QuadOut:
      return te::quadraticOut.run(t, 0.0f, 1.0f);
    case Ease::QuadInOut:
      return te::quadraticInOut.run(t, 0.0f, 1.0f);
    case Ease::CubicIn:
      return te::cubicIn.run(t, 0.0f, 1.0f);
    case Ease::CubicOut:
      return te::cubicOut.run(t, 0.0f, 1.0f);
    case Ease::CubicInOut:
      return te::cubicInOut.run(t, 0.0f, 1.0f);
    case Ease::QuartIn:
      return te::quarticIn.run(t, 0.0f, 1.0f);
    case Ease::QuartOut:
      return te::quarticOut.run(t, 0.0f, 1.0f);
    case Ease::QuartInOut:
      return te::quarticInOut.run(t, 0.0f, 1.0f);
    case Ease::QuintIn:
      return te::quinticIn.run(t, 0.0f, 1.0f);
    case Ease::QuintOut:
      return te::quinticOut.run(t, 0.0f, 1.0f);
    case Ease::QuintInOut:
      return te::quinticInOut.run(t, 0.0f, 1.0f);
    case Ease::SineIn:
      return te::sinusoidalIn.run(t, 0.0f, 1.0f);
    case Ease::SineOut:
      return te::sinusoidalOut.run(t, 0.0f, 1.0f);
    case Ease::SineInOut:
      return te::sinusoidalInOut.run(t, 0.0f, 1.0f);
    case Ease::ExpoIn:
      return te::exponentialIn.run(t, 0.0f, 1.0f);
    case Ease::ExpoOut:
      return te::exponentialOut.run(t, 0.0f, 1.0f);
    case Ease::ExpoInOut:
      return te::exponentialInOut.run(t, 0.0f, 1.0f);
    case Ease::CircIn:
      return te::circularIn.run(t, 0.0f, 1.0f);
    case Ease::CircOut:
      return te::circularOut.run(t, 0.0f, 1.0f);
    case Ease::CircInOut:
      return te::circularInOut.run(t, 0.0f, 1.0f);
    case Ease::BackIn:
      return te::backIn.run(t, 0.0f, 1.0f);
    case Ease::BackOut:
      return te::backOut.run(t, 0.0f, 1.0f);
    case Ease::BackInOut:
      return te::backInOut.run(t, 0.0f, 1.0f);
    case Ease::ElasticIn:
      return te::elasticIn.run(t, 0.0f, 1.0f);
    case Ease::ElasticOut:
      return te::elasticOut.run(t, 0.0f, 1.0f);
    case Ease::ElasticInOut:
      return te::elasticInOut.run(t, 0.0f, 1.0f);
    case Ease::BounceIn:
      return te::bounceIn.run(t, 0.0f, 1.0f);
    case Ease::BounceOut:
      return te::bounceOut.run(t, 0.0f, 1.0f);
    case Ease::BounceInOut:
      return te::bounceInOut.run(t, 0.0f, 1.0f);
  }
  // Reached only by a value outside the enum, which then moves linearly.
  return t;
}

// Replaces an earlier step. On a tween that has already ended, fn is dropped and never runs.
TweenHandle& TweenHandle::on_complete(std::function<void()> fn) {
  if (owner_)
    if (auto* e = owner_->find(id_)) e->done = std::move(fn);
  return *this;
}

// The elapsed time is kept, so a change in mid-run can make the value jump at the next advance.
TweenHandle& TweenHandle::ease(Ease curve) {
  if (owner_)
    if (auto* e = owner_->find(id_)) e->curve = curve;
  return *this;
}

TweenHandle& TweenHandle::owned_by(ObjectId owner) {
  if (owner_)
    if (auto* e = owner_->find(id_)) e->owner = owner;
  return *this;
}

// Already false inside the tween's own completion step, since advance marks it dead first.
bool TweenHandle::running() const {
  return owner_ && owner_->find(id_) != nullptr;
}

// The pointer holds only until entries_ grows or is compacted, so callers use it at once and keep
// the id instead.
Tweens::Entry* Tweens::find(uint32_t id) {
  for (auto& e : entries_)
    if (e.id == id && !e.dead) return &e;
  return nullptr;
}

// Tweens already running on the same property are not ended: both write each frame, and the one
// started later has the last word because the list keeps its order.
TweenHandle Tweens::start(Object& target, const TweenProperty& prop, const glm::vec4& to,
                          float duration, Ease curve) {
  Entry e;
  e.id = next_id_++;
  // After the highest id the counter wraps to 0 and goes on at 1, so 0, the id of a default
  // handle, is never given out.
  if (next_id_ == 0) next_id_ = 1;
  e.target = target.id();
  e.prop = prop;
  e.from = prop.get(target);
  e.to = to;
  // Negative durations become zero, which advance treats as finished before it would divide by it.
  e.duration = duration > 0 ? duration : 0;
  e.curve = curve;
  // A zero-length tween lands at once; its completion step runs at the next advance.
  if (e.duration == 0) prop.set(target, to);
  entries_.push_back(std::move(e));
  ++live_;
  return TweenHandle(this, entries_.back().id);
}

void Tweens::advance(float dt) {
  size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    if (entries_[i].dead) continue;
    Object* o = resolve(entries_[i].target);
    if (!o) {  // the target is gone: end silently
      entries_[i].dead = true;
      --live_;
      continue;
    }
    Entry& e = entries_[i];
    e.elapsed += dt;
    bool finished = e.elapsed >= e.duration;
    // From 2 to 10 over 0.5 seconds with QuadOut: at 0.25 the time fraction is 0.5, k is 0.75 and
    // the value 8. The last write uses the goal itself, free of rounding.
    float k = finished ? 1.0f : ease(e.curve, e.elapsed / e.duration);
    e.prop.set(*o, finished ? e.to : e.from + (e.to - e.from) * k);
    if (finished) {
      // Marked before the completion step runs, so that a clear_for called from it does not lower
      // live_ a second time.
      e.dead = true;
      --live_;
      if (e.done) {
        // Moved out of the entry first: a tween started by the step can reallocate entries_ while
        // the function is still running.
        auto fn = std::move(e.done);
        fn();  // may start tweens: they land past n and advance from the next frame
      }
    }
  }
  // Compacts only when more than half the entries are dead, or all are: with 10 entries, 5 live
  // ones leave the list alone and 4 trigger it.
  if (live_ * 2 < entries_.size() || live_ == 0)
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.dead; }),
        entries_.end());
}

void Tweens::clear_all() {
  for (auto& e : entries_) e.dead = true;
  entries_.clear();
  live_ = 0;
}

// Entries are only marked, not erased, so the indexes of an advance under way stay valid.
void Tweens::clear_for(ObjectId target) {
  for (auto& e : entries_)
    if (!e.dead && e.target == target) {
      e.dead = true;
      --live_;
    }
}

void Tweens::clear_for_targets(const std::function<bool(ObjectId)>& picked) {
  for (auto& e : entries_)
    if (!e.dead && picked(e.target)) {
      e.dead = true;
      --live_;
    }
}

void Tweens::clear_under(ObjectId root) {
  for (auto& e : entries_) {
    if (e.dead) continue;
    // The walk starts at the target itself, so root's own tweens end too. A target that no longer
    // resolves is skipped here and left for advance to end.
    for (Object* o = resolve(e.target); o; o = o->parent())
      if (o->id() == root) {
        e.dead = true;
        --live_;
        break;
      }
  }
}

void Tweens::clear_owned_by(ObjectId owner, ObjectId target) {
  // Tweens without an owner hold an empty id, so an empty owner must not get as far as the
  // comparison.
  if (!owner) return;
  for (auto& e : entries_)
    if (!e.dead && e.owner == owner && (!target || e.target == target)) {
      e.dead = true;
      --live_;
    }
}

static glm::vec4 get_local_pos(Object& o) {
  return glm::vec4(o.local_position(), 0);
}
static void set_local_pos(Object& o, const glm::vec4& v) {
  o.set_local_position(glm::vec3(v));
}
static glm::vec4 get_world_pos(Object& o) {
  return glm::vec4(o.world_position(), 0);
}
static void set_world_pos(Object& o, const glm::vec4& v) {
  o.set_world_position(glm::vec3(v));
}
static glm::vec4 get_local_x(Object& o) {
  return glm::vec4(o.local_position().x, 0, 0, 0);
}
static void set_local_x(Object& o, const glm::vec4& v) {
  // Reads the position afresh on each write, so y and z keep whatever other code or tweens gave
  // them.
  glm::vec3 p = o.local_position();
  p.x = v.x;
  o.set_local_position(p);
}
static glm::vec4 get_scale(Object& o) {
  return glm::vec4(o.local_scale(), 0);
}
static void set_scale(Object& o, const glm::vec4& v) {
  o.set_local_scale(glm::vec3(v));
}

// The extern declarations in the header give these constants external linkage; const alone would
// keep them local to this file.
const TweenProperty kTweenLocalPosition{get_local_pos, set_local_pos};
const TweenProperty kTweenWorldPosition{get_world_pos, set_world_pos};
const TweenProperty kTweenLocalX{get_local_x, set_local_x};
const TweenProperty kTweenLocalScale{get_scale, set_scale};

TweenHandle tween_local_position(Object& o, const glm::vec3& to, float d, Ease c) {
  return world().tweens().start(o, kTweenLocalPosition, glm::vec4(to, 0), d, c);
}
TweenHandle tween_position(Object& o, const glm::vec3& to, float d, Ease c) {
  return world().tweens().start(o, kTweenWorldPosition, glm::vec4(to, 0), d, c);
}
TweenHandle tween_local_x(Object& o, float x, float d, Ease c) {
  return world().tweens().start(o, kTweenLocalX, glm::vec4(x, 0, 0, 0), d, c);
}
TweenHandle tween_scale(Object& o, const glm::vec3& to, float d, Ease c) {
  return world().tweens().start(o, kTweenLocalScale, glm::vec4(to, 0), d, c);
}
// The number travels in x, so p must read and write it there. The goal's other three components
// are 0, and whatever p's getter returns in them is eased towards 0.
TweenHandle tween_float(Object& o, const TweenProperty& p, float to, float d, Ease c) {
  return world().tweens().start(o, p, glm::vec4(to, 0, 0, 0), d, c);
}

}  // namespace eng
