#pragma once
// The frame loop's input step: applies the frame's events to the input state and
// hands pointer events to the UI.
#include "engine/input/input_state.h"
#include "engine/scene/world.h"

namespace eng {

class UiSystem;

class InputService : public Service {
 public:
  explicit InputService(UiSystem* ui);
  ~InputService() override;
  InputState& state() { return state_; }
  void input_phase(World& w) override;

 private:
  InputState state_;
  UiSystem* ui_;
};

// The input state of the running game (an empty one when no service exists).
InputState& input();

}  // namespace eng
