#include "engine/input/input_service.h"

#include "engine/ui/ui_system.h"

namespace eng {
namespace {
InputService* g_input = nullptr;
}

InputService::InputService(UiSystem* ui) : ui_(ui) {
  g_input = this;
}
InputService::~InputService() {
  if (g_input == this) g_input = nullptr;
}

void InputService::input_phase(World&) {
  state_.begin_frame();
  if (!ui_) return;
  for (const PointerEvent& e : state_.pointer_events()) {
    // Finger ids are 64-bit (on some phones the touch's address): cut to 32 bits, two
    // fingers could share one and lift each other's buttons.
    const int64_t id = e.pointer_id;
    if (e.kind == PointerEventKind::press)
      ui_->pointer_down(id, e.position.x, e.position.y);
    else if (e.kind == PointerEventKind::release)
      ui_->pointer_up(id, e.position.x, e.position.y);
    else if (e.kind == PointerEventKind::cancel)
      ui_->pointer_cancel(id);
  }
}

InputState& input() {
  static InputState idle;
  return g_input ? g_input->state() : idle;
}

}  // namespace eng
