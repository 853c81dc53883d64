#pragma once
// The input state of one frame: touches, mouse, keys, game controllers, named axes
// and the pointer events for the UI. It is fed only from events, real or injected,
// so scripted input behaves exactly like a player's.
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keycode.h>

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace eng {

enum class TouchPhase { began, moved, stationary, ended, cancelled };

// One finger as seen in the current frame.
struct Touch {
  int64_t finger_id = 0;
  TouchPhase phase = TouchPhase::began;
  glm::vec2 position{0.0f};  // window pixels, origin top-left
  glm::vec2 delta{0.0f};     // movement since the previous frame, window pixels
};

enum class PointerEventKind { press, move, release, cancel };

// A press, move or release of a finger or of the mouse's left button, for the UI.
struct PointerEvent {
  static constexpr int64_t kMouse = -1;  // pointer id of the mouse
  PointerEventKind kind = PointerEventKind::press;
  int64_t pointer_id = kMouse;  // finger id, or kMouse
  glm::vec2 position{0.0f};     // window pixels, origin top-left
};

// A pressed button of one game controller.
struct ControllerButton {
  int32_t controller = 0;  // SDL joystick instance id
  SDL_GameControllerButton button = SDL_CONTROLLER_BUTTON_INVALID;
};

class InputState {
 public:
  // Share of a stick's or trigger's travel that counts as rest.
  static constexpr float kStickDeadZone = 0.2f;

  explicit InputState(int window_width = 1280, int window_height = 720);
  ~InputState();  // closes the game controllers it opened
  InputState(const InputState&) = delete;
  InputState& operator=(const InputState&) = delete;

  // --- Frame and window ---
  // Starts a frame: clears the previous frame's edges, then applies every event fed or
  // injected since the last call, in arrival order. Feed the frame's events before it.
  void begin_frame();
  // Window size in pixels; touch positions are scaled by it and bottom-left helpers flip by it.
  void set_window_size(int width, int height);
  int window_width() const { return width_; }
  int window_height() const { return height_; }
  // A top-left-origin point turned into bottom-left origin (y up).
  glm::vec2 bottom_left(glm::vec2 top_left_point) const;

  // --- Feeding ---
  // Converts one SDL event and queues it; returns false for events input does not use.
  bool feed_sdl_event(const SDL_Event& event);
  // Injected input, in window pixels; queued on the same path as real events.
  void inject_touch_down(int64_t finger_id, float x, float y);
  void inject_touch_move(int64_t finger_id, float x, float y);
  void inject_touch_up(int64_t finger_id);
  void inject_touch_cancel(int64_t finger_id);
  // button: SDL_BUTTON_LEFT etc.; the press happens at (x, y).
  void inject_mouse_button(int button, bool down, float x, float y);
  void inject_mouse_motion(float x, float y);
  // Wheel steps; positive y is away from the user.
  void inject_mouse_wheel(float dx, float dy);
  void inject_key_down(SDL_Keycode key);
  void inject_key_up(SDL_Keycode key);
  // Keys by SDL name ("Up", "W", "Space", "Left Shift"); false when SDL knows no such key.
  bool inject_key_down(std::string_view key_name);
  bool inject_key_up(std::string_view key_name);
  // A controller that needs no device (scripted runs and tests); value in SDL's -32768..32767.
  void inject_controller_axis(int32_t controller, SDL_GameControllerAxis axis, int16_t value);
  void inject_controller_button(int32_t controller, SDL_GameControllerButton button, bool down);
  // Lifts every finger, mouse button, key and controller button (focus lost, app paused).
  void release_all();

  // --- Touches ---
  // Touches of this frame, oldest first, including those that ended this frame.
  const std::vector<Touch>& touches() const { return touches_; }
  int touch_count() const { return static_cast<int>(touches_.size()); }
  // Touches still on the screen (not ended or cancelled this frame).
  int held_touch_count() const;
  // The touch with this finger id in this frame, or nullptr.
  const Touch* find_touch(int64_t finger_id) const;
  // With exactly two fingers on the screen: distance now minus distance at the previous frame.
  float pinch_delta() const;

  // --- Mouse ---
  bool mouse_held(int button = 1) const;
  bool mouse_went_down(int button = 1) const;
  bool mouse_went_up(int button = 1) const;
  glm::vec2 mouse_position() const { return mouse_pos_; }
  glm::vec2 mouse_wheel() const { return wheel_; }  // wheel steps this frame

  // --- Primary pointer: the first touch, or the mouse's left button when no finger is down ---
  bool pointer_went_down() const;
  bool pointer_held() const;
  bool pointer_went_up() const;
  glm::vec2 pointer_position() const;  // window pixels, origin top-left
  glm::vec2 pointer_position_bottom_left() const { return bottom_left(pointer_position()); }
  // This frame's presses, moves and releases of every finger and of the mouse, in order.
  const std::vector<PointerEvent>& pointer_events() const { return pointer_events_; }

  // --- Keys ---
  bool key_held(SDL_Keycode key) const;
  bool key_went_down(SDL_Keycode key) const;
  bool key_went_up(SDL_Keycode key) const;
  bool key_held(std::string_view key_name) const;
  bool key_went_down(std::string_view key_name) const;
  bool key_went_up(std::string_view key_name) const;
  // SDL's keycode for a key name, without needing the video subsystem; SDLK_UNKNOWN if none.
  static SDL_Keycode key_from_name(std::string_view key_name);

  // --- Game controllers ---
  int controller_count() const { return static_cast<int>(controllers_.size()); }
  // Every controller button held now.
  std::vector<ControllerButton> pressed_controller_buttons() const;
  bool controller_button_held(SDL_GameControllerButton button) const;  // on any controller
  // After the dead zone, strongest controller: sticks -1..1 (up negative, as SDL), triggers 0..1.
  float controller_axis(SDL_GameControllerAxis axis) const;

  // --- Named axes ---
  // "Horizontal", "Vertical", "Throttle", "Jump", "Drift": -1..1 from keys and pads; else 0.
  float axis(std::string_view name) const;

 private:
  enum class Kind : uint8_t {
    touch_down,
    touch_move,
    touch_up,
    touch_cancel,
    mouse_button,
    mouse_motion,
    mouse_wheel,
    key_down,
    key_up,
    pad_removed,
    pad_axis,
    pad_button,
    release_all
  };
  // Our own event: every real or injected input becomes one of these first.
  struct Event {
    Kind kind;
    int64_t id = 0;    // finger id, mouse button, keycode or controller instance
    int32_t code = 0;  // controller axis or button
    bool down = false;
    float x = 0, y = 0;
    int value = 0;            // controller axis value
    bool positioned = false;  // a release that says where the finger left
  };
  struct Finger {
    Touch touch;
    glm::vec2 last_frame_pos{0.0f};
    bool began_this_frame = false;
  };
  struct Controller {
    SDL_GameController* handle = nullptr;  // null for injected controllers
    std::array<int, SDL_CONTROLLER_AXIS_MAX> axes{};
    std::unordered_set<int> buttons;
  };

  void push(const Event& e) { queue_.push_back(e); }
  void apply(const Event& e);
  void apply_touch(const Event& e);
  void apply_pad(const Event& e);
  void apply_release_all();
  void end_finger(Finger& f, TouchPhase phase, PointerEventKind kind);
  Finger* finger(int64_t id);
  const Finger* primary_finger() const { return fingers_.empty() ? nullptr : &fingers_.front(); }
  void open_controller(int device_index);
  bool in_set(const std::unordered_set<SDL_Keycode>& set, std::string_view name) const;
  SDL_Keycode cached_key(std::string_view name) const;
  float key_axis(std::string_view name) const;
  float pad_axis(std::string_view name) const;

  int width_, height_;
  std::vector<Event> queue_;
  std::vector<Finger> fingers_;                              // oldest first
  std::vector<Touch> touches_;                               // copy of fingers_ for the queries
  uint32_t mouse_held_ = 0, mouse_down_ = 0, mouse_up_ = 0;  // bit (button - 1)
  glm::vec2 mouse_pos_{0.0f};
  glm::vec2 wheel_{0.0f};
  std::unordered_set<SDL_Keycode> keys_held_, keys_down_, keys_up_;
  std::map<int32_t, Controller> controllers_;
  std::vector<PointerEvent> pointer_events_;
  mutable std::unordered_map<std::string, SDL_Keycode> key_names_;
};

}  // namespace eng
