#pragma once
// Game time: scaled and unscaled frame time, the fixed step, the frame count.

namespace eng {

class GameTime {
 public:
  static constexpr float kFixedStep = 0.02f;
  static constexpr int kMaxFixedStepsPerFrame = 5;

  // Frame time in game seconds; inside a fixed step, the fixed step.
  float delta() const { return in_fixed_step_ ? kFixedStep : delta_; }
  float unscaled_delta() const { return unscaled_delta_; }
  float fixed_delta() const { return kFixedStep; }
  float scale() const { return scale_; }
  void set_scale(float s) { scale_ = s < 0 ? 0 : s; }
  // Game seconds since start (scaled); real seconds since start (unscaled).
  double now() const { return now_; }
  double unscaled_now() const { return unscaled_now_; }
  long long frame() const { return frame_; }
  int target_frame_rate() const { return target_fps_; }
  void set_target_frame_rate(int fps) { target_fps_ = fps; }
  bool in_fixed_step() const { return in_fixed_step_; }
  // How far the frame's moment lies past the last fixed step, in steps (0 to 1): what a
  // frame drawn between steps interpolates by.
  double step_fraction() const { return accumulator_ / kFixedStep; }

 private:
  friend class World;
  float delta_ = 0, unscaled_delta_ = 0, scale_ = 1;
  double now_ = 0, unscaled_now_ = 0, accumulator_ = 0;
  long long frame_ = 0;
  int target_fps_ = 60;
  bool in_fixed_step_ = false;
};

}  // namespace eng
