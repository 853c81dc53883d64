#pragma once
// UI widgets: canvases, rect layout, images, texts, buttons. Layout is in canvas
// units of a 1280x720 reference; an object's local position is its offset from its
// anchor point (a panel at local y -1250 sits fully below the screen).
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/fwd.h"
#include "engine/time/tween.h"

namespace eng {

// A picture by name from the sprite atlas (one registered with register_icon, or "panel").
struct SpriteRef {
  std::string name;
  explicit operator bool() const { return !name.empty(); }
  bool operator==(const SpriteRef&) const = default;
};
template <>
struct Codec<SpriteRef> {
  static std::string read(const Json& j, SpriteRef& v, LoadContext&);
  static Json write(const SpriteRef& v);
};

// A call bound in a scene file: {"target": {"ref": "..."}, "component": "X", "call": "Op",
// "args": [...]}. Used by button clicks and press/release events.
struct Binding {
  ObjRef target;
  std::string component;
  std::string call;
  std::shared_ptr<const Json> args;  // none: no arguments
  // Runs the call; false (with a log line) when the target or operation is missing.
  bool invoke() const;
};
template <>
struct Codec<Binding> {
  static std::string read(const Json& j, Binding& v, LoadContext& ctx);
  static Json write(const Binding& v);
};

// The root of a UI tree: scales the 1280x720 reference to the window.
class Canvas : public Component {
 public:
  glm::vec2 reference_size{1280, 720};
  int sort_order = 0;         // higher draws on top of lower canvases
  bool world_space = false;   // a panel placed in the 3D scene (a display over a vehicle)
  float world_scale = 0.01f;  // metres per canvas unit for a world-space canvas
  static void describe(TypeBuilder<Canvas>& t);
};

// Placement of a UI object inside its parent's rectangle.
class RectTransform : public Component {
 public:
  glm::vec2 anchor_min{0.5f, 0.5f};  // 0..1 of the parent rect, origin bottom-left
  glm::vec2 anchor_max{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 size{100, 100};  // added to the anchors' span
  static void describe(TypeBuilder<RectTransform>& t);
};

enum class ImageFill { None = 0, Horizontal = 1, Vertical = 2, Radial = 3 };

class Image : public Component {
 public:
  glm::vec4 color{1, 1, 1, 1};
  SpriteRef sprite;            // none: a plain rectangle of the colour
  float fill = 1.0f;           // 0..1, with fill_mode
  int fill_mode = 0;           // ImageFill
  bool raycast_target = true;  // takes the pointer
  bool rounded = false;        // draw with rounded corners (panels)
  float alpha() const { return color.a; }
  void set_alpha(float a) { color.a = a; }
  static void describe(TypeBuilder<Image>& t);
};

enum class TextAlign { Left = 0, Center = 1, Right = 2 };

class Text : public Component {
 public:
  std::string text;      // UTF-8
  float font_size = 32;  // canvas units
  glm::vec4 color{1, 1, 1, 1};
  int align = 1;   // TextAlign
  int valign = 1;  // 0 top, 1 middle, 2 bottom
  bool wrap = true;
  bool bold = false;
  bool raycast_target = false;
  void set(std::string s) { text = std::move(s); }
  static void describe(TypeBuilder<Text>& t);
};

// Fades every image and text below it (a window's fade group).
class CanvasGroup : public Component {
 public:
  float alpha = 1.0f;
  bool blocks_pointer = true;
  static void describe(TypeBuilder<CanvasGroup>& t);
};

// An object of a canvas (and all under it) drawn and hit at another order than its
// canvas's: a window's corner opener sits with the top bar, under every open window.
class DrawOrder : public Component {
 public:
  int order = 0;  // as a canvas's sort_order
  static void describe(TypeBuilder<DrawOrder>& t);
};

class Button : public Component {
 public:
  bool interactable = true;         // not pressable: greyed and deaf
  std::vector<Binding> on_click;    // scene-bound calls
  std::vector<Binding> on_press;    // pointer down on the button
  std::vector<Binding> on_release;  // pointer up after a press on the button
  glm::vec4 disabled_tint{0.55f, 0.55f, 0.55f, 1.0f};
  glm::vec4 pressed_tint{0.78f, 0.78f, 0.78f, 1.0f};  // while a finger holds it down
  bool shows_pressed = false;  // its owner shows it pressed (a pedal held by a key)

  void add_listener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
  void remove_all_listeners() { listeners_.clear(); }
  // What a completed click does: the scene bindings, then the listeners.
  void click();
  void press();
  void release();
  // A finger (or the mouse) is down on it now.
  bool held() const { return held_; }
  static void describe(TypeBuilder<Button>& t);

 private:
  std::vector<std::function<void()>> listeners_;
  bool held_ = false;
};

// Tween shorthands for UI properties.
extern const TweenProperty kTweenImageAlpha;
extern const TweenProperty kTweenGroupAlpha;
TweenHandle tween_alpha(Image& img, float to, float duration, Ease curve = Ease::QuadOut);

// Rectangles in window pixels, origin top-left, as laid out for the last frame.
struct ScreenRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  glm::vec2 centre() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

}  // namespace eng
