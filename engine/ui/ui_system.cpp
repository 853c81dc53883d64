#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/log.h"

namespace eng {
namespace {
UiSystem* g_ui = nullptr;

// The turn about z of a UI object, anticlockwise, in radians (UI objects turn only about z).
float z_turn(const glm::quat& q) {
  if (std::fabs(q.z) < 1e-7f) return 0.0f;
  return 2.0f * std::atan2(q.z, q.w);
}

glm::vec2 rotated(glm::vec2 p, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}
}  // namespace

bool UiItem::contains(float px, float py) const {
  if (angle == 0.0f) return rect.contains(px, py);
  // Back into the rect's own frame: window y grows down, so an anticlockwise turn on
  // screen is a clockwise one in these numbers.
  glm::vec2 c = rect.centre();
  glm::vec2 d = rotated(glm::vec2(px, py) - c, angle) + c;
  return rect.contains(d.x, d.y);
}

glm::vec2 UiSystem::Turn::apply(glm::vec2 p) const {
  return angle == 0.0f ? p + shift : rotated(p, angle) + shift;
}

UiSystem::UiSystem() {
  g_ui = this;
}
UiSystem::~UiSystem() {
  if (g_ui == this) g_ui = nullptr;
}
UiSystem* UiSystem::current() {
  return g_ui;
}

void UiSystem::set_screen_size(int w, int h) {
  w_ = std::max(1, w);
  h_ = std::max(1, h);
}

void UiSystem::pointer_down(int64_t pointer, float x, float y) {
  queue_.push_back({pointer, x, y, true});
}
void UiSystem::pointer_up(int64_t pointer, float x, float y) {
  queue_.push_back({pointer, x, y, false});
}
void UiSystem::pointer_cancel(int64_t pointer) {
  queue_.push_back({pointer, 0, 0, false, true});
}

void UiSystem::layout(World& w) {
  items_.clear();
  index_.clear();
  std::vector<std::pair<int, Object*>> canvases;
  for (Object* r : w.roots()) {
    std::vector<Canvas*> found;
    r->get_all_in_children(found);
    for (Canvas* c : found) {
      // A canvas inside another canvas is laid out as part of it.
      bool nested = false;
      for (Object* p = c->object().parent(); p; p = p->parent())
        if (p->get<Canvas>()) nested = true;
      if (!nested) canvases.push_back({c->sort_order, &c->object()});
    }
  }
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& [order, o] : canvases) {
    Canvas* c = o->get<Canvas>();
    if (c->world_space) {
      glm::vec2 size = c->reference_size;
      walk(w, *o, {0, 0}, size, o->id(), 1.0f, 1.0f, false, false, glm::vec4(1.0f), order, true,
           size.y, Turn{});
    } else {
      // Scale the reference to fit the window: a layout made for the reference size stays on
      // screen at any shape (a 4:3 tablet, a 19.5:9 phone); the spare side grows its margins.
      float sw = static_cast<float>(w_) / c->reference_size.x;
      float sh = static_cast<float>(h_) / c->reference_size.y;
      float scale = std::min(sw, sh);
      // A canvas with a rect of its own (fitted to the safe area) lays out inside it.
      glm::vec2 screen(static_cast<float>(w_), static_cast<float>(h_)), mn(0), size = screen;
      if (const RectTransform* rt = o->get<RectTransform>()) {
        mn = rt->anchor_min * screen;
        size = glm::max((rt->anchor_max - rt->anchor_min) * screen, glm::vec2(0));
      }
      walk(w, *o, mn, size, o->id(), scale, 1.0f, false, false, glm::vec4(1.0f), order, false,
           screen.y, Turn{});
    }
  }
  // Parts drawn at an order of their own move among the canvases of that order (after
  // them, as a later canvas of the same order would); the rest keeps the walk's order.
  if (reordered_) {
    std::stable_sort(items_.begin(), items_.end(), [](const UiItem& a, const UiItem& b) {
      return a.canvas_order < b.canvas_order;
    });
    index_.clear();
    for (size_t i = 0; i < items_.size(); ++i) index_.emplace(items_[i].object, i);
    reordered_ = false;
  }
}

// Rects are computed bottom-left up, then stored top-left down.
void UiSystem::walk(World& w, Object& o, glm::vec2 parent_min, glm::vec2 parent_size,
                    ObjectId canvas, float scale, float alpha, bool greyed, bool pressed,
                    glm::vec4 tint, int order, bool world_space, float canvas_h, const Turn& turn,
                    bool deaf) {
  if (!o.active_in_hierarchy()) return;
  glm::vec2 mn = parent_min, size = parent_size;
  glm::vec2 s(o.local_scale().x, o.local_scale().y);
  glm::vec2 pos = glm::vec2(o.local_position()) * scale;
  glm::vec2 pivot_at = mn;  // what the object turns about
  if (RectTransform* rt = o.get<RectTransform>(); rt && !o.get<Canvas>()) {
    glm::vec2 amin = parent_min + rt->anchor_min * parent_size;
    glm::vec2 amax = parent_min + rt->anchor_max * parent_size;
    size = (amax - amin) + rt->size * scale;
    glm::vec2 ref = amin + (amax - amin) * rt->pivot;
    mn = ref + pos - rt->pivot * size * s;
    size *= s;
    pivot_at = ref + pos;
  } else if (!o.get<Canvas>()) {
    mn = parent_min + pos;
    pivot_at = mn;
  }
  if (CanvasGroup* g = o.get<CanvasGroup>()) {
    alpha *= g->alpha;
    deaf = deaf || !g->blocks_pointer;
  }
  if (DrawOrder* d = o.get<DrawOrder>()) {
    order = d->order;
    reordered_ = true;
  }
  if (Button* b = o.get<Button>()) {
    if (!b->interactable) {
      greyed = true;
      tint *= b->disabled_tint;
    } else if (b->held() || b->shows_pressed) {
      pressed = true;
      tint *= b->pressed_tint;
    }
  }
  float child_scale = scale * std::abs(s.x);
  // The object's own turn about its pivot joins the turns above: p -> R(a) (p - P) + P.
  Turn own = turn;
  if (float a = o.get<Canvas>() ? 0.0f : z_turn(o.local_rotation()); a != 0.0f) {
    own.angle = turn.angle + a;
    own.shift = turn.apply(pivot_at) - rotated(pivot_at, own.angle);
  }
  glm::vec2 centre = own.apply(mn + size * 0.5f);
  ScreenRect r{centre.x - size.x * 0.5f, canvas_h - (centre.y + size.y * 0.5f), size.x, size.y};
  auto add = [&](const Image* img, const Text* t) {
    index_.emplace(o.id(), items_.size());
    UiItem& it = items_.emplace_back();
    it.object = o.id();
    it.rect = r;
    it.scale = child_scale;
    it.alpha = alpha;
    it.image = img;
    it.text = t;
    it.greyed = greyed;
    it.pressed = pressed;
    it.tint = tint;
    it.deaf = deaf;
    it.world_space = world_space;
    it.canvas_order = order;
    it.canvas = canvas;
    it.angle = own.angle;
  };
  if (Image* img = o.get<Image>(); img && img->enabled()) add(img, nullptr);
  if (Text* t = o.get<Text>(); t && t->enabled()) add(nullptr, t);
  // Remember empty containers too, so the driver can find their rect.
  if (!index_.count(o.id())) add(nullptr, nullptr);
  for (size_t i = 0; i < o.child_count(); ++i)
    if (Object* c = o.child(i))
      walk(w, *c, mn, size, canvas, child_scale, alpha, greyed, pressed, tint, order, world_space,
           canvas_h, own, deaf);
}

// The same steps as walk() takes, along the one chain from the top canvas down.
ScreenRect UiSystem::rect_now(const Object& o) const {
  std::vector<const Object*> chain;
  size_t top = 0;
  bool on_canvas = false;
  for (const Object* p = &o; p; p = p->parent()) {
    chain.push_back(p);
    if (p->get<Canvas>()) {
      top = chain.size() - 1;
      on_canvas = true;
    }
  }
  if (!on_canvas) return {};
  chain.resize(top + 1);
  const Object& canvas_obj = *chain.back();
  const Canvas* c = canvas_obj.get<Canvas>();
  glm::vec2 screen(static_cast<float>(w_), static_cast<float>(h_)), mn(0), size = screen;
  float scale = 1, canvas_h = screen.y;
  if (c->world_space) {
    size = c->reference_size;
    canvas_h = size.y;
  } else {
    scale = std::min(screen.x / c->reference_size.x, screen.y / c->reference_size.y);
    if (const RectTransform* rt = canvas_obj.get<RectTransform>()) {
      mn = rt->anchor_min * screen;
      size = glm::max((rt->anchor_max - rt->anchor_min) * screen, glm::vec2(0));
    }
  }
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Object& x = **it;
    const glm::vec2 s(x.local_scale().x, x.local_scale().y);
    const glm::vec2 pos = glm::vec2(x.local_position()) * scale;
    if (const RectTransform* rt = x.get<RectTransform>(); rt && !x.get<Canvas>()) {
      const glm::vec2 amin = mn + rt->anchor_min * size, amax = mn + rt->anchor_max * size;
      size = (amax - amin) + rt->size * scale;
      mn = amin + (amax - amin) * rt->pivot + pos - rt->pivot * size * s;
      size *= s;
    } else if (!x.get<Canvas>()) {
      mn += pos;
    }
    scale *= std::abs(s.x);
  }
  return {mn.x, canvas_h - (mn.y + size.y), size.x, size.y};
}

const UiItem* UiSystem::item_of(ObjectId id) const {
  auto it = index_.find(id);
  return it == index_.end() ? nullptr : &items_[it->second];
}

ObjectId UiSystem::hit_test(float x, float y) const {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    if (it->world_space || it->deaf) continue;
    bool target =
        (it->image && it->image->raycast_target) || (it->text && it->text->raycast_target);
    if (!target || it->alpha <= 0.001f) continue;
    if (it->contains(x, y)) return it->object;
  }
  return {};
}

Object* UiSystem::button_for(Object* target) {
  for (Object* o = target; o; o = o->parent()) {
    if (o->get<Button>()) return o;
    if (o->get<Canvas>()) break;
  }
  return nullptr;
}

std::string UiSystem::why_not_clickable(World& w, Object& o) {
  if (!o.active_in_hierarchy()) return "hidden";
  layout(w);
  const UiItem* item = item_of(o.id());
  if (!item) return "not on a canvas";
  Button* b = o.get<Button>();
  if (!b) return "not pressable (no button)";
  if (!b->interactable) return "not pressable";
  glm::vec2 c = item->rect.centre();
  if (c.x < 0 || c.y < 0 || c.x >= w_ || c.y >= h_) return "off the screen";
  ObjectId hit = hit_test(c.x, c.y);
  Object* top = w.get(hit);
  if (!top || button_for(top) != &o)
    return "covered by " + (top ? top->path() : std::string("nothing that takes the pointer"));
  return {};
}

void UiSystem::input_phase(World& w) {
  if (!queue_.empty()) layout(w);
  auto events = std::move(queue_);
  queue_.clear();
  for (const auto& e : events) dispatch(w, e);
  update_visibility(w);
}

void UiSystem::dispatch(World& w, const PointerEvent& e) {
  PointerInfo info{e.pointer, e.x, e.y};
  if (e.down) {
    Object* target = w.get(hit_test(e.x, e.y));
    if (!target) return;
    Object* button = button_for(target);
    Object* taker = button ? button : target;
    if (button && !button->get<Button>()->interactable) return;  // greyed and deaf
    pressed_[e.pointer] = taker->id();
    w.deliver_pointer(taker->id(), true, info);
    if (button)
      if (Object* b = w.get(button->id())) b->get<Button>()->press();
    return;
  }
  auto it = pressed_.find(e.pointer);
  if (it == pressed_.end()) return;
  ObjectId taker_id = it->second;
  pressed_.erase(it);
  Object* taker = w.get(taker_id);
  if (!taker) return;
  w.deliver_pointer(taker_id, false, info);
  taker = w.get(taker_id);
  if (!taker) return;
  Button* b = taker->get<Button>();
  if (!b) return;
  b->release();
  if (e.cancel) return;
  taker = w.get(taker_id);
  if (!taker || !taker->active_in_hierarchy()) return;
  Object* over = w.get(hit_test(e.x, e.y));
  if (over && button_for(over) == taker) b->click();
}

// An element is visible while it is shown in the hierarchy; the check runs only when
// the hierarchy changed, so a quiet frame costs nothing here.
void UiSystem::update_visibility(World& w) {
  if (w.structure_version() == seen_version_) return;
  seen_version_ = w.structure_version();
  layout(w);
  seen_.clear();
  for (const UiItem& it : items_) {
    if (!it.image && !it.text) continue;
    seen_.insert(it.object);
    if (visible_.insert(it.object).second) w.deliver_visibility(it.object, true);
  }
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (!seen_.count(*it)) {
      ObjectId gone = *it;
      it = visible_.erase(it);
      w.deliver_visibility(gone, false);
    } else {
      ++it;
    }
  }
}

void UiSystem::scene_unloaded(World&) {
  pressed_.clear();
  visible_.clear();
  items_.clear();
  index_.clear();
}

}  // namespace eng
