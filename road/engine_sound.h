#pragma once
// The truck heard on the road: its engine following the throttle and the speed (pitch and
// loudness), and the tyres squealing on a hard slide. Sits on the road's "Level
// Controller" and finds the player's truck itself.
#include "core/game_audio.h"
#include "engine/scene/fwd.h"

namespace hv {

class WheelVehicle;

class EngineSound : public eng::Component {
 public:
  float slide_start = 2.5f;  // m/s sideways at which the tyres start to squeal
  float slide_full = 7.0f;   // m/s sideways at which they squeal at their loudest

  // The engine's speed and loudness for a throttle of 0..1 at a share 0..1 of top speed.
  static float engine_pitch(float throttle, float speed_share);
  static float engine_level(float throttle, float speed_share);
  // The squeal's loudness for a sideways speed (m/s).
  float skid_level(float sideways) const;

  void on_frame() override;
  void on_destroy() override;
  const LoopVoice& engine() const { return engine_; }
  const LoopVoice& skid() const { return skid_; }
  static void describe(eng::TypeBuilder<EngineSound>& t);

 private:
  WheelVehicle* truck();
  eng::Ref<WheelVehicle> truck_;
  float look_again_ = 0.0f;
  LoopVoice engine_, skid_;
};

}  // namespace hv
