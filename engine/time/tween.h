#pragma once
// Tweens: a property of an object moved to a target over a duration with an easing
// curve (Tweeny's curves). The registry is ours: targets by handle, completion
// steps, a global clear. Tweens whose target is gone end silently.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/scene/handle.h"

namespace eng {

class Object;

enum class Ease {
  Linear,
  QuadIn,
  QuadOut,
  QuadInOut,
  CubicIn,
  CubicOut,
  CubicInOut,
  QuartIn,
  QuartOut,
  QuartInOut,
  QuintIn,
  QuintOut,
  QuintInOut,
  SineIn,
  SineOut,
  SineInOut,
  ExpoIn,
  ExpoOut,
  ExpoInOut,
  CircIn,
  CircOut,
  CircInOut,
  BackIn,
  BackOut,
  BackInOut,
  ElasticIn,
  ElasticOut,
  ElasticInOut,
  BounceIn,
  BounceOut,
  BounceInOut
};
// "outQuad", "inOutExpo", "linear", ...; nullopt for an unknown name.
std::optional<Ease> ease_from_name(std::string_view name);
// Eased fraction for t in 0..1.
float ease(Ease e, float t);

// How a tween reads and writes its property (up to four floats).
struct TweenProperty {
  glm::vec4 (*get)(Object&);
  void (*set)(Object&, const glm::vec4&);
};

class Tweens;

// A started tween; lets the caller add a completion step or change the curve.
class TweenHandle {
 public:
  TweenHandle() = default;
  TweenHandle(Tweens* owner, uint32_t id) : owner_(owner), id_(id) {}
  TweenHandle& on_complete(std::function<void()> fn);
  TweenHandle& ease(Ease e);
  // Marks the tween as one motion of an owner (a window), so that the owner can stop its
  // own motions without touching anyone else's.
  TweenHandle& owned_by(ObjectId owner);
  bool running() const;

 private:
  Tweens* owner_ = nullptr;
  uint32_t id_ = 0;
};

class Tweens {
 public:
  TweenHandle start(Object& target, const TweenProperty& prop, const glm::vec4& to, float duration,
                    Ease curve = Ease::QuadOut);
  // Advances every tween by game seconds; runs completion steps of those that end.
  void advance(float dt);
  // Ends every tween at once, without completion steps.
  void clear_all();
  // Ends the tweens of one object, without completion steps.
  void clear_for(ObjectId target);
  // The same for every target the test picks, in one pass (many objects at once).
  void clear_for_targets(const std::function<bool(ObjectId)>& picked);
  // Ends the tweens of an object and of everything below it (a window's own motions),
  // without completion steps; the rest of the game's motions run on.
  void clear_under(ObjectId root);
  // Ends the tweens marked with this owner (only those moving `target`, when given),
  // without completion steps.
  void clear_owned_by(ObjectId owner, ObjectId target = {});
  size_t count() const { return live_; }

 private:
  friend class TweenHandle;
  struct Entry {
    uint32_t id = 0;
    ObjectId target, owner;
    TweenProperty prop{};
    glm::vec4 from{0}, to{0};
    float duration = 0, elapsed = 0;
    Ease curve = Ease::QuadOut;
    bool dead = false;
    std::function<void()> done;
  };
  Entry* find(uint32_t id);
  std::vector<Entry> entries_;
  uint32_t next_id_ = 1;
  size_t live_ = 0;
};

// The common properties.
extern const TweenProperty kTweenLocalPosition;
extern const TweenProperty kTweenWorldPosition;
extern const TweenProperty kTweenLocalX;
extern const TweenProperty kTweenLocalScale;

// Shorthands on the current world's tweens.
TweenHandle tween_local_position(Object& o, const glm::vec3& to, float duration,
                                 Ease curve = Ease::QuadOut);
TweenHandle tween_position(Object& o, const glm::vec3& to, float duration,
                           Ease curve = Ease::QuadOut);
TweenHandle tween_local_x(Object& o, float x, float duration, Ease curve = Ease::QuadOut);
TweenHandle tween_scale(Object& o, const glm::vec3& to, float duration, Ease curve = Ease::QuadOut);
TweenHandle tween_float(Object& o, const TweenProperty& prop, float to, float duration,
                        Ease curve = Ease::QuadOut);

}  // namespace eng
