/*
 * Carries UI widgets to and from scene JSON and runs what a button does. The codecs check a sprite
 * name or a bound call as it is read and return the problem as text, empty on success; the
 * describe functions give the component fields their scene names. UiSystem drives a button through
 * press(), release() and then, if the pointer is still over it, click(), and each of these runs
 * its own list of bindings. The accessors at the end let tweens fade an image or a canvas group.
 */
#include "engine/ui/widgets.h"

#include "engine/scene/codec.h"
#include "engine/scene/loader.h"
#include "engine/scene/types.h"
#include "engine/scene/world.h"

namespace eng {

// Null and an empty name are the same state: null clears the name here, and write() gives null for
// an empty one.
std::string Codec<SpriteRef>::read(const Json& j, SpriteRef& v, LoadContext&) {
  if (j.is_null()) {
    v.name.clear();
    return {};
  }
  if (!j.is_string()) return "expected a sprite name, got " + json_kind(j);
  v.name = j.get<std::string>();
  return {};
}

Json Codec<SpriteRef>::write(const SpriteRef& v) {
  return v.name.empty() ? Json() : Json(v.name);
}

// Fills v as it goes, so after an error v may be half set and must not be used. The component type
// has to be registered before a binding that names it is read.
std::string Codec<Binding>::read(const Json& j, Binding& v, LoadContext& ctx) {
  if (!j.is_object()) return "expected a binding {\"target\", \"component\", \"call\"}";
  // Unknown keys are refused so that a misspelt "args" is reported under its own name and not
  // taken for a call without arguments.
  for (auto& [k, val] : j.items())
    if (k != "target" && k != "component" && k != "call" && k != "args")
      return "unknown binding key \"" + k + "\"";
  if (!j.contains("component") || !j["component"].is_string() || !j.contains("call") ||
      !j["call"].is_string())
    return "a binding needs \"component\" and \"call\" strings";
  v.component = j["component"].get<std::string>();
  v.call = j["call"].get<std::string>();
  const ComponentType* t = find_component_type(v.component);
  if (!t) return "binding to unknown component " + v.component;
  const OpInfo* op = t->op(v.call);
  if (!op) return "binding to unknown operation " + v.component + "." + v.call;
  // A missing "args" counts as an empty list, which passes the check below only for an operation
  // of arity 0.
  auto args = std::make_shared<const Json>(j.value("args", Json::array()));
  v.args = args;
  if (!args->is_array() || args->size() != op->arity)
    return v.component + "." + v.call + " takes " + std::to_string(op->arity) + " argument(s)";
  // The target is optional. Whether it carries the component is left to a deferred check, which
  // holds its own copy of the name and does not depend on v.
  if (j.contains("target")) {
    std::string e = Codec<ObjRef>::read(j["target"], v.target, ctx);
    if (!e.empty()) return e;
    std::string comp = v.component;
    auto* id = reinterpret_cast<ObjectId*>(&v.target);
    defer_ref_check(
        ctx, id, [comp](Object& o) { return o.get_by_type_name(comp) != nullptr; },
        "the binding's target carries no " + v.component);
  }
  return {};
}

Json Codec<Binding>::write(const Binding& v) {
  return Json{{"target", write_object_ref(v.target.id())},
              {"component", v.component},
              {"call", v.call},
              {"args", v.args ? *v.args : Json::array()}};
}

// A binding filled by read() has args; one put together in code may leave them null and then
// shares the one empty list.
bool Binding::invoke() const {
  static const Json no_args = Json::array();
  return call_logged(target.get(), component, call, args ? *args : no_args, "binding");
}

void Canvas::describe(TypeBuilder<Canvas>& t) {
  t.field("reference_size", &Canvas::reference_size)
      .field("sort_order", &Canvas::sort_order)
      .field("world_space", &Canvas::world_space)
      .field("world_scale", &Canvas::world_scale)
      .no_steps();
}
ENG_COMPONENT(Canvas);

void RectTransform::describe(TypeBuilder<RectTransform>& t) {
  t.field("anchor_min", &RectTransform::anchor_min)
      .field("anchor_max", &RectTransform::anchor_max)
      .field("pivot", &RectTransform::pivot)
      .field("size", &RectTransform::size)
      .no_steps();
}
ENG_COMPONENT(RectTransform);

void Image::describe(TypeBuilder<Image>& t) {
  t.field("color", &Image::color)
      .field("sprite", &Image::sprite)
      .field("fill", &Image::fill)
      .field("fill_mode", &Image::fill_mode)
      .field("raycast_target", &Image::raycast_target)
      .field("rounded", &Image::rounded)
      .no_steps();
}
ENG_COMPONENT(Image);

void Text::describe(TypeBuilder<Text>& t) {
  t.field("text", &Text::text)
      .field("font_size", &Text::font_size)
      .field("color", &Text::color)
      .field("align", &Text::align)
      .field("valign", &Text::valign)
      .field("wrap", &Text::wrap)
      .field("bold", &Text::bold)
      .field("raycast_target", &Text::raycast_target)
      .no_steps();
}
ENG_COMPONENT(Text);

void CanvasGroup::describe(TypeBuilder<CanvasGroup>& t) {
  t.field("alpha", &CanvasGroup::alpha)
      .field("blocks_pointer", &CanvasGroup::blocks_pointer)
      .no_steps();
}
ENG_COMPONENT(CanvasGroup);

void DrawOrder::describe(TypeBuilder<DrawOrder>& t) {
  t.field("order", &DrawOrder::order).no_steps();
}
ENG_COMPONENT(DrawOrder);

// The id is taken before the first call because a binding may destroy this button; after that no
// member may be touched. interactable is tested once, so a binding that disables the button does
// not stop the rest of this click.
void Button::click() {
  if (!interactable) return;
  ObjectId self = object_id();
  for (size_t i = 0; i < on_click.size(); ++i) {
    on_click[i].invoke();
    if (!resolve(self)) return;  // the click destroyed the button
  }
  // Listeners may remove listeners: run a copy.
  auto copy = listeners_;
  // Works on the local copy alone, so the remaining listeners still run if one of them destroys
  // the button.
  for (auto& fn : copy) fn();
}

// held_ is set before the bindings run, so they already see held() as true.
void Button::press() {
  if (!interactable) return;
  held_ = true;
  ObjectId self = object_id();
  for (size_t i = 0; i < on_press.size(); ++i) {
    on_press[i].invoke();
    if (!resolve(self)) return;
  }
}

// held_ is cleared before the test, so a button disabled during a press does not stay held, though
// its on_release bindings are skipped. A cancelled press comes through here too, without a click
// after it.
void Button::release() {
  held_ = false;
  if (!interactable) return;
  ObjectId self = object_id();
  for (size_t i = 0; i < on_release.size(); ++i) {
    on_release[i].invoke();
    if (!resolve(self)) return;
  }
}

// Listeners, held_ and shows_pressed are not described: they exist only at run time.
void Button::describe(TypeBuilder<Button>& t) {
  t.field("interactable", &Button::interactable)
      .field("on_click", &Button::on_click)
      .field("on_press", &Button::on_press)
      .field("on_release", &Button::on_release)
      .field("disabled_tint", &Button::disabled_tint)
      .field("pressed_tint", &Button::pressed_tint)
      .no_steps();
}
ENG_COMPONENT(Button);

// Tween values travel as a vec4, with the alpha in x. If the component is gone, reading gives 0
// and writing does nothing.
static glm::vec4 get_img_alpha(Object& o) {
  Image* i = o.get<Image>();
  return glm::vec4(i ? i->color.a : 0, 0, 0, 0);
}
static void set_img_alpha(Object& o, const glm::vec4& v) {
  if (Image* i = o.get<Image>()) i->color.a = v.x;
}
static glm::vec4 get_group_alpha(Object& o) {
  CanvasGroup* g = o.get<CanvasGroup>();
  return glm::vec4(g ? g->alpha : 0, 0, 0, 0);
}
static void set_group_alpha(Object& o, const glm::vec4& v) {
  if (CanvasGroup* g = o.get<CanvasGroup>()) g->alpha = v.x;
}
const TweenProperty kTweenImageAlpha{get_img_alpha, set_img_alpha};
const TweenProperty kTweenGroupAlpha{get_group_alpha, set_group_alpha};

// The tween is given the object, not the image; the accessors look the Image up again on each
// call.
TweenHandle tween_alpha(Image& img, float to, float duration, Ease curve) {
  return tween_float(img.object(), kTweenImageAlpha, to, duration, curve);
}

template struct FieldCodec<SpriteRef>;
template struct FieldCodec<Binding>;

}  // namespace eng
