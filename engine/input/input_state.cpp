/*
 * Collects SDL events and injected input in one queue, and once a frame replays that queue into
 * the state that the queries read. The feed and inject calls change nothing a query of touches,
 * mouse or keys can see; begin_frame() clears the last frame's edges, applies the queue in order
 * and then copies the fingers into the list callers get. So feed first, call begin_frame(), then
 * query. Two things skip the queue and take effect while feeding: a new window size and the
 * opening of a controller. Held buttons and keys carry over between frames, while the down and up
 * sets, the wheel and the pointer events last for one frame.
 */
#include "engine/input/input_state.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_mouse.h>
#include <SDL2/SDL_touch.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/platform/log.h"

namespace eng {
namespace {

// A finished finger stays in fingers_ until the next begin_frame(), so being in the list does not
// mean being down: test with this.
bool finished(TouchPhase p) {
  return p == TouchPhase::ended || p == TouchPhase::cancelled;
}

// Button 3 gives 1u << 2 = 4. A number outside 1..32 gives an empty mask, so it never reads as
// held and leaves no edge, and the shift stays within the width of the type.
uint32_t button_bit(int button) {
  return (button >= 1 && button <= 32) ? (1u << (button - 1)) : 0u;
}

// Stick or trigger travel with the dead zone cut out and the rest stretched back to full range.
float dead_zoned(float v) {
  float a = std::fabs(v);
  if (a < InputState::kStickDeadZone) return 0.0f;
  // Travel of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5. Output starts from 0 at the edge of the dead
  // zone, so a stick leaving it does not jump to 0.2.
  float out =
      std::min(1.0f, (a - InputState::kStickDeadZone) / (1.0f - InputState::kStickDeadZone));
  return v < 0 ? -out : out;
}

bool is_trigger(int axis) {
  return axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
}

float normalised_axis(int axis, int raw) {
  // SDL's range is lopsided: -32768 / 32767 lands just below -1, so the clamp is needed even for
  // valid input. The trigger fix has to come before the dead zone, which would pass a rest of -1
  // on as full negative travel.
  float v = std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
  if (is_trigger(axis)) v = std::max(v, 0.0f);  // some drivers report a trigger's rest as -32768
  return dead_zoned(v);
}

// The value of largest magnitude wins, so a resting device never masks a moving one.
float stronger(float a, float b) {
  return std::fabs(b) > std::fabs(a) ? b : a;
}

// Keys whose layout gives a non-Latin character (a Russian layout's "ц" for W) fall back
// to the key printed at that place on a US keyboard, so WASD and R work in every layout.
SDL_Keycode layout_free_key(const SDL_Keysym& ks) {
  // Codes below 128 are ASCII, and the mask bit marks keys without a character, such as the
  // arrows. "ц" is 1094 and has no mask bit, so it goes on to the lookup by place; the "z" that a
  // French layout has at that place is ASCII and stays "z".
  bool latin_or_named = ks.sym != SDLK_UNKNOWN && (ks.sym < 128 || (ks.sym & SDLK_SCANCODE_MASK));
  if (latin_or_named || ks.scancode == SDL_SCANCODE_UNKNOWN) return ks.sym;
  // Goes by the scancode's name because SDL_GetKeyFromScancode follows the active layout and would
  // give the same non-Latin key back.
  SDL_Keycode us = SDL_GetKeyFromName(SDL_GetScancodeName(ks.scancode));
  return us != SDLK_UNKNOWN ? us : ks.sym;
}

}  // namespace

InputState::InputState(int window_width, int window_height)
    : width_(window_width), height_(window_height) {}

InputState::~InputState() {
  for (auto& [id, c] : controllers_)
    if (c.handle) SDL_GameControllerClose(c.handle);
}

// Works at once, not through the queue. Real touches are scaled when they are fed, so those fed
// after a resize use the new size and those already queued keep their old pixels.
void InputState::set_window_size(int width, int height) {
  if (width <= 0 || height <= 0) return;  // a minimised window reports 0: keep the last real size
  width_ = width;
  height_ = height;
}

// With a height of 720, y = 700 becomes 20. Applying it twice gives the first point back.
glm::vec2 InputState::bottom_left(glm::vec2 p) const {
  return {p.x, static_cast<float>(height_) - p.y};
}

// ---------------------------------------------------------------- frame

void InputState::begin_frame() {
  // Fingers that ended last frame go only now, so that callers had one frame to see the ended or
  // cancelled phase. This must run before the loop below, which would turn them stationary and so
  // bring them back as held.
  std::erase_if(fingers_, [](const Finger& f) { return finished(f.touch.phase); });
  for (Finger& f : fingers_) {
    f.touch.phase = TouchPhase::stationary;
    f.touch.delta = glm::vec2(0.0f);
    // The anchor for this frame's delta. Two moves in one frame, 100 to 110 to 125, then give a
    // delta of 25 from the frame's start, not 15 from the last event.
    f.last_frame_pos = f.touch.position;
    f.began_this_frame = false;
  }
  mouse_down_ = mouse_up_ = 0;
  wheel_ = glm::vec2(0.0f);
  keys_down_.clear();
  keys_up_.clear();
  pointer_events_.clear();

  // Applying may queue nothing new, but swap first so a re-entrant push cannot invalidate us.
  std::vector<Event> pending;
  pending.swap(queue_);
  for (const Event& e : pending) apply(e);

  // Rebuilt last, once the queue is applied. A pointer from find_touch() points into this vector,
  // so it must not be kept beyond the next begin_frame().
  touches_.clear();
  for (const Finger& f : fingers_) touches_.push_back(f.touch);
}

// ---------------------------------------------------------------- feeding

bool InputState::feed_sdl_event(const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;  // SDL's copy of the mouse
      Kind k = ev.type == SDL_FINGERDOWN ? Kind::touch_down
               : ev.type == SDL_FINGERUP ? Kind::touch_up
                                         : Kind::touch_move;
      // SDL gives finger positions as fractions of the window: 0.5 at a width of 1280 becomes 640.
      // The positioned flag matters for releases only, where it tells a real position from the
      // zeros of an injected release.
      push({.kind = k,
            .id = ev.tfinger.fingerId,
            .x = ev.tfinger.x * width_,
            .y = ev.tfinger.y * height_,
            .positioned = true});
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (ev.button.which == SDL_TOUCH_MOUSEID) return false;  // SDL's copy of a finger
      push({.kind = Kind::mouse_button,
            .id = ev.button.button,
            .down = ev.type == SDL_MOUSEBUTTONDOWN,
            .x = static_cast<float>(ev.button.x),
            .y = static_cast<float>(ev.button.y)});
      return true;
    case SDL_MOUSEMOTION:
      if (ev.motion.which == SDL_TOUCH_MOUSEID) return false;
      push({.kind = Kind::mouse_motion,
            .x = static_cast<float>(ev.motion.x),
            .y = static_cast<float>(ev.motion.y)});
      return true;
    case SDL_MOUSEWHEEL: {
      if (ev.wheel.which == SDL_TOUCH_MOUSEID) return false;
      // A flipped wheel (natural scrolling) reports the opposite sign; this turns it back, so
      // positive y means away from the user on either setting.
      float sign = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      push({.kind = Kind::mouse_wheel,
            .x = sign * ev.wheel.preciseX,
            .y = sign * ev.wheel.preciseY});
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (ev.key.repeat) return true;  // auto-repeat is not a new press
      // Press and release go through the same translation, so the release finds the key that the
      // press put into keys_held_.
      push({.kind = ev.type == SDL_KEYDOWN ? Kind::key_down : Kind::key_up,
            .id = layout_free_key(ev.key.keysym)});
      return true;
    case SDL_CONTROLLERDEVICEADDED:
      open_controller(ev.cdevice.which);  // a device index: valid only now, so open at once
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      // Here `which` is the instance id, not a device index as in the event above. Removal waits
      // its turn in the queue: done at once, axis or button events already queued for this pad
      // would create its entry again when applied.
      push({.kind = Kind::pad_removed, .id = ev.cdevice.which});
      return true;
    case SDL_CONTROLLERAXISMOTION:
      push({.kind = Kind::pad_axis,
            .id = ev.caxis.which,
            .code = ev.caxis.axis,
            .value = ev.caxis.value});
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      push({.kind = Kind::pad_button,
            .id = ev.cbutton.which,
            .code = ev.cbutton.button,
            .down = ev.type == SDL_CONTROLLERBUTTONDOWN});
      return true;
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        set_window_size(ev.window.data1, ev.window.data2);
        return true;
      }
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        release_all();  // a finger or key held while focus went away never reports its release
        return true;
      }
      return false;
    case SDL_APP_WILLENTERBACKGROUND:
      // Only queues the release, so the lifted keys and cancelled fingers show in the first frame
      // begun after this.
      release_all();
      return true;
    default:
      return false;
  }
}

void InputState::inject_touch_down(int64_t id, float x, float y) {
  push({.kind = Kind::touch_down, .id = id, .x = x, .y = y});
}
void InputState::inject_touch_move(int64_t id, float x, float y) {
  push({.kind = Kind::touch_move, .id = id, .x = x, .y = y});
}
void InputState::inject_touch_up(int64_t id) {
  push({.kind = Kind::touch_up, .id = id});
}
void InputState::inject_touch_cancel(int64_t id) {
  push({.kind = Kind::touch_cancel, .id = id});
}

void InputState::inject_mouse_button(int button, bool down, float x, float y) {
  push({.kind = Kind::mouse_button, .id = button, .down = down, .x = x, .y = y});
}
void InputState::inject_mouse_motion(float x, float y) {
  push({.kind = Kind::mouse_motion, .x = x, .y = y});
}
void InputState::inject_mouse_wheel(float dx, float dy) {
  push({.kind = Kind::mouse_wheel, .x = dx, .y = dy});
}
void InputState::inject_key_down(SDL_Keycode key) {
  push({.kind = Kind::key_down, .id = key});
}
void InputState::inject_key_up(SDL_Keycode key) {
  push({.kind = Kind::key_up, .id = key});
}

// True means the name is known and the event is queued, not that the key will change state: a
// press of a key already held is dropped when applied.
bool InputState::inject_key_down(std::string_view name) {
  SDL_Keycode k = cached_key(name);
  if (k == SDLK_UNKNOWN) return false;
  inject_key_down(k);
  return true;
}

bool InputState::inject_key_up(std::string_view name) {
  SDL_Keycode k = cached_key(name);
  if (k == SDLK_UNKNOWN) return false;
  inject_key_up(k);
  return true;
}

// The id is the key into controllers_, shared with real pads: an id equal to a connected pad's
// instance id writes into that pad's state.
void InputState::inject_controller_axis(int32_t controller, SDL_GameControllerAxis axis,
                                        int16_t value) {
  push({.kind = Kind::pad_axis, .id = controller, .code = axis, .value = value});
}

void InputState::inject_controller_button(int32_t controller, SDL_GameControllerButton button,
                                          bool down) {
  push({.kind = Kind::pad_button, .id = controller, .code = button, .down = down});
}

// Takes its place in the queue, so it lifts what was pressed before it and leaves what is pressed
// after it. W down, release_all, W down in one frame ends with W held and both of its edges set.
void InputState::release_all() {
  push({.kind = Kind::release_all});
}

// ---------------------------------------------------------------- applying

void InputState::apply(const Event& e) {
  switch (e.kind) {
    case Kind::touch_down:
    case Kind::touch_move:
    case Kind::touch_up:
    case Kind::touch_cancel:
      apply_touch(e);
      break;
    case Kind::mouse_button: {
      uint32_t bit = button_bit(static_cast<int>(e.id));
      // Taken before the repeat check, so even an ignored press or release still moves the mouse
      // position.
      mouse_pos_ = {e.x, e.y};
      bool was_held = (mouse_held_ & bit) != 0;
      // This also drops the real release that arrives after release_all() has lifted the button:
      // the UI has had its cancel and gets no release on top.
      if (e.down == was_held) break;  // a second press without a release changes nothing
      if (e.down) {
        mouse_held_ |= bit;
        mouse_down_ |= bit;
      } else {
        mouse_held_ &= ~bit;
        mouse_up_ |= bit;
      }
      if (e.id == SDL_BUTTON_LEFT)
        pointer_events_.push_back({e.down ? PointerEventKind::press : PointerEventKind::release,
                                   PointerEvent::kMouse, mouse_pos_});
      break;
    }
    case Kind::mouse_motion:
      mouse_pos_ = {e.x, e.y};
      pointer_events_.push_back({PointerEventKind::move, PointerEvent::kMouse, mouse_pos_});
      break;
    case Kind::mouse_wheel:
      wheel_ += glm::vec2(e.x, e.y);
      break;
    case Kind::key_down: {
      auto k = static_cast<SDL_Keycode>(e.id);
      // insert() reports whether the key was new, so a second press without a release makes no
      // second edge. Keys without a keycode are left out, since they would all share one entry.
      if (k != SDLK_UNKNOWN && keys_held_.insert(k).second) keys_down_.insert(k);
      break;
    }
    case Kind::key_up: {
      auto k = static_cast<SDL_Keycode>(e.id);
      if (keys_held_.erase(k)) keys_up_.insert(k);
      break;
    }
    case Kind::pad_removed:
    case Kind::pad_axis:
    case Kind::pad_button:
      apply_pad(e);
      break;
    case Kind::release_all:
      apply_release_all();
      break;
  }
}

// Also finds fingers that ended this frame. The pointer goes into fingers_, so adding or erasing a
// finger invalidates it.
InputState::Finger* InputState::finger(int64_t id) {
  for (Finger& f : fingers_)
    if (f.touch.finger_id == id) return &f;
  return nullptr;
}

// Marks the finger but leaves it in the list for this frame. The event copies the finger's
// position, so a last position must be stored before the call.
void InputState::end_finger(Finger& f, TouchPhase phase, PointerEventKind kind) {
  f.touch.phase = phase;
  pointer_events_.push_back({kind, f.touch.finger_id, f.touch.position});
}

void InputState::apply_touch(const Event& e) {
  Finger* f = finger(e.id);
  glm::vec2 pos(e.x, e.y);
  switch (e.kind) {
    case Kind::touch_down: {
      if (f) {
        // Same finger id again: an unseen release (held) or a second tap this frame (ended).
        if (!finished(f->touch.phase))
          end_finger(*f, TouchPhase::cancelled, PointerEventKind::cancel);
        // From here on f dangles and must not be used. The new touch joins at the end, so it may
        // no longer be the primary finger. After down, up, down in one frame, touches() shows only
        // the second tap, while the pointer events keep press, release, press.
        std::erase_if(fingers_, [&](const Finger& x) { return x.touch.finger_id == e.id; });
      }
      Finger n;
      n.touch = {e.id, TouchPhase::began, pos, glm::vec2(0.0f)};
      // Movement in the first frame counts from the landing point: down at 100 and moved to 130
      // gives a delta of 30, with the phase still began.
      n.last_frame_pos = pos;
      n.began_this_frame = true;
      fingers_.push_back(n);
      pointer_events_.push_back({PointerEventKind::press, e.id, pos});
      break;
    }
    case Kind::touch_move:
      if (!f || finished(f->touch.phase)) {
        log("input: move of finger " + std::to_string(e.id) + " that is not down");
        break;
      }
      if (pos == f->touch.position) break;
      f->touch.position = pos;
      f->touch.delta = pos - f->last_frame_pos;
      // A new finger keeps its began phase even if it moves at once; otherwise a caller waiting
      // for began would miss it.
      if (!f->began_this_frame) f->touch.phase = TouchPhase::moved;
      pointer_events_.push_back({PointerEventKind::move, e.id, pos});
      break;
    case Kind::touch_up:
    case Kind::touch_cancel:
      if (!f || finished(f->touch.phase)) {
        log("input: release of finger " + std::to_string(e.id) + " that is not down");
        break;
      }
      // Injected releases carry no position: the finger ends where it was last seen.
      if (e.positioned && pos != f->touch.position) {
        // Makes no move event of its own: the release or cancel event below carries the new
        // position.
        f->touch.position = pos;
        f->touch.delta = pos - f->last_frame_pos;
      }
      if (e.kind == Kind::touch_up)
        end_finger(*f, TouchPhase::ended, PointerEventKind::release);
      else
        end_finger(*f, TouchPhase::cancelled, PointerEventKind::cancel);
      break;
    default:
      break;
  }
}

void InputState::open_controller(int device_index) {
  SDL_GameController* gc = SDL_GameControllerOpen(device_index);
  if (!gc) {
    log(std::string("input: cannot open game controller: ") + SDL_GetError());
    return;
  }
  // The device index can shift as pads come and go; the instance id stays with this connection and
  // is what later events carry, so it is the map key.
  int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
  Controller& c = controllers_[id];
  if (c.handle) {
    SDL_GameControllerClose(gc);  // already open: SDL counts opens, so give back the extra one
    return;
  }
  c.handle = gc;
  log(std::string("input: game controller connected: ") +
      (SDL_GameControllerName(gc) ? SDL_GameControllerName(gc) : "?"));
}

void InputState::apply_pad(const Event& e) {
  auto id = static_cast<int32_t>(e.id);
  if (e.kind == Kind::pad_removed) {
    auto it = controllers_.find(id);
    if (it == controllers_.end()) return;
    if (it->second.handle) SDL_GameControllerClose(it->second.handle);
    // The entry's axes and held buttons go with it, so a pad unplugged with its stick pushed
    // leaves no input behind.
    controllers_.erase(it);
    log("input: game controller disconnected");
    return;
  }
  Controller& c = controllers_[id];  // injected controllers come into being on first use
  if (e.kind == Kind::pad_axis) {
    // The range check protects the fixed-size array. Buttons live in a set and need none.
    if (e.code >= 0 && e.code < SDL_CONTROLLER_AXIS_MAX) c.axes[e.code] = e.value;
  } else if (e.down) {
    c.buttons.insert(e.code);
  } else {
    c.buttons.erase(e.code);
  }
}

// Sends cancel rather than release, so that the UI gets pointer_cancel() and not pointer_up().
// Fingers already finished this frame are skipped, or they would report two endings.
void InputState::apply_release_all() {
  for (Finger& f : fingers_)
    if (!finished(f.touch.phase)) end_finger(f, TouchPhase::cancelled, PointerEventKind::cancel);
  // Only the left button gets a cancel, since only the left button ever sent the UI a press.
  if (mouse_held_ & button_bit(SDL_BUTTON_LEFT))
    pointer_events_.push_back({PointerEventKind::cancel, PointerEvent::kMouse, mouse_pos_});
  // The up edges are read from the held bits, so they must be taken before the bits are cleared;
  // the keys below follow the same order.
  mouse_up_ |= mouse_held_;
  mouse_held_ = 0;
  for (SDL_Keycode k : keys_held_) keys_up_.insert(k);
  keys_held_.clear();
  for (auto& [id, c] : controllers_) {
    // The entries and their open handles stay. A stick still pushed reads 0 until its next axis
    // event arrives.
    c.axes.fill(0);
    c.buttons.clear();
  }
}

// ---------------------------------------------------------------- touches

int InputState::held_touch_count() const {
  return static_cast<int>(std::count_if(touches_.begin(), touches_.end(),
                                        [](const Touch& t) { return !finished(t.phase); }));
}

const Touch* InputState::find_touch(int64_t id) const {
  for (const Touch& t : touches_)
    if (t.finger_id == id) return &t;
  return nullptr;
}

float InputState::pinch_delta() const {
  const Touch* two[2];
  int n = 0;
  for (const Touch& t : touches_) {
    if (finished(t.phase)) continue;
    if (n == 2) return 0.0f;  // three or more fingers are no pinch
    two[n++] = &t;
  }
  if (n != 2) return 0.0f;
  // Fingers at x = 100 and 300 with deltas of -10 and 10 are 200 apart now and were 180 apart (110
  // to 290), so the result is 20: positive when spreading, negative when closing. A finger that
  // landed this frame counts from its landing point, so landing alone adds nothing.
  float now = glm::length(two[0]->position - two[1]->position);
  float before =
      glm::length((two[0]->position - two[0]->delta) - (two[1]->position - two[1]->delta));
  return now - before;
}

// ---------------------------------------------------------------- mouse and primary pointer

bool InputState::mouse_held(int button) const {
  return (mouse_held_ & button_bit(button)) != 0;
}
bool InputState::mouse_went_down(int button) const {
  return (mouse_down_ & button_bit(button)) != 0;
}
bool InputState::mouse_went_up(int button) const {
  return (mouse_up_ & button_bit(button)) != 0;
}

// Uses the flag and not the phase: a tap that starts and ends within one frame already has the
// ended phase, yet must report both its press and its release.
bool InputState::pointer_went_down() const {
  if (const Finger* f = primary_finger()) return f->began_this_frame;
  return mouse_went_down(SDL_BUTTON_LEFT);
}

// A finger hides the mouse even in the frame it ends. If the first finger lifts while a second
// stays down, the second becomes primary next frame: held, but without a new press.
bool InputState::pointer_held() const {
  if (const Finger* f = primary_finger()) return !finished(f->touch.phase);
  return mouse_held(SDL_BUTTON_LEFT);
}

// Also true when the finger was cancelled; the pointer events tell the two apart.
bool InputState::pointer_went_up() const {
  if (const Finger* f = primary_finger()) return finished(f->touch.phase);
  return mouse_went_up(SDL_BUTTON_LEFT);
}

// Read it in the frame of the release: one frame later the finger is gone and, with no other
// finger, this returns the mouse position.
glm::vec2 InputState::pointer_position() const {
  if (const Finger* f = primary_finger()) return f->touch.position;
  return mouse_pos_;
}

// ---------------------------------------------------------------- keys

SDL_Keycode InputState::key_from_name(std::string_view name) {
  // SDL reads single characters and scancode names from static tables: no video needed.
  return SDL_GetKeyFromName(std::string(name).c_str());
}

// Unknown names are cached too, so a query repeated each frame logs a misspelt key once. The const
// key queries write to this cache, so they are not plain reads for another thread.
SDL_Keycode InputState::cached_key(std::string_view name) const {
  auto it = key_names_.find(std::string(name));
  if (it != key_names_.end()) return it->second;
  SDL_Keycode k = key_from_name(name);
  if (k == SDLK_UNKNOWN) log("input: unknown key name \"" + std::string(name) + "\"");
  key_names_.emplace(std::string(name), k);
  return k;
}

bool InputState::in_set(const std::unordered_set<SDL_Keycode>& set, std::string_view name) const {
  SDL_Keycode k = cached_key(name);
  return k != SDLK_UNKNOWN && set.count(k) != 0;
}

bool InputState::key_held(SDL_Keycode key) const {
  return keys_held_.count(key) != 0;
}
bool InputState::key_went_down(SDL_Keycode key) const {
  return keys_down_.count(key) != 0;
}
bool InputState::key_went_up(SDL_Keycode key) const {
  return keys_up_.count(key) != 0;
}
bool InputState::key_held(std::string_view name) const {
  return in_set(keys_held_, name);
}
bool InputState::key_went_down(std::string_view name) const {
  return in_set(keys_down_, name);
}
bool InputState::key_went_up(std::string_view name) const {
  return in_set(keys_up_, name);
}

// ---------------------------------------------------------------- controllers

std::vector<ControllerButton> InputState::pressed_controller_buttons() const {
  std::vector<ControllerButton> out;
  for (const auto& [id, c] : controllers_) {
    // The set has no fixed order; sorting it, with the map already ordered by controller id, gives
    // the same list for the same buttons.
    std::vector<int> sorted(c.buttons.begin(), c.buttons.end());
    std::sort(sorted.begin(), sorted.end());
    for (int b : sorted) out.push_back({id, static_cast<SDL_GameControllerButton>(b)});
  }
  return out;
}

bool InputState::controller_button_held(SDL_GameControllerButton button) const {
  for (const auto& [id, c] : controllers_)
    if (c.buttons.count(button)) return true;
  return false;
}

float InputState::controller_axis(SDL_GameControllerAxis axis) const {
  // SDL's invalid axis is -1, which would index outside the array.
  if (axis < 0 || axis >= SDL_CONTROLLER_AXIS_MAX) return 0.0f;
  float best = 0.0f;
  for (const auto& [id, c] : controllers_)
    best = stronger(best, normalised_axis(axis, c.axes[axis]));
  return best;
}

// ---------------------------------------------------------------- named axes

float InputState::key_axis(std::string_view name) const {
  // Either key of a pair counts once: left and A together give -1, not -2. Opposite directions
  // held together cancel to 0.
  auto any = [&](SDL_Keycode a, SDL_Keycode b) { return key_held(a) || key_held(b); };
  auto pair = [&](SDL_Keycode neg1, SDL_Keycode neg2, SDL_Keycode pos1, SDL_Keycode pos2) {
    return (any(pos1, pos2) ? 1.0f : 0.0f) - (any(neg1, neg2) ? 1.0f : 0.0f);
  };
  if (name == "Horizontal") return pair(SDLK_LEFT, SDLK_a, SDLK_RIGHT, SDLK_d);
  // On keys these two names mean the same; in pad_axis() they differ, the stick for one and the
  // triggers for the other.
  if (name == "Vertical" || name == "Throttle") return pair(SDLK_DOWN, SDLK_s, SDLK_UP, SDLK_w);
  if (name == "Jump") return key_held(SDLK_SPACE) ? 1.0f : 0.0f;
  if (name == "Drift") return key_held(SDLK_LSHIFT) ? 1.0f : 0.0f;
  return 0.0f;
}

float InputState::pad_axis(std::string_view name) const {
  float best = 0.0f;
  for (const auto& entry : controllers_) {
    const auto& c = entry.second;  // a plain reference: clang 14 cannot capture bindings
    auto ax = [&](SDL_GameControllerAxis a) { return normalised_axis(a, c.axes[a]); };
    auto held = [&](SDL_GameControllerButton b) { return c.buttons.count(b) != 0; };
    float v = 0.0f;
    if (name == "Horizontal")
      v = ax(SDL_CONTROLLER_AXIS_LEFTX);
    else if (name == "Vertical")
      v = -ax(SDL_CONTROLLER_AXIS_LEFTY);  // SDL's stick y grows downwards
    else if (name == "Throttle")
      v = ax(SDL_CONTROLLER_AXIS_TRIGGERRIGHT) - ax(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    else if (name == "Jump")
      v = held(SDL_CONTROLLER_BUTTON_A) ? 1.0f : 0.0f;
    else if (name == "Drift")
      v = (held(SDL_CONTROLLER_BUTTON_B) || held(SDL_CONTROLLER_BUTTON_LEFTSHOULDER) ||
           held(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER))
              ? 1.0f
              : 0.0f;
    // Compared pad by pad, so two pads pushed the same way do not add up.
    best = stronger(best, v);
  }
  return best;
}

// On a tie the first argument of stronger() stays, so a key wins over the pad: left key -1 against
// a stick at 1 gives -1. Opposite keys cancel to 0 and leave the pad to decide. An unknown name
// gives 0 without a log line.
float InputState::axis(std::string_view name) const {
  return std::clamp(stronger(key_axis(name), pad_axis(name)), -1.0f, 1.0f);
}

}  // namespace eng
