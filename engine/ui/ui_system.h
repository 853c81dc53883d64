#pragma once
// Lays out every canvas, routes pointer events to the topmost element under the
// pointer, completes clicks, and reports elements that become visible or invisible.
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/scene/world.h"
#include "engine/ui/widgets.h"

namespace eng {

// One laid-out element, in draw order.
struct UiItem {
  ObjectId object;
  ScreenRect rect;  // window pixels, origin top-left, scale applied; before `angle`
  float scale = 1;  // window pixels per canvas unit, times the objects' scales
  float alpha = 1;  // product of the canvas groups above
  const Image* image = nullptr;
  const Text* text = nullptr;
  bool greyed = false;   // inside a button that is not pressable
  bool pressed = false;  // inside a button that a finger holds down
  glm::vec4 tint{1.0f};  // what those buttons multiply the colours by (greyed, pressed darker)
  bool deaf = false;     // inside a canvas group that lets the pointer through
  bool world_space = false;
  int canvas_order = 0;
  ObjectId canvas;  // the canvas the element belongs to
  // Turn about the rect's centre, anticlockwise on screen, in radians: the object's own turn
  // about its pivot and its parents' (the rect is placed where those turns carry it).
  float angle = 0;
  // Whether a window point falls on the element, as turned.
  bool contains(float x, float y) const;
};

class UiSystem : public Service {
 public:
  UiSystem();
  ~UiSystem() override;
  static UiSystem* current();

  void set_screen_size(int w, int h);
  glm::ivec2 screen_size() const { return {w_, h_}; }
  // Pointer input, in window pixels with the origin top-left; handled in the next input phase.
  void pointer_down(int64_t pointer, float x, float y);
  void pointer_up(int64_t pointer, float x, float y);
  // A press that ends without a click (focus lost, the finger id reused).
  void pointer_cancel(int64_t pointer);

  // Recomputes every rect from the current objects.
  void layout(World& w);
  const std::vector<UiItem>& items() const { return items_; }
  // The laid-out rect of an object (after the last layout).
  const UiItem* item_of(ObjectId id) const;
  // Where the next layout will put an object as things stand now, without laying out the
  // rest (turns left out); empty when it is on no canvas.
  ScreenRect rect_now(const Object& o) const;
  // Topmost pointer target at a window point, or none.
  ObjectId hit_test(float x, float y) const;
  // The button that a press on the target would reach: the target or an ancestor.
  static Object* button_for(Object* target);
  // Why a driver click on `o` cannot happen, or empty when it can.
  std::string why_not_clickable(World& w, Object& o);

  void input_phase(World& w) override;
  void scene_unloaded(World& w) override;

 private:
  struct PointerEvent {
    int64_t pointer;
    float x, y;
    bool down;
    bool cancel = false;
  };
  // Where the turns of the objects above carry a point (canvas pixels, y up): p -> R(angle) p +
  // shift.
  struct Turn {
    float angle = 0;
    glm::vec2 shift{0, 0};
    glm::vec2 apply(glm::vec2 p) const;
  };
  void walk(World& w, Object& o, glm::vec2 parent_min, glm::vec2 parent_size, ObjectId canvas,
            float scale, float alpha, bool greyed, bool pressed, glm::vec4 tint, int order,
            bool world_space, float canvas_h, const Turn& turn, bool deaf = false);
  void dispatch(World& w, const PointerEvent& e);
  void update_visibility(World& w);

  int w_ = 1280, h_ = 720;
  std::vector<PointerEvent> queue_;
  std::vector<UiItem> items_;
  std::unordered_map<ObjectId, size_t> index_;
  std::unordered_map<int64_t, ObjectId> pressed_;  // pointer -> object that took the press
  std::unordered_set<ObjectId> visible_;
  std::unordered_set<ObjectId> seen_;
  uint64_t seen_version_ = ~0ull;
  bool reordered_ = false;  // the last walk met a part drawn at an order of its own
};

}  // namespace eng
